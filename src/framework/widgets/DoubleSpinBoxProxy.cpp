/*
 * Passes numbers between a spin box and a Value, with busy keeping the Value's echo from the box.
 */
#include "DoubleSpinBoxProxy.h"

#include "Value.h"

#include <QDoubleSpinBox>

DoubleSpinBoxProxy::DoubleSpinBoxProxy(QDoubleSpinBox *spinBox, Value *value)
    : QObject(spinBox)
    , spinBox(spinBox)
    , value(value)
{
    connect(value, qOverload<const Value &>(&Value::valueChanged), this,
            &DoubleSpinBoxProxy::valueChanged);
    connect(spinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &DoubleSpinBoxProxy::setValue);
}

void DoubleSpinBoxProxy::setValue(double number)
{
    busy = true;
    value->setVarValue(Value(number));
    busy = false;
}

void DoubleSpinBoxProxy::valueChanged(const Value &changed)
{
    if (busy)
        return;
    // With two decimals, 1.239 becomes 1.24 in the box, which comes back through setValue().
    spinBox->setValue(changed.variant().toDouble());
}
