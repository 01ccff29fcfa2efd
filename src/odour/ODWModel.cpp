/*
 * Keeps a list of names and tells attached views about each change, wrapping it in the matching
 * begin and end calls. Removal finds its row through indexOf(), so it follows the same loose
 * matching.
 */
#include "ODWModel.h"

#include "Factory.h"

BRELVIK_REGISTER_CLASS(QAbstractItemModel, ODWModel)

ODWModel::ODWModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ODWModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_names.size();
}

QVariant ODWModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_names.size())
        return QVariant();
    return m_names.at(index.row());
}

void ODWModel::setNames(const QStringList &names)
{
    // Rows already shown are replaced by a model reset; only the first fill is announced as an
    // insertion.
    if (!m_names.isEmpty()) {
        beginResetModel();
        m_names = names;
        endResetModel();
        return;
    }
    // An empty list would give a last row of -1, which is no valid range to insert.
    if (names.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, names.size() - 1);
    m_names = names;
    endInsertRows();
}

int ODWModel::indexOf(const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (int row = 0; row < m_names.size(); ++row) {
        if (m_names.at(row).toUpper() == wanted)
            return row;
    }
    return -1;
}

void ODWModel::addName(const QString &name)
{
    beginInsertRows(QModelIndex(), m_names.size(), m_names.size());
    m_names << name;
    endInsertRows();
}

bool ODWModel::removeName(const QString &name)
{
    const int row = indexOf(name);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_names.removeAt(row);
    endRemoveRows();
    return true;
}
