#pragma once

#include "ModifyColumn.h"

// Scales a formula column to a total and rounds every amount to two
// decimals; what the rounding loses or gains goes onto the smallest amount
// (the largest when the sum came out too high). The entries are walked in
// ascending guid order, so of equal amounts the smallest guid takes it.
class RoundOff : public ModifyColumn
{
    Q_OBJECT

public:
    RoundOff(const QString &text, FormulaGridModel *model, int column, double newTotal);
    RoundOff();
    RoundOff(const RoundOff &other);
};
