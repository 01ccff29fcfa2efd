#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

class StockInOutModel;

// Keeps the movement journal sorted by date (oldest first in ascending
// order); other columns sort by their numbers. Over a source of another
// class it sorts like a plain sort-filter proxy.
class StockInOutProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit StockInOutProxyModel(QObject *parent = nullptr);
    ~StockInOutProxyModel() override;

    static StockInOutProxyModel *create(QObject *parent);

    // Also sorts by the date column, ascending.
    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QPointer<StockInOutModel> m_source;
};
