#pragma once

#include "RawMaterial.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class IRMService;

// The stock-reference look-up of a materials update, built once over a store
// and kept in step with the saves of the merge.
//
// find() answers what the store's materialForSku would answer at that moment:
// among the materials whose stock reference, with every "*" removed, equals
// the text, the first one in the order of the store's list that is neither
// private nor hidden, else the last one that is; an invalid material when none
// matches. The order is the one of the list the index was built from; the
// merge adds materials only after its look-ups are done, so the store's list
// keeps that order meanwhile.
class StockRefIndex
{
public:
    explicit StockRefIndex(IRMService &store);

    RawMaterial find(const QString &stockRef) const;
    // Takes the stored state of the material of that Id again (its stock
    // reference and its hidden and private flags may have changed).
    void update(qint64 id);

private:
    struct Entry
    {
        int rank = 0;
        QString key;
        bool fallback = false; // private or hidden
    };
    static QString keyOf(const QString &stockRef);
    void insert(qint64 id, const Entry &entry);

    IRMService &store;
    QHash<qint64, Entry> entries;
    // Ids per key, in list order.
    QHash<QString, QVector<qint64>> byKey;
};
