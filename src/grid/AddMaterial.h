#pragma once

#include "FormulaCommand.h"
#include "NewLines.h"
#include "RawMaterial.h"

// Puts a material with a quantity into formula 1, appending its row when the
// grid has none; undo takes out the row it appended unless another formula
// column uses it.
class AddMaterial : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(RawMaterial::GUID Id READ id WRITE setId)
    Q_PROPERTY(double Quantity READ quantity WRITE setQuantity)
    Q_PROPERTY(NewLines Line READ line WRITE setLine)

public:
    AddMaterial(const QString &text, FormulaGridModel *model, RawMaterial::GUID guid, double quantity);
    AddMaterial();
    AddMaterial(const AddMaterial &other);

    RawMaterial::GUID id() const { return m_id; }
    void setId(RawMaterial::GUID id) { m_id = id; }
    double quantity() const { return m_quantity; }
    void setQuantity(double quantity) { m_quantity = quantity; }
    NewLines line() const { return m_line; }
    void setLine(const NewLines &line) { m_line = line; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    RawMaterial::GUID m_id = 0;
    double m_quantity = 0;
    NewLines m_line;
};
