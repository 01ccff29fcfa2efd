#pragma once

#include "StockInfo.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

// The stock grid: one row per value of a material's stock record, the amount
// in column 0 and its unit in column 1. Quantities are shown as the record
// holds them (in the displayed weight unit); prices are shown and typed in the
// displayed currency per displayed weight unit and stored in the stored
// currency per stored weight unit.
class StockDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Row {
        ActualStockRow,
        ScheduledForUseRow,
        StockAvailableRow,
        OnOrderRow,
        PriceLastPurchaseRow,
        AveragePriceRow,
        PriceForCalculationsRow,
        MinimumStockLevelRow,
        PackingSizesRow,
        StorageLifeRow,
        LeadTimeRow,
        AccumulatedUseRow,
        WeighingAdjustmentRow,
        MinimumStockUseRow,
        SoluteRecordRow,
        SolutePercentRow,
        DilutentRecordRow,
        RowCount
    };
    enum Column { AmountColumn, UnitColumn, ColumnCount };

    explicit StockDataModel(QObject *parent = nullptr);
    ~StockDataModel() override;

    static StockDataModel *create(QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The foreground and background roles store a colour for the cell. An
    // edit is taken only in an editable cell; the value the cell shows
    // already changes nothing (true, not modified).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The record shown, sharing its block with the model's.
    StockInfo info() const { return m_info; }
    // Shows the record (shared, not copied), colours the available stock and
    // the minimum level and clears the modified mark.
    void setInfo(const StockInfo &info);
    // Sets the record's actual stock and shows it as setInfo() does.
    void setActualStock(double quantity);
    // Gives the record a block of defaults; copies held elsewhere keep theirs.
    void clear();
    // Abbreviation and name of the displayed weight unit.
    void setUnits(const QString &abbreviation, const QString &name);
    bool isModified() const { return m_modified; }

signals:
    // The user changed a value of the record.
    void modified();

private:
    bool isCell(const QModelIndex &index) const;
    QVariant amount(int row) const;
    QString unitText(int row) const;
    bool store(int row, const QVariant &value);
    void announceAll();

    StockInfo m_info;
    bool m_modified = false;
    QString m_unitAbbreviation;
    QString m_unitName;
    QHash<QPair<int, int>, QVariant> m_cellColours;
};
