#include "MaterialsLoader.h"

#include "MaterialRecord.h"
#include "RecordUtils.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent>

#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// Records that a pool thread decodes in one go: 1.3 MB of the file.
constexpr qint64 recordsPerChunk = 256;

// A decoded material's values, with its name and stock-reference keys,
// worked out on the pool so that the loading thread only enters them.
struct Decoded
{
    QExplicitlySharedDataPointer<RawMaterialData> values; // null for a free slot
    QString nameKey;
    QString stockKey;
};

// A material entered in the Id indexes, on its way into the others.
struct Entry
{
    RawMaterial *material;
    RawMaterialGuid guid;
    QString nameKey;
    QString stockKey;
};

} // namespace

// The decoding of one load, shared by the loading thread and the pool threads
// that help it. Chunks are taken in file order from one counter, by whoever
// is free; the loading thread takes a chunk itself when no pool thread has
// taken it yet, so the load goes on when the pool is busy (or is the caller).
class MaterialsLoader::ChunkDecoder
{
public:
    ChunkDecoder(QFile &file, qint64 slotCount)
        : m_file(file)
        , m_slotCount(slotCount)
        , m_chunkCount(static_cast<int>((slotCount + recordsPerChunk - 1) / recordsPerChunk))
        , m_decoded(static_cast<size_t>(slotCount))
        , m_readCounts(static_cast<size_t>(m_chunkCount), -1)
    {
    }

    int chunkCount() const { return m_chunkCount; }
    qint64 firstRecordOf(int chunk) const { return qint64(chunk) * recordsPerChunk + 1; }
    qint64 slotsOf(int chunk) const
    {
        return qMin(recordsPerChunk, m_slotCount - qint64(chunk) * recordsPerChunk);
    }
    Decoded &decoded(qint64 record) { return m_decoded[static_cast<size_t>(record - 1)]; }

    // Starts up to `maxHelpers` pool threads that first add prepared slabs to
    // the memory of record objects and value blocks, as many as `records` of
    // them need, and then decode chunks until none is left.
    void startHelpers(std::size_t records, int maxHelpers)
    {
        m_recordSlabs = RawMaterial::memory().slabsFor(records);
        m_slabsToPrepare = m_recordSlabs + RawMaterialData::memory().slabsFor(records);
        QThreadPool *pool = QThreadPool::globalInstance();
        const int wanted = qMin(qMin(pool->maxThreadCount(), maxHelpers), m_chunkCount - 1);
        for (int i = 0; i < wanted; ++i) {
            QMutexLocker lock(&m_mutex);
            // Only a thread that runs at once may help: a helper queued
            // behind other work would keep the load waiting for it.
            if (!pool->tryStart([this] { help(); }))
                break;
            ++m_helpers;
        }
    }

    // Waits until `chunk` is decoded, decoding it here when nobody took it
    // yet; answers the number of whole records read for it (fewer than its
    // slots at the end of what could be read).
    qint64 waitFor(int chunk)
    {
        int expected = chunk;
        if (m_next.compare_exchange_strong(expected, chunk + 1))
            decodeChunk(chunk);
        QMutexLocker lock(&m_mutex);
        while (m_readCounts[static_cast<size_t>(chunk)] < 0)
            m_chunkDone.wait(&m_mutex);
        return m_readCounts[static_cast<size_t>(chunk)];
    }

    // Takes no more chunks and waits for the helpers to finish.
    void finish()
    {
        m_next.store(m_chunkCount);
        QMutexLocker lock(&m_mutex);
        while (m_helpers > 0)
            m_helperDone.wait(&m_mutex);
    }

private:
    void help()
    {
        for (std::size_t slab = m_slabsPrepared.fetch_add(1); slab < m_slabsToPrepare;
             slab = m_slabsPrepared.fetch_add(1))
            (slab < m_recordSlabs ? RawMaterial::memory() : RawMaterialData::memory())
                .addPreparedSlab();
        for (int chunk = m_next.fetch_add(1); chunk < m_chunkCount; chunk = m_next.fetch_add(1))
            decodeChunk(chunk);
        QMutexLocker lock(&m_mutex);
        --m_helpers;
        m_helperDone.wakeAll();
    }

