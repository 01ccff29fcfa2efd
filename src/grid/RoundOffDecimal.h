#pragma once

#include "ModifyColumn.h"

// Drops the last decimal place that any amount of a formula column uses. An
// amount that rounding would shrink by a third or more, or grow by half or
// more (a tiny amount rounding to 0 among them), keeps its value.
class RoundOffDecimal : public ModifyColumn
{
    Q_OBJECT

public:
    RoundOffDecimal(const QString &text, FormulaGridModel *model, int column);
    RoundOffDecimal();
    RoundOffDecimal(const RoundOffDecimal &other);
};
