#include "KVFileRMService.h"

#include "AtomicFile.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MaterialRecord.h"
#include "MaterialsJournal.h"
#include "RecordUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent>

#include <map>
#include <numeric>
#include <utility>

namespace {

const QString lastUserIdKey = QStringLiteral("LastUsersMaterialId");
constexpr qint64 firstUserMaterialId = 100000;
// Records that go through the stages of a load together: 1.3 MB of the file.
constexpr qint64 recordsPerChunk = 256;

// Two records share their values when their fields read from one block.
bool sharesBlock(const RawMaterial &a, const RawMaterial &b)
{
    return &a.Name.value() == &b.Name.value();
}

// The Id field of a record holds six characters.
bool idFitsRecord(qint64 id)
{
    return id <= 999999 && id >= -99999;
}

QString nameKey(const QString &name)
{
    QString key = name;
    key.remove(QLatin1String(" TM"));
    return key.toUpper();
}

QString starless(const QString &text)
{
    QString key = text;
    key.remove(QLatin1Char('*'));
    return key;
}

// The key of a stock-reference or SKU look-up; empty when nothing is left of it.
QString lookupKey(const QString &text)
{
    const QString key = starless(text.trimmed());
    return key.trimmed().isEmpty() ? QString() : key;
}

} // namespace

KVFileRMService::KVFileRMService(const QString &modifiedMaterialsIni, const QString &materialsFile,
                                 const QString &backupsDir, const QString &backupsIni,
                                 const QString &updateSettingsIni)
    : m_materialsFile(materialsFile)
    , m_modifiedMaterialsIni(modifiedMaterialsIni)
    , m_backupsDir(backupsDir)
    , m_backupsIni(backupsIni)
    , m_updateSettingsIni(updateSettingsIni)
{
}

// The saves of an open batch: the records to write, by record number, and what
// the indexes and the saved materials' numbers were before the batch's first save.
struct KVFileRMService::SaveBatch
{
    struct Before
    {
        RawMaterial material; // shares the saved material's values
        qint64 position;
        qint64 id;
        RawMaterial::GUID guid;
    };

    // What an index held under a key before the batch changed it.
    template<typename Key> struct Held
    {
        QHash<Key, RawMaterial *> *index;
        Key key;
        RawMaterial *entry; // null: the key was absent
    };

    int depth = 0;
    bool started = false; // the first save has begun noting what it changes
    QString path;
    qint64 size = 0; // of the file once the records are written
    std::map<qint64, QByteArray> records;
    QList<int> marks; // Ids to mark modified once written
    std::vector<Before> before;
    // Every change to the indexes since the batch's first save, in order.
    std::vector<Held<qint64>> heldIds;
    std::vector<Held<QString>> heldKeys;

    void note(QHash<qint64, RawMaterial *> &index, qint64 key)
    {
        heldIds.push_back({ &index, key, index.value(key) });
    }
    void note(QHash<QString, RawMaterial *> &index, const QString &key)
    {
        heldKeys.push_back({ &index, key, index.value(key) });
    }
    template<typename Key> static void undo(std::vector<Held<Key>> &held)
    {
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->entry)
                it->index->insert(it->key, it->entry);
            else
                it->index->remove(it->key);
        }
        held.clear();
    }
};

KVFileRMService::~KVFileRMService()
{
    if (m_batch && !m_batch->records.empty())
        Logger() << QStringLiteral("%1 saved materials of an open batch were not written to %2")
                        .arg(m_batch->records.size())
                        .arg(m_batch->path);
    releaseDatabase();
}

// --- paths -----------------------------------------------------------------

namespace {

// "USR1LOOP.DAT" beside "USR1.DAT": "LOOP" before the name's last '.'.
QString loopFileFor(const QString &materialsFile)
{
    const int dot = materialsFile.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? materialsFile
                   : materialsFile.left(dot) + QLatin1String("LOOP") + materialsFile.mid(dot);
}

// The materials file's folder without the data directory.
QString databaseFolderFor(const QString &materialsFile, const QString &directory)
{
    const int slash = materialsFile.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : materialsFile.left(slash);
    if (!directory.isEmpty())
        folder.remove(directory);
    return folder;
}

} // namespace

void KVFileRMService::setFile(const QString &materialsFile)
{
    m_materialsFile = materialsFile;
    m_loopFile = loopFileFor(materialsFile);
    m_databaseFolder = databaseFolderFor(materialsFile, m_directory);
}

