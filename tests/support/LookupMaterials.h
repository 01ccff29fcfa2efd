/*
 * Both look-ups run through one template search over the caller's hash tables. A hit gives a
 * reference to the table's own entry, so a change made through it is seen by the next look-up; a
 * miss gives m_empty. The tables are read at each call, so entries added after construction are
 * found too.
 */
#pragma once

#include "IRMService.h"
#include "RawMaterial.h"

#include <QHash>

// A materials store over tables a test or benchmark fills: look-ups by Id and by
// guid answer from them (an absent table finds nothing); every other
// operation answers nothing.
class LookupMaterials : public IRMService
{
public:
    explicit LookupMaterials(QHash<qint64, RawMaterial> *byId,
                             QHash<RawMaterial::GUID, RawMaterial> *byGuid = nullptr)
        : m_byId(byId)
        , m_byGuid(byGuid)
    {
    }
    RawMaterial &materialById(qint64 id) override { return find(m_byId, id); }
    RawMaterial &materialByGuid(RawMaterial::GUID guid) override { return find(m_byGuid, guid); }
    QList<RawMaterial> loadMaterials() override { return {}; }
    QList<RawMaterial> visibleMaterials() override { return {}; }
    QList<RawMaterial> hiddenMaterials() override { return {}; }
    QList<RawMaterial> allMaterials() override { return {}; }
    RawMaterial &materialByStockRef(const QString &) override { return m_empty; }
    RawMaterial materialBySku(const QString &) override { return m_empty; }
    RawMaterial &cacheMaterial(RawMaterial &m) override { return m; }
    bool hasReferencePrices() override { return false; }
    bool wasModified() override { return false; }
    RawMaterial &materialByName(const QString &, bool) override { return m_empty; }
    bool saveMaterial(RawMaterial &, bool) override { return false; }
    bool renameMaterial(int, const QString &) override { return false; }
    bool replaceMaterial(const RawMaterial &) override { return false; }
    bool isMarkedModified(int) override { return false; }
    void setMarkedModified(int, bool) override { }
    qint64 nextUserMaterialId() override { return 100000; }

private:
    // A null table and an unknown key end alike, in a reference to the one shared m_empty, so what
    // is written through it shows in later misses.
    template<class Key> RawMaterial &find(QHash<Key, RawMaterial> *table, Key key)
    {
        if (!table)
            return m_empty;
        // Unlike operator[], find() adds no default entry for an unknown key.
        const auto it = table->find(key);
        return it != table->end() ? it.value() : m_empty;
    }

    // Not owned: the tables must outlive this object.
    QHash<qint64, RawMaterial> *m_byId;
    QHash<RawMaterial::GUID, RawMaterial> *m_byGuid;
    RawMaterial m_empty;
};
