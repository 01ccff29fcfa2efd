#pragma once

#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeMainWindow.h"
#include "Request.h"
#include "SAPresenter.h"
#include "ServiceArea.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDialog>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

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

// The widget of the form whose binding `property` ("Value", "Command" …)
// names `name`; a test that finds none stops there.
template<class T> T *boundWidget(const QWidget *dialog, const char *property, const char *name)
{
    for (T *widget : dialog->findChildren<T *>()) {
        if (widget->property(property).toString() == QLatin1String(name))
            return widget;
    }
    qFatal("nothing bound to %s", name);
    return nullptr;
}

// The texts of the rows `view` shows (the hidden ones left out), in the
// model's order.
inline QStringList shownRows(const QListView *view)
{
    QStringList names;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!view->isRowHidden(row))
            names << model->index(row, 0).data().toString();
    }
    return names;
}

// The bound presenter's requests go to `answer` (called in the context of
// `receiver`) instead of its input handler: no message box opens.
inline void answerRequests(QObject *receiver, const std::function<void(Request *)> &answer)
{
    SAPresenter *sa = presenter();
    for (QObject *handler : sa->children())
        if (QByteArray(handler->metaObject()->className()) == "InputHandler")
            QObject::disconnect(sa, &Presenter::request, handler, nullptr);
    QObject::connect(sa, &Presenter::request, receiver, answer);
}

} // namespace ServiceAreaFixture
