/*
 * Takes a formula from the subclass's readFormula and writes it into one grid column. Redo saves
 * the old header first and the resulting values and header afterwards; undo runs
 * ModifyColumn::undo, then puts the old header back. Both directions end by bringing the column's
 * commands and name Value into line with the grid.
 */
#include "OpenFormulaBase.h"

#include "ColumnCommands.h"
#include "FormulaGridModel.h"

#include <QCoreApplication>

OpenFormulaBase::OpenFormulaBase(const QString &text, FormulaGridModel *model, int column)
    : ModifyColumn(text, model, column)
{
}

OpenFormulaBase::OpenFormulaBase() = default;

OpenFormulaBase::OpenFormulaBase(const OpenFormulaBase &other)
    : ModifyColumn(other)
    , m_oldParams(other.m_oldParams)
    , m_newParams(other.m_newParams)
    , m_name(other.m_name)
    , m_code(other.m_code)
{
}

void OpenFormulaBase::redo()
{
    if (!model())
        setModel(qobject_cast<FormulaGridModel *>(parent()));
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    m_oldParams = grid->columnParams(m_column);
    // Read before anything is written to the grid, so a throw here leaves the column as it was.
    const Formula formula = readFormula();
    grid->openFormula(formula, m_column);
    if (text().contains(QCoreApplication::translate("QObject", "Create formula")))
        grid->setFormulaName(1, m_name, m_code, grid->formulaMemo(1), false);
    // Taken after the renaming above, so that m_newParams holds the header with m_name and m_code
    // in it.
    m_newData = grid->columnValues(m_column);
    m_newParams = grid->columnParams(m_column);

    grid->clearRowsIfEmpty();
    grid->setColumnValues(m_column, m_newData, true);
    grid->clearRowsIfEmpty();
    grid->setColumnParams(m_column, m_newParams);

    ColumnCommands::setColumnEnabled(m_column, true);
    ColumnCommands::setFormulaNameValue(m_column, ColumnCommands::nameAndCode(*grid, m_column));
    ColumnCommands::setClearScreenEnabled(true);
    if (m_column == 1)
        grid->setModified(false);
}

void OpenFormulaBase::undo()
{
    ModifyColumn::undo();
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    grid->setColumnParams(m_column, m_oldParams);
    grid->removeEmptyRows();
    if (m_column == 1 && grid->total(1) == 0)
        grid->setModified(false);
    // One positive total ends the search: with a total of 3 in some column no empty rows are
    // appended, with every total at 0 they are.
    bool anyTotal = false;
    for (int c = 1; c <= FormulaGridModel::FormulaColumns && !anyTotal; ++c)
        anyTotal = grid->total(c) > 0;
    if (!anyTotal)
        grid->appendEmptyRows();
    ColumnCommands::setColumnEnabled(m_column, false);
    ColumnCommands::setFormulaNameValue(m_column, QString());
    ColumnCommands::setClearScreenByCodes(*grid);
}

void OpenFormulaBase::rescaleAmounts(double ratio)
{
    ModifyColumn::rescaleAmounts(ratio);
    m_oldParams.rescale(ratio);
    m_newParams.rescale(ratio);
}
