#include "MaterialsLoader.h"

#include "MaterialRecord.h"
#include "RecordUtils.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Records that go through the stages of a load together: 1.3 MB of the file.
constexpr qint64 recordsPerChunk = 256;

// One piece of the materials file on its way into the store.
struct Chunk
{
    // A decoded material's values, with its name and stock-reference keys,
    // worked out on the pool so that the indexing thread only enters them.
    struct Decoded
    {
        QExplicitlySharedDataPointer<RawMaterialData> values; // null for a free slot
        QString nameKey;
        QString stockKey;
    };

    std::vector<char> bytes;
    qint64 first = 0; // record number of the first record
    int count = 0; // 0: no chunk
    std::vector<int> positions;
    std::vector<Decoded> decoded;
    std::vector<RawMaterial *> entries; // null for a free slot
    QFuture<void> decoding;
    QFuture<void> listing;
};

} // namespace

MaterialsLoader::MaterialsLoader(KVFileRMService &store)
    : m_store(store)
{
}

void MaterialsLoader::load(QFile &file)
{
    const qint64 size = file.size();
    const qint64 step = size < 512000 ? 1 : size / 512000;
    const qint64 slotCount = size / MaterialRecord::Size;
    m_store.m_loadedVisible.reserve(static_cast<int>(slotCount));
    m_store.m_visible.reserve(static_cast<int>(slotCount));
    m_store.m_all.reserve(static_cast<int>(slotCount));
    m_store.m_guids.reserve(static_cast<int>(slotCount));
    m_store.m_names.reserve(static_cast<int>(slotCount));
    m_store.m_stockRefs.reserve(static_cast<int>(slotCount));

    // The file goes through three stages a chunk at a time, each stage working
    // on its own chunk:
    // - decoding: the chunk's records in parallel on the pool;
    // - listing: one pool task appends the chunk's materials to the two load
    //   lists, whose elements are the entry objects of the indexes (the
    //   slowest step, for the memory of those objects);
    // - indexing: this thread enters the entries strictly in record order, so
    //   that of two records with one key the later one wins, and reports
    //   progress in order.
    qint64 next = 1;
    bool endOfFile = false;
    const auto startDecoding = [&](Chunk &chunk) {
        chunk.count = 0;
        if (endOfFile || next > slotCount)
            return;
        const qint64 wanted = qMin(recordsPerChunk, slotCount - next + 1);
        chunk.bytes.resize(static_cast<size_t>(wanted * MaterialRecord::Size));
        const qint64 got = file.read(chunk.bytes.data(), wanted * MaterialRecord::Size);
        const int count = got > 0 ? static_cast<int>(got / MaterialRecord::Size) : 0;
        if (count < wanted)
            endOfFile = true; // a short last record is ignored
        if (count == 0)
            return;
        chunk.count = count;
        chunk.first = next;
        next += count;
        chunk.decoded.clear();
        chunk.decoded.resize(static_cast<size_t>(count));
        chunk.positions.resize(static_cast<size_t>(count));
        std::iota(chunk.positions.begin(), chunk.positions.end(), 0);
        Chunk *c = &chunk;
        chunk.decoding = QtConcurrent::map(chunk.positions, [c](const int &i) {
            // Every stored field is read from the record, so the values start
            // without the time of construction.
            QExplicitlySharedDataPointer<RawMaterialData> values(
                new RawMaterialData(RawMaterialData::Undated));
            RawMaterial material(values.data());
            decodeRecordInto(c->bytes.data() + static_cast<qint64>(i) * MaterialRecord::Size,
                             c->first + i, material);
            if (material.isValid())
                c->decoded[static_cast<size_t>(i)]
                    = { values, KVFileRMService::nameKeyOf(material.Name),
                        KVFileRMService::starless(material.StockRef6) };
        });
    };
    // Only one listing runs at a time, and nothing else touches the load
    // lists meanwhile.
    const auto startListing = [this](Chunk &chunk) {
        chunk.decoding.waitForFinished();
        Chunk *c = &chunk;
        chunk.listing = QtConcurrent::run([this, c] {
            c->entries.assign(static_cast<size_t>(c->count), nullptr);
            for (int i = 0; i < c->count; ++i) {
                const auto &values = c->decoded[static_cast<size_t>(i)].values;
                if (!values)
                    continue;
                QList<RawMaterial> &list
                    = values->Hidden ? m_store.m_loadedOthers : m_store.m_loadedVisible;
                list.append(RawMaterial(values.data()));
                c->entries[static_cast<size_t>(i)] = &list.last();
            }
        });
    };

    // Chunk k lies in chunks[k % 3]: while this thread indexes chunk k, chunk
    // k + 1 is listed and chunk k + 2 decoded.
    bool visibleListMatches = true;
    Chunk chunks[3];
    startDecoding(chunks[0]);
    startDecoding(chunks[1]);
    if (chunks[0].count > 0)
        startListing(chunks[0]);
    for (int k = 0; chunks[k % 3].count > 0; ++k) {
        Chunk &chunk = chunks[k % 3];
        chunk.listing.waitForFinished();
        if (chunks[(k + 1) % 3].count > 0)
            startListing(chunks[(k + 1) % 3]);
        startDecoding(chunks[(k + 2) % 3]);
        for (int i = 0; i < chunk.count; ++i) {
            const Chunk::Decoded &decoded = chunk.decoded[static_cast<size_t>(i)];
            if (RawMaterial *entry = chunk.entries[static_cast<size_t>(i)]) {
                // A second visible record with the same Id takes the first
                // one's place in the index: the load list is then no longer
                // the visible list.
                if (!decoded.values->Hidden && m_store.m_visible.contains(decoded.values->Id))
                    visibleListMatches = false;
                m_store.indexMaterial(entry, decoded.nameKey, decoded.stockKey);
            }
            const qint64 n = chunk.first + i;
            if (n % step == 0)
                emit m_store.progress(double(n) * MaterialRecord::Size / double(size) * 100.0);
        }
    }
    for (Chunk &chunk : chunks) {
        chunk.decoding.waitForFinished();
        chunk.listing.waitForFinished();
    }

    if (visibleListMatches) {
        m_store.m_visibleList = m_store.m_loadedVisible;
        m_store.m_visibleListValid = true;
    }
}

