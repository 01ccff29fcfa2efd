#pragma once

#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeMainWindow.h"
#include "SAPresenter.h"
#include "ServiceArea.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QDialog>
#include <QString>
#include <QWidget>

namespace ServiceAreaFixture {

inline Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

inline Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// The global Values as the composition root makes them at start-up, and the
// global Commands the service area listens to.
inline void registerGlobals()
{
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    for (const char *name : { "MaterialsFilter", "LoadAll", "ServiceArea",
                              "ServiceRestoreMaterialFilter", "RSelectAll" })
        Singleton<CommandRepository>::instance()->quietly(QLatin1String(name));
}

// The dialog as the main window makes it: created by class name with the
// window as parent and the window flags of a dialog of its own.
inline ServiceArea *createDialog(QWidget *mainWindow)
{
    QWidget *widget = Singleton<Factory<QWidget>>::instance()->create(QStringLiteral("ServiceArea"),
                                                                      mainWindow);
    auto *dialog = qobject_cast<ServiceArea *>(widget);
    if (dialog)
        dialog->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint
                               | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    return dialog;
}

inline void bind(QWidget *dialog)
{
    Singleton<AutoConnector>::instance()->uiConnector(dialog, true);
}

inline SAPresenter *presenter()
{
    return qobject_cast<SAPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("SAPresenter")));
}

} // namespace ServiceAreaFixture
