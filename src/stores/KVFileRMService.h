#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "CatalogMerge.h"
#include "IRMService.h"
#include "MaterialIndexes.h"
#include "MaterialsBackup.h"
#include "MaterialsJournal.h"
#include "RawMaterial.h"

class MaterialsReadAhead;

// The materials store: the whole materials database of one user in memory,
// indexed by Id (visible, hidden and all materials), guid, name, stock
// reference and SKU, written back one 5120-byte record at a time. The load
// (MaterialsLoader) and the writing of records (MaterialRecordWriter) work on
// the store's indexes from their own classes.
//
// Beside the materials file lie the loop file (the material count) and the
// modified-materials INI file (the user's change marks and the counter of the
// user's own material Ids).
//
// The store has no lock: nothing else may use an instance while it loads or
// saves. The look-ups by Id, guid, stock reference, SKU and name only read, so
// several threads may look materials up at once between changes.
class KVFileRMService : public QObject, public IRMService
{
    Q_OBJECT

public:
    KVFileRMService(const QString &modifiedMaterialsIni, const QString &materialsFile,
                    const QString &backupsDir, const QString &backupsIni,
                    const QString &updateSettingsIni);
    ~KVFileRMService() override;

    QList<RawMaterial> loadMaterials() override;
    // Starts reading a materials file on a pool thread, so that the next
    // loadMaterials, when it is of that file and the file has not changed
    // since, takes what was read instead of reading it (MaterialsReadAhead).
    void readAhead(const QString &materialsFile);

    QList<RawMaterial> visibleMaterials() override;
    QList<RawMaterial> hiddenMaterials() override;
    QList<RawMaterial> allMaterials() override;

    RawMaterial &materialById(qint64 id) override;
    RawMaterial &materialByGuid(RawMaterial::GUID guid) override;
    RawMaterial &materialByStockRef(const QString &stockRef) override;
    RawMaterial materialBySku(const QString &sku) override;
    RawMaterial &cacheMaterial(RawMaterial &material) override;
    bool hasReferencePrices() override;
    bool wasModified() override;
    RawMaterial &materialByName(const QString &name, bool partial) override;

    bool saveMaterial(RawMaterial &material, bool markModified) override;
    bool renameMaterial(int id, const QString &newName) override;
    bool replaceMaterial(const RawMaterial &material) override;
    bool isMarkedModified(int id) override;
    void setMarkedModified(int id, bool mark) override;
    qint64 nextUserMaterialId() override;
    // Batches nest; only the outermost commit writes. Nothing else may write
    // the materials file while a batch is open; a load drops the batch's
    // unwritten saves (logged) and the file's content is what then counts.
    void beginSaveBatch() override;
    bool commitSaveBatch() override;

    // Catalogue merge (CatalogMerge.h) and backups (MaterialsBackup.h).
    bool mergeCatalog(bool createNew, const QString &materialsCsv) override
    {
        return ::mergeCatalog(*this, m_materialsFile, createNew, materialsCsv);
    }
    QList<BackupPoint> listBackups() override { return ::listBackups(*this); }
    bool zipBackup() override { return ::zipBackup(*this); }
    bool restoreBackup(const BackupPoint &point, const QString &targetFolder) override
    {
        return ::restoreBackup(*this, point, targetFolder);
    }
    void trimBackups(int keep) override { ::trimBackups(*this, keep); }
    bool customOptions(unsigned int &options) override { return ::customOptions(*this, options); }
    bool setCustomOptions(unsigned int options) override
    {
        return ::setCustomOptions(*this, options);
    }

    // While writes are held, every save, rename, replacement and change of
    // a modification mark is refused (answers false; a refused save or
    // replacement is logged): another store is writing this store's files,
    // for example a catalogue merge running on a worker over a store of its
    // own. Holds nest: each holdWrites(true) is ended by one holdWrites(false).
    void holdWrites(bool held);
    bool writesHeld() const { return m_writesHeld > 0; }
    // Takes the values of `merged`, a material that another store over the
    // same files has written, into the stored material of its Id in place,
    // so every copy of that material sees them, and indexes it again; a
    // material this store does not hold yet is added. Writes nothing.
    void adoptValues(const RawMaterial &merged);

