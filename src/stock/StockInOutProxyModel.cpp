/*
 * Orders the rows of the movement journal by the values its source answers under Qt::UserRole,
 * dates as dates and other columns as numbers, once setSourceModel has recognised the source's
 * class.
 */
#include "StockInOutProxyModel.h"

#include "Factory.h"
#include "Logger.h"
#include "StockInOutModel.h"

#include <QDateTime>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, StockInOutProxyModel)

StockInOutProxyModel::StockInOutProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

StockInOutProxyModel::~StockInOutProxyModel() = default;

StockInOutProxyModel *StockInOutProxyModel::create(QObject *parent)
{
    return new StockInOutProxyModel(parent);
}

void StockInOutProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
    // The cast gives null for another class, and lessThan then falls back to the base comparison.
    m_source = qobject_cast<StockInOutModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "StockInOutProxyModel::setSourceModel: error - sourceModel has wrong type!";
    // Sorting comes last, when m_source already tells lessThan which comparison to use.
    sort(StockInOutModel::DateColumn, Qt::AscendingOrder);
}

bool StockInOutProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_source || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    if (left.column() == StockInOutModel::DateColumn)
        return left.data(Qt::UserRole).toDateTime() < right.data(Qt::UserRole).toDateTime();
    // A text that is no number counts as 0.
    return left.data(Qt::UserRole).toString().toDouble()
        < right.data(Qt::UserRole).toString().toDouble();
}
