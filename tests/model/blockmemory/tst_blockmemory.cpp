#include "BlockMemory.h"
#include "CoreTestMain.h"

#include <QSet>
#include <QtTest>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Record-sized blocks, as the material records take them.
constexpr std::size_t blockSize = 2888;
// More blocks than one 2 MB slab holds.
constexpr int manyBlocks = 1600;

// Fills a block with a pattern of its own and tells whether it still holds it.
void stamp(void *block, std::uint32_t tag)
{
    std::uint32_t *words = static_cast<std::uint32_t *>(block);
    for (std::size_t i = 0; i < blockSize / sizeof(std::uint32_t); ++i)
        words[i] = tag ^ std::uint32_t(i);
}

bool holdsStamp(const void *block, std::uint32_t tag)
{
    const std::uint32_t *words = static_cast<const std::uint32_t *>(block);
    for (std::size_t i = 0; i < blockSize / sizeof(std::uint32_t); ++i) {
        if (words[i] != (tag ^ std::uint32_t(i)))
            return false;
    }
    return true;
}

} // namespace

class TestBlockMemory : public QObject
{
    Q_OBJECT

private slots:
    // Blocks never overlap and are aligned for any object; released blocks
    // are kept up to the limit, and come back while the memory keeps them all.
    void blocksAreOwnAndComeBack_data()
    {
        QTest::addColumn<int>("kept");
        QTest::newRow("all kept") << 100000;
        QTest::newRow("a few kept") << 10;
        QTest::newRow("none kept") << 0;
    }

    void blocksAreOwnAndComeBack()
    {
        QFETCH(int, kept);
        const bool allComeBack = kept >= manyBlocks;
        BlockMemory memory(blockSize, std::size_t(kept));
        std::vector<void *> blocks;
        for (int i = 0; i < manyBlocks; ++i) {
            blocks.push_back(memory.allocate());
            QCOMPARE(reinterpret_cast<std::uintptr_t>(blocks.back()) % alignof(std::max_align_t),
                     std::uintptr_t(0));
            stamp(blocks.back(), std::uint32_t(i));
        }
        for (int i = 0; i < manyBlocks; ++i)
            QVERIFY(holdsStamp(blocks[std::size_t(i)], std::uint32_t(i)));

        const QSet<void *> first(blocks.begin(), blocks.end());
        for (void *block : blocks)
            memory.release(block);
        // Only blocks kept (and those never handed out) are ready for the
        // next objects: beyond the limit they went back with their slabs.
        QCOMPARE(memory.slabsFor(std::size_t(manyBlocks)) == 0, allComeBack);
        int reused = 0;
        std::vector<void *> again;
        for (int i = 0; i < manyBlocks; ++i) {
            again.push_back(memory.allocate());
            reused += first.contains(again.back()) ? 1 : 0;
            stamp(again.back(), std::uint32_t(i) + 7);
        }
        if (allComeBack)
            QCOMPARE(reused, manyBlocks);
        for (int i = 0; i < manyBlocks; ++i)
            QVERIFY(holdsStamp(again[std::size_t(i)], std::uint32_t(i) + 7));
        for (void *block : again)
            memory.release(block);
    }

    // Prepared slabs cover the count asked for; blocks made meanwhile stay
    // their owners' own.
    void preparedSlabsCoverTheCount()
    {
        BlockMemory memory(blockSize, 100000);
        void *early = memory.allocate();
        stamp(early, 1);
        const std::size_t slabs = memory.slabsFor(manyBlocks);
        QVERIFY(slabs >= 2);
        std::thread preparing([&memory, slabs] {
            for (std::size_t i = 0; i < slabs; ++i)
                memory.addPreparedSlab();
        });
        std::vector<void *> meanwhile;
        for (int i = 0; i < 300; ++i) {
            meanwhile.push_back(memory.allocate());
            stamp(meanwhile.back(), std::uint32_t(i) + 1000);
        }
        preparing.join();
        QCOMPARE(memory.slabsFor(manyBlocks), std::size_t(0));
        QVERIFY(holdsStamp(early, 1));
        for (int i = 0; i < 300; ++i)
            QVERIFY(holdsStamp(meanwhile[std::size_t(i)], std::uint32_t(i) + 1000));
    }

    // Threads that make and drop blocks at once never share one.
    void severalThreadsAtOnce()
    {
        BlockMemory memory(blockSize, 500);
        std::vector<std::thread> threads;
        std::vector<int> faults(6, 0);
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&memory, &faults, t] {
                for (int round = 0; round < 20; ++round) {
                    std::vector<void *> mine;
                    for (int i = 0; i < 200; ++i) {
                        mine.push_back(memory.allocate());
                        stamp(mine.back(), std::uint32_t(t << 24 | round << 12 | i));
                    }
                    for (int i = 0; i < 200; ++i) {
                        if (!holdsStamp(mine[std::size_t(i)], std::uint32_t(t << 24 | round << 12 | i)))
                            ++faults[std::size_t(t)];
                        memory.release(mine[std::size_t(i)]);
                    }
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(faults, std::vector<int>(6, 0));
    }
};

BRELVIK_TEST_CORE_MAIN(TestBlockMemory)
#include "tst_blockmemory.moc"
