#pragma once

#include <QList>
#include <QString>

#include "BackupPoint.h"

class KVFileRMService;

// Backups of a materials database: numbered zip archives "<base>.<n>.zip" of
// the materials file and its loop file in the store's backups folder, each
// recorded as the group "<n>" of the store's backups INI file, and the one
// option word of the database update kept in the update-options INI file.
// These are the store's backup operations; KVFileRMService forwards to them.

// Largest entries a restore accepts: the materials file (some 200,000
// records) and the loop file (one number).
constexpr qint64 maxRestoredMaterialsSize = qint64(1) << 30;
constexpr qint64 maxRestoredLoopSize = qint64(1) << 20;

// The recorded backups in the order of their numbers. Groups whose names are
// not numbers are no backups; missing keys read as their defaults.
QList<BackupPoint> listBackups(const KVFileRMService &store);

// Archives the materials file and the loop file and records the backup. The
// new number is one past the highest in use, among the records and among the
// archives of the database already in the backups folder, so that no archive
// still named by a record is ever replaced. False, with nothing recorded, when
// there is no materials file, it cannot be read, or the archive or its record
// cannot be written.
bool zipBackup(const KVFileRMService &store);

// Extracts the backup's materials file and loop file, and nothing else, into
// `targetFolder`, or when that is empty into the backed-up database folder
// (taken relative to the data directory). Without a target, the record must
// name a relative folder that stays inside the data directory and the
// store's own materials and loop file names; anything else is refused. Both
// entries are first extracted into a staging folder beside their destination
// and moved into place only when both are complete. Refused: archive and
// entry names that are not plain file names, entries that are links, folders
// or oversize. The store does not reload itself.
bool restoreBackup(const KVFileRMService &store, const BackupPoint &point,
                   const QString &targetFolder);

// Keeps the first `keep` backups of the list, renumbered from 0; every other
// group of the backups INI is removed. Archives stay on disk.
void trimBackups(const KVFileRMService &store, int keep);

// The option word "CustomOptions" of the update-options INI (0 when missing).
bool customOptions(const KVFileRMService &store, unsigned int &options);
bool setCustomOptions(const KVFileRMService &store, unsigned int options);
