#include "RawMaterialData.h"

#include "BlockMemory.h"

namespace {

// Never destroyed, so that blocks released at the program's exit still find
// it. Beyond 100,000 kept blocks (about 90 MB) memory goes back to the system.
BlockMemory &blockMemory()
{
    static BlockMemory *memory = new BlockMemory(sizeof(RawMaterialData), 100000);
    return *memory;
}

} // namespace

BlockMemory &RawMaterialData::memory()
{
    return blockMemory();
}

void *RawMaterialData::operator new(std::size_t size)
{
    return blockMemory().allocateObject(size, sizeof(RawMaterialData));
}

void RawMaterialData::operator delete(void *block, std::size_t size) noexcept
{
    blockMemory().releaseObject(block, size, sizeof(RawMaterialData));
}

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
