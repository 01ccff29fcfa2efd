#pragma once

#include "FormulaCommand.h"
#include "FormulaValues.h"

// Replaces quantities of one formula column: redo writes NewData over the
// column (an amount of 0 empties the cell, a material without a row gets one
// appended, cells of other materials stay); undo empties the column and
// writes OldData back (materials whose row has gone are skipped).
class ModifyColumn : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(int Column READ column WRITE setColumn)
    Q_PROPERTY(FormulaValues OldData READ oldData WRITE setOldData)
    Q_PROPERTY(FormulaValues NewData READ newData WRITE setNewData)

public:
    // Both maps empty: a subclass fills them.
    ModifyColumn(const QString &text, FormulaGridModel *model, int column);
    // OldData is what the column holds now.
    ModifyColumn(const QString &text, FormulaGridModel *model, int column, const FormulaValues &newData);
    ModifyColumn();
    ModifyColumn(const ModifyColumn &other);

    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    FormulaValues oldData() const { return m_oldData; }
    void setOldData(const FormulaValues &data) { m_oldData = data; }
    FormulaValues newData() const { return m_newData; }
    void setNewData(const FormulaValues &data) { m_newData = data; }

    void undo() override;
    void redo() override;
    // Both value maps; a subclass with more recorded amounts adds its own.
    void rescaleAmounts(double ratio) override;

protected:
    int m_column = 0;
    FormulaValues m_oldData;
    FormulaValues m_newData;
};
