/*
 * Keeps the raw materials in memory as entry objects reached through hash indexes by Id, GUID,
 * name, stock reference and SKU, and hands out references to those entries or lists copied from
 * them. Loading clears the indexes, finishes an interrupted save, then fills them from a
 * read-ahead result or from the materials file. Saves pass the write hold and go to a
 * MaterialRecordWriter, which lives for one call while the open batch stays in this object.
 * Changes to the Id indexes invalidate the cached lists, which are rebuilt on the next request. An
 * INI file beside this holds the modification marks and the counter for private Ids.
 */
#include "KVFileRMService.h"

#include "IniValueCheck.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MaterialRecordWriter.h"
#include "MaterialValues.h"
#include "MaterialsLoader.h"
#include "MaterialsReadAhead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Stored in the same INI file as the modification marks. Those use the plain Id number as key, so
// this word cannot collide with one.
const QString lastUserIdKey = QStringLiteral("LastUsersMaterialId");
// Divides the Id range: drawFreeId gives private materials Ids from here up and refuses to give
// any other material an Id that reaches it.
constexpr qint64 firstUserMaterialId = 100000;

// Two records share their values when their fields read from one block.
bool sharesBlock(const RawMaterial &a, const RawMaterial &b)
{
    // Compares addresses, not text: two materials with equal names in separate blocks are
    // different records here.
    return &a.Name.value() == &b.Name.value();
}

} // namespace

QString KVFileRMService::nameKeyOf(const QString &name)
{
    // " TM" is removed before upper-casing, so a lower-case " tm" stays part of the key: "Musk TM
    // 50" gives "MUSK 50", "Musk tm" gives "MUSK TM". The exact search in materialByName must
    // build its key by the same steps.
    QString key = name;
    key.remove(QLatin1String(" TM"));
    return key.toUpper();
}

QString KVFileRMService::starless(const QString &text)
{
    QString key = text;
    key.remove(QLatin1Char('*'));
    return key;
}

QString KVFileRMService::lookupKey(const QString &text)
{
    // Blanks are trimmed before the stars go, and the second trim only tests for emptiness. " *12*
    // " gives "12", while "* 12" gives " 12" with its blank, which is the key starless makes for a
    // stored "* 12". Text of stars and blanks alone gives an empty key, which the callers treat as
    // not found.
    const QString key = starless(text.trimmed());
    return key.trimmed().isEmpty() ? QString() : key;
}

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

KVFileRMService::~KVFileRMService()
{
    // An open batch is not committed on destruction: its records are lost, and the log entry is
    // the trace they leave.
    if (m_batch && !m_batch->records.empty())
        Logger() << QStringLiteral("%1 saved materials of an open batch were not written to %2")
                        .arg(m_batch->records.size())
                        .arg(m_batch->path);
    m_readAhead.reset();
    MaterialsLoader::releaseDatabase(*this);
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
    // With the directory "/Db", "/data/Db/USR1.DAT" gives "/data". A path without a slash gives an
    // empty folder.
    const int slash = materialsFile.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : materialsFile.left(slash);
    if (!directory.isEmpty())
        folder.remove(directory);
    return folder;
}

} // namespace

void KVFileRMService::setFile(const QString &materialsFile)
{
    // The loop file and folder are derived once, here, with the directory known at this moment.
    // setDirectory must therefore come first for its value to count.
    m_materialsFile = materialsFile;
    m_loopFile = loopFileFor(materialsFile);
    m_databaseFolder = databaseFolderFor(materialsFile, m_directory);
}

QString KVFileRMService::namedLoopFile() const
{
    // Before setFile has run, the name is derived from the current materials file on each call.
    return m_loopFile.isEmpty() ? loopFileFor(m_materialsFile) : m_loopFile;
}

QString KVFileRMService::namedDatabaseFolder() const
{
    return m_databaseFolder.isEmpty() ? databaseFolderFor(m_materialsFile, m_directory)
                                      : m_databaseFolder;
}

void KVFileRMService::setMaterialsFile(const QString &materialsFile)
{
    // Changes the path alone. Names derived by an earlier setFile stay as they are; without one,
    // namedLoopFile and namedDatabaseFolder follow the new path.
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
    // Built from the user name and the folder of the file really found, not from namedLoopFile:
    // "USR1" gives "USR1LOOP.DAT" in that folder.
    const QString folder = QFileInfo(resolvedMaterialsFile()).absolutePath();
    return findLegacyFile(folder + QLatin1Char('/') + m_usr + QLatin1String("LOOP.DAT"));
}

// --- indexes ---------------------------------------------------------------

