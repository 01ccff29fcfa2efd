/*
 * Switches a column between two headers and two index entries without touching its quantities. The
 * constructor derives the new header from the current one, redo saves the entry in use before
 * replacing it, and undo puts the old pair back. Both go through show, which also updates the
 * column's commands and name Value.
 */
#include "SaveColumnAs.h"

#include "ColumnCommands.h"
#include "Formula.h"
#include "FormulaGridModel.h"
#include "IFormulasService.h"
#include "ServicePointers.h"

namespace {

int index(FormulaGridModel::Roles role)
{
    // Turns a header role into its position in ColumnParams, counted from Qt::UserRole: the role
    // two above it gives 2.
    return int(role) - Qt::UserRole;
}

} // namespace

SaveColumnAs::SaveColumnAs(const QString &text, FormulaGridModel *model, int column, const Formula &copy)
    : FormulaCommand(text, model)
    , m_column(column)
    , m_newEntry(copy.header)
    , m_hasNewEntry(true)
{
    if (!model)
        return;
    m_oldParams = model->columnParams(column);
    // Starts from the full old header, so fields not overwritten below carry over to the copy.
    m_newParams = m_oldParams;
    const QString code = QString(copy.Code).trimmed();
    m_newParams[0] = FormulaGridModel::columnCaption(column, code);
    m_newParams[index(FormulaGridModel::FormulaNameRole)] = QString(copy.Name).trimmed();
    m_newParams[index(FormulaGridModel::FormulaCodeRole)] = code;
    m_newParams[index(FormulaGridModel::FormulaMemoRole)] = QString(copy.Memo);
    m_newParams[index(FormulaGridModel::FormulaOpenedRole)] = false;
}

SaveColumnAs::SaveColumnAs() = default;

SaveColumnAs::SaveColumnAs(const SaveColumnAs &other)
    : FormulaCommand(other)
    , m_column(other.m_column)
    , m_oldParams(other.m_oldParams)
    , m_newParams(other.m_newParams)
    , m_newEntry(other.m_newEntry)
    , m_hasNewEntry(other.m_hasNewEntry)
    , m_oldEntry(other.m_oldEntry)
{
}

void SaveColumnAs::redo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    // Saved on every redo, before show replaces it, so undo returns to the entry in use just then.
    m_oldEntry = grid->columnEntry(m_column);
    if (!m_hasNewEntry) {
        // A replayed history finds the copy in the store; without its entry
        // there a later save gives the copy an entry of its own under its code.
        const QString code = m_newParams.value(index(FormulaGridModel::FormulaCodeRole)).toString();
        IFormulasService *store = formulasService();
        m_newEntry = store ? store->formular(code) : Formular();
        // Covers both a missing store and an entry under another code; either way the entry is
        // built from the header's code and name.
        if (QString(m_newEntry.Code) != code) {
            m_newEntry = Formular();
            m_newEntry.Code = code;
            m_newEntry.Name = m_newParams.value(index(FormulaGridModel::FormulaNameRole)).toString();
        }
        // Later redos reuse this entry and do not search the store again.
        m_hasNewEntry = true;
    }
    show(grid, m_newParams, m_newEntry);
}

void SaveColumnAs::undo()
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    show(grid, m_oldParams, m_oldEntry);
}

void SaveColumnAs::rescaleAmounts(double ratio)
{
    m_oldParams.rescale(ratio);
    m_newParams.rescale(ratio);
}

void SaveColumnAs::show(FormulaGridModel *grid, const ColumnParams &params, const Formular &entry)
{
    grid->setColumnParams(m_column, params);
    grid->setColumnEntry(m_column, entry);
    // Asked after the header is written, so the answer belongs to the new header; an undo to a
    // header without a code clears the name Value and disables the column's commands.
    const bool holdsFormula = !grid->formulaCode(m_column).isEmpty();
    ColumnCommands::setFormulaNameValue(
        m_column, holdsFormula ? ColumnCommands::nameAndCode(*grid, m_column) : QString());
    ColumnCommands::setColumnEnabled(m_column, holdsFormula);
    ColumnCommands::setClearScreenByCodes(*grid);
}
