#pragma once

#include <QString>

class FormulaGridModel;

// The global commands and the Value that follow what a formula column holds:
// the seven per-column commands ("CalculateTotal<c>", "OrderSample<c>",
// "PdfFormulaMono<c>", "ExportFormulaKVO<c>", "ExportFormulaCSV<c>",
// "PrintFormulaMono<c>", "PreviewFormula<c>"), the Value "FormulaName<c>" and
// the one command "ClearScreen".
namespace ColumnCommands {

void setColumnEnabled(int c, bool enabled);
void setFormulaNameValue(int c, const QString &text);
void setClearScreenEnabled(bool enabled);
// Enabled while any formula column 1..10 has a code.
void setClearScreenByCodes(const FormulaGridModel &grid);
// The name, a blank and the code of column c.
QString nameAndCode(const FormulaGridModel &grid, int c);

} // namespace ColumnCommands
