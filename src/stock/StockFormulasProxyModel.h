#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

class StockFormulasModel;

// The pending list over a StockFormulasModel: sorted by the time a formula was
// sent (latest first in ascending order, whatever the sort column) and
// filtered, without regard to letter case, over the name, worksheet, total
// and date columns. Over a source of another class it sorts and filters like
// a plain sort-filter proxy.
class StockFormulasProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit StockFormulasProxyModel(QObject *parent = nullptr);
    ~StockFormulasProxyModel() override;

    static StockFormulasProxyModel *create(QObject *parent);

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<StockFormulasModel> m_source;
};
