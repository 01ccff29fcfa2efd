/*
 * Links an action to a Command or a Value by connections made once at construction; the proxy is
 * the action's child and goes with it. Signals run both ways, and the shared busy flag stops an
 * echo: while one side is being driven, a signal coming back returns at once.
 */
#include "ActionProxy.h"

#include "Command.h"
#include "Value.h"

#include <QAction>

ActionProxy::ActionProxy(QAction *action, Command *command)
    : QObject(action)
    , action(action)
    , command(command)
{
    if (!command)
        return;
    if (action->isCheckable()) {
        // The action's state wins at the start.
        command->setCheckedSilently(action->isChecked());
        connect(action, &QAction::toggled, this, &ActionProxy::onChecked);
        connect(command, &Command::triggered, this, qOverload<>(&ActionProxy::setChecked));
    } else {
        connect(action, &QAction::triggered, this, &ActionProxy::commandExec);
        connect(command, &Command::triggered, this, &ActionProxy::actionExec);
    }
    connect(command, &Command::textChanged, this, &ActionProxy::setText);
    connect(command, &Command::enabledChanged, action, &QAction::setEnabled);
}

ActionProxy::ActionProxy(QAction *action, Value *value)
    : QObject(action)
    , action(action)
    , value(value)
{
    if (!value || !action->isCheckable())
        return;
    connect(action, &QAction::toggled, this, &ActionProxy::onChecked);
    connect(value, qOverload<bool>(&Value::valueChanged), this,
            qOverload<bool>(&ActionProxy::setChecked));
}

void ActionProxy::actionExec()
{
    if (busy)
        return;
    busy = true;
    action->trigger();
    busy = false;
}

void ActionProxy::commandExec()
{
    if (busy)
        return;
    busy = true;
    command->execute();
    busy = false;
}

void ActionProxy::onChecked(bool checked)
{
    if (command) {
        // The flag is stored even while busy, so a check made by setChecked() reaches the Command
        // without executing it again.
        command->setCheckedSilently(checked);
        if (!busy) {
            busy = true;
            command->execute();
            busy = false;
        }
    }
    // setVarValue() always emits, which calls setChecked(bool) back. The action already has that
    // state, so no further toggle follows.
    if (value)
        value->setVarValue(Value(checked));
}

void ActionProxy::setChecked(bool checked)
{
    if (busy)
        return;
    busy = true;
    action->setChecked(checked);
    busy = false;
}

void ActionProxy::setChecked()
{
    if (busy)
        return;
    busy = true;
    // Checked whatever the command's flag: a command executed to open what the
    // action shows must open it, though its flag still says closed. The
    // action's toggle gives the command its flag back.
    action->setChecked(true);
    busy = false;
}

void ActionProxy::setText(const QString &text)
{
    // Qt derives an unset icon text from the text, so it is saved first and put back to keep it
    // from changing along.
    const QString iconText = action->iconText();
    action->setToolTip(text);
    action->setText(text);
    action->setIconText(iconText);
}
