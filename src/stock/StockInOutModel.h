#pragma once

#include "StockInOut.h"

#include <QAbstractTableModel>
#include <QList>

// The movement journal of one material: one row per movement, in list order,
// with the columns date, in, out, price, waste, balance and reference. The
// amounts, price and reference can be corrected in place; each correction
// appends a dated note to the reference and recomputes the balances where
// they follow from it.
class StockInOutModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        DateColumn,
        InColumn,
        OutColumn,
        PriceColumn,
        WasteColumn,
        BalanceColumn,
        ReferenceColumn,
        ColumnCount
    };

    explicit StockInOutModel(QObject *parent = nullptr);
    ~StockInOutModel() override;

    static StockInOutModel *create(QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Shows the movements with their balances as they come; clears the
    // modified mark.
    bool setMovements(const QList<StockInOut> &movements);
    // Appends the movement, recomputes the balances and sets the modified mark.
    void addMovement(const StockInOut &movement);
    void addMovements(const QList<StockInOut> &movements);
    void clear();
    // The list; its elements share their blocks with the model's.
    QList<StockInOut> movements() const { return m_movements; }
    // The balance of the last movement / of the one before it; 0 without one.
    double lastBalance() const;
    double previousBalance() const;
    bool isModified() const { return m_modified; }

signals:
    // The user corrected a movement.
    void modified();

private:
    bool isCell(const QModelIndex &index) const;
    QString cellText(const StockInOut &movement, int column) const;
    bool setReference(int row, const QString &text);
    bool setAmount(int row, int column, const QVariant &value);
    // Running sums of in minus out and waste, in list order.
    void recomputeBalances();
    void announceBalances();
    void noteChange(int row);

    QList<StockInOut> m_movements;
    bool m_modified = false;
};
