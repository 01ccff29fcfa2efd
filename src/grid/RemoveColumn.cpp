/*
 * Saves a column's quantities and header, then clears both; undo writes them back from those
 * snapshots. When m_removeRows is set, redo also saves the row order and drops the rows left
 * without values, and undo reapplies that order.
 */
#include "RemoveColumn.h"

#include "ColumnCommands.h"
#include "FormulaGridModel.h"

RemoveColumn::RemoveColumn(const QString &text, FormulaGridModel *model, int column)
    : ModifyColumn(text, model, column)
{
}

RemoveColumn::RemoveColumn(const QString &text, FormulaGridModel *model, int column, bool removeRows)
    : ModifyColumn(text, model, column)
    , m_removeRows(removeRows)
{
}

// Leaves m_removeRows false. The flag has no property, so a subclass that removes rows must set it
// in its own default constructor.
RemoveColumn::RemoveColumn() = default;

RemoveColumn::RemoveColumn(const RemoveColumn &other)
    : ModifyColumn(other)
    , m_removeRows(other.m_removeRows)
    , m_params(other.m_params)
    , m_rowsBefore(other.m_rowsBefore)
{
}

void RemoveColumn::redo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    m_oldData = grid->columnValues(m_column);
    m_params = grid->columnParams(m_column);
    m_rowsBefore = m_removeRows ? grid->order() : RawMaterial::Order();
    grid->clearColumn(m_column);
    // A material of this column alone would stay as a row without a quantity.
    if (m_removeRows) {
        // Runs after clearColumn, so rowValues shows what other columns still hold: a material
        // with 5 here and 2 elsewhere keeps its row, one with 5 only here loses it.
        for (const FormulaValues::Key key : m_oldData.keys()) {
            const RawMaterial::GUID g(key);
            if (grid->rowValues(g).isEmpty())
                grid->removeRowOfGuid(g);
        }
    }
    grid->resetColumnHeader(m_column);
    ColumnCommands::setFormulaNameValue(m_column, QString());
    ColumnCommands::setColumnEnabled(m_column, false);
    ColumnCommands::setClearScreenByCodes(*grid);
}

void RemoveColumn::undo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    grid->clearColumn(m_column);
    grid->setColumnValues(m_column, m_oldData, true);
    // Applied after the quantities have brought missing rows back; the order is empty, and
    // skipped, when redo removed no rows by design.
    if (!m_rowsBefore.isEmpty())
        grid->applyOrder(m_rowsBefore);
    grid->setColumnParams(m_column, m_params);
    ColumnCommands::setFormulaNameValue(m_column, ColumnCommands::nameAndCode(*grid, m_column));
    ColumnCommands::setColumnEnabled(m_column, true);
    ColumnCommands::setClearScreenEnabled(true);
}

void RemoveColumn::rescaleAmounts(double ratio)
{
    ModifyColumn::rescaleAmounts(ratio);
    m_params.rescale(ratio);
}
