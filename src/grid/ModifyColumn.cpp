/*
 * Holds two snapshots of one column and writes one or the other to the grid; derived commands fill
 * the maps in their constructors, before the first redo.
 */
#include "ModifyColumn.h"

#include "FormulaGridModel.h"

ModifyColumn::ModifyColumn(const QString &text, FormulaGridModel *model, int column)
    : FormulaCommand(text, model)
    , m_column(column)
{
}

ModifyColumn::ModifyColumn(const QString &text, FormulaGridModel *model, int column,
                           const FormulaValues &newData)
    : FormulaCommand(text, model)
    , m_column(column)
    , m_oldData(model ? model->columnValues(column) : FormulaValues())
    , m_newData(newData)
{
}

ModifyColumn::ModifyColumn() = default;

ModifyColumn::ModifyColumn(const ModifyColumn &other)
    : FormulaCommand(other)
    , m_column(other.m_column)
    , m_oldData(other.m_oldData)
    , m_newData(other.m_newData)
{
}

void ModifyColumn::redo()
{
    // Without a bound model the command does nothing.
    if (FormulaGridModel *grid = boundModel())
        grid->setColumnValues(m_column, m_newData, true);
}

void ModifyColumn::undo()
{
    if (FormulaGridModel *grid = boundModel()) {
        // Clearing comes first because redo may have filled cells that m_oldData does not mention,
        // and writing the old values alone would leave those filled.
        grid->clearColumn(m_column);
        grid->setColumnValues(m_column, m_oldData, false);
    }
}

void ModifyColumn::rescaleAmounts(double ratio)
{
    // Both maps take the same ratio, so undo and redo stay in one scale.
    rescaleValues(m_oldData, ratio);
    rescaleValues(m_newData, ratio);
}