QString KVFileRMService::namedLoopFile() const
{
    return m_loopFile.isEmpty() ? loopFileFor(m_materialsFile) : m_loopFile;
}

QString KVFileRMService::namedDatabaseFolder() const
{
    return m_databaseFolder.isEmpty() ? databaseFolderFor(m_materialsFile, m_directory)
                                      : m_databaseFolder;
}

void KVFileRMService::setMaterialsFile(const QString &materialsFile)
{
    m_materialsFile = materialsFile;
}

void KVFileRMService::setDirectory(const QString &directory)
{
    m_directory = directory;
}

void KVFileRMService::setBackupsDir(const QString &backupsDir)
{
    m_backupsDir = backupsDir;
}

void KVFileRMService::setModifiedMaterialsFile(const QString &modifiedMaterialsIni)
{
    m_modifiedMaterialsIni = modifiedMaterialsIni;
}

void KVFileRMService::setBackupsFile(const QString &backupsIni)
{
    m_backupsIni = backupsIni;
}

void KVFileRMService::setUpdateSettingsIni(const QString &updateSettingsIni)
{
    m_updateSettingsIni = updateSettingsIni;
}

void KVFileRMService::onUsr(const QString &usr)
{
    m_usr = usr;
}

QString KVFileRMService::resolvedMaterialsFile() const
{
    return findLegacyFile(m_materialsFile);
}

QString KVFileRMService::loopFilePath() const
{
    const QString folder = QFileInfo(resolvedMaterialsFile()).absolutePath();
    return findLegacyFile(folder + QLatin1Char('/') + m_usr + QLatin1String("LOOP.DAT"));
}

