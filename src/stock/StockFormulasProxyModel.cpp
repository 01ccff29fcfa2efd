/*
 * Orders and filters formulas for a view and leaves the source model as it is. setSourceModel()
 * keeps a typed pointer to the source, and while that is null both overrides hand over to the base
 * class. Otherwise lessThan() compares the times read through TimeRole, and filterAcceptsRow()
 * searches the displayed texts.
 */
#include "StockFormulasProxyModel.h"

#include "Factory.h"
#include "Logger.h"
#include "StockFormulasModel.h"

#include <QDateTime>
#include <QRegExp>
#include <QRegularExpression>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, StockFormulasProxyModel)

StockFormulasProxyModel::StockFormulasProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

StockFormulasProxyModel::~StockFormulasProxyModel() = default;

StockFormulasProxyModel *StockFormulasProxyModel::create(QObject *parent)
{
    return new StockFormulasProxyModel(parent);
}

void StockFormulasProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    QSortFilterProxyModel::setSourceModel(sourceModel);
    // Null for a source of another class, which stays set in the base class all the same. The
    // QPointer also turns null when the source is destroyed.
    m_source = qobject_cast<StockFormulasModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "StockFormulasProxyModel::setSourceModel: error - sourceModel has wrong type!";
}

// The later formula is the lesser: ascending order lists the latest first.
bool StockFormulasProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_source)
        return QSortFilterProxyModel::lessThan(left, right);
    const QModelIndex leftRow = left.sibling(left.row(), StockFormulasModel::NameColumn);
    const QModelIndex rightRow = right.sibling(right.row(), StockFormulasModel::NameColumn);
    // With 14:00 on the left and 09:00 on the right this is true, so the 14:00 formula comes
    // first.
    return rightRow.data(StockFormulasModel::TimeRole).toDateTime()
        < leftRow.data(StockFormulasModel::TimeRole).toDateTime();
}

bool StockFormulasProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);

    // The filter as the owner set it, either kind of expression, ignoring case.
    QRegularExpression regular = filterRegularExpression();
    QRegExp classic = filterRegExp();
    // A regular expression with a pattern takes precedence over the QRegExp; with both patterns
    // empty each row passes.
    const bool useRegular = !regular.pattern().isEmpty();
    if (!useRegular && classic.pattern().isEmpty())
        return true;
    // Both expressions are local copies, so the filter set by the owner keeps its own options.
    regular.setPatternOptions(regular.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    classic.setCaseSensitivity(Qt::CaseInsensitive);

    // The time column is not searched.
    for (int column = StockFormulasModel::NameColumn; column <= StockFormulasModel::DateColumn;
         ++column) {
        const QString text
            = m_source->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        // A match anywhere in the text is enough: "12" finds "312.5".
        if (useRegular ? text.contains(regular) : classic.indexIn(text) >= 0)
            return true;
    }
    return false;
}
