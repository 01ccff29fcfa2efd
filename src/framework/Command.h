#pragma once

#include <QObject>
#include <QString>

// A named, observable action with the enabled and checked state its bound
// widgets show. The name is the object name; the text is only passed on to
// the bound widgets, never stored.
//
// The flags are state for the widgets only: execute() and the setters never
// consult `enabled`. In toggle mode (set when the Command is bound to a
// checkable button) every execution also reports the checked state.
class Command : public QObject
{
    Q_OBJECT

public:
    explicit Command(const QString &name = QString(), QObject *parent = nullptr);
    ~Command() override;

    bool isEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked; }
    bool isToggleMode() const { return m_toggleMode; }

    // Store the flag without any signal.
    void setCheckedSilently(bool checked);
    void setToggleMode(bool toggleMode);

signals:
    void triggered();
    void enabledChanged(bool enabled);
    void checkedChanged(bool checked);
    void textChanged(const QString &text);

public slots:
    // triggered(); then, in toggle mode, checkedChanged(checked).
    void execute();
    // Stores the flag and emits enabledChanged, also when it did not change.
    void setEnabled(bool enabled = true);
    void setText(const QString &text);
    // Stores the flag, executes, then emits checkedChanged.
    void setChecked(bool checked);
    // Stores the flag and executes.
    void setToggled(bool checked);

private:
    bool m_enabled = true;
    bool m_checked = false;
    bool m_toggleMode = false;
};
