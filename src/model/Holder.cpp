/*
 * Defines the shared holders, each starting with a value-initialised value.
 */
#include "Holder.h"

Holder<RawMaterial> currentMaterialHolder;
Holder<RawMaterial> printMaterialHolder;
HolderSL<QList<QList<QString>>> printTableHolder;
