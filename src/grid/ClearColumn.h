#pragma once

#include "RemoveColumn.h"

// Empties a formula column and resets its header; the rows of materials that
// were in no other column go with it. Undo brings back its quantities, the
// rows that went (in their old places) and its header.
class ClearColumn : public RemoveColumn
{
    Q_OBJECT

public:
    ClearColumn(const QString &text, FormulaGridModel *model, int column);
    ClearColumn();
    ClearColumn(const ClearColumn &other);
};
