#pragma once

#include "LookupMaterials.h"
#include "RawMaterial.h"

#include <QHash>
#include <QList>
#include <QString>

// A materials store that holds what a test puts in, found by guid and by Id;
// its visible materials are all of them, in the order they were put in.
class FakeMaterialsStore : public LookupMaterials
{
public:
    FakeMaterialsStore()
        : LookupMaterials(&byId, &byGuid)
    {
    }

    // A valid material with the given guid (kept as given, not computed) and
    // the guid as its Id.
    RawMaterial &add(RawMaterial::GUID guid, const QString &name, double price = 0)
    {
        RawMaterial m;
        m.Id = qint64(guid);
        m.Name = name;
        m.StockRef6 = QStringLiteral("S%1").arg(guid);
        m.ArtPrice = price;
        m.guid = guid;
        return put(m);
    }

    // A material as the test made it, under its own guid and Id.
    RawMaterial &put(const RawMaterial &m)
    {
        if (!byGuid.contains(m.guid))
            order.append(m.guid);
        byId.insert(qint64(m.Id), m);
        return byGuid[m.guid] = m;
    }

    QList<RawMaterial> visibleMaterials() override
    {
        QList<RawMaterial> visible;
        for (const RawMaterial::GUID guid : qAsConst(order))
            visible.append(byGuid.value(guid));
        return visible;
    }

    // Forgets every material.
    void clear()
    {
        byId.clear();
        byGuid.clear();
        order.clear();
    }

    QHash<qint64, RawMaterial> byId;
    QHash<RawMaterial::GUID, RawMaterial> byGuid;
    QList<RawMaterial::GUID> order;
};
