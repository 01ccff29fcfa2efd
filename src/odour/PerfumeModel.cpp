/*
 * Feeds a list of formats to Qt item views as a flat, read-only table of two columns. The rows are
 * read straight from m_formats, so setFormats and clear wrap each change of it in the begin and
 * end calls by which attached views and proxies keep their indexes valid.
 */
#include "PerfumeModel.h"

#include "Factory.h"

BRELVIK_REGISTER_CLASS(QAbstractItemModel, PerfumeModel)

PerfumeModel::PerfumeModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int PerfumeModel::rowCount(const QModelIndex &parent) const
{
    // A table has no nested rows: a valid parent asks for the children of a cell, and the answer
    // must be 0.
    return parent.isValid() ? 0 : m_formats.size();
}

int PerfumeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PerfumeModel::data(const QModelIndex &index, int role) const
{
    // An index can outlive the rows it was made for, so its row is checked against the present
    // list.
    if (!index.isValid() || index.row() >= m_formats.size())
        return QVariant();
    const PerfumeFormat &format = m_formats.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return format.family();
        if (index.column() == 1)
            return format.name();
        return QVariant();
    case Qt::ToolTipRole:
        return QStringLiteral("%1:%2\t-\t%3")
            .arg(format.family(), format.name(), format.description());
    default:
        return QVariant();
    }
}

Qt::ItemFlags PerfumeModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && (index.column() == 0 || index.column() == 1))
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

QVariant PerfumeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The captions name what the columns hold.
    if (section == 0)
        return tr("Family");
    if (section == 1)
        return tr("Name");
    return QVariant();
}

bool PerfumeModel::setFormats(const QList<PerfumeFormat> &formats)
{
    if (formats.isEmpty())
        return true;
    clear();
    // The range is inclusive: three formats insert rows 0 to 2. The rows must be announced before
    // m_formats changes.
    beginInsertRows(QModelIndex(), 0, formats.size() - 1);
    m_formats = formats;
    endInsertRows();
    return true;
}

void PerfumeModel::clear()
{
    // Without rows the range below would be 0 to -1, which beginRemoveRows does not accept.
    if (m_formats.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_formats.size() - 1);
    m_formats.clear();
    endRemoveRows();
}

PerfumeFormat PerfumeModel::format(const QModelIndex &index) const
{
    if (index.isValid() && index.row() >= 0 && index.row() < m_formats.size())
        return m_formats.at(index.row());
    return PerfumeFormat();
}
