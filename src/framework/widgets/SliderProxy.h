#pragma once

#include <QObject>

class QAbstractSlider;
class Value;

// Keeps a slider and three Values (minimum, maximum, value) in step. A range
// change that clamps the slider passes the clamped number to the Value.
class SliderProxy : public QObject
{
    Q_OBJECT

public:
    SliderProxy(QAbstractSlider *slider, Value *minimum, Value *maximum, Value *value);

private slots:
    void setMax(int maximum);
    void setMin(int minimum);
    void valChanged(int number);
    void setValue(int number);

private:
    QAbstractSlider *slider;
    bool busy = false;
    Value *value;
};
