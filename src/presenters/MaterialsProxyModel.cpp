#include "MaterialsProxyModel.h"

#include "Factory.h"
#include "Logger.h"
#include "MaterialsModel.h"

#include <algorithm>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, MaterialsProxyModel)

MaterialsProxyModel::MaterialsProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

MaterialsProxyModel::~MaterialsProxyModel() = default;

void MaterialsProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // Connected ahead of the base class, so that a changed row's key is gone
    // before the base class sorts the change in.
    watchSource(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
    m_source = qobject_cast<MaterialsModel *>(sourceModel);
    if (sourceModel && !m_source)
        Logger() << "MaterialsProxyModel::setSourceModel: error - sourceModel has wrong type!";
    forgetSortKeys();
}

void MaterialsProxyModel::watchSource(QAbstractItemModel *sourceModel)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    if (!sourceModel)
        return;
    const auto forgetAll = [this] { forgetSortKeys(); };
    m_sourceConnections
        << connect(sourceModel, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                       forgetSortKeys(topLeft.row(), bottomRight.row());
                   })
        << connect(sourceModel, &QAbstractItemModel::rowsInserted, this, forgetAll)
        << connect(sourceModel, &QAbstractItemModel::rowsRemoved, this, forgetAll)
        << connect(sourceModel, &QAbstractItemModel::rowsMoved, this, forgetAll)
        << connect(sourceModel, &QAbstractItemModel::layoutChanged, this, forgetAll)
        << connect(sourceModel, &QAbstractItemModel::modelReset, this, forgetAll);
}

void MaterialsProxyModel::forgetSortKeys(int first, int last) const
{
    if (last < 0) {
        m_sortKeys.clear();
        return;
    }
    for (int row = std::max(first, 0); row <= last && row < m_sortKeys.size(); ++row)
        m_sortKeys[row].made = false;
}

void MaterialsProxyModel::sort(int column, Qt::SortOrder order)
{
    forgetSortKeys();
    // With dynamic sorting the base class skips a sort by the column and
    // order it already has, which would leave the rows in the order of the
    // previous search word.
    if (column >= 0 && column == sortColumn() && order == sortOrder() && dynamicSortFilter()
        && m_sortedWord != m_searchWord)
        QSortFilterProxyModel::sort(-1, order);
    m_sortedWord = m_searchWord;
    QSortFilterProxyModel::sort(column, order);
}

QString MaterialsProxyModel::searchWord() const
{
    return m_searchWord;
}

void MaterialsProxyModel::setFilterPattern(const QString &pattern)
{
    if (pattern.isEmpty() && filterRegExp().pattern().isEmpty()
        && filterRegularExpression().pattern().isEmpty())
        return;
    if (!m_source) {
        setFilterRegExp(pattern);
        return;
    }
    // The base class takes the pattern with every row kept where it is (its
    // mapping made first, so that the rows can be answered from it), then the
    // mapping is made anew under the pattern: one pass over the rows and one
    // sort of those shown.
    rowCount();
    m_keepRows = true;
    setFilterRegExp(pattern);
    m_keepRows = false;
    invalidate();
}

void MaterialsProxyModel::setSearchWord(QString word)
{
    m_searchWord = word.trimmed();
    m_rankingPrepared = false;
}

bool MaterialsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_keepRows)
        return mapFromSource(m_source->index(sourceRow, 0, sourceParent)).isValid();
    m_pattern.prepare(filterRegExp());
    // An empty filter passes every row, with identity or without (the base
    // class passes all rows then too): the record is not read.
    const bool empty = m_pattern.isEmpty();
    if (empty && filterRegularExpression().pattern().isEmpty())
        return true;
    const RawMaterial &m = m_source->material(m_source->index(sourceRow, 0, sourceParent));
    if (!m.isValid())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (empty)
        return true;
    return m_pattern.matches(m.Name) || m_pattern.matches(m.CasNo)
        || m_pattern.matches(m.StockRef6) || m_pattern.matches(m.Synonyms)
        || m_pattern.matches(m.OdourDescription) || m_pattern.matches(m.Contains);
}

MaterialsProxyModel::WordRank::WordRank(const QString &word)
    : word(word)
{
    for (const QChar c : word) {
        if (c == QLatin1Char('^') || c == QLatin1Char('.') || c == QLatin1Char('$')
            || c == QLatin1Char('+')) {
            isExpression = true;
            break;
        }
    }
    if (!isExpression)
        return;
    contains = QRegExp(word, Qt::CaseInsensitive, QRegExp::RegExp);
    anchored = word.startsWith(QLatin1Char('^'));
    if (!anchored)
        startsWith = QRegExp(QLatin1Char('^') + word, Qt::CaseSensitive, QRegExp::RegExp);
}

int MaterialsProxyModel::WordRank::searchRank(const QString &name) const
{
    if (!isExpression) {
        if (name.startsWith(word, Qt::CaseInsensitive))
            return 0;
        return name.indexOf(word, 0, Qt::CaseInsensitive) != -1 ? 1 : 2;
    }
    if (contains.indexIn(name) == -1)
        return 2;
    const bool starts = anchored || startsWith.indexIn(name) != -1;
    return starts ? 0 : 1;
}

void MaterialsProxyModel::prepareRanking() const
{
    m_words.clear();
    const QStringList words = m_searchWord.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words)
        m_words.append(WordRank(word));
    forgetSortKeys();
    m_rankingPrepared = true;
}

const MaterialsProxyModel::SortKey &MaterialsProxyModel::sortKey(const QModelIndex &sourceIndex) const
{
    SortKey &key = m_sortKeys[sourceIndex.row()];
    if (key.made)
        return key;
    // The display text of the materials model's one column is the name.
    const QString name = sourceIndex.column() == 0
        ? m_source->material(sourceIndex).Name.value()
        : sourceIndex.data(Qt::DisplayRole).toString();
    key.name = name;
    key.made = true;
    key.missing = 0;
    key.rankSum = 0;
    if (m_words.isEmpty()) {
        key.upper = name.toUpper();
        return key;
    }
    key.upper.clear();
    for (const WordRank &word : qAsConst(m_words)) {
        const int rank = word.searchRank(name);
        key.missing += rank == 2 ? 1 : 0;
        key.rankSum += rank;
    }
    return key;
}

bool MaterialsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_source)
        return QSortFilterProxyModel::lessThan(left, right);
    if (!m_rankingPrepared)
        prepareRanking();
    // Without a search word the names sort by their upper-case forms, which
    // the source keeps once for every list over it.
    if (m_words.isEmpty() && left.column() == 0 && right.column() == 0)
        return m_source->upperNameLess(left.row(), right.row());
    if (std::max(left.row(), right.row()) >= m_sortKeys.size())
        m_sortKeys.resize(m_source->rowCount());

    const SortKey &l = sortKey(left);
    const SortKey &r = sortKey(right);
    if (m_words.isEmpty())
        return l.upper < r.upper;
    if (l.missing != r.missing)
        return l.missing < r.missing;
    if (l.rankSum != r.rankSum)
        return l.rankSum < r.rankSum;
    return l.name < r.name;
}
