#include "FormulaValues.h"

#include "RawMaterial.h"

double &FormulaValues::operator[](const RawMaterial &material)
{
    return m_values[static_cast<Key>(static_cast<const RawMaterial::GUID &>(material.guid))];
}
