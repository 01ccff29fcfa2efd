#pragma once

#include "LookupMaterials.h"
#include "RawMaterial.h"

#include <QHash>
#include <QString>

// A materials store that holds what a test puts in, found by guid and by Id.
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
        byId.insert(qint64(guid), m);
        return byGuid[guid] = m;
    }

    QHash<qint64, RawMaterial> byId;
    QHash<RawMaterial::GUID, RawMaterial> byGuid;
};
