#pragma once

#include "ColumnParams.h"
#include "FormulaCommand.h"
#include "Formular.h"

class Formula;

// A formula column was saved under a new name: its quantities stay, and from
// now on it names the stored copy. Redo writes NewParams over the column's
// header and makes the column save into the copy's index entry (the copy's
// own header; in a command read from the history, the formula store's entry
// of NewParams' code); undo brings back OldParams and the entry the column
// named before.
class SaveColumnAs : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(int Column READ column WRITE setColumn)
    Q_PROPERTY(ColumnParams OldParams READ oldParams WRITE setOldParams)
    Q_PROPERTY(ColumnParams NewParams READ newParams WRITE setNewParams)

public:
    // OldParams is the column's header now; NewParams the same header naming
    // `copy` (its name, code and memo), not marked as opened.
    SaveColumnAs(const QString &text, FormulaGridModel *model, int column, const Formula &copy);
    SaveColumnAs();
    SaveColumnAs(const SaveColumnAs &other);

    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    ColumnParams oldParams() const { return m_oldParams; }
    void setOldParams(const ColumnParams &params) { m_oldParams = params; }
    ColumnParams newParams() const { return m_newParams; }
    void setNewParams(const ColumnParams &params) { m_newParams = params; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    // Writes the header and the index entry into the column and follows them
    // with the column's Value.
    void show(FormulaGridModel *grid, const ColumnParams &params, const Formular &entry);

    int m_column = 0;
    ColumnParams m_oldParams;
    ColumnParams m_newParams;
    // The copy's entry, while the command was made in this run.
    Formular m_newEntry;
    bool m_hasNewEntry = false;
    // The entry the column named before the last redo.
    Formular m_oldEntry;
};
