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
    m_source = qobject_cast<FormulasModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "FormulasProxyModel::setSourceModel: error - sourceModel has wrong type!";
}

bool FormulasProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QModelIndex index = m_source->index(sourceRow, 0, sourceParent);
    if (index.data(FormulasModel::SearchHiddenRole).toBool())
        return false;
    if (index.data(FormulasModel::HiddenRole).toBool() != m_source->isRecycleBinMode())
        return false;

    m_pattern.prepare(filterRegExp());
    if (m_pattern.isEmpty())
        return true;
    const Formular &entry = m_source->formular(index);
    return m_pattern.matches(entry.Name) || m_pattern.matches(entry.Memo)
        || m_pattern.matches(entry.Code) || m_pattern.matches(m_source->createdText(sourceRow));
}
