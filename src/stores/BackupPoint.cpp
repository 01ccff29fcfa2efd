/*
 * Stores the details of one backup as given, with no check of the paths, names or date, for the
 * getters to hand out.
 */
#include "BackupPoint.h"

BackupPoint::BackupPoint(const QString &originalPath, const QString &backupPath,
                         const QString &materialsFile, const QString &loopFile,
                         const QString &zipFile, const QDateTime &dateTime)
    : m_originalPath(originalPath)
    , m_backupPath(backupPath)
    , m_materialsFile(materialsFile)
    , m_loopFile(loopFile)
    , m_zipFile(zipFile)
    , m_dateTime(dateTime)
{
}
