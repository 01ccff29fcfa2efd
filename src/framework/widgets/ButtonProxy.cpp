/*
 * Links a button to a Command so that either can start a change. For a checkable button, toggled
 * leads to onChecked(), which executes the Command, and triggered leads to setChecked(), which
 * writes the button; the shared busy flag stops each path from starting the other.
 */
#include "ButtonProxy.h"

#include "Command.h"

#include <QAbstractButton>
#include <QtGlobal>

ButtonProxy::ButtonProxy(QAbstractButton *button, Command *command)
    : QObject(button)
    , button(button)
    , command(command)
{
    if (!command) {
        qWarning("ButtonProxy error: command is NULL!");
        return;
    }
    command->setEnabled(button->isEnabled());
    connect(command, &Command::textChanged, this, &ButtonProxy::setText);
    connect(command, &Command::enabledChanged, button, &QAbstractButton::setEnabled);

    if (button->isCheckable()) {
        command->setCheckedSilently(button->isChecked());
        connect(button, &QAbstractButton::toggled, this, &ButtonProxy::onChecked);
        connect(command, &Command::triggered, this, &ButtonProxy::setChecked);
        command->setToggleMode(true);
    } else {
        connect(button, &QAbstractButton::released, command, &Command::execute);
    }
}

void ButtonProxy::setText(const QString &text)
{
    button->setText(text);
}

void ButtonProxy::onChecked(bool checked)
{
    // Copied before the busy test, so the Command's flag follows the button even when setChecked()
    // caused the toggle.
    command->setCheckedSilently(checked);
    if (busy)
        return;
    busy = true;
    command->execute();
    busy = false;
}

void ButtonProxy::setChecked()
{
    if (busy)
        return;
    busy = true;
    button->setChecked(command->isChecked());
    busy = false;
}
