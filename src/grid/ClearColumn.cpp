/*
 * Is a RemoveColumn with row removal switched on in both constructors that build one anew.
 */
#include "ClearColumn.h"

#include "FormulaGridModel.h"

ClearColumn::ClearColumn(const QString &text, FormulaGridModel *model, int column)
    : RemoveColumn(text, model, column, true)
{
}

ClearColumn::ClearColumn()
{
    m_removeRows = true;
}

ClearColumn::ClearColumn(const ClearColumn &other) = default;
