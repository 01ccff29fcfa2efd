/*
 * Takes one row out by its guid and writes it back from the values saved on the way.
 */
#include "RemoveRow.h"

#include "FormulaGridModel.h"

RemoveRow::RemoveRow(const QString &text, FormulaGridModel *model, RawMaterial::GUID guid)
    : FormulaCommand(text, model)
    , m_id(guid)
{
}

RemoveRow::RemoveRow() = default;

RemoveRow::RemoveRow(const RemoveRow &other)
    : FormulaCommand(other)
    , m_data(other.m_data)
    , m_id(other.m_id)
{
}

void RemoveRow::redo()
{
    if (FormulaGridModel *grid = boundModel()) {
        // Must come before the removal, which takes the values with it.
        m_data = grid->rowValues(m_id);
        grid->removeRowOfGuid(m_id);
    }
}

void RemoveRow::undo()
{
    if (FormulaGridModel *grid = boundModel())
        grid->setRowValues(m_id, m_data, true);
}

void RemoveRow::rescaleAmounts(double ratio)
{
    // Keeps the saved quantities on the new scale for a later undo.
    rescaleValues(m_data, ratio);
}