RawMaterial *KVFileRMService::keep(const RawMaterial &material)
{
    // A material the store already holds keeps its entry object.
    for (RawMaterial *held : {m_indexes.all.value(material.Id), m_indexes.guids.value(material.guid)}) {
        // The same Id or GUID is not enough. A record with a block of its own gets a new entry,
        // since returning the held one would ignore the values passed in.
        if (held && sharesBlock(*held, material))
            return held;
    }
    // The pool owns the entries through pointers, so the addresses kept in the indexes stay valid
    // when it grows.
    m_pool.push_back(std::make_unique<RawMaterial>(material));
    return m_pool.back().get();
}

void KVFileRMService::clearIndexes()
{
    // The cached lists must be invalidated along with the indexes, or they would go on answering
    // with the former materials.
    MaterialsLoader::releaseDatabase(*this);
    listsChanged();
}

namespace {

// Enters `entry` under `id`; true when the index changed.
bool enter(QHash<qint64, RawMaterial *> &index, qint64 id, RawMaterial *entry)
{
    // Looking up an absent Id inserts a null pointer, which differs from the entry, so a new Id
    // counts as a change.
    RawMaterial *&held = index[id];
    if (held == entry)
        return false;
    held = entry;
    return true;
}

} // namespace

void KVFileRMService::indexMaterial(RawMaterial *entry)
{
    indexMaterial(entry, nameKeyOf(entry->Name), starless(entry->StockRef6));
}

void KVFileRMService::noteIndexChange(QHash<qint64, RawMaterial *> &index, qint64 key)
{
    // Called before the index is written, while the key still leads to its former entry. Outside a
    // started batch there is nothing to note.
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
    // An empty SKU is not indexed, so materials without one do not replace each other under the
    // empty key.
    const QString sku = m.SKU.value().isEmpty() ? QString() : starless(m.SKU);
    // Enters the material in one of the two indexes without taking it out of the other. A caller
    // that changes Hidden must do that itself, as adoptValues does.
    QHash<qint64, RawMaterial *> &visibleOrHidden = m.Hidden ? m_indexes.hidden : m_indexes.visible;
    noteIndexChange(visibleOrHidden, id);
    noteIndexChange(m_indexes.all, id);
    noteIndexChange(m_indexes.guids, m.guid.value());
    noteIndexChange(m_indexes.names, nameKey);
    noteIndexChange(m_indexes.stockRefs, stockKey);
    if (!sku.isEmpty())
        noteIndexChange(m_indexes.skus, sku);
    bool changed = enter(visibleOrHidden, id, entry);
    // The call stands left of the "||" on purpose: the other way round, a change in the first
    // index would skip entering the material here.
    changed = enter(m_indexes.all, id, entry) || changed;
    // When two materials have the same key in one of these indexes, the one indexed last is found.
    m_indexes.guids.insert(m.guid.value(), entry);
    m_indexes.names.insert(nameKey, entry);
    m_indexes.stockRefs.insert(stockKey, entry);
    if (!sku.isEmpty())
        m_indexes.skus.insert(sku, entry);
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

// The reference names one record per thread, so the next failed look-up on that thread resets it.
// A caller who needs the result longer must copy it.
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
    // The list follows the hash and has no dependable order. Validity is tested again because
    // callers hold references through which an indexed entry can change.
    QList<RawMaterial> list;
    list.reserve(index.size());
    for (const RawMaterial *m : index) {
        if (m->isValid())
            list.append(*m);
    }
    return list;
}

// --- loading ---------------------------------------------------------------

