#pragma once

#include "ColumnParams.h"
#include "ModifyColumn.h"

// Empties a formula column and resets its header; undo brings back its
// quantities (appending rows that went meanwhile) and its header.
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

private:
    ColumnParams m_params;
};
