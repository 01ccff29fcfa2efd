/*
 * Sorts once, in the constructor, and keeps the row order from before and after; redo and undo
 * only reapply those.
 */
#include "SortMaterials.h"

#include "FormulaGridModel.h"

SortMaterials::SortMaterials(const QString &text, FormulaGridModel *model, int gridColumn)
    : FormulaCommand(text, model)
{
    if (!model)
        return;
    m_oldOrder = model->order();
    model->sortRows(gridColumn);
    m_newOrder = model->order();
}

SortMaterials::SortMaterials() = default;

SortMaterials::SortMaterials(const SortMaterials &other)
    : FormulaCommand(other)
    , m_oldOrder(other.m_oldOrder)
    , m_newOrder(other.m_newOrder)
{
}

void SortMaterials::redo()
{
    // Uses the saved order and does not sort again, so quantities changed since cannot alter the
    // result.
    if (FormulaGridModel *grid = boundModel())
        grid->applyOrder(m_newOrder);
}

void SortMaterials::undo()
{
    if (FormulaGridModel *grid = boundModel())
        grid->applyOrder(m_oldOrder);
}
