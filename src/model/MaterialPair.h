#pragma once

#include "RawMaterial.h"

// One formula line: a material and its amount. Copying it copies the material
// record (which shares its value block) and the amount.
struct MaterialPair
{
    RawMaterial material;
    double amount = 0.0;

    MaterialPair() = default;
    MaterialPair(const RawMaterial &material, double amount)
        : material(material)
        , amount(amount)
    {
    }
};
