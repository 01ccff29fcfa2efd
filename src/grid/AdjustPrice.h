#pragma once

#include "ModifyColumn.h"

// Moves formula 1 towards a target price per weight unit: in passes of at
// most 100, cheap materials grow by 5 % and dear ones shrink, until the
// average price reaches the target. Solvents (class "Z") and tiny amounts of
// dear materials keep theirs. Nothing changes when the formula already costs
// no more than the target.
class AdjustPrice : public ModifyColumn
{
    Q_OBJECT

public:
    AdjustPrice(const QString &text, FormulaGridModel *model, double targetPrice);
    AdjustPrice();
    AdjustPrice(const AdjustPrice &other);
};
