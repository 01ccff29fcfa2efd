#include "RemoveColumn.h"

#include "ColumnCommands.h"
#include "FormulaGridModel.h"

RemoveColumn::RemoveColumn(const QString &text, FormulaGridModel *model, int column)
    : ModifyColumn(text, model, column)
{
}

RemoveColumn::RemoveColumn() = default;

RemoveColumn::RemoveColumn(const RemoveColumn &other)
    : ModifyColumn(other)
    , m_params(other.m_params)
{
}

void RemoveColumn::redo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    m_oldData = grid->columnValues(m_column);
    m_params = grid->columnParams(m_column);
    grid->clearColumn(m_column);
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
