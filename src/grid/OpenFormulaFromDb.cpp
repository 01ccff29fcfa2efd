/*
 * Fetches the formula by m_code and m_name from the global store each time OpenFormulaBase::redo
 * asks for it.
 */
#include "OpenFormulaFromDb.h"

#include "FormulaGridModel.h"
#include "IFormulasService.h"
#include "ServicePointers.h"

#include <stdexcept>

OpenFormulaFromDb::OpenFormulaFromDb(const QString &text, FormulaGridModel *model, int column,
                                     const QString &code, const QString &name)
    : OpenFormulaBase(text, model, column)
{
    m_code = code;
    m_name = name;
}

OpenFormulaFromDb::OpenFormulaFromDb() = default;

OpenFormulaFromDb::OpenFormulaFromDb(const OpenFormulaFromDb &other) = default;

Formula OpenFormulaFromDb::readFormula()
{
    // The throw passes through redo before it writes to the grid, so a missing store changes no
    // column.
    if (!formulasService)
        throw std::runtime_error("No formula store to open " + m_code.toStdString() + " from");
    return formulasService->formula(m_code, m_name);
}
