/*
 * Decides which formulas a list shows by running each source row through three tests: the
 * search-hidden flag, the recycle-bin mode and the filter text. The first two read state kept in
 * the FormulasModel, so the proxy must be refiltered after that state changes.
 */
#include "FormulasProxyModel.h"

#include "Factory.h"
#include "FormulasModel.h"
#include "Logger.h"

BRELVIK_REGISTER_CLASS(QAbstractItemModel, FormulasProxyModel)

FormulasProxyModel::FormulasProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

FormulasProxyModel::~FormulasProxyModel() = default;

void FormulasProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
    // The cast yields null for a source of another class, which sends filterAcceptsRow() to the
    // base filter.
    m_source = qobject_cast<FormulasModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "FormulasProxyModel::setSourceModel: error - sourceModel has wrong type!";
}

bool FormulasProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    // Rows a deep search left out, then the other half of the recycle bin.
    if (m_source->isSearchHidden(sourceRow))
        return false;
    const Formular &entry = m_source->formular(m_source->index(sourceRow, 0, sourceParent));
    if (entry.Hidden.value() != m_source->isRecycleBinMode())
        return false;

    m_pattern.prepare(filterRegExp());
    if (m_pattern.isEmpty())
        return true;
    // The date comes last, so its text is needed only when name, memo and code all fail to match.
    return m_pattern.matches(entry.Name) || m_pattern.matches(entry.Memo)
        || m_pattern.matches(entry.Code) || m_pattern.matches(m_source->createdText(sourceRow));
}