QByteArray KVFileRMService::readFileBytes(const QString &path)
{
    QFile file(findLegacyFile(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// --- indexes ---------------------------------------------------------------

RawMaterial *KVFileRMService::keep(const RawMaterial &material)
{
    // A material the store already holds keeps its entry object.
    for (RawMaterial *held : {m_all.value(material.Id), m_guids.value(material.guid)}) {
        if (held && sharesBlock(*held, material))
            return held;
    }
    m_pool.push_back(std::make_unique<RawMaterial>(material));
    return m_pool.back().get();
}

void KVFileRMService::clearIndexes()
{
    releaseDatabase();
    listsChanged();
}

void KVFileRMService::releaseDatabase()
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
    released->ids[0] = std::exchange(m_visible, {});
    released->ids[1] = std::exchange(m_hidden, {});
    released->ids[2] = std::exchange(m_all, {});
    released->ids[3] = std::exchange(m_guids, {});
    released->keys[0] = std::exchange(m_names, {});
    released->keys[1] = std::exchange(m_stockRefs, {});
    released->keys[2] = std::exchange(m_skus, {});
    released->pool = std::exchange(m_pool, {});
    released->lists[0] = std::exchange(m_visibleList, {});
    released->lists[1] = std::exchange(m_hiddenList, {});
    released->lists[2] = std::exchange(m_allList, {});
    released->lists[3] = std::exchange(m_loadedVisible, {});
    released->lists[4] = std::exchange(m_loadedOthers, {});
    if (released->ids[2].isEmpty() && released->ids[3].isEmpty())
        return; // nothing worth a thread
    // At the very end of the program the global pool may be gone already.
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start([released]() mutable { released.reset(); });
}

namespace {

// Enters `entry` under `id`; true when the index changed.
bool enter(QHash<qint64, RawMaterial *> &index, qint64 id, RawMaterial *entry)
{
    RawMaterial *&held = index[id];
    if (held == entry)
        return false;
    held = entry;
    return true;
}

} // namespace

void KVFileRMService::indexMaterial(RawMaterial *entry)
{
    indexMaterial(entry, nameKey(entry->Name), starless(entry->StockRef6));
}

void KVFileRMService::noteIndexChange(QHash<qint64, RawMaterial *> &index, qint64 key)
{
    if (m_batch && m_batch->started)
        m_batch->note(index, key);
}

void KVFileRMService::noteIndexChange(QHash<QString, RawMaterial *> &index, const QString &key)
{
    if (m_batch && m_batch->started)
        m_batch->note(index, key);
}

void KVFileRMService::indexMaterial(RawMaterial *entry, const QString &nameKey,
                                    const QString &stockKey)
{
    const RawMaterial &m = *entry;
    if (!m.isValid())
        return;
    const qint64 id = m.Id;
    const QString sku = m.SKU.value().isEmpty() ? QString() : starless(m.SKU);
    QHash<qint64, RawMaterial *> &visibleOrHidden = m.Hidden ? m_hidden : m_visible;
    noteIndexChange(visibleOrHidden, id);
    noteIndexChange(m_all, id);
    noteIndexChange(m_guids, m.guid.value());
    noteIndexChange(m_names, nameKey);
    noteIndexChange(m_stockRefs, stockKey);
    if (!sku.isEmpty())
        noteIndexChange(m_skus, sku);
    bool changed = enter(visibleOrHidden, id, entry);
    changed = enter(m_all, id, entry) || changed;
    m_guids.insert(m.guid.value(), entry);
    m_names.insert(nameKey, entry);
    m_stockRefs.insert(stockKey, entry);
    if (!sku.isEmpty())
        m_skus.insert(sku, entry);
    // The lists are the values of the Id indexes: a material saved again in
    // place leaves them as they are.
    if (changed)
        listsChanged();
}

void KVFileRMService::listsChanged()
{
    m_visibleListValid = false;
    m_hiddenListValid = false;
    m_allListValid = false;
}

RawMaterial &KVFileRMService::emptyMaterial()
{
    // A new block every time, so that a caller who changed the last empty
    // material it was given does not see its change here again. One record
    // per thread: the formula searches look materials up from pool threads.
    thread_local RawMaterial empty;
    empty = RawMaterial();
    return empty;
}

QList<RawMaterial> KVFileRMService::valuesOf(const QHash<qint64, RawMaterial *> &index) const
{
    QList<RawMaterial> list;
    list.reserve(index.size());
    for (const RawMaterial *m : index) {
        if (m->isValid())
            list.append(*m);
    }
    return list;
}

// --- loading ---------------------------------------------------------------

namespace {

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

QList<RawMaterial> KVFileRMService::loadMaterials()
{
    if (m_batch && m_batch->started) {
        // The file's own content replaces the batch's materials.
        if (!m_batch->records.empty())
            Logger() << QStringLiteral("%1 saved materials of an open batch were not written to %2")
                            .arg(m_batch->records.size())
                            .arg(m_batch->path);
        rollBack(*m_batch);
        const int depth = m_batch->depth;
        *m_batch = SaveBatch();
        m_batch->depth = depth;
    }
    clearIndexes();

    // A save that was interrupted is finished (or, torn, forgotten) first.
    if (!m_materialsFile.isEmpty())
        MaterialsJournal::recover(resolvedMaterialsFile());
    QFile file(resolvedMaterialsFile());
    if (m_materialsFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return visibleMaterials();
    const qint64 size = file.size();
    const qint64 step = size < 512000 ? 1 : size / 512000;
    const qint64 slotCount = size / MaterialRecord::Size;
    m_loadedVisible.reserve(static_cast<int>(slotCount));
    m_visible.reserve(static_cast<int>(slotCount));
    m_all.reserve(static_cast<int>(slotCount));
    m_guids.reserve(static_cast<int>(slotCount));
    m_names.reserve(static_cast<int>(slotCount));
    m_stockRefs.reserve(static_cast<int>(slotCount));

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
                    = { values, nameKey(material.Name), starless(material.StockRef6) };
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
                QList<RawMaterial> &list = values->Hidden ? m_loadedOthers : m_loadedVisible;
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
                if (!decoded.values->Hidden && m_visible.contains(decoded.values->Id))
                    visibleListMatches = false;
                indexMaterial(entry, decoded.nameKey, decoded.stockKey);
            }
            const qint64 n = chunk.first + i;
            if (n % step == 0)
                emit progress(double(n) * MaterialRecord::Size / double(size) * 100.0);
        }
    }
    for (Chunk &chunk : chunks) {
        chunk.decoding.waitForFinished();
        chunk.listing.waitForFinished();
    }

    if (visibleListMatches) {
        m_visibleList = m_loadedVisible;
        m_visibleListValid = true;
    }
    return visibleMaterials();
}

// --- lists -----------------------------------------------------------------

QList<RawMaterial> KVFileRMService::visibleMaterials()
{
    if (!m_visibleListValid) {
        m_visibleList = valuesOf(m_visible);
        m_visibleListValid = true;
    }
    return m_visibleList;
}

QList<RawMaterial> KVFileRMService::hiddenMaterials()
{
    if (!m_hiddenListValid) {
        m_hiddenList = valuesOf(m_hidden);
        m_hiddenListValid = true;
    }
    return m_hiddenList;
}

QList<RawMaterial> KVFileRMService::allMaterials()
{
    if (!m_allListValid) {
        m_allList = valuesOf(m_all);
        m_allListValid = true;
    }
    return m_allList;
}

// --- look-ups --------------------------------------------------------------

RawMaterial &KVFileRMService::materialById(qint64 id)
{
    RawMaterial *m = m_all.value(id);
    return m ? *m : emptyMaterial();
}

RawMaterial &KVFileRMService::materialByGuid(RawMaterial::GUID guid)
{
    RawMaterial *m = guid == 0 ? nullptr : m_guids.value(guid);
    return m ? *m : emptyMaterial();
}

RawMaterial &KVFileRMService::materialByStockRef(const QString &stockRef)
{
    const QString key = lookupKey(stockRef);
    RawMaterial *m = key.isEmpty() ? nullptr : m_stockRefs.value(key);
    return m ? *m : emptyMaterial();
}

RawMaterial KVFileRMService::materialBySku(const QString &sku)
{
    const QString key = lookupKey(sku);
    RawMaterial *m = key.isEmpty() ? nullptr : m_skus.value(key);
    return m ? *m : RawMaterial();
}

RawMaterial &KVFileRMService::cacheMaterial(RawMaterial &material)
{
    material.calculateGuid();
    RawMaterial *entry = keep(material);
    noteIndexChange(m_guids, material.guid.value());
    m_guids.insert(material.guid.value(), entry);
    return *entry;
}

bool KVFileRMService::hasReferencePrices()
{
    static const qint64 referenceIds[] = {5, 52, 339, 271};
    for (qint64 id : referenceIds) {
        const RawMaterial *m = m_all.value(id);
        if (m && m->isValid() && m->ArtPrice > 1.0)
            return true;
    }
    return false;
}

bool KVFileRMService::wasModified()
{
    return m_modified;
}

RawMaterial &KVFileRMService::materialByName(const QString &name, bool partial)
{
    QString q = name;
    q.remove(QLatin1String(" TM"));
    if (q.trimmed().isEmpty())
        return emptyMaterial();

    if (!partial) {
        RawMaterial *m = m_names.value(q.toUpper());
        if (m && m->isValid() && !m->Name.value().isEmpty())
            return *m;
        return emptyMaterial();
    }

    QString q2 = q;
    q2.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (RawMaterial *m : qAsConst(m_all)) {
        if (!m->isValid())
            continue;
        QString a = m->Name;
        a.remove(QLatin1Char(','));
        QString b = a;
        b.replace(QLatin1Char('-'), QLatin1Char(' '));
        if (a.contains(q, Qt::CaseInsensitive) || b.contains(q, Qt::CaseInsensitive)
            || b.contains(q2, Qt::CaseInsensitive))
            return *m;
    }
    return emptyMaterial();
}

// --- saving ----------------------------------------------------------------

bool KVFileRMService::idTaken(qint64 id, qint64 position) const
{
    const RawMaterial *held = m_all.value(id);
    return held && held->isValid() && held->Position != position;
}

bool KVFileRMService::drawFreeId(RawMaterial &m)
{
    const qint64 position = m.Position;
    if (m.Private) {
        const qint64 start = nextUserMaterialId();
        qint64 id = start;
        while (idTaken(id, position))
            ++id;
        if (id != start && !m_modifiedMaterialsIni.isEmpty()) {
            // Keep the counter past the Id drawn.
            QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
            settings.setValue(lastUserIdKey, id + 1);
        }
        m.Id = id;
        return true;
    }
    qint64 id = qMax<qint64>(1, position);
    while (id < firstUserMaterialId && idTaken(id, position))
        ++id;
    if (id >= firstUserMaterialId)
        return false;
    m.Id = id;
    return true;
}

void KVFileRMService::writeLoopFile()
{
    // The count lets other parts of the program show the size of a database
    // without reading it; a loop file that cannot be written is left as it was.
    AtomicFile::save(loopFilePath(), QByteArray::number(m_all.size()));
}

bool KVFileRMService::nothingLoaded() const
{
    // With both indexes empty the store holds no entry objects, so loading
    // cannot take away a material a caller still refers to.
    return m_all.isEmpty() && m_guids.isEmpty();
}

bool KVFileRMService::saveMaterial(RawMaterial &m, bool markModified)
{
    if (nothingLoaded())
        loadMaterials();
    if (m_batch)
        startBatchRecords();
    const QString path = m_batch ? m_batch->path : resolvedMaterialsFile();
    // A journal left by a write in place that failed goes into the file
    // before the file's size numbers a new record.
    if (!m_batch && MaterialsJournal::recover(path) == MaterialsJournal::Recovery::Failed)
        return false;

    m.CreatedNow = QDateTime::currentDateTime();
    const qint64 oldPosition = m.Position;
    const qint64 oldId = m.Id;
    const RawMaterial::GUID oldGuid = m.guid;
    const bool isNew = m.Position < 0;
    if (isNew)
        m.Position = (m_batch ? m_batch->size : QFileInfo(path).size()) / MaterialRecord::Size + 1;
    if (m.Id <= 0)
        m.Id = m.Private ? nextUserMaterialId() : qint64(m.Position);
    if (isNew && idTaken(m.Id, m.Position)) {
        const qint64 taken = m.Id;
        if (!drawFreeId(m)) {
            Logger() << QStringLiteral("saveMaterial: no free Id for a new material; Id %1 is taken")
                                .arg(taken);
            return false;
        }
        Logger() << QStringLiteral("saveMaterial: Id %1 is held by another material, the new "
                                   "material gets Id %2")
                            .arg(taken)
                            .arg(m.Id.value());
    }
    if (!idFitsRecord(m.Id)) {
        Logger() << QStringLiteral("saveMaterial: Id %1 does not fit the materials file")
                            .arg(m.Id.value());
        return false;
    }

    char record[MaterialRecord::Size];
    encodeRecord(record, m);
    const qint64 offset = (m.Position - 1) * MaterialRecord::Size;
    if (m_batch) {
        // Written at the commit; a later save of the same record replaces it.
        if (offset < 0) {
            Logger() << QStringLiteral("Error seeking file %1 to %2").arg(path).arg(offset);
            return false;
        }
        m_batch->records[m.Position] = QByteArray(record, MaterialRecord::Size);
        m_batch->size = qMax(m_batch->size, offset + MaterialRecord::Size);
        m_batch->before.push_back({ m, oldPosition, oldId, oldGuid });
        if (markModified)
            m_batch->marks.append(static_cast<int>(m.Id.value()));
    } else if (!writeRecords(path, { { m.Position, QByteArray(record, MaterialRecord::Size) } })) {
        return false;
    }

    m.calculateGuid();
    if (markModified && !m_batch) {
        m_modified = true;
        setMarkedModified(static_cast<int>(m.Id.value()), true);
    }
    RawMaterial *entry = keep(m);
    if (!isNew) {
        QHash<qint64, RawMaterial *> &other = m.Hidden ? m_visible : m_hidden;
        if (other.contains(m.Id)) {
            noteIndexChange(other, m.Id);
            other.remove(m.Id);
            listsChanged();
        }
    }
    indexMaterial(entry);
    if (!m_batch)
        writeLoopFile();
    return true;
}

bool KVFileRMService::writeRecords(const QString &path,
                                   const std::vector<MaterialsJournal::Record> &records)
{
    switch (MaterialsJournal::write(path, records)) {
    case MaterialsJournal::Result::Ok:
        return true;
    case MaterialsJournal::Result::OpenFailed:
        if (!m_materialsFile.isEmpty())
            Logger() << QStringLiteral("saveRecord: Error opening file: '%1'").arg(path);
        return false;
    case MaterialsJournal::Result::SeekFailed:
        Logger() << QStringLiteral("Error seeking file %1 to %2")
                        .arg(path)
                        .arg((records.front().number - 1) * MaterialRecord::Size);
        return false;
    case MaterialsJournal::Result::JournalFailed:
        Logger() << QStringLiteral("Error saving to file: %1").arg(MaterialsJournal::journalPath(path));
        return false;
    case MaterialsJournal::Result::WriteFailed:
        Logger() << QStringLiteral("Error saving to file: %1").arg(path);
        return false;
    }
    return false;
}

// --- batches of saves ------------------------------------------------------

void KVFileRMService::beginSaveBatch()
{
    if (!m_batch)
        m_batch = std::make_unique<SaveBatch>();
    ++m_batch->depth;
}

void KVFileRMService::startBatchRecords()
{
    // Taken at the batch's first save, after the load an empty store makes.
    SaveBatch &batch = *m_batch;
    if (batch.started)
        return;
    batch.started = true;
    batch.path = resolvedMaterialsFile();
    // As for a single save; a journal that cannot be settled fails the commit.
    MaterialsJournal::recover(batch.path);
    batch.size = QFileInfo(batch.path).size();
}

void KVFileRMService::rollBack(SaveBatch &batch)
{
    if (!batch.started)
        return;
    SaveBatch::undo(batch.heldIds);
    SaveBatch::undo(batch.heldKeys);
    listsChanged();
    // New materials are new again, with the Id they came with.
    for (auto it = batch.before.rbegin(); it != batch.before.rend(); ++it) {
        it->material.Position = it->position;
        it->material.Id = it->id;
        it->material.guid = it->guid;
    }
}

bool KVFileRMService::commitSaveBatch()
{
    if (!m_batch)
        return true;
    if (--m_batch->depth > 0)
        return true;
    const std::unique_ptr<SaveBatch> batch = std::move(m_batch);
    if (batch->records.empty())
        return true;

    // All records through one journal, in record order.
    std::vector<MaterialsJournal::Record> records;
    records.reserve(batch->records.size());
    for (const auto &record : batch->records)
        records.push_back({ record.first, record.second });
    if (!writeRecords(batch->path, records)) {
        Logger() << QStringLiteral("None of the %1 saved materials of the batch was written")
                        .arg(batch->records.size());
        rollBack(*batch);
        return false;
    }

    if (!batch->marks.isEmpty()) {
        m_modified = true;
        if (!m_modifiedMaterialsIni.isEmpty()) {
            QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
            const QString now
                = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
            for (int id : qAsConst(batch->marks))
                settings.setValue(QString::number(id), now);
        }
    }
    writeLoopFile();
    return true;
}

bool KVFileRMService::renameMaterial(int id, const QString &newName)
{
    RawMaterial *held = m_all.value(id);
    if (!held || !held->isValid())
        return false;
    RawMaterial r(*held);
    const QString oldName = r.Name;
    const QString oldSynonyms = r.Synonyms;
    r.Name = newName;
    if (!oldSynonyms.contains(oldName, Qt::CaseInsensitive))
        r.Synonyms = oldName + QLatin1String(" : ") + oldSynonyms;
    if (saveMaterial(r, true))
        return true;
    // The record was not written: the material keeps its name in memory too.
    r.Name = oldName;
    r.Synonyms = oldSynonyms;
    return false;
}

bool KVFileRMService::replaceMaterial(const RawMaterial &m)
{
    // The stored material must be known before deciding between its record
    // and a new one.
    if (nothingLoaded())
        loadMaterials();
    const int id = static_cast<int>(m.Id.value());
    const RawMaterial *held = m_all.value(id);
    const qint64 position = held && held->isValid() ? qint64(held->Position) : -1;

    RawMaterial q = m.clone();
    // A clone starts without these; the replacement keeps the given ones.
    q.PerfumeUses = m.PerfumeUses;
    q.FlavourUses = m.FlavourUses;
    q.OccursIn = m.OccursIn;
    q.BlendsWith = m.BlendsWith;
    q.odoset_description = m.odoset_description;
    q.CatalogName = m.CatalogName;
    q.SKU = m.SKU;
    q.Image = m.Image;
    q.Description = m.Description;
    q.PdfLink = m.PdfLink;
    q.Private = m.Private;
    q.Id = id;
    q.DbId = id;
    q.Position = position;
    return saveMaterial(q, false);
}

// --- modification marks ----------------------------------------------------

bool KVFileRMService::isMarkedModified(int id)
{
    if (m_modifiedMaterialsIni.isEmpty())
        return false;
    const QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
    return !settings.value(QString::number(id)).toString().isEmpty();
}

void KVFileRMService::setMarkedModified(int id, bool mark)
{
    if (m_modifiedMaterialsIni.isEmpty())
        return;
    QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
    if (mark)
        settings.setValue(QString::number(id),
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
    else
        settings.remove(QString::number(id));
}

qint64 KVFileRMService::nextUserMaterialId()
{
    if (m_modifiedMaterialsIni.isEmpty())
        return firstUserMaterialId;
    QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
    bool ok = false;
    qint64 id = settings.value(lastUserIdKey, firstUserMaterialId).toLongLong(&ok);
    if (!ok)
        id = firstUserMaterialId;
    settings.setValue(lastUserIdKey, id + 1);
    return id;
}
