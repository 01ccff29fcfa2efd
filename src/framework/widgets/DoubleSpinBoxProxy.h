#pragma once

#include <QObject>

class QDoubleSpinBox;
class Value;

// Keeps a double spin box and a Value in step. The spin box's signals are not
// blocked: when it rounds or clamps a number it is given, the Value takes the
// spin box's number.
class DoubleSpinBoxProxy : public QObject
{
    Q_OBJECT

public:
    DoubleSpinBoxProxy(QDoubleSpinBox *spinBox, Value *value);

private slots:
    void setValue(double number);
    void valueChanged(const Value &changed);

private:
    QDoubleSpinBox *spinBox;
    Value *value;
    bool busy = false;
};
