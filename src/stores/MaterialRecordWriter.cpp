/*
 * Saves materials to the materials file, at once or gathered in a batch, and keeps the store's
 * indexes in step. save() settles the position and Id, encodes the record, then writes it through
 * the journal or holds it in the open batch. Batches nest: beginBatch and commitBatch must be
 * paired, and only the outermost commit writes. The indexes change during the batch already, so it
 * notes what they held before, and rollBack restores that when the commit fails or a load
 * intervenes. Loop file and modification marks wait for the commit.
 */
#include "MaterialRecordWriter.h"

#include "AtomicFile.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MaterialRecord.h"
#include "RecordUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The Id field of a record holds six characters.
bool idFitsRecord(qint64 id)
{
    // The minus sign takes one of the six characters: -99999 fits, -100000 would need seven.
    return id <= 999999 && id >= -99999;
}

} // namespace

MaterialRecordWriter::MaterialRecordWriter(KVFileRMService &store)
    : m_store(store)
{
}

void MaterialRecordWriter::writeLoopFile()
{
    // The count lets other parts of the program show the size of a database
    // without reading it; a loop file that cannot be written is left as it was.
    // A save that keeps the count (a material changed, not added) leaves the
    // file alone: the same bytes again would cost two syncs.
    const QString path = m_store.loopFilePath();
    const QByteArray count = QByteArray::number(m_store.m_indexes.all.size());
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == count.size()
        && current.readAll() == count)
        return;
    // Closed before AtomicFile writes to the same path; after a failed open this does nothing.
    current.close();
    AtomicFile::save(path, count);
}

