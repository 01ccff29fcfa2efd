/*
 * Runs the typed search over the materials model and turns its outcome into commands for the rest
 * of the program. The model arrives as an address in the MaterialsList Value, taken by init() and
 * again by onMaterialsList(), both through takeModel(). onFind() then reads its options through
 * value(), filters, writes the count to Result and ends on one of two paths: LoadAll when nothing
 * matched, otherwise LoadFound followed by MaterialsFilter.
 */
#include "SearchPresenter.h"

#include "AddressedObject.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "Logger.h"
#include "MaterialsModel.h"
#include "Messages.h"
#include "RMFilter.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QObject>

BRELVIK_REGISTER_CLASS(Presenter, SearchPresenter)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

} // namespace

SearchPresenter::SearchPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("SearchPresenter"));
}

void SearchPresenter::init()
{
    takeModel(*globalValue(QStringLiteral("MaterialsList")));
}

void SearchPresenter::onMaterialsList(Value value)
{
    takeModel(value);
}

void SearchPresenter::takeModel(const Value &address)
{
    // A Value that is not a number converts to 0 and leaves the model already held in place. Any
    // other number replaces it, even when the check yields null, after which onFind() refuses to
    // search.
    const quint64 number = address.variant().toULongLong();
    if (number == 0)
        return;
    // Only a materials model is searched: the address is checked before the
    // presenter relies on it.
    materials = addressedObject<MaterialsModel>(address);
    if (!materials)
        Logger() << "SearchPresenter: MaterialsList holds no materials model:" << number;
}

void SearchPresenter::onFind()
{
    if (!materials) {
        Logger() << "SearchPresenter::onFind: no materials model!";
        return;
    }
    *globalValue(QStringLiteral("CurrentPicture")) = 101;

    const QString text = value(QStringLiteral("FindText"))->toString().trimmed().toUpper();
    const RMFilter filter(materials.data());
    const bool noCompounds = value(QStringLiteral("NoCompounds"))->variant().toBool();
    const bool noSolutions = value(QStringLiteral("NoSolutions"))->variant().toBool();
    int kind = value(QStringLiteral("WhatFindIndex"))->variant().toInt();
    // A kind past the list searches as the general search does.
    if (kind < RMFilter::SearchAll || kind > RMFilter::SearchSolubleOil)
        kind = RMFilter::SearchAll;

    // Each search looks only at the materials the one before it left.
    const RMFilterResult found = filter.search(
        text, RMFilter::SearchOption(kind), noSolutions, noCompounds, true);

    *value(QStringLiteral("Result"))
        = tr("%1 records found for: %2").arg(QString::number(found.size()), text);

    // The count is already in Result, so a fruitless search for " rose " reads "0 records found
    // for: ROSE". Blank text gets no tips, and the return keeps the two commands below from
    // running.
    if (found.isEmpty()) {
        globalCommand(QStringLiteral("LoadAll"))->setToggled(true);
        if (!text.isEmpty()) {
            const QString tips = tr("No results found for %1").arg(text) + QStringLiteral("\n")
                + tr("Tips:") + QStringLiteral("\n") + tr("-try different spellings")
                + QStringLiteral("\n") + tr("-split the name or description with spaces")
                + QStringLiteral("\n") + tr("hex en ol cis 3      fresh cut grass ")
                + QStringLiteral("\n") + tr("phen eth alc ol     rose soft");
            showError(tr("Search"), tips);
        }
        return;
    }
    globalCommand(QStringLiteral("LoadFound"))->execute();
    globalCommand(QStringLiteral("MaterialsFilter"))->execute();
}
