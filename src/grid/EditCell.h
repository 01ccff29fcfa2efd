#pragma once

#include "FormulaCommand.h"
#include "RawMaterial.h"

#include <QModelIndex>
#include <QVariant>

// Changes one quantity cell, found again by its row's material: redo writes
// ToData, undo FromData; a value that is not above 0 empties the cell.
class EditCell : public FormulaCommand
{
    Q_OBJECT
    Q_PROPERTY(RawMaterial::GUID Id READ id WRITE setId)
    Q_PROPERTY(int Column READ column WRITE setColumn)
    Q_PROPERTY(QVariant FromData READ fromData WRITE setFromData)
    Q_PROPERTY(QVariant ToData READ toData WRITE setToData)

public:
    // FromData is what the cell shows now.
    EditCell(const QString &text, FormulaGridModel *model, const QModelIndex &cell, const QVariant &value);
    EditCell();
    EditCell(const EditCell &other);

    RawMaterial::GUID id() const { return m_id; }
    void setId(RawMaterial::GUID id) { m_id = id; }
    int column() const { return m_column; }
    void setColumn(int column) { m_column = column; }
    QVariant fromData() const { return m_fromData; }
    void setFromData(const QVariant &data) { m_fromData = data; }
    QVariant toData() const { return m_toData; }
    void setToData(const QVariant &data) { m_toData = data; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    void write(const QVariant &value);

    RawMaterial::GUID m_id = 0;
    int m_column = 0;
    QVariant m_fromData;
    QVariant m_toData;
};