// Position and Id must be settled before the record is encoded, and outside a batch the write must
// succeed before the indexes change. Inside a batch, true means only that the record is held for
// the commit.
bool MaterialRecordWriter::save(RawMaterial &m, bool markModified)
{
    // The Id checks below ask the store, so an empty one is loaded first; a batch then starts from
    // the loaded state.
    if (m_store.nothingLoaded())
        m_store.loadMaterials();
    if (m_store.m_batch)
        startBatchRecords();
    const QString path = m_store.m_batch ? m_store.m_batch->path : m_store.resolvedMaterialsFile();
    // A journal left by a write in place that failed goes into the file
    // before the file's size numbers a new record.
    if (!m_store.m_batch && MaterialsJournal::recover(path) == MaterialsJournal::Recovery::Failed)
        return false;

    m.CreatedNow = QDateTime::currentDateTime();
    const qint64 oldPosition = m.Position;
    const qint64 oldId = m.Id;
    const RawMaterial::GUID oldGuid = m.guid;
    const bool isNew = m.Position < 0;
    if (isNew) {
        // Records added in a batch are not in the file yet, so the batch's running size numbers
        // the next one. With 10240 bytes the new record is 10240 / 5120 + 1 = 3.
        const qint64 size = m_store.m_batch ? m_store.m_batch->size : QFileInfo(path).size();
        m.Position = size / MaterialRecord::Size + 1;
    }
    if (m.Id <= 0)
        m.Id = m.Private ? m_store.nextUserMaterialId() : qint64(m.Position);
    if (isNew && m_store.idTaken(m.Id, m.Position)) {
        const qint64 taken = m.Id;
        if (!m_store.drawFreeId(m)) {
            Logger() << QStringLiteral(
                            "saveMaterial: no free Id for a new material; Id %1 is taken")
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
    // Record 3 starts at byte 10240; Position 0 would give -5120, which the batch branch refuses.
    const qint64 offset = (m.Position - 1) * MaterialRecord::Size;
    if (m_store.m_batch) {
        // Written at the commit; a later save of the same record replaces it.
        if (offset < 0) {
            Logger() << QStringLiteral("Error seeking file %1 to %2").arg(path).arg(offset);
            return false;
        }
        m_store.m_batch->records[m.Position] = QByteArray(record, MaterialRecord::Size);
        m_store.m_batch->size = qMax(m_store.m_batch->size, offset + MaterialRecord::Size);
        // Holds a reference to the material's values, not a copy, with the numbers from before
        // this save. A material saved twice gets two entries.
        m_store.m_batch->before.push_back(
            { QExplicitlySharedDataPointer<RawMaterialData>(m.data()), oldPosition, oldId, oldGuid });
        if (markModified)
            m_store.m_batch->marks.append(static_cast<int>(m.Id.value()));
    } else if (!writeRecords(path, { { m.Position, QByteArray(record, MaterialRecord::Size) } })) {
        // The indexes have not been touched yet, so a failed write leaves nothing to undo in them.
        return false;
    }

    m.calculateGuid();
    if (markModified && !m_store.m_batch) {
        m_store.m_modified = true;
        m_store.setMarkedModified(static_cast<int>(m.Id.value()), true);
    }
    RawMaterial *entry = m_store.keep(m);
    if (!isNew) {
        // A material whose Hidden flag has changed is still in the other index and must leave it,
        // or it would be listed in both. The change is noted first, while the old entry can still
        // be looked up.
        QHash<qint64, RawMaterial *> &other = m.Hidden ? m_store.m_indexes.visible : m_store.m_indexes.hidden;
        if (other.contains(m.Id)) {
            m_store.noteIndexChange(other, m.Id);
            other.remove(m.Id);
            m_store.listsChanged();
        }
    }
    m_store.indexMaterial(entry);
    if (!m_store.m_batch)
        writeLoopFile();
    return true;
}

// The records must not be empty, as the seek message reads the first one. save() passes one, and
// commitBatch returns earlier when it has none.
bool MaterialRecordWriter::writeRecords(const QString &path,
                                        const std::vector<MaterialsJournal::Record> &records)
{
    switch (MaterialsJournal::write(path, records)) {
    case MaterialsJournal::Result::Ok:
        return true;
    case MaterialsJournal::Result::OpenFailed:
        if (!m_store.m_materialsFile.isEmpty())
            Logger() << QStringLiteral("saveRecord: Error opening file: '%1'").arg(path);
        return false;
    case MaterialsJournal::Result::SeekFailed:
        Logger() << QStringLiteral("Error seeking file %1 to %2")
                        .arg(path)
                        .arg((records.front().number - 1) * MaterialRecord::Size);
        return false;
    case MaterialsJournal::Result::JournalFailed:
        Logger()
            << QStringLiteral("Error saving to file: %1").arg(MaterialsJournal::journalPath(path));
        return false;
    case MaterialsJournal::Result::WriteFailed:
        Logger() << QStringLiteral("Error saving to file: %1").arg(path);
        return false;
    case MaterialsJournal::Result::TooMany:
        Logger() << QStringLiteral("Error saving to file %1: %2 records are more than one save "
                                   "can hold")
                        .arg(path)
                        .arg(records.size());
        return false;
    }
    return false;
}

// --- batches of saves ------------------------------------------------------

void MaterialRecordWriter::beginBatch()
{
    // Only the outermost call creates the batch; inner calls just deepen it.
    if (!m_store.m_batch)
        m_store.m_batch = std::make_unique<KVFileRMService::SaveBatch>();
    ++m_store.m_batch->depth;
}

void MaterialRecordWriter::startBatchRecords()
{
    // Taken at the batch's first save, after the load an empty store makes.
    KVFileRMService::SaveBatch &batch = *m_store.m_batch;
    if (batch.started)
        return;
    batch.started = true;
    batch.path = m_store.resolvedMaterialsFile();
    // As for a single save; a journal that cannot be settled fails the commit.
    MaterialsJournal::recover(batch.path);
    // Measured after the recovery, which may change the file, because this size numbers the
    // batch's first new record.
    batch.size = QFileInfo(batch.path).size();
}

void MaterialRecordWriter::rollBack(KVFileRMService::SaveBatch &batch)
{
    if (!batch.started)
        return;
    // Undone newest first, so a key changed twice ends at its oldest state: absent, then A, then B
    // goes back to A and then to absent.
    KVFileRMService::SaveBatch::undo(batch.heldIds);
    KVFileRMService::SaveBatch::undo(batch.heldKeys);
    m_store.listsChanged();
    // New materials are new again, with the Id they came with.
    for (auto it = batch.before.rbegin(); it != batch.before.rend(); ++it) {
        // Walked backwards too: if a new material was saved twice, its later entry may hold
        // position 3 and its earlier one -1, and -1 must win.
        RawMaterial material(it->values.data());
        material.Position = it->position;
        material.Id = it->id;
        material.guid = it->guid;
    }
}

bool MaterialRecordWriter::commitBatch()
{
    if (!m_store.m_batch)
        return true;
    // An inner commit returns true without writing; only the outermost one tells whether the
    // records were saved.
    if (--m_store.m_batch->depth > 0)
        return true;
    // Moved out first, so the store has no open batch from here on, even if the write fails, and
    // the batch is freed on return.
    const std::unique_ptr<KVFileRMService::SaveBatch> batch = std::move(m_store.m_batch);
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

    // Set only now that the records are in the file, all with the same time.
    if (!batch->marks.isEmpty()) {
        m_store.m_modified = true;
        if (m_store.modifiedMarksUsable()) {
            QSettings settings(findLegacyFile(m_store.m_modifiedMaterialsIni),
                               QSettings::IniFormat);
            const QString now
                = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
            for (int id : qAsConst(batch->marks))
                settings.setValue(QString::number(id), now);
        }
    }
    writeLoopFile();
    return true;
}

void MaterialRecordWriter::dropBatchRecords()
{
    if (m_store.m_batch && m_store.m_batch->started) {
        // The file's own content replaces the batch's materials.
        if (!m_store.m_batch->records.empty())
            Logger() << QStringLiteral("%1 saved materials of an open batch were not written to %2")
                            .arg(m_store.m_batch->records.size())
                            .arg(m_store.m_batch->path);
        rollBack(*m_store.m_batch);
        // The depth outlives the reset, so the commits still owed find their batch: after two
        // beginBatch calls, two commits remain due. The started flag is false again, so the next
        // save begins afresh.
        const int depth = m_store.m_batch->depth;
        *m_store.m_batch = KVFileRMService::SaveBatch();
        m_store.m_batch->depth = depth;
    }
}
