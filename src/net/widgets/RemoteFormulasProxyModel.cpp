/*
 * Decides which source rows pass, by searching the first three display columns of the typed source
 * for the proxy's regular expression. setSourceModel has to run first, because filterAcceptsRow
 * reads through the pointer kept there.
 */
#include "RemoteFormulasProxyModel.h"

#include "Factory.h"
#include "Logger.h"
#include "RemoteFormulasModel.h"

BRELVIK_REGISTER_CLASS(QAbstractItemModel, RemoteFormulasProxyModel)

RemoteFormulasProxyModel::RemoteFormulasProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

RemoteFormulasProxyModel::~RemoteFormulasProxyModel() = default;

void RemoteFormulasProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
    m_source = qobject_cast<RemoteFormulasModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "RemoteFormulasProxyModel::setSourceModel: the source is not a RemoteFormulasModel";
}

bool RemoteFormulasProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);

    const QRegExp filter = filterRegExp();
    // This runs for every row tested, so the case-insensitive copy is made again only when the
    // proxy's expression differs from the one last seen.
    if (!(filter == m_seen)) {
        m_seen = filter;
        m_expression = filter;
        m_expression.setCaseSensitivity(Qt::CaseInsensitive);
    }
    for (int column = 0; column < 3; ++column) {
        const QString text
            = m_source->data(m_source->index(sourceRow, column, sourceParent), Qt::DisplayRole)
                  .toString();
        if (m_expression.indexIn(text) != -1)
            return true;
    }
    return false;
}
