#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class Command;

// Keeps a button and a Command in step. A plain button executes the Command on
// release; a checkable one puts the Command in toggle mode and executes it once
// per toggle, and follows the Command's checked flag when it is triggered elsewhere.
class ButtonProxy : public QObject
{
    Q_OBJECT

public:
    ButtonProxy(QAbstractButton *button, Command *command);

private slots:
    void setText(const QString &text);
    void onChecked(bool checked);
    void setChecked();

private:
    QAbstractButton *button;
    Command *command;
    bool busy = false;
};
