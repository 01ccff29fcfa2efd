#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// Memory for many objects of one size that are made and dropped in bulk (the
// material records of a load). Blocks are cut from 2 MB slabs that lie on a
// 2 MB boundary, so that the system may back a slab with one large page: a
// load then takes a few dozen page faults for its records instead of tens of
// thousands, and the heap does not grow a page at a time. Dropped blocks are
// kept for the next objects; beyond `keptBlocks` of them a block counts as
// given back, and a slab all of whose blocks were given back goes back to the
// system. Safe to use from several threads at once.
class BlockMemory
{
public:
    BlockMemory(std::size_t blockSize, std::size_t keptBlocks);
    ~BlockMemory();

    BlockMemory(const BlockMemory &) = delete;
    BlockMemory &operator=(const BlockMemory &) = delete;

    // A block of the block size; throws std::bad_alloc when there is no memory.
    void *allocate();

    // Takes back a block that allocate() answered.
    void release(void *block) noexcept;

    // For a class's own operator new and delete: a block for an object of
    // `objectSize` (the class itself), the heap for any other size (a class
    // derived from it).
    void *allocateObject(std::size_t size, std::size_t objectSize);
    void releaseObject(void *block, std::size_t size, std::size_t objectSize) noexcept;

    // Ahead of `count` allocations in a row: the slabs needed beyond the free
    // blocks. Whoever prepares them calls addPreparedSlab() that often.
    std::size_t slabsFor(std::size_t count);
    // Adds a slab whose pages are put in place before any of its blocks is
    // handed out, so that a thread that makes many objects does not take the
    // page faults one by one: a new page costs far more than filling it.
    void addPreparedSlab();

    std::size_t blockSize() const { return m_blockSize; }

private:
    struct Slab;
    static Slab *slabOf(void *block);
    static void *newSlab();
    void addSlab(void *memory);

    const std::size_t m_blockSize;
    const std::size_t m_keptBlocks;
    const std::size_t m_blocksPerSlab;
    std::mutex m_mutex;
    std::vector<void *> m_free;
    std::vector<Slab *> m_slabs;
};
