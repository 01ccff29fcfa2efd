#include "BlockMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t slabSize = 2 * 1024 * 1024;
// The slab's own counts sit before its first block.
constexpr std::size_t slabHeader = 64;

} // namespace

struct BlockMemory::Slab
{
    std::size_t givenBack = 0;
};

BlockMemory::BlockMemory(std::size_t blockSize, std::size_t keptBlocks)
    : m_blockSize((blockSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                  * alignof(std::max_align_t))
    , m_keptBlocks(keptBlocks)
    , m_blocksPerSlab((slabSize - slabHeader) / m_blockSize)
{
}

BlockMemory::~BlockMemory()
{
    for (Slab *slab : m_slabs) {
        slab->~Slab();
        ::operator delete(static_cast<void *>(slab), std::align_val_t(slabSize));
    }
}

BlockMemory::Slab *BlockMemory::slabOf(void *block)
{
    return reinterpret_cast<Slab *>(reinterpret_cast<std::uintptr_t>(block) & ~(slabSize - 1));
}

void *BlockMemory::newSlab()
{
    void *memory = ::operator new(slabSize, std::align_val_t(slabSize));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: without large pages the slab works the same.
    ::madvise(memory, slabSize, MADV_HUGEPAGE);
#endif
    return memory;
}

void BlockMemory::addSlab(void *memory)
{
    try {
        m_slabs.reserve(m_slabs.size() + 1);
        m_free.reserve((m_slabs.size() + 1) * m_blocksPerSlab);
    } catch (...) {
        ::operator delete(memory, std::align_val_t(slabSize));
        throw;
    }
    Slab *slab = new (memory) Slab;
    m_slabs.push_back(slab);
    // Handed out from the slab's start on, so that records made together lie
    // together.
    char *first = static_cast<char *>(memory) + slabHeader;
    for (std::size_t i = m_blocksPerSlab; i-- > 0;)
        m_free.push_back(first + i * m_blockSize);
}

std::size_t BlockMemory::slabsFor(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return count > m_free.size() ? (count - m_free.size() + m_blocksPerSlab - 1) / m_blocksPerSlab
                                 : 0;
}

void BlockMemory::addPreparedSlab()
{
    char *memory = static_cast<char *>(newSlab());
    // One write per small page (a large page takes the first one); nobody
    // else sees the slab yet.
    constexpr std::size_t page = 4096;
    for (std::size_t at = 0; at < slabSize; at += page)
        memory[at] = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    addSlab(memory);
}

void *BlockMemory::allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty())
        addSlab(newSlab());
    void *block = m_free.back();
    m_free.pop_back();
    return block;
}

void BlockMemory::release(void *block) noexcept
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The free list has room for every block of every slab (addSlab reserves
    // it), so keeping a block never allocates.
    if (m_free.size() < m_keptBlocks) {
        m_free.push_back(block);
        return;
    }
    Slab *slab = slabOf(block);
    if (++slab->givenBack < m_blocksPerSlab)
        return;
    m_slabs.erase(std::find(m_slabs.begin(), m_slabs.end(), slab));
    slab->~Slab();
    ::operator delete(static_cast<void *>(slab), std::align_val_t(slabSize));
}

void *BlockMemory::allocateObject(std::size_t size, std::size_t objectSize)
{
    return size == objectSize ? allocate() : ::operator new(size);
}

void BlockMemory::releaseObject(void *block, std::size_t size, std::size_t objectSize) noexcept
{
    if (size == objectSize)
        release(block);
    else
        ::operator delete(block);
}
