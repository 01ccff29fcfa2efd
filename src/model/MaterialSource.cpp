/*
 * Holds one process-wide source in a function-local slot, which is created on first use and so is
 * ready even for calls made during static initialisation.
 */
#include "MaterialSource.h"

#include "ServiceSlot.h"

namespace {

ServiceSlot<MaterialSource> &sourceSlot()
{
    static ServiceSlot<MaterialSource> slot("materials store");
    return slot;
}

} // namespace

MaterialSource *materialSource()
{
    return sourceSlot().get();
}

void setMaterialSource(MaterialSource *source)
{
    sourceSlot().set(source);
}

RawMaterial materialFromSource(qint64 id)
{
    if (MaterialSource *source = materialSource())
        return source->materialById(id);
    return RawMaterial();
}
