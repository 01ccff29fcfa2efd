/*
 * Builds its child commands from the grid at each redo and consumes them at undo, which runs them
 * in reverse.
 */
#include "ClearAll.h"

#include "ColumnCommands.h"
#include "FormulaGridModel.h"
#include "RemoveColumn.h"
#include "RemoveRow.h"

ClearAll::ClearAll(const QString &text, FormulaGridModel *model)
    : FormulaCommand(text, model)
{
}

ClearAll::ClearAll() = default;

// The children belong to the original's run; a copy starts without any.
ClearAll::ClearAll(const ClearAll &other)
    : FormulaCommand(other)
{
}

void ClearAll::redo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    m_children.clear();
    // Columns go before rows, so the reversed undo has the rows back before the columns'
    // quantities.
    for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c) {
        auto *command = new RemoveColumn(QString(), grid, c);
        command->redo();
        m_children << command;
    }
    const RawMaterial::Order rows = grid->order();
    // From the bottom up, so that undo restores the top row first.
    for (int row = rows.size() - 1; row >= 0; --row) {
        auto *command = new RemoveRow(QString(), grid, rows.at(row));
        command->redo();
        m_children << command;
    }
    grid->removeEmptyRows();
    grid->appendEmptyRows();
    ColumnCommands::setClearScreenEnabled(false);
}

void ClearAll::undo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    // The blank rows redo appended go first.
    grid->removeRows(0, grid->rowCount());
    while (!m_children.isEmpty()) {
        FormulaCommand *command = m_children.takeLast();
        command->undo();
        delete command;
    }
    ColumnCommands::setClearScreenEnabled(true);
}

void ClearAll::rescaleAmounts(double ratio)
{
    // After an undo the list is empty; the next redo records the grid's converted amounts.
    for (FormulaCommand *command : qAsConst(m_children))
        command->rescaleAmounts(ratio);
}
