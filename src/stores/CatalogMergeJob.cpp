/*
 * Runs a catalogue merge on stores of its own, set up with the paths and settings taken from the
 * current store. run() loads the database, backs it up if asked, merges into the existing
 * materials and collects those whose values changed. After a successful merge it can also build a
 * separate update database, where rows without a match create materials. The outcome is left in
 * members.
 */
#include "CatalogMergeJob.h"

#include "KVFileRMService.h"
#include "Logger.h"
#include "MaterialValues.h"
#include "RawMaterial.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

// Share of the progress bar for each step.
constexpr int loadedAt = 25;
constexpr int backedUpAt = 35;
constexpr int mergedAt = 60;
constexpr int builtAt = 100;

std::unique_ptr<KVFileRMService> newStore(const QString &modifiedMaterialsIni)
{
    return std::make_unique<KVFileRMService>(modifiedMaterialsIni, QStringLiteral("USR1.DAT"),
                                             QStringLiteral("Backups"),
                                             QStringLiteral("BACKUP.DAT"),
                                             QStringLiteral("UpdateOptions.ini"));
}

} // namespace

CatalogMergeJob::CatalogMergeJob(const KVFileRMService &current, const QString &updateDatabaseFile,
                                 bool makeBackup)
    : m_materialsFile(current.materialsFile())
    , m_modifiedMaterialsIni(current.modifiedMaterialsIni())
    , m_directory(current.directory())
    , m_usr(current.usr())
    , m_backupsDir(current.backupsDir())
    , m_backupsIni(current.backupsIni())
    , m_updateSettingsIni(current.updateSettingsIni())
    , m_updateDatabaseFile(updateDatabaseFile)
    , m_makeBackup(makeBackup)
{
}

void CatalogMergeJob::run(const std::function<void(int)> &progress)
{
    // Two merges over the same files would write them both at once.
    static QMutex oneAtATime;
    // Shared by all jobs and held until run() returns, so a second job waits here.
    QMutexLocker lock(&oneAtATime);
    auto report = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    {
        const std::unique_ptr<KVFileRMService> store = newStore(m_modifiedMaterialsIni);
        store->setDirectory(m_directory);
        store->onUsr(m_usr);
        store->setBackupsDir(m_backupsDir);
        store->setBackupsFile(m_backupsIni);
        store->setUpdateSettingsIni(m_updateSettingsIni);
        store->setModifiedMaterialsFile(m_modifiedMaterialsIni);
        store->setFile(m_materialsFile);
        QObject::connect(store.get(), &KVFileRMService::progress,
                         [&report](double percent) { report(int(percent * loadedAt / 100.0)); });
        store->loadMaterials();
        report(loadedAt);

        if (m_makeBackup) {
            // A failed backup ends the run before anything is merged.
            if (!store->zipBackup())
                return;
            m_backupMade = true;
        }
        report(backedUpAt);

        // Fingerprints are taken before the merge, because it changes the stored materials
        // themselves and copies sharing their values would change too.
        QHash<qint64, quint64> before;
        for (const RawMaterial &material : store->allMaterials())
            before.insert(material.Id, MaterialValues::fingerprint(material));
        m_merged = store->mergeCatalog(false, QString());
        // Runs also after a failed merge, since the rows before the failure are already applied. A
        // material whose Id was not there before counts as changed.
        for (const RawMaterial &material : store->allMaterials()) {
            const auto found = before.constFind(material.Id);
            if (found == before.constEnd() || found.value() != MaterialValues::fingerprint(material))
                m_changed.emplace_back(material.data());
        }
        report(mergedAt);
    }
    if (!m_merged || m_updateDatabaseFile.isEmpty()) {
        report(builtAt);
        return;
    }

    // The update database: the whole catalogue as a materials database.
    const QString folder = QFileInfo(m_updateDatabaseFile).absolutePath();
    QDir().mkpath(folder);
    // The update database has its own INI beside it, so the modified marks of the user's database
    // do not hold rows back here.
    const std::unique_ptr<KVFileRMService> update
        = newStore(folder + QStringLiteral("/ModifiedMaterials.ini"));
    update->setFile(m_updateDatabaseFile);
    // Dividing by 200 lets a full load fill half of the remaining range: 100 gives 60 + 20 = 80.
    QObject::connect(update.get(), &KVFileRMService::progress, [&report](double percent) {
        report(mergedAt + int(percent * (builtAt - mergedAt) / 200.0));
    });
    update->loadMaterials();
    m_updateBuilt = update->mergeCatalog(true, QString());
    // A failed build is only logged; m_merged still tells that the main merge succeeded.
    if (!m_updateBuilt)
        Logger() << "The update database could not be built:" << m_updateDatabaseFile;
    report(builtAt);
}
