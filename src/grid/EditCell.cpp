/*
 * Records a cell by material guid and column with its old and new value; undo and redo share one
 * write.
 */
#include "EditCell.h"

#include "FormulaGridModel.h"

namespace {

QVariant rescaled(const QVariant &value, double ratio)
{
    // Empty or non-numeric values read as 0 and stay as they are; 1500 with ratio 1000 becomes
    // 1.5000.
    const double q = value.toString().toDouble();
    return q == 0 ? value : QVariant(FormulaGridModel::convertedQuantityText(q, ratio));
}

} // namespace

EditCell::EditCell(const QString &text, FormulaGridModel *model, const QModelIndex &cell, const QVariant &value)
    : FormulaCommand(text, model)
    , m_id(model ? RawMaterial::GUID(model->material(cell.row()).guid) : RawMaterial::GUID(0))
    , m_column(cell.column())
    , m_fromData(cell.data(Qt::DisplayRole))
    , m_toData(value)
{
}

EditCell::EditCell() = default;

EditCell::EditCell(const EditCell &other)
    : FormulaCommand(other)
    , m_id(other.m_id)
    , m_column(other.m_column)
    , m_fromData(other.m_fromData)
    , m_toData(other.m_toData)
{
}

void EditCell::write(const QVariant &value)
{
    FormulaGridModel *grid = boundModel();
    if (!grid)
        return;
    // Looked up each time, as sorting and removals move the row.
    const int row = grid->rowOfGuid(m_id);
    if (row < 0)
        return;
    const bool positive = value.toString().toDouble() > 0;
    // DisplayRole writes the cell; EditRole would record another EditCell.
    grid->setData(grid->index(row, m_column), positive ? value : QVariant(QString()), Qt::DisplayRole);
}

void EditCell::redo()
{
    write(m_toData);
}

void EditCell::undo()
{
    write(m_fromData);
}

void EditCell::rescaleAmounts(double ratio)
{
    m_fromData = rescaled(m_fromData, ratio);
    m_toData = rescaled(m_toData, ratio);
}