    QString materialsFile() const { return m_materialsFile; }
    QString loopFile() const { return m_loopFile; }
    QString databaseFolder() const { return m_databaseFolder; }
    // The loop file and the database folder as setFile names them, worked out
    // from the materials file when it was set without setFile. The backups
    // take these.
    QString namedLoopFile() const;
    QString namedDatabaseFolder() const;
    QString modifiedMaterialsIni() const { return m_modifiedMaterialsIni; }
    QString directory() const { return m_directory; }
    QString usr() const { return m_usr; }
    QString backupsDir() const { return m_backupsDir; }
    QString backupsIni() const { return m_backupsIni; }
    QString updateSettingsIni() const { return m_updateSettingsIni; }

public slots:
    // Switches to another materials file; the owner then calls loadMaterials.
    // Also sets the loop file (the name with "LOOP" before its last '.') and
    // the database folder (the file's folder without the data directory).
    void setFile(const QString &materialsFile);
    void setMaterialsFile(const QString &materialsFile);
    void setDirectory(const QString &directory);
    void setBackupsDir(const QString &backupsDir);
    void setModifiedMaterialsFile(const QString &modifiedMaterialsIni);
    void setBackupsFile(const QString &backupsIni);
    void setUpdateSettingsIni(const QString &updateSettingsIni);
    void onUsr(const QString &usr);

signals:
    // Percentage of the materials file read so far, about a hundred times
    // during a load of a large file.
    void progress(double percent);

private:
    friend class MaterialsLoader;
    friend class MaterialRecordWriter;

    // True when there is a modified-marks file and it can be read safely
    // (a missing one counts: it is made on the first mark).
    bool modifiedMarksUsable() const;

    // The keys of the name and stock-reference indexes.
    static QString nameKeyOf(const QString &name);
    static QString starless(const QString &text);
    // The key of a stock-reference or SKU look-up; empty when nothing is left of it.
    static QString lookupKey(const QString &text);
    // One entry object per stored material, which every index points to, so
    // the references handed out stay valid until the next load.
    RawMaterial *keep(const RawMaterial &material);
    void clearIndexes();
    void indexMaterial(RawMaterial *material);
    // The same with the name and stock-reference keys already worked out.
    void indexMaterial(RawMaterial *material, const QString &nameKey, const QString &stockKey);
    void listsChanged();
    // Notes what an index holds under a key before a batch's save changes it.
    void noteIndexChange(QHash<qint64, RawMaterial *> &index, qint64 key);
    void noteIndexChange(QHash<QString, RawMaterial *> &index, const QString &key);
    static RawMaterial &emptyMaterial();
    QList<RawMaterial> valuesOf(const QHash<qint64, RawMaterial *> &index) const;
    QString resolvedMaterialsFile() const;
    QString loopFilePath() const;
    bool nothingLoaded() const;
    bool idTaken(qint64 id, qint64 position) const;
    bool drawFreeId(RawMaterial &material);
    // The saves of an open batch (MaterialRecordWriter.h).
    struct SaveBatch;

    MaterialIndexes m_indexes;
    bool m_modified = false;
    int m_writesHeld = 0;
    QString m_materialsFile;
    QString m_loopFile;
    QString m_databaseFolder;
    QString m_modifiedMaterialsIni;
    QString m_directory;
    QString m_usr = QStringLiteral("USR1");
    QString m_backupsDir;
    QString m_backupsIni;
    QString m_updateSettingsIni;

    // Entry objects of materials saved or cached since.
    std::vector<std::unique_ptr<RawMaterial>> m_pool;
    // The index lists as last handed out; rebuilt after the indexes change.
    QList<RawMaterial> m_visibleList;
    QList<RawMaterial> m_hiddenList;
    QList<RawMaterial> m_allList;
    bool m_visibleListValid = false;
    bool m_hiddenListValid = false;
    bool m_allListValid = false;
    // The saves of an open batch, not yet in the file.
    std::unique_ptr<SaveBatch> m_batch;
    // The reading made ahead for the next load, if any.
    std::unique_ptr<MaterialsReadAhead> m_readAhead;
};
