/*
 * Replays an added quantity from a guid and an amount; m_line records the row redo appended, which
 * tells undo what to take out.
 */
#include "AddMaterial.h"

#include "FormulaGridModel.h"

AddMaterial::AddMaterial(const QString &text, FormulaGridModel *model, RawMaterial::GUID guid,
                         double quantity)
    : FormulaCommand(text, model)
    , m_id(guid)
    , m_quantity(quantity)
{
}

AddMaterial::AddMaterial() = default;

AddMaterial::AddMaterial(const AddMaterial &other)
    : FormulaCommand(other)
    , m_id(other.m_id)
    , m_quantity(other.m_quantity)
    , m_line(other.m_line)
{
}

void AddMaterial::redo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    if (grid->rowOfGuid(m_id) < 0) {
        int row = -1;
        grid->addMaterial(m_id, &row);
        // row stays -1 when no row was appended; m_line then gets nothing.
        if (row >= 0)
            m_line << m_id;
    }
    // Replaces the cell, so a repeated redo does not add up.
    grid->setData(m_id, 1, m_quantity, false, true);
}

void AddMaterial::undo()
{
    removeUnusedRows(m_line, boundModel());
}

void AddMaterial::rescaleAmounts(double ratio)
{
    m_quantity /= ratio;
}
