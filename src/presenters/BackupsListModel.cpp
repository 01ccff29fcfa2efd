/*
 * Serves a list of date-times as read-only rows in the format of the default locale. The whole
 * list is swapped at once between the row signals, so attached views stay in step.
 */
#include "BackupsListModel.h"

#include "Factory.h"

#include <QLocale>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, BackupsListModel)

BackupsListModel::BackupsListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int BackupsListModel::rowCount(const QModelIndex &) const
{
    return m_points.size();
}

QVariant BackupsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_points.size())
        return QVariant();
    const QDateTime when = m_points.at(index.row()).dateTime();
    const QLocale locale;
    switch (role) {
    case Qt::DisplayRole:
        return locale.toString(when, QStringLiteral("ddd "))
            + locale.toString(when, QLocale::ShortFormat);
    case Qt::ToolTipRole:
        return locale.toString(when, QLocale::LongFormat);
    default:
        return QVariant();
    }
}

void BackupsListModel::setBackupPoints(const QList<BackupPoint> &points)
{
    if (!m_points.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_points.size() - 1);
        m_points.clear();
        endRemoveRows();
    }
    if (!points.isEmpty()) {
        // Row numbers are inclusive: three points are announced as rows 0 to 2. An empty list
        // would give 0 to -1, which Qt does not accept.
        beginInsertRows(QModelIndex(), 0, points.size() - 1);
        m_points = points;
        endInsertRows();
    }
}
