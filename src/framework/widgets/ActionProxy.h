#pragma once

#include <QObject>
#include <QString>

class QAction;
class Command;
class Value;

// Keeps an action and a Command (or a bool Value) in step. A plain action and
// its Command trigger each other once. A checkable action gives its state to
// its Command, and executing the Command anywhere checks the action: that is
// how "open this window" or "show this page" reaches a checkable action, and
// only the user (or a bound Value) unchecks it. A checkable action bound to
// a Value follows the Value's bool both ways.
class ActionProxy : public QObject
{
    Q_OBJECT

public:
    ActionProxy(QAction *action, Command *command);
    ActionProxy(QAction *action, Value *value);

private slots:
    void actionExec();
    void commandExec();
    void onChecked(bool checked);
    void setChecked(bool checked);
    void setChecked();
    void setText(const QString &text);

private:
    QAction *action;
    Command *command = nullptr;
    Value *value = nullptr;
    bool busy = false;
};
