#pragma once

#include "ColumnParams.h"
#include "ModifyColumn.h"

// Empties a formula column and resets its header; its rows stay. Undo brings
// back its quantities (appending rows that went meanwhile) and its header.
// (Histories hold this step as it was always done; ClearColumn also takes the
// rows it leaves empty.)
class RemoveColumn : public ModifyColumn
{
    Q_OBJECT
    Q_PROPERTY(ColumnParams Params READ params WRITE setParams)

public:
    RemoveColumn(const QString &text, FormulaGridModel *model, int column);
    RemoveColumn();
    RemoveColumn(const RemoveColumn &other);

    // The header before the last redo.
    ColumnParams params() const { return m_params; }
    void setParams(const ColumnParams &params) { m_params = params; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

protected:
    // `removeRows`: the rows of materials that were in no other column go too.
    RemoveColumn(const QString &text, FormulaGridModel *model, int column, bool removeRows);
    bool m_removeRows = false;

private:
    ColumnParams m_params;
    // The grid's rows before the last redo, for undo to put back the rows
    // that went; filled by every redo, the replay of a history too.
    RawMaterial::Order m_rowsBefore;
};
