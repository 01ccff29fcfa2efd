#pragma once

#include "RawMaterial.h"

#include <QList>
#include <QString>

class IRMService;

// Filtered lists of the visible materials of a materials store, and the
// material that carries a stock number. Each list is one parallel scan
// (RMFilter), in the store's order. Nothing is written.
namespace MaterialLists {

QList<RawMaterial> naturalMaterials(IRMService &store);
QList<RawMaterial> flavourMaterials(IRMService &store);
QList<RawMaterial> stockMaterials(IRMService &store);
QList<RawMaterial> norvexMaterials(IRMService &store);
QList<RawMaterial> quenarisMaterials(IRMService &store);

// The first material of allMaterials() whose stock reference, its '*' marks
// removed, is exactly the stock number and that is neither private nor
// hidden; failing that the last private or hidden match; failing that an
// empty material. The SKU field is not consulted.
RawMaterial materialForSku(IRMService &store, const QString &stockNumber);

} // namespace MaterialLists
