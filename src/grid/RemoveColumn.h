#pragma once

#include "ColumnParams.h"
#include "ModifyColumn.h"

// Empties a formula column and resets its header; the rows of materials that
// were in no other column go with it. Undo brings back its quantities, the
// rows that went (in their old places) and its header.
class RemoveColumn : public ModifyColumn
{
    Q_OBJECT
    Q_PROPERTY(ColumnParams Params READ params WRITE setParams)

public:
    // `keepRows`: the rows stay, empty or not (Clear All removes every row
    // itself, as one step of its own).
    RemoveColumn(const QString &text, FormulaGridModel *model, int column, bool keepRows = false);
    RemoveColumn();
    RemoveColumn(const RemoveColumn &other);

    // The header before the last redo.
    ColumnParams params() const { return m_params; }
    void setParams(const ColumnParams &params) { m_params = params; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    ColumnParams m_params;
    // The grid's rows before the last redo, for undo to put back the rows
    // that went; filled by every redo, the replay of a history too.
    RawMaterial::Order m_rowsBefore;
    bool m_keepRows = false;
};
