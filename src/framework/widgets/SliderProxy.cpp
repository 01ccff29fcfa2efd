/*
 * Links slider and Values by signals alone; for the value itself, busy and a signal blocker stop
 * the echo.
 */
#include "SliderProxy.h"

#include "Value.h"

#include <QAbstractSlider>
#include <QSignalBlocker>

SliderProxy::SliderProxy(QAbstractSlider *slider, Value *minimum, Value *maximum, Value *value)
    : QObject(slider)
    , slider(slider)
    , value(value)
{
    // Nothing is copied here: a Value reaches the slider with its next change.
    connect(value, qOverload<int>(&Value::valueChanged), this, &SliderProxy::valChanged);
    connect(maximum, qOverload<int>(&Value::valueChanged), this, &SliderProxy::setMax);
    connect(minimum, qOverload<int>(&Value::valueChanged), this, &SliderProxy::setMin);
    connect(slider, &QAbstractSlider::valueChanged, this, &SliderProxy::setValue);
}

void SliderProxy::setMax(int maximum)
{
    // Signals stay on, so that a clamp reaches setValue.
    slider->setMaximum(maximum);
}

void SliderProxy::setMin(int minimum)
{
    slider->setMinimum(minimum);
}

void SliderProxy::valChanged(int number)
{
    if (busy)
        return;
    const QSignalBlocker blocker(slider);
    slider->setValue(number);
}

void SliderProxy::setValue(int number)
{
    busy = true;
    // Spares the Value a write of the number it already holds.
    if (number != value->variant().toInt())
        value->setVarValue(Value(number));
    busy = false;
}
