/*
 * Switches commands and sets the name Value through the global repositories, where each is looked
 * up by a name, for most built from the column number.
 */
#include "ColumnCommands.h"

#include "Command.h"
#include "CommandRepository.h"
#include "FormulaGridModel.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

namespace ColumnCommands {

void setColumnEnabled(int c, bool enabled)
{
    static const char *const names[] = { "CalculateTotal%1", "OrderSample%1",    "PdfFormulaMono%1",
                                         "ExportFormulaKVO%1", "ExportFormulaCSV%1", "PrintFormulaMono%1",
                                         "PreviewFormula%1" };
    CommandRepository *commands = Singleton<CommandRepository>::instance();
    // Column 3 turns the first pattern into CalculateTotal3.
    for (const char *name : names)
        (*commands)[QString::fromLatin1(name).arg(c)]->setEnabled(enabled);
}

void setFormulaNameValue(int c, const QString &text)
{
    (*Singleton<ValueRepository>::instance())[QStringLiteral("FormulaName%1").arg(c)]->setVarValue(Value(text));
}

// ClearAll sets this directly, without looking at the codes.
void setClearScreenEnabled(bool enabled)
{
    (*Singleton<CommandRepository>::instance())[QStringLiteral("ClearScreen")]->setEnabled(enabled);
}

void setClearScreenByCodes(const FormulaGridModel &grid)
{
    bool any = false;
    // Stops at the first column with a code; a grid without codes leaves ClearScreen disabled.
    for (int c = 1; c <= FormulaGridModel::FormulaColumns && !any; ++c)
        any = !grid.formulaCode(c).isEmpty();
    setClearScreenEnabled(any);
}

QString nameAndCode(const FormulaGridModel &grid, int c)
{
    // The blank stays even when name or code is empty.
    return grid.formulaName(c) + QLatin1Char(' ') + grid.formulaCode(c);
}

} // namespace ColumnCommands
