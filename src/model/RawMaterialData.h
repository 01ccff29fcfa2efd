#pragma once

#include <QSharedData>

#include "BlockMemory.h"

#include <cstddef>

#include "RawMaterialFields.h"

// The value block behind RawMaterial: one value per field, reference counted.
// Records share a block explicitly (no copy-on-write); only
// RawMaterial::clone copies one. A new block starts with a count of 0 until
// the first record takes it.
class RawMaterialData : public QSharedData
{
public:
    RawMaterialData();
    // For decoders that set every stored field themselves: the same defaults,
    // except that CreatedNow stays a null date and time instead of the time of
    // construction (reading the local clock asks the time zone every time).
    enum UndatedTag { Undated };
    explicit RawMaterialData(UndatedTag);
    // The copy that RawMaterial::clone allocates: every value copied
    // (implicitly shared Qt values share their data), count 0.
    RawMaterialData(const RawMaterialData &other);
    ~RawMaterialData();

    RawMaterialData &operator=(const RawMaterialData &) = delete;

    // Blocks are made by the ten thousand at a load: their memory is kept for
    // the next blocks, as the records' is (BlockMemory.h).
    static void *operator new(std::size_t size);
    // The memory of value blocks, for a load that makes many at once.
    static BlockMemory &memory();
    static void operator delete(void *block, std::size_t size) noexcept;

#define BRELVIK_RM_DECLARE(type, name, defaultValue) type name = defaultValue;
    BRELVIK_RAWMATERIAL_BLOCK_FIELDS(BRELVIK_RM_DECLARE)
#undef BRELVIK_RM_DECLARE
};