QList<RawMaterial> KVFileRMService::loadMaterials()
{
    MaterialRecordWriter(*this).dropBatchRecords();
    clearIndexes();

    // A save that was interrupted is finished (or, torn, forgotten) first.
    if (!m_materialsFile.isEmpty())
        MaterialsJournal::recover(resolvedMaterialsFile());
    QFile file(resolvedMaterialsFile());
    // Taken out of the member so that it serves one load at most; a later load reads the file
    // again. It is also released when the file cannot be opened.
    std::unique_ptr<MaterialsReadAhead> readAhead = std::move(m_readAhead);
    if (m_materialsFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return visibleMaterials();
    // Null when the read-ahead cannot serve this file, and then the file is read in the ordinary
    // way.
    std::unique_ptr<MaterialsLoader::Read> read = readAhead ? readAhead->takeFor(file) : nullptr;
    if (read) {
        MaterialsLoader(*this).adopt(std::move(*read));
        emit progress(100.0);
    } else {
        MaterialsLoader(*this).load(file);
    }
    return visibleMaterials();
}

void KVFileRMService::readAhead(const QString &materialsFile)
{
    // Ends the earlier read-ahead before a new one starts. An empty path just cancels.
    m_readAhead.reset();
    if (!materialsFile.isEmpty())
        m_readAhead = std::make_unique<MaterialsReadAhead>(findLegacyFile(materialsFile));
}

// --- lists -----------------------------------------------------------------

QList<RawMaterial> KVFileRMService::visibleMaterials()
{
    if (!m_visibleListValid) {
        m_visibleList = valuesOf(m_indexes.visible);
        m_visibleListValid = true;
    }
    return m_visibleList;
}

QList<RawMaterial> KVFileRMService::hiddenMaterials()
{
    if (!m_hiddenListValid) {
        m_hiddenList = valuesOf(m_indexes.hidden);
        m_hiddenListValid = true;
    }
    return m_hiddenList;
}

QList<RawMaterial> KVFileRMService::allMaterials()
{
    if (!m_allListValid) {
        m_allList = valuesOf(m_indexes.all);
        m_allListValid = true;
    }
    return m_allList;
}

// --- look-ups --------------------------------------------------------------

RawMaterial &KVFileRMService::materialById(qint64 id)
{
    // Returns the store's own entry, so a change made through the reference is a change in the
    // store. Materials entered by cacheMaterial alone are not found by Id.
    RawMaterial *m = m_indexes.all.value(id);
    return m ? *m : emptyMaterial();
}

RawMaterial &KVFileRMService::materialByGuid(RawMaterial::GUID guid)
{
    // Zero stands for no GUID and is not looked up, even if an entry was indexed under it.
    RawMaterial *m = guid == 0 ? nullptr : m_indexes.guids.value(guid);
    return m ? *m : emptyMaterial();
}

RawMaterial &KVFileRMService::materialByStockRef(const QString &stockRef)
{
    const QString key = lookupKey(stockRef);
    RawMaterial *m = key.isEmpty() ? nullptr : m_indexes.stockRefs.value(key);
    return m ? *m : emptyMaterial();
}

RawMaterial KVFileRMService::materialBySku(const QString &sku)
{
    const QString key = lookupKey(sku);
    RawMaterial *m = key.isEmpty() ? nullptr : m_indexes.skus.value(key);
    return m ? *m : RawMaterial();
}

RawMaterial &KVFileRMService::cacheMaterial(RawMaterial &material)
{
    // The GUID must be computed before keep, which searches by it. The material enters the GUID
    // index only, so it appears in no list and in no look-up by Id, name or stock reference.
    material.calculateGuid();
    RawMaterial *entry = keep(material);
    noteIndexChange(m_indexes.guids, material.guid.value());
    m_indexes.guids.insert(material.guid.value(), entry);
    return *entry;
}

bool KVFileRMService::hasReferencePrices()
{
    static const qint64 referenceIds[] = {5, 52, 339, 271};
    for (qint64 id : referenceIds) {
        const RawMaterial *m = m_indexes.all.value(id);
        // One listed material priced above 1.0 is enough; a price of exactly 1.0 does not count.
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
    // Every name contains the empty text, so a partial search for it would return an arbitrary
    // material.
    if (q.trimmed().isEmpty())
        return emptyMaterial();

    if (!partial) {
        RawMaterial *m = m_indexes.names.value(q.toUpper());
        if (m && m->isValid() && !m->Name.value().isEmpty())
            return *m;
        return emptyMaterial();
    }

    QString q2 = q;
    // A stored "C-12, MNA" is compared as "C-12 MNA" and "C 12 MNA". The query "c 12 mna" matches
    // the second form directly, and "C 12-MNA" matches it once its own hyphen is a blank. Commas
    // leave the stored name only, so a query with a comma finds nothing. With several matches,
    // hash order decides which is returned.
    q2.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (RawMaterial *m : qAsConst(m_indexes.all)) {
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
    const RawMaterial *held = m_indexes.all.value(id);
    // A holder at the same position is the material's own record, so saving it again may keep its
    // Id.
    return held && held->isValid() && held->Position != position;
}

bool KVFileRMService::drawFreeId(RawMaterial &m)
{
    const qint64 position = m.Position;
    if (m.Private) {
        // The counter already stands at start + 1 after this call, so it needs writing again only
        // when Ids were skipped. With 100000 and 100001 in use and a start of 100000, the Id
        // becomes 100002 and the counter 100003.
        const qint64 start = nextUserMaterialId();
        qint64 id = start;
        while (idTaken(id, position))
            ++id;
        if (id != start && modifiedMarksUsable()) {
            // Keep the counter past the Id drawn.
            QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
            settings.setValue(lastUserIdKey, id + 1);
        }
        m.Id = id;
        return true;
    }
    // The search begins at the record's position and only goes up: position 50 with 50 and 51 held
    // by other records gives 52. A position of -1 starts at 1. Reaching the private range is a
    // failure, and the material keeps the Id it had.
    qint64 id = qMax<qint64>(1, position);
    while (id < firstUserMaterialId && idTaken(id, position))
        ++id;
    if (id >= firstUserMaterialId)
        return false;
    m.Id = id;
    return true;
}

bool KVFileRMService::nothingLoaded() const
{
    // With both indexes empty the store holds no entry objects, so loading
    // cannot take away a material a caller still refers to.
    return m_indexes.all.isEmpty() && m_indexes.guids.isEmpty();
}

bool KVFileRMService::saveMaterial(RawMaterial &m, bool markModified)
{
    if (writesHeld()) {
        Logger() << "The materials database is being updated; the material was not saved:"
                 << m.Id.value();
        return false;
    }
    return MaterialRecordWriter(*this).save(m, markModified);
}

void KVFileRMService::holdWrites(bool held)
{
    // Holds are counted, so two holds need two releases before writing resumes. A release too many
    // stops at zero and cannot cancel a later hold.
    m_writesHeld = qMax(0, m_writesHeld + (held ? 1 : -1));
}

void KVFileRMService::adoptValues(const RawMaterial &merged)
{
    if (!merged.data())
        return;
    RawMaterial *entry = m_indexes.all.value(merged.Id);
    if (!entry || !entry->data()) {
        indexMaterial(keep(merged));
        return;
    }
    // The same block means the values are already the store's.
    if (entry->data() == merged.data())
        return;
    // The values go into the existing entry instead of a new one, so references and index pointers
    // to it stay good.
    MaterialValues::assign(*entry, merged);
    // Hidden is the merged value by now, so this is the index the material must leave if its
    // visibility changed.
    QHash<qint64, RawMaterial *> &other = entry->Hidden ? m_indexes.visible : m_indexes.hidden;
    if (other.remove(entry->Id) > 0)
        listsChanged();
    indexMaterial(entry);
}

void KVFileRMService::beginSaveBatch()
{
    MaterialRecordWriter(*this).beginBatch();
}

bool KVFileRMService::commitSaveBatch()
{
    return MaterialRecordWriter(*this).commitBatch();
}

bool KVFileRMService::renameMaterial(int id, const QString &newName)
{
    if (writesHeld())
        return false;
    RawMaterial *held = m_indexes.all.value(id);
    if (!held || !held->isValid())
        return false;
    // The copy shares the held material's values, so the new name shows in the store before the
    // save, and a failed save has to put it back.
    RawMaterial r(*held);
    const QString oldName = r.Name;
    const QString oldSynonyms = r.Synonyms;
    r.Name = newName;
    // "Rose Oil" with the synonym "Otto" becomes "Rose Oil : Otto". An old name already found in
    // the synonyms, in whatever case, is not added again.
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
    if (writesHeld()) {
        Logger() << "The materials database is being updated; the material was not saved:"
                 << m.Id.value();
        return false;
    }
    // The stored material must be known before deciding between its record
    // and a new one.
    if (nothingLoaded())
        loadMaterials();
    const int id = static_cast<int>(m.Id.value());
    const RawMaterial *held = m_indexes.all.value(id);
    // -1 tells the save that there is no stored record to write over.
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
    // Saved without a modification mark, so the replacement does not count as the user's own
    // change.
    return saveMaterial(q, false);
}

// --- modification marks ----------------------------------------------------

bool KVFileRMService::modifiedMarksUsable() const
{
    return !m_modifiedMaterialsIni.isEmpty()
        && IniValueCheck::fileIsSafe(findLegacyFile(m_modifiedMaterialsIni));
}

bool KVFileRMService::isMarkedModified(int id)
{
    // No file named means no marks at all, unlike a named file that cannot be read.
    if (m_modifiedMaterialsIni.isEmpty())
        return false;
    // Marks that cannot be read protect every material: catalogue merges and
    // updates leave the user's own changes alone.
    if (!IniValueCheck::fileIsSafe(findLegacyFile(m_modifiedMaterialsIni)))
        return true;
    const QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
    // Any non-empty value is a mark; the time stored in it is not looked at.
    return !settings.value(QString::number(id)).toString().isEmpty();
}

void KVFileRMService::setMarkedModified(int id, bool mark)
{
    if (writesHeld() || !modifiedMarksUsable())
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
    // Without a counter that can be read the first private Id is taken,
    // and the caller steps past the ones in use.
    if (!modifiedMarksUsable())
        return firstUserMaterialId;
    QSettings settings(findLegacyFile(m_modifiedMaterialsIni), QSettings::IniFormat);
    bool ok = false;
    qint64 id = settings.value(lastUserIdKey, firstUserMaterialId).toLongLong(&ok);
    if (!ok)
        id = firstUserMaterialId;
    // The counter moves on before the Id is used, so a save that fails afterwards leaves a gap
    // instead of giving the same Id twice. The first call returns 100000 and stores 100001.
    settings.setValue(lastUserIdKey, id + 1);
    return id;
}
