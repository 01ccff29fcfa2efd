#include "RawMaterialData.h"

RawMaterialData::RawMaterialData() = default;

RawMaterialData::RawMaterialData(UndatedTag)
    : CreatedNow()
{
}

RawMaterialData::RawMaterialData(const RawMaterialData &other)
    : QSharedData(other)
#define BRELVIK_RM_COPY(type, name, defaultValue) , name(other.name)
        BRELVIK_RAWMATERIAL_BLOCK_FIELDS(BRELVIK_RM_COPY)
#undef BRELVIK_RM_COPY
{
}

RawMaterialData::~RawMaterialData() = default;
