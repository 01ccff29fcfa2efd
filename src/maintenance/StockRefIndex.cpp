/*
 * Answers stock-reference look-ups from two hashes rather than by scanning the store: one maps an
 * Id to its rank, key and flag, the other a key to its Ids in rank order. The constructor numbers
 * the store's list; find() picks an Id and fetches the material itself from the store; update()
 * moves an Id to another key after a save, while its rank stays.
 */
#include "StockRefIndex.h"

#include "IRMService.h"

#include <algorithm>

StockRefIndex::StockRefIndex(IRMService &store)
    : store(store)
{
    const QList<RawMaterial> all = store.allMaterials();
    entries.reserve(all.size());
    int rank = 0;
    for (const RawMaterial &material : all) {
        Entry entry;
        entry.rank = rank++;
        entry.key = keyOf(material.StockRef6);
        entry.fallback = material.Private || material.Hidden;
        entries.insert(material.Id, entry);
        byKey[entry.key].append(material.Id);
    }
}

QString StockRefIndex::keyOf(const QString &stockRef)
{
    QString key = stockRef;
    key.remove(QLatin1Char('*'));
    return key;
}

RawMaterial StockRefIndex::find(const QString &stockRef) const
{
    // The text is not passed through keyOf(), so one that contains "*" matches nothing.
    const auto ids = byKey.constFind(stockRef);
    if (ids == byKey.constEnd())
        return RawMaterial();
    qint64 fallback = 0;
    bool haveFallback = false;
    for (qint64 id : *ids) {
        if (!entries.value(id).fallback)
            return store.materialById(id);
        fallback = id;
        haveFallback = true;
    }
    return haveFallback ? store.materialById(fallback) : RawMaterial();
}

void StockRefIndex::insert(qint64 id, const Entry &entry)
{
    QVector<qint64> &ids = byKey[entry.key];
    // Keeps the Ids sorted by rank: with ranks 2 and 7 present, rank 5 goes between them, where
    // find() expects it.
    const auto at = std::lower_bound(ids.begin(), ids.end(), entry.rank,
                                     [this](qint64 other, int rank) {
                                         return entries.value(other).rank < rank;
                                     });
    ids.insert(at, id);
}

void StockRefIndex::update(qint64 id)
{
    const auto found = entries.find(id);
    if (found == entries.end())
        return;
    Entry entry = *found;
    QVector<qint64> &old = byKey[entry.key];
    old.removeOne(id);
    // No key is left with an empty list.
    if (old.isEmpty())
        byKey.remove(entry.key);

    const RawMaterial &stored = store.materialById(id);
    if (!stored.isValid()) {
        entries.erase(found);
        return;
    }
    entry.key = keyOf(stored.StockRef6);
    entry.fallback = stored.Private || stored.Hidden;
    *found = entry;
    insert(id, entry);
}
