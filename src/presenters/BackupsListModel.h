#pragma once

#include "BackupPoint.h"

#include <QAbstractListModel>
#include <QList>

// The backup points of the current materials database, one row each, in the
// order the materials store listed them (the undo of an update addresses a
// point by its row). A row shows the abbreviated day name and the short date
// and time in the default locale; its tool tip the long form.
class BackupsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit BackupsListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the list: the old rows are announced as removed, then the new
    // ones as inserted; an empty side announces nothing.
    void setBackupPoints(const QList<BackupPoint> &points);
    const QList<BackupPoint> &backupPoints() const { return m_points; }

private:
    QList<BackupPoint> m_points;
};
