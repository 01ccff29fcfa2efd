#pragma once

#include "ModifyColumn.h"

// Scales a formula column to a new total. A new total of 0 becomes 0.00001,
// so the column keeps its proportions instead of being emptied.
class CalculateNewTotal : public ModifyColumn
{
    Q_OBJECT

public:
    CalculateNewTotal(const QString &text, FormulaGridModel *model, int column, double newTotal);
    CalculateNewTotal();
    CalculateNewTotal(const CalculateNewTotal &other);
};
