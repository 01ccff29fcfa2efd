#pragma once

#include "FilterPattern.h"

#include <QPointer>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVector>

class MaterialsModel;

// The text filter and ranking sort of a materials list over a MaterialsModel.
//
// The filter text (set by the owner with setFilterRegExp) is matched against
// each material's name, CAS number, stock reference, synonyms, odour
// description and constituents; materials without identity are left to the
// base class. The sort puts the names that fit the search word best first:
// names starting with it, then names containing it, then the rest, each group
// in code-unit order. A search word of several blank-separated words ranks by
// how many of them a name lacks, then by the sum of the single-word ranks.
// Without a search word the names sort by their upper-case forms.
// Over a source of another class it filters and sorts like its base class.
class MaterialsProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit MaterialsProxyModel(QObject *parent = nullptr);
    ~MaterialsProxyModel() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    // Sorts again also by the same column and order when the search word
    // has changed since the last sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QString searchWord() const;

    // Filters by the pattern, with the rows setFilterRegExp would leave, in
    // the same order. Clearing a filter that is empty already is skipped:
    // every row passes either way, and a long list would be tested row by row
    // again. Over a MaterialsModel the rows are laid out anew in one pass (a
    // layout change, after which the views and selections keep the rows that
    // stay), where setFilterRegExp moves them one run of rows at a time, going
    // over the whole list for every run.
    void setFilterPattern(const QString &pattern);

public slots:
    // Stores the trimmed word; it ranks the names from the next sort on.
    // Nothing is sorted here.
    void setSearchWord(QString word);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // One word of the search word, prepared for ranking names.
    struct WordRank
    {
        explicit WordRank(const QString &word = QString());
        // 0 when the name starts with the word, 1 when it contains it
        // elsewhere, 2 when it does neither.
        int searchRank(const QString &name) const;

        QString word;
        // A word holding ^ . $ or + is an expression: `contains` ignores
        // case, `startsWith` (the word anchored at the start) does not.
        bool isExpression = false;
        bool anchored = false;
        QRegExp contains;
        QRegExp startsWith;
    };

    // A name's place in the ranking under the current search word, kept per
    // source row until the source announces a change of that row.
    struct SortKey
    {
        QString name;
        QString upper;   // without a search word, over a column other than the name's
        int missing = 0; // words the name neither starts with nor contains
        int rankSum = 0; // sum of the single-word ranks
        bool made = false;
    };

    const SortKey &sortKey(const QModelIndex &sourceIndex) const;
    void prepareRanking() const;
    void forgetSortKeys(int first = 0, int last = -1) const;
    void watchSource(QAbstractItemModel *sourceModel);

    QPointer<MaterialsModel> m_source;
    QVector<QMetaObject::Connection> m_sourceConnections;
    QString m_searchWord;
    QString m_sortedWord; // the search word of the last sort()
    mutable FilterPattern m_pattern;
    // While the base class takes a new pattern in setFilterPattern(): every
    // row is answered as it is shown now, so that none moves.
    bool m_keepRows = false;

    mutable bool m_rankingPrepared = false;
    mutable QVector<WordRank> m_words;
    mutable QVector<SortKey> m_sortKeys;
};
