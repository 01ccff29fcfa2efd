#pragma once

#include "Odosets.h"

#include <QAbstractTableModel>

// One 26-class odour profile as a grid of 14 rows by 4 columns: classes A to
// M with their values in columns 0 and 1, N to Z in columns 2 and 3, and the
// total in row 13, column 3. Only the value cells are editable.
class GODGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int TotalRow = 13;

    explicit GODGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Edits a value cell (edit role only); emits modified() after the change.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Sets letter index 0-25; a bad index or a negative value is logged and
    // changes nothing. Emits modified() after the change.
    void setData(int letter, double value);
    // The value of letter index 0-25; -1 (logged) for any other index.
    double rowData(int letter) const;
    // The sum of the positive values.
    double total() const;
    Odosets odosets() const;
    // Replace or zero the whole profile; neither emits modified().
    void setOdosets(const Odosets &profile);
    void clear();

signals:
    void modified();

private:
    QModelIndex cellOf(int letter) const;
    void announceValues();

    Odosets m_profile;
};