void MaterialsLoader::releaseDatabase(KVFileRMService &store)
{
    // Releasing tens of thousands of records takes a while: the database goes
    // away on a pool thread, while the next one loads or the program goes on.
    // Nothing refers to these entry objects any more (references handed out
    // are valid only until the next load), and the records' shared blocks are
    // counted atomically.
    struct Released
    {
        QHash<qint64, RawMaterial *> ids[4];
        QHash<QString, RawMaterial *> keys[3];
        std::vector<std::unique_ptr<RawMaterial>> pool;
        QList<RawMaterial> lists[5];
    };
    auto released = std::make_shared<Released>();
    released->ids[0] = std::exchange(store.m_visible, {});
    released->ids[1] = std::exchange(store.m_hidden, {});
    released->ids[2] = std::exchange(store.m_all, {});
    released->ids[3] = std::exchange(store.m_guids, {});
    released->keys[0] = std::exchange(store.m_names, {});
    released->keys[1] = std::exchange(store.m_stockRefs, {});
    released->keys[2] = std::exchange(store.m_skus, {});
    released->pool = std::exchange(store.m_pool, {});
    released->lists[0] = std::exchange(store.m_visibleList, {});
    released->lists[1] = std::exchange(store.m_hiddenList, {});
    released->lists[2] = std::exchange(store.m_allList, {});
    released->lists[3] = std::exchange(store.m_loadedVisible, {});
    released->lists[4] = std::exchange(store.m_loadedOthers, {});
    if (released->ids[2].isEmpty() && released->ids[3].isEmpty())
        return; // nothing worth a thread
    // At the very end of the program the global pool may be gone already.
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([released]() mutable { released.reset(); });
}
