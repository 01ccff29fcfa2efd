#pragma once

#include "ModifyColumn.h"

// Rebuilds formula 1 from the materials' odour impact: 100 / impact each
// (linear), or impact / 100 (inverse). Materials without a positive impact
// keep their quantity.
class MakeAccord : public ModifyColumn
{
    Q_OBJECT

public:
    MakeAccord(const QString &text, FormulaGridModel *model, bool linear);
    MakeAccord();
    MakeAccord(const MakeAccord &other);
};
