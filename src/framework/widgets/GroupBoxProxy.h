#pragma once

#include <QObject>
#include <QString>

class QGroupBox;
class Value;

// Shows a Value's text as a group box's title; at construction the Value takes
// the title when they differ.
class GroupBoxProxy : public QObject
{
    Q_OBJECT

public:
    GroupBoxProxy(QGroupBox *groupBox, Value *value);

private slots:
    void setText(const QString &text);

private:
    QGroupBox *groupBox;
};
