/*
 * Digests and copies a material's value block by expanding one field list,
 * BRELVIK_RAWMATERIAL_BLOCK_FIELDS, with a different macro in each function, so a field added to
 * that list is both hashed and assigned.
 */
#include "MaterialValues.h"

#include "RawMaterial.h"
#include "RawMaterialData.h"

#include <QHash>

namespace {

template<typename T> uint valueHash(const T &value, uint seed)
{
    return qHash(value, seed);
}

// Overload resolution prefers this to the template for Odosets. Each step feeds the seed so far
// into the next, so the order of the elements counts.
uint valueHash(const Odosets &profile, uint seed)
{
    for (int k = 0; k < Odosets::count(); ++k)
        seed = qHash(profile[k], seed) ^ (seed << 1);
    return seed;
}

} // namespace

quint64 MaterialValues::fingerprint(const RawMaterial &material)
{
    const RawMaterialData *d = material.data();
    if (!d)
        return 0;
    // Two independent chains, so that one collision does not hide a change.
    uint low = 0x9e3779b9u;
    uint high = 0x7f4a7c15u;
// The low line must stay first: high adds the low that already includes the same field.
#define BRELVIK_RM_HASH(type, name, defaultValue)                                                  \
    low = valueHash(d->name, low);                                                                 \
    high = valueHash(d->name, high ^ 0x5bd1e995u) * 31u + low;
    BRELVIK_RAWMATERIAL_BLOCK_FIELDS(BRELVIK_RM_HASH)
#undef BRELVIK_RM_HASH
    return (quint64(high) << 32) | low;
}

void MaterialValues::assign(RawMaterial &to, const RawMaterial &from)
{
    RawMaterialData *target = to.data();
    const RawMaterialData *source = from.data();
    if (!target || !source || target == source)
        return;
#define BRELVIK_RM_ASSIGN(type, name, defaultValue) target->name = source->name;
    BRELVIK_RAWMATERIAL_BLOCK_FIELDS(BRELVIK_RM_ASSIGN)
#undef BRELVIK_RM_ASSIGN
}
