#pragma once

#include "ModifyColumn.h"

// Raises or lowers the given materials of formula 1 by a percentage (never
// below 0); the other materials keep their quantities.
class ModifySpecificNote : public ModifyColumn
{
    Q_OBJECT

public:
    ModifySpecificNote(const QString &text, FormulaGridModel *model, const QList<RawMaterial> &materials, double percent);
    ModifySpecificNote();
    ModifySpecificNote(const ModifySpecificNote &other);
};
