#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One backup of a materials database, as the materials store records it in
// its backups INI file: the database folder that was backed up (relative to
// the data directory), the backups folder (ending with '/'), the names of the
// materials file and of the loop file inside the archive, the archive's file
// name and when the backup was made. The archive is backupPath() + zipFile().
class BackupPoint
{
public:
    BackupPoint() = default;
    BackupPoint(const QString &originalPath, const QString &backupPath,
                const QString &materialsFile, const QString &loopFile, const QString &zipFile,
                const QDateTime &dateTime);

    QString originalPath() const { return m_originalPath; }
    QString backupPath() const { return m_backupPath; }
    QString materialsFile() const { return m_materialsFile; }
    QString loopFile() const { return m_loopFile; }
    QString zipFile() const { return m_zipFile; }
    QDateTime dateTime() const { return m_dateTime; }

private:
    QString m_originalPath;
    QString m_backupPath;
    QString m_materialsFile;
    QString m_loopFile;
    QString m_zipFile;
    QDateTime m_dateTime;
};

Q_DECLARE_METATYPE(BackupPoint)
