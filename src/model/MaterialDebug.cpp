/*
 * Prints materials and formula lines to a debug stream; the line operator reuses the material one,
 * so both show a material alike.
 */
#include "MaterialDebug.h"

#include "MaterialPair.h"
#include "RawMaterial.h"

QDebug operator<<(QDebug dbg, const RawMaterial &material)
{
    dbg << material.Name << "( id:" << material.Id << "pos:" << material.Position
        << "stockref:" << material.StockRef6
        << "guid:" << static_cast<const RawMaterial::GUID &>(material.guid) << ")";
    return dbg;
}

QDebug operator<<(QDebug dbg, const MaterialPair &line)
{
    dbg << line.material << " -  " << line.amount;
    return dbg;
}
