#pragma once

#include "RawMaterialData.h"

#include <QExplicitlySharedDataPointer>
#include <QString>

#include <functional>
#include <vector>

class KVFileRMService;

// The catalogue merge of a database update, made to run on a worker thread.
// It works through materials stores of its own: one over the files of the
// current database (the same files, names and folders as the current store,
// copied before the job starts), which makes the backup point when asked,
// merges the catalogue files and writes the merged materials; and one over
// the update database, which it builds from the whole catalogue. The current
// store is not touched: it takes the changed values afterwards, on its own
// thread (KVFileRMService::adoptValues), and holds its writes meanwhile
// (CatalogMerger does both). Jobs run one after the other, never together.
// Without an update database file no update database is built.
class CatalogMergeJob
{
public:
    // Copies the current store's files and folders; call on the store's thread.
    CatalogMergeJob(const KVFileRMService &current, const QString &updateDatabaseFile,
                    bool makeBackup);

    // Runs the job; `progress` (0 to 100) is called on the running thread.
    void run(const std::function<void(int)> &progress);

    bool backupMade() const { return m_backupMade; }
    bool merged() const { return m_merged; }
    bool updateBuilt() const { return m_updateBuilt; }
    // The value blocks of the materials whose values the merge changed (also
    // when it stopped part of the way: the rows before stay applied).
    const std::vector<QExplicitlySharedDataPointer<RawMaterialData>> &changed() const
    {
        return m_changed;
    }

private:
    QString m_materialsFile;
    QString m_modifiedMaterialsIni;
    QString m_directory;
    QString m_usr;
    QString m_backupsDir;
    QString m_backupsIni;
    QString m_updateSettingsIni;
    QString m_updateDatabaseFile;
    bool m_makeBackup;

    bool m_backupMade = false;
    bool m_merged = false;
    bool m_updateBuilt = false;
    std::vector<QExplicitlySharedDataPointer<RawMaterialData>> m_changed;
};
