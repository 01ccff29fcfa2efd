#pragma once

#include "IRMService.h"
#include "RawMaterial.h"

#include <QHash>
#include <QString>

// A materials store that holds what a test puts in, found by guid and by Id;
// look-ups never insert. Only the look-ups answer anything.
class FakeMaterialsStore : public IRMService
{
public:
    // A valid material with the given guid (kept as given, not computed).
    RawMaterial &add(RawMaterial::GUID guid, const QString &name, double price = 0)
    {
        RawMaterial m;
        m.Id = qint64(guid);
        m.Name = name;
        m.StockRef6 = QStringLiteral("S%1").arg(guid);
        m.ArtPrice = price;
        m.guid = guid;
        return byGuid[guid] = m;
    }

    QHash<RawMaterial::GUID, RawMaterial> byGuid;

    QList<RawMaterial> loadMaterials() override { return byGuid.values(); }
    QList<RawMaterial> visibleMaterials() override { return byGuid.values(); }
    QList<RawMaterial> hiddenMaterials() override { return {}; }
    QList<RawMaterial> allMaterials() override { return byGuid.values(); }
    RawMaterial &materialById(qint64 id) override
    {
        for (auto it = byGuid.begin(); it != byGuid.end(); ++it) {
            if (qint64(it.value().Id) == id)
                return it.value();
        }
        return empty();
    }
    RawMaterial &materialByGuid(RawMaterial::GUID guid) override
    {
        const auto it = byGuid.find(guid);
        return it != byGuid.end() ? it.value() : empty();
    }
    RawMaterial &materialByStockRef(const QString &) override { return empty(); }
    RawMaterial materialBySku(const QString &) override { return RawMaterial(); }
    RawMaterial &cacheMaterial(RawMaterial &m) override { return m; }
    bool hasReferencePrices() override { return false; }
    bool wasModified() override { return false; }
    RawMaterial &materialByName(const QString &, bool) override { return empty(); }
    bool saveMaterial(RawMaterial &, bool) override { return false; }
    bool renameMaterial(int, const QString &) override { return false; }
    bool replaceMaterial(const RawMaterial &) override { return false; }
    bool isMarkedModified(int) override { return false; }
    void setMarkedModified(int, bool) override { }
    qint64 nextUserMaterialId() override { return 100000; }

private:
    RawMaterial &empty()
    {
        m_empty = RawMaterial();
        return m_empty;
    }
    RawMaterial m_empty;
};
