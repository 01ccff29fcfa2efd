#pragma once

#include "ModifyColumn.h"

// Adds `amount` weight units of the source column, in its proportions (its
// quantities over `sourceTotal`), to the target column.
class MixFormulas : public ModifyColumn
{
    Q_OBJECT

public:
    MixFormulas(const QString &text, FormulaGridModel *model, int sourceColumn, int targetColumn, double amount, double sourceTotal);
    MixFormulas();
    MixFormulas(const MixFormulas &other);
};
