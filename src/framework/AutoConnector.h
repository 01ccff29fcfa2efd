#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class QObject;
class Value;
class Command;
class Presenter;
class InputHandler;

// The process-wide binder. A Value or Command whose object name is X reaches
// every slot named onX of a receiver whose parameter list fits one of the
// signature tables; form binding (uiConnector, createPages) builds on it.
// Obtain it through Singleton<AutoConnector>::instance(); it is never deleted.
class AutoConnector
{
public:
    AutoConnector();

    // Wires the Value to the receiver's onX slots; onX(Value) also gets one
    // queued call carrying the Value's content as it is when the call runs.
    void connectValue(Value *value, QObject *receiver);
    // Wires the Command's triggered() to onX() and checkedChanged(bool) to onX(bool).
    void connectCommand(Command *command, QObject *receiver);
    // Wires every global Value, then every global Command, to the receiver.
    void connectGlobals(QObject *receiver);

    // Form binding (defined in the widgets library, FormBinding.cpp): binds the widgets under root
    // to the presenter its "Presenter" property names; a top-level call also binds the nested
    // scopes.
    void uiConnector(QObject *root, bool topLevel);
    // Fills every stacked widget under root with the pages its "Pages" property
    // names, records class name -> page index, and makes page 0 current.
    void createPages(QObject *root, QHash<QString, int> *pages);
    // True when the widget itself or one of its ancestors is a nested scope.
    bool isInNestedScope(const QObject *widget) const;

    QList<QObject *> nestedScopes;
    QList<QPair<QString, QString>> valueSignatures;
    QList<QPair<QString, QString>> commandSignatures;
    InputHandler *inputHandler = nullptr;
    QHash<QString, Presenter *> presenters;
    QList<Presenter *> initialisedPresenters;

private:
    Presenter *resolvePresenter(const QString &name);
    void bindWidgets(QObject *root, Presenter *presenter);
    void attachInputHandler(QObject *root, Presenter *presenter, bool topLevel);

    // The one input handler serving each bound presenter, so a presenter never
    // gets two (every request would otherwise be shown and answered twice).
    QHash<Presenter *, QPointer<InputHandler>> servingHandlers;
};
