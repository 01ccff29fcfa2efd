/*
 * Passes a command's actions and state changes on as signals; setChecked() and setToggled() store
 * the flag before execute() so that listeners see the new state.
 */
#include "Command.h"

Command::Command(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

Command::~Command() = default;

void Command::setCheckedSilently(bool checked)
{
    m_checked = checked;
}

void Command::setToggleMode(bool toggleMode)
{
    m_toggleMode = toggleMode;
}

void Command::execute()
{
    emit triggered();
    if (m_toggleMode)
        emit checkedChanged(m_checked);
}

void Command::setEnabled(bool enabled)
{
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void Command::setText(const QString &text)
{
    emit textChanged(text);
}

void Command::setChecked(bool checked)
{
    m_checked = checked;
    execute();
    // Outside toggle mode execute() emits just triggered(), so this line reports the state.
    emit checkedChanged(checked);
}

void Command::setToggled(bool checked)
{
    m_checked = checked;
    execute();
}
