#pragma once

#include <QObject>
#include <QString>

class QAction;
class Command;
class Value;

// Keeps an action and a Command (or a bool Value) in step. A plain action and
// its Command trigger each other once; a checkable action follows the
// Command's checked flag, or the Value's bool, both ways.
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
