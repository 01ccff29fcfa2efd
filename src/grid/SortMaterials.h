#pragma once

#include "FormulaCommand.h"
#include "RawMaterial.h"

// Sorts the rows by one grid column at construction; redo puts the sorted
// order in place, undo the order before.
class SortMaterials : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(RawMaterial::Order OldOrder READ oldOrder WRITE setOldOrder)
    Q_PROPERTY(RawMaterial::Order NewOrder READ newOrder WRITE setNewOrder)

public:
    SortMaterials(const QString &text, FormulaGridModel *model, int gridColumn);
    SortMaterials();
    SortMaterials(const SortMaterials &other);

    RawMaterial::Order oldOrder() const { return m_oldOrder; }
    void setOldOrder(const RawMaterial::Order &order) { m_oldOrder = order; }
    RawMaterial::Order newOrder() const { return m_newOrder; }
    void setNewOrder(const RawMaterial::Order &order) { m_newOrder = order; }

    void redo() override;
    void undo() override;

private:
    RawMaterial::Order m_oldOrder;
    RawMaterial::Order m_newOrder;
};