    // The bytes at `offset`; answers the bytes read. A file with a descriptor
    // is read without moving its position, so that several threads can read
    // at once; another one (a resource) one thread at a time.
    qint64 readAt(char *buffer, qint64 length, qint64 offset)
    {
        qint64 total = 0;
#if defined(Q_OS_UNIX)
        const int fd = m_file.handle();
        if (fd >= 0) {
            while (total < length) {
                const ssize_t got = ::pread(fd, buffer + total, static_cast<size_t>(length - total),
                                            static_cast<off_t>(offset + total));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                total += got;
            }
            return total;
        }
#endif
        QMutexLocker lock(&m_readMutex);
        if (m_file.seek(offset))
            total = qMax<qint64>(0, m_file.read(buffer, length));
        return total;
    }

    void decodeChunk(int chunk)
    {
        const qint64 slotCount = slotsOf(chunk);
        const qint64 first = firstRecordOf(chunk);
        // Sized to the chunk: a small file takes a small buffer.
        std::vector<char> bytes(static_cast<size_t>(slotCount * MaterialRecord::Size));
        const qint64 got = readAt(bytes.data(), qint64(bytes.size()),
                                  (first - 1) * MaterialRecord::Size);
        const qint64 count = got / MaterialRecord::Size; // a short last record is ignored
        RecordDecodeTexts texts;
        for (qint64 i = 0; i < count; ++i) {
            // Every stored field is read from the record, so the values start
            // without the time of construction.
            QExplicitlySharedDataPointer<RawMaterialData> values(
                new RawMaterialData(RawMaterialData::Undated));
            RawMaterial material(values.data());
            decodeRecordInto(bytes.data() + i * MaterialRecord::Size, first + i, material, texts);
            if (material.isValid())
                decoded(first + i) = { values, KVFileRMService::nameKeyOf(material.Name),
                                       KVFileRMService::starless(material.StockRef6) };
        }
        QMutexLocker lock(&m_mutex);
        m_readCounts[static_cast<size_t>(chunk)] = count;
        m_chunkDone.wakeAll();
    }

    QFile &m_file;
    const qint64 m_slotCount;
    const int m_chunkCount;
    std::vector<Decoded> m_decoded;
    std::atomic<int> m_next { 0 };
    std::size_t m_recordSlabs = 0;
    std::size_t m_slabsToPrepare = 0;
    std::atomic<std::size_t> m_slabsPrepared { 0 };
    QMutex m_mutex;
    QMutex m_readMutex;
    QWaitCondition m_chunkDone;
    QWaitCondition m_helperDone;
    std::vector<qint64> m_readCounts; // -1 until the chunk is decoded
    int m_helpers = 0;
};

MaterialsLoader::MaterialsLoader(KVFileRMService &store)
    : m_store(store)
{
}

void MaterialsLoader::load(QFile &file)
{
    KVFileRMService &store = m_store;
    adopt(std::move(*read(file, [&store](double percent) { emit store.progress(percent); })));
}

