#pragma once

#include "PerfumeFormat.h"

#include <QAbstractTableModel>
#include <QList>

// The odour descriptions of the wizard's format table: one row per format,
// its family in column 0 and its name in column 1. Read-only; filled whole
// by setFormats on the GUI thread.
class PerfumeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PerfumeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the rows by the list (shared, not copied); an empty list leaves
    // the model as it is. Always answers true.
    bool setFormats(const QList<PerfumeFormat> &formats);
    // Removes every row.
    void clear();
    // The format of the index's row, or a default format ("Untitled").
    PerfumeFormat format(const QModelIndex &index) const;

private:
    QList<PerfumeFormat> m_formats;
};
