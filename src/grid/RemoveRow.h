#pragma once

#include "FormulaCommand.h"
#include "FormulaValues.h"
#include "RawMaterial.h"

// Removes one material's row; undo appends it again at the end of the grid
// with every quantity it had.
class RemoveRow : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(FormulaValues Data READ data WRITE setData)
    Q_PROPERTY(RawMaterial::GUID Id READ id WRITE setId)

public:
    RemoveRow(const QString &text, FormulaGridModel *model, RawMaterial::GUID guid);
    RemoveRow();
    RemoveRow(const RemoveRow &other);

    // Formula column number -> quantity, as the row held them at the last redo.
    FormulaValues data() const { return m_data; }
    void setData(const FormulaValues &data) { m_data = data; }
    RawMaterial::GUID id() const { return m_id; }
    void setId(RawMaterial::GUID id) { m_id = id; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    FormulaValues m_data;
    RawMaterial::GUID m_id = 0;
};