std::unique_ptr<MaterialsLoader::Read> MaterialsLoader::read(QFile &file, const Progress &progress,
                                                             int maxHelpers)
{
    auto result = std::make_unique<Read>();
    Read &r = *result;
    const qint64 size = file.size();
    const qint64 step = size < 512000 ? 1 : size / 512000;
    const qint64 slotCount = size / MaterialRecord::Size;
    r.loadedVisible.reserve(static_cast<int>(slotCount));
    r.visible.reserve(static_cast<int>(slotCount));
    r.all.reserve(static_cast<int>(slotCount));
    r.guids.reserve(static_cast<int>(slotCount));
    r.names.reserve(static_cast<int>(slotCount));
    r.stockRefs.reserve(static_cast<int>(slotCount));

    // The records are decoded on the pool a chunk at a time. Meanwhile this
    // thread appends the decoded chunks in record order to the two load lists,
    // whose elements are the entry objects of the indexes, enters them in the
    // Id indexes and reports progress in order.
    ChunkDecoder decoder(file, slotCount);
    // A first load takes the memory of its record objects new from the
    // system, whose pages are costly to fault in: while this thread lists,
    // the pool threads put them in place, before they decode.
    decoder.startHelpers(static_cast<size_t>(slotCount), maxHelpers);
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(slotCount));
    for (int chunk = 0; chunk < decoder.chunkCount(); ++chunk) {
        const qint64 count = decoder.waitFor(chunk);
        const qint64 first = decoder.firstRecordOf(chunk);
        for (qint64 n = first; n < first + count; ++n) {
            Decoded &decoded = decoder.decoded(n);
            if (decoded.values) {
                const bool hidden = decoded.values->Hidden;
                const qint64 id = decoded.values->Id;
                QList<RawMaterial> &list = hidden ? r.loadedOthers : r.loadedVisible;
                list.append(RawMaterial(decoded.values.data()));
                RawMaterial *entry = &list.last();
                // A second visible record with the same Id takes the first
                // one's place in the index: the load list is then no longer
                // the visible list.
                QHash<qint64, RawMaterial *> &visibleOrHidden = hidden ? r.hidden : r.visible;
                if (!hidden && visibleOrHidden.contains(id))
                    r.visibleListMatches = false;
                visibleOrHidden.insert(id, entry);
                r.all.insert(id, entry);
                entries.push_back({ entry, decoded.values->guid, std::move(decoded.nameKey),
                                    std::move(decoded.stockKey) });
                decoded.values.reset();
            }
            if (progress && n % step == 0)
                progress(double(n) * MaterialRecord::Size / double(size) * 100.0);
        }
        if (count < decoder.slotsOf(chunk))
            break; // the end of what could be read
    }
    decoder.finish();

    // The other indexes, each built by one thread in record order, so that of
    // two records with one key the later one wins. A load runs outside any
    // batch of saves (the load drops it first), so no index change is noted.
    const auto enterNames = [&r, &entries] {
        for (const Entry &e : entries)
            r.names.insert(e.nameKey, e.material);
    };
    const auto enterStockRefs = [&r, &entries] {
        for (const Entry &e : entries)
            r.stockRefs.insert(e.stockKey, e.material);
    };
    QFuture<void> names = QtConcurrent::run(enterNames);
    QFuture<void> stockRefs = QtConcurrent::run(enterStockRefs);
    for (const Entry &e : entries) {
        r.guids.insert(e.guid, e.material);
        // Stored records carry no SKU; a material gets one from the catalogue.
        const QString &sku = e.material->SKU;
        if (!sku.isEmpty())
            r.skus.insert(KVFileRMService::starless(sku), e.material);
    }
    names.waitForFinished();
    stockRefs.waitForFinished();
    return result;
}

void MaterialsLoader::adopt(Read &&read)
{
    // The store's indexes were cleared: the reading is left holding nothing.
    m_store.m_indexes.swap(read);
    m_store.listsChanged();
    if (read.visibleListMatches) {
        m_store.m_visibleList = m_store.m_indexes.loadedVisible;
        m_store.m_visibleListValid = true;
    }
}

namespace {

// Lets `released` go on a pool thread, or here when the global pool is gone
// (at the very end of the program).
template<typename T> void releaseOnPool(std::shared_ptr<T> released)
{
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([released]() mutable { released.reset(); });
}

} // namespace

void MaterialsLoader::release(std::unique_ptr<Read> read)
{
    if (read && !read->all.isEmpty())
        releaseOnPool(std::shared_ptr<Read>(std::move(read)));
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
        MaterialIndexes indexes;
        std::vector<std::unique_ptr<RawMaterial>> pool;
        QList<RawMaterial> lists[3];
    };
    auto released = std::make_shared<Released>();
    store.m_indexes.swap(released->indexes);
    released->pool = std::exchange(store.m_pool, {});
    released->lists[0] = std::exchange(store.m_visibleList, {});
    released->lists[1] = std::exchange(store.m_hiddenList, {});
    released->lists[2] = std::exchange(store.m_allList, {});
    if (released->indexes.all.isEmpty() && released->indexes.guids.isEmpty())
        return; // nothing worth a thread
    releaseOnPool(std::move(released));
}
