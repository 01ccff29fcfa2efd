/*
 * The list functions differ only in the filter option applied to the store's visible materials;
 * the stock-number look-up scans all materials itself.
 */
#include "MaterialLists.h"

#include "IRMService.h"
#include "RMFilter.h"

namespace {

QList<RawMaterial> visiblePassing(IRMService &store, RMFilter::Option option)
{
    return RMFilter(store.visibleMaterials()).apply(option, -1).materials();
}

} // namespace

namespace MaterialLists {

QList<RawMaterial> naturalMaterials(IRMService &store)
{
    return visiblePassing(store, RMFilter::NaturalOnly);
}

QList<RawMaterial> flavourMaterials(IRMService &store)
{
    return visiblePassing(store, RMFilter::FlavourOnly);
}

QList<RawMaterial> stockMaterials(IRMService &store)
{
    return visiblePassing(store, RMFilter::StockOnly);
}

QList<RawMaterial> norvexMaterials(IRMService &store)
{
    return visiblePassing(store, RMFilter::NorvexOnly);
}

QList<RawMaterial> quenarisMaterials(IRMService &store)
{
    return visiblePassing(store, RMFilter::QuenarisOnly);
}

RawMaterial materialForSku(IRMService &store, const QString &stockNumber)
{
    const QList<RawMaterial> all = store.allMaterials();
    const RawMaterial *fallback = nullptr;
    for (const RawMaterial &material : all) {
        QString stockRef = material.StockRef6;
        // Only the material's side loses its marks: "12*34" matches "1234", but a stock number
        // holding a '*' matches nothing, and an empty one matches a material without a reference.
        stockRef.remove(QLatin1Char('*'));
        if (stockRef != stockNumber)
            continue;
        if (!material.Private && !material.Hidden)
            return material;
        // Each later match overwrites this one. It points into the local list, which must
        // therefore live until the return copies the material.
        fallback = &material;
    }
    return fallback ? *fallback : RawMaterial();
}

} // namespace MaterialLists
