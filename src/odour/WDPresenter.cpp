/*
 * Keeps the selected definition, the profile in the grid and the enabled state of the commands
 * 100, RemoveDefinition and SaveDefinition in step. The member `name` ties them together: a
 * selection sets it, an edit of the grid enables saving only while it is set, and saving and
 * removing use it as the key in the store. Questions to the user take a callback, so the work goes
 * on in createDefinition and removeDefinition once the answer arrives.
 */
#include "WDPresenter.h"

#include "Command.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "IKVDatabase.h"
#include "Logger.h"
#include "Messages.h"
#include "ODWModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QCoreApplication>

BRELVIK_REGISTER_CLASS(Presenter, WDPresenter)

WDPresenter::WDPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("WDPresenter"));
}

bool WDPresenter::isUsableName(const QString &name)
{
    // The reserved names are compared trimmed and without regard to case, so " godvariables " is
    // refused as well.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'))
        && name.trimmed().compare(QLatin1String("GODVariables"), Qt::CaseInsensitive) != 0
        && name.trimmed().compare(QLatin1String("GODSynonyms"), Qt::CaseInsensitive) != 0;
}

void WDPresenter::init()
{
    grid = qobject_cast<GODGridModel *>(model(QStringLiteral("GODGrid")));
    if (grid) {
        // Cleared before `modified` is connected, so the clearing cannot reach onDataChanged.
        grid->clear();
        connect(grid, &GODGridModel::modified, this, &WDPresenter::onDataChanged);
    } else {
        Logger() << "Critical error: No model for Odoset grid view in GOD's Definitions wizard!";
    }

    list = qobject_cast<ODWModel *>(model(QStringLiteral("ODDefinitionsList")));
    if (list) {
        if (IKVDatabase *store = kvDatabase())
            list->setNames(store->godDefinitionNames());
    } else {
        Logger() << "Critical error: No model for wizard's definitions list";
    }
}

void WDPresenter::setStatus(const QString &text)
{
    *(*Singleton<ValueRepository>::instance())[QStringLiteral("Status")] = text;
}

void WDPresenter::onSelectedDefinition(Value v)
{
    const QVariant content = v.variant();
    // Content that is no model index leaves this one invalid, which the overload below treats as
    // "nothing selected".
    QModelIndex index;
    if (content.canConvert<QModelIndex>())
        index = content.value<QModelIndex>();
    onSelectedDefinition(index);
}

void WDPresenter::onSelectedDefinition(QModelIndex index)
{
    if (index.isValid()) {
        const QString shown = index.data(Qt::DisplayRole).toString();
        if (grid) {
            IKVDatabase *store = kvDatabase();
            grid->setOdosets(store ? store->readGodDefinition(shown) : Odosets());
        }
        command(QStringLiteral("100"))->setEnabled(true);
        command(QStringLiteral("RemoveDefinition"))->setEnabled(true);
        command(QStringLiteral("SaveDefinition"))->setEnabled(false);
        // From here on saving and removing act on this definition; the grid already shows its
        // profile.
        name = shown;
        return;
    }
    if (grid)
        grid->clear();
    command(QStringLiteral("100"))->setEnabled(false);
    command(QStringLiteral("RemoveDefinition"))->setEnabled(false);
    command(QStringLiteral("SaveDefinition"))->setEnabled(false);
    name.clear();
}

void WDPresenter::onDataChanged()
{
    // Edits made while no definition is selected have no name to be stored under, so they do not
    // enable saving.
    command(QStringLiteral("SaveDefinition"))->setEnabled(!name.isEmpty());
}

void WDPresenter::onNewDefinition()
{
    getText(tr("Wizard Definitions"), tr("Enter the new definition's name"), QString(),
            [this](const QVariant &entered) { createDefinition(entered.toString()); });
}

void WDPresenter::createDefinition(QString name)
{
    if (!list)
        return;
    // A name the definitions file cannot hold as one group of its own would
    // read, save or remove other data of the file.
    if (!isUsableName(name)) {
        Logger() << "createDefinition: refused name" << name;
        showError(tr("Wizard Definitions"), tr("This name cannot be used for a definition."));
        return;
    }
    const int row = list->indexOf(name);
    // A new name goes into the list only; the store first sees it when the definition is saved.
    // The selection below takes the last row, which relies on addName appending.
    if (row < 0) {
        list->addName(name);
        QCoreApplication::processEvents();
        *value(QStringLiteral("SelectedDefinition")) = list->index(list->rowCount() - 1, 0);
        setStatus(tr("Created new definition %1").arg(name));
        return;
    }
    showError(tr("Wizard Definitions"), tr("Definition with such name already exists."));
    *value(QStringLiteral("SelectedDefinition")) = list->index(row, 0);
}

void WDPresenter::on100()
{
    if (grid) {
        const Odosets before = grid->odosets();
        Odosets profile = before;
        // An all-zero profile has no proportions to scale and stays as it is. Otherwise 30 and 20
        // become 60 and 40.
        if (profile.total() > 0) {
            profile.normalize();
            grid->setOdosets(profile);
        }
        // The scaling reports no edit of the grid; without this a scaled
        // definition could not be saved.
        bool changed = false;
        // A profile that already summed to 100 comes out unchanged and does not enable saving.
        for (int i = 0; i < Odosets::count(); ++i)
            changed = changed || profile[i] != before[i];
        if (changed && !name.isEmpty())
            command(QStringLiteral("SaveDefinition"))->setEnabled(true);
    }
    setStatus(tr("Sum total changed to 100% for %1").arg(name));
}

void WDPresenter::onSaveDefinition()
{
    if (name.isEmpty())
        return;
    IKVDatabase *store = kvDatabase();
    // Saving is disabled only after the store reports success; after a failure the command stays
    // as it was and the user can try again.
    if (store && grid && store->saveGodDefinition(name, grid->odosets())) {
        command(QStringLiteral("SaveDefinition"))->setEnabled(false);
        setStatus(tr("Definitions for %1 saved").arg(name));
        return;
    }
    Logger() << "onSaveDefinition: Error - " << name << "not saved!";
}

void WDPresenter::onRemoveDefinition()
{
    confirm(tr("Wizard Definitions"), tr("Do you want to remove the definitions for %1?").arg(name),
            [this] { removeDefinition(); });
}

void WDPresenter::removeDefinition()
{
    if (name.isEmpty())
        return;
    IKVDatabase *store = kvDatabase();
    // The list follows the store: a name the store could not remove stays listed.
    if (!store || !store->removeGodDefinition(name)) {
        Logger() << "removeDefinition: Error - can't remove " << name;
        return;
    }
    // A copy, because a change of selection during the steps below may overwrite or clear `name`.
    const QString removed = name;
    if (list)
        list->removeName(removed);
    setStatus(tr("Definition for %1 has removed").arg(removed));
    QCoreApplication::processEvents();
    *value(QStringLiteral("SelectedDefinition")) = QModelIndex();
}
