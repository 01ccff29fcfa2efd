/*
 * Reads the formula at m_path through the formula store when that is a KVFileFormulasService, and
 * straight through FormulaArchive otherwise.
 */
#include "OpenFormulaFromKvo.h"

#include "FormulaArchive.h"
#include "FormulaGridModel.h"
#include "KVFileFormulasService.h"
#include "ServicePointers.h"

OpenFormulaFromKvo::OpenFormulaFromKvo(const QString &text, FormulaGridModel *model, int column,
                                       const QString &path)
    : OpenFormulaBase(text, model, column)
    , m_path(path)
{
}

OpenFormulaFromKvo::OpenFormulaFromKvo() = default;

OpenFormulaFromKvo::OpenFormulaFromKvo(const OpenFormulaFromKvo &other)
    : OpenFormulaBase(other)
    , m_path(other.m_path)
{
}

Formula OpenFormulaFromKvo::readFormula()
{
    Formula formula;
    // The cast also gives null when formulasService itself is null, so that case takes the else
    // branch too.
    if (auto *store = dynamic_cast<KVFileFormulasService *>(formulasService)) {
        formula = store->readKvoFile(m_path);
    } else {
        // Without the formula store the file still opens, numbered on its own.
        static QHash<QString, int> numbers;
        static int nextNumber = 100000;
        formula = FormulaArchive::readKvoFile(m_path, rmService, numbers, nextNumber);
    }
    // Reached only after a successful read; when the reader throws, the earlier name and code
    // stay.
    m_name = formula.Name;
    m_code = formula.Code;
    return formula;
}
