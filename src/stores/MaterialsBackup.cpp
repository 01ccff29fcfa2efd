/*
 * Saves a materials file and its loop file as a numbered zip, describes each zip in a group of the
 * backups INI, and puts the files back from such a description. No state is kept between calls:
 * the INI and the backups folder are the only memory. listBackups turns the groups into
 * BackupPoint values, which trimBackups writes back renumbered and restoreBackup takes as its
 * source. An INI passes IniValueCheck::fileIsSafe before QSettings opens it, also in the two
 * functions that keep the option word.
 */
#include "MaterialsBackup.h"

#include "FileContent.h"

#include "FileUtils.h"
#include "IniValueCheck.h"
#include "KVFileRMService.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MaterialsJournal.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// writeBackupRecord and listBackups share these keys. If one is renamed, the records already on
// disk read as defaults for it.
const QString originalPathKey = QStringLiteral("OriginalPath");
const QString backupPathKey = QStringLiteral("BackupPath");
const QString materialsFileKey = QStringLiteral("MaterialsFile");
const QString loopFileKey = QStringLiteral("LoopFile");
const QString zipFileKey = QStringLiteral("ZipFile");
const QString dateTimeKey = QStringLiteral("DateTime");
const QString customOptionsKey = QStringLiteral("CustomOptions");

// "USR1" for "USR1.DAT".
QString archiveBase(const QString &materialsFile)
{
    QString base = QFileInfo(materialsFile).fileName();
    // The match is case-sensitive, so "usr1.dat" keeps its ending and its archives are named
    // "usr1.dat.1.zip".
    base.remove(QLatin1String(".DAT"));
    return base;
}

// The backup number n of "<base>.<n>.zip", or -1.
qint64 archiveNumber(const QString &zipName, const QString &base)
{
    const QString prefix = base + QLatin1Char('.');
    const QString suffix = QStringLiteral(".zip");
    // The length test catches "USR1.zip", which starts with "USR1." and ends with ".zip" only
    // because both share one dot: its 8 characters are fewer than the 5 + 4 needed.
    if (!zipName.startsWith(prefix) || !zipName.endsWith(suffix)
        || zipName.size() <= prefix.size() + suffix.size())
        return -1;
    // For "USR1.12.zip" and base "USR1" this is mid(5, 11 - 5 - 4), which gives "12".
    const QString digits
        = zipName.mid(prefix.size(), zipName.size() - prefix.size() - suffix.size());
    // Plain digits only, so a sign or a space is no backup number; at most nine of them, so the
    // conversion below cannot overflow.
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]{1,9}$"));
    if (!allDigits.match(digits).hasMatch())
        return -1;
    return digits.toLongLong();
}

// A group name that reads as a decimal number.
bool groupNumber(const QString &group, qint64 *number)
{
    bool ok = false;
    // Unlike archiveNumber this accepts a sign and leading zeros, so "7" and "007" are two groups
    // with the same number.
    const qint64 n = group.toLongLong(&ok, 10);
    if (ok && number)
        *number = n;
    return ok;
}

QString backupsIniPath(const KVFileRMService &store)
{
    return findLegacyFile(store.backupsIni());
}

void writeBackupRecord(QSettings &ini, const BackupPoint &point, qint64 n)
{
    // The number becomes the group name, and the values set below stay pending in the QSettings
    // object until settingsWritten syncs them.
    ini.beginGroup(QString::number(n));
    ini.setValue(originalPathKey, point.originalPath());
    ini.setValue(backupPathKey, point.backupPath());
    ini.setValue(materialsFileKey, point.materialsFile());
    ini.setValue(loopFileKey, point.loopFile());
    ini.setValue(zipFileKey, point.zipFile());
    ini.setValue(dateTimeKey, point.dateTime());
    ini.endGroup();
}

bool settingsWritten(QSettings &ini, const char *operation)
{
    // The destructor of QSettings would write the changes too, but with no way to report a
    // failure; status() tells the outcome only after an explicit sync.
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    Logger()
        << QStringLiteral("%1: the backups file could not be written").arg(QLatin1String(operation))
        << ini.fileName();
    return false;
}

// The folder a backup restores into when no target is given: the record's
// folder, relative to the data directory and inside it. Empty (and logged)
// when the record names another place or files other than the store's
// materials file and its loop file.
QString recordedDestination(const KVFileRMService &store, const BackupPoint &point)
{
    const QString folder = point.originalPath();
    const QStringList parts = QDir::fromNativeSeparators(folder).split(QLatin1Char('/'));
    // The backslash and colon tests matter where QDir does not treat these characters as path
    // syntax: there "\\host\x" and "C:/x" would count as relative. A ".." is looked for as a whole
    // path part, so a folder named "a..b" is still accepted.
    const bool inside = !folder.isEmpty() && !store.directory().isEmpty()
        && QDir::isRelativePath(folder) && !folder.startsWith(QLatin1Char('\\'))
        && !folder.contains(QLatin1Char(':')) && !parts.contains(QStringLiteral(".."));
    if (!inside) {
        Logger() << QStringLiteral("restoreBackup: refused folder in the backup record") << folder;
        return QString();
    }
    const QString materialsName = QFileInfo(store.materialsFile()).fileName();
    const QString loopName = QFileInfo(store.namedLoopFile()).fileName();
    // Both names must equal the store's own, so a record cannot direct the restore at another file
    // in the data directory.
    if (materialsName.isEmpty() || point.materialsFile() != materialsName
        || point.loopFile() != loopName) {
        Logger() << QStringLiteral("restoreBackup: refused files in the backup record")
                 << point.materialsFile() << point.loopFile();
        return QString();
    }
    const QString directory = QDir::cleanPath(store.directory());
    const QString destination = QDir::cleanPath(QDir(directory).filePath(folder));
    // The slash belongs to the comparison: with the directory "/srv/data", a plain prefix test
    // would also accept "/srv/data2". Equality covers a folder of ".", which cleans to the
    // directory itself.
    if (destination != directory && !destination.startsWith(directory + QLatin1Char('/'))) {
        Logger() << QStringLiteral("restoreBackup: refused folder in the backup record") << folder;
        return QString();
    }
    return destination;
}

} // namespace

QList<BackupPoint> listBackups(const KVFileRMService &store)
{
    // A refused file gives the same empty list as a file without records, so callers cannot tell
    // the two apart from the result.
    if (!IniValueCheck::fileIsSafe(backupsIniPath(store)))
        return {};
    QSettings ini(backupsIniPath(store), QSettings::IniFormat);
    QList<QPair<qint64, QString>> groups;
    const QStringList names = ini.childGroups();
    for (const QString &name : names) {
        qint64 n = 0;
        if (groupNumber(name, &n))
            groups.append(qMakePair(n, name));
    }
    // Sorted by value, so that 10 follows 9 rather than 1. The sort is stable, so groups with
    // equal numbers keep the order in which childGroups returned them.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<BackupPoint> points;
    points.reserve(groups.size());
    for (const auto &group : qAsConst(groups)) {
        ini.beginGroup(group.second);
        points.append(
            BackupPoint(ini.value(originalPathKey, QString()).toString(),
                        ini.value(backupPathKey, store.backupsDir()).toString(),
                        ini.value(materialsFileKey, QStringLiteral("USR1.DAT")).toString(),
                        ini.value(loopFileKey, QStringLiteral("USR1LOOP.DAT")).toString(),
                        ini.value(zipFileKey, QStringLiteral("USR1.1.zip")).toString(),
                        ini.value(dateTimeKey, QDateTime()).toDateTime()));
        ini.endGroup();
    }
    return points;
}

bool zipBackup(const KVFileRMService &store)
{
    if (store.materialsFile().isEmpty())
        return false;

    // The record of the new backup could not be added to a backups file
    // that cannot be read safely; such a backup would not be found again.
    if (!IniValueCheck::fileIsSafe(backupsIniPath(store))) {
        Logger() << QStringLiteral("zipBackup: the backups file cannot be read, no backup made");
        return false;
    }
    const QString materialsPath = findLegacyFile(store.materialsFile());
    // These limits are the ones restoreBackup passes to extract, so saving and restoring share one
    // bound for each file. Change them together.
    const FileContent materials = readFile(materialsPath, maxRestoredMaterialsSize);
    if (!materials.ok()) {
        Logger() << QStringLiteral("zipBackup: the materials file cannot be read, no backup made")
                 << materialsPath << materials.reason();
        return false;
    }
    const QByteArray &materialsBytes = materials.bytes;
    // A database without a loop file is backed up without one; a loop file
    // that is there but cannot be read would make a backup that restores
    // the wrong next number.
    const QString loopPath = findLegacyFile(store.namedLoopFile());
    const FileContent loop = readFile(loopPath, maxRestoredLoopSize);
    if (!loop.ok() && loop.status != FileContent::Missing) {
        Logger() << QStringLiteral("zipBackup: the loop file cannot be read, no backup made")
                 << loopPath << loop.reason();
        return false;
    }
    const QByteArray &loopBytes = loop.bytes;

    // The next number lies past every number in use, by a record or by an
    // archive of this database lying in the backups folder.
    const QString base = archiveBase(store.materialsFile());
    // Starting from 0 makes the first backup number 1.
    qint64 highest = 0;
    {
        QSettings ini(backupsIniPath(store), QSettings::IniFormat);
        const QStringList groups = ini.childGroups();
        for (const QString &group : groups) {
            qint64 n = 0;
            if (!groupNumber(group, &n))
                continue;
            highest = qMax(highest, n);
            // The group number and the number in the zip name can differ, since trimBackups
            // renumbers groups but not archives: group "0" may name "USR1.7.zip". Both count; a
            // name archiveNumber rejects yields -1 and leaves the maximum alone.
            highest = qMax(
                highest,
                archiveNumber(ini.value(group + QLatin1Char('/') + zipFileKey).toString(), base));
        }
    }
    const QString backupsDir = store.backupsDir();
    // The pattern also lets through names such as "USR1.old.zip"; archiveNumber sorts them out
    // with -1.
    const QStringList archives = QDir(backupsDir.isEmpty() ? QStringLiteral(".") : backupsDir)
                                     .entryList({ base + QStringLiteral(".*.zip") }, QDir::Files);
    for (const QString &archive : archives)
        highest = qMax(highest, archiveNumber(archive, base));
    // With groups 0 to 2, the highest zip name among them "USR1.7.zip", and "USR1.9.zip" in the
    // folder, the new number is 10.
    const qint64 n = highest + 1;

    const QString zipName = QStringLiteral("%1.%2.zip").arg(base).arg(n);
    const QString materialsName = QFileInfo(store.materialsFile()).fileName();
    const QString loopName = QFileInfo(loopPath).fileName();
    QString error;
    // The archive comes before its record, so a failed write leaves no record of a zip that does
    // not exist. If the record fails instead, the zip stays on disk and the next call's folder
    // scan counts its number.
    if (!ZipArchive::write(
            joinPath(backupsDir, zipName),
            { qMakePair(materialsName, materialsBytes), qMakePair(loopName, loopBytes) }, &error)) {
        Logger() << QStringLiteral("Zip error") << error;
        return false;
    }

    const BackupPoint point(store.namedDatabaseFolder(), backupsDir, materialsName, loopName,
                            zipName, QDateTime::currentDateTime());
    QSettings ini(backupsIniPath(store), QSettings::IniFormat);
    writeBackupRecord(ini, point, n);
    return settingsWritten(ini, "zipBackup");
}

bool restoreBackup(const KVFileRMService &store, const BackupPoint &point,
                   const QString &targetFolder)
{
    // The order matters: caps below is matched to these names by index.
    const QStringList names = { point.materialsFile(), point.loopFile() };
    for (const QString &name : { point.zipFile(), point.materialsFile(), point.loopFile() }) {
        // These names are joined to folder paths further down, so they must be checked before any
        // path is built, whether or not a target folder was given.
        if (!ZipArchive::isPlainName(name)) {
            Logger() << QStringLiteral("restoreBackup: refused file name in the backup record")
                     << name;
            return false;
        }
    }

    QString destination = targetFolder;
    if (destination.isEmpty()) {
        // Without a target the record says where the files go, and a record
        // may come from elsewhere: only a database folder inside the data
        // directory and only the files a backup of this store holds.
        destination = recordedDestination(store, point);
        if (destination.isEmpty())
            return false;
    }

    const QString archivePath = joinPath(point.backupPath(), point.zipFile());
    const ZipArchive archive(archivePath);
    if (!archive.isValid()) {
        Logger() << QStringLiteral("Zip error:") << archivePath;
        return false;
    }
    if (!QDir().mkpath(destination)) {
        Logger() << QStringLiteral("restoreBackup: Couldn't create directory %1").arg(destination);
        return false;
    }

    // Both files are extracted beside their destination first, so that a
    // damaged or refused entry leaves the database as it was.
    QTemporaryDir staging(joinPath(destination, QStringLiteral(".restore-XXXXXX")));
    // The staging folder lies inside the destination, so the later moves stay within one folder
    // tree. QTemporaryDir deletes it with whatever it still holds on every return from here on.
    if (!staging.isValid()) {
        Logger() << QStringLiteral("restoreBackup: no staging folder in %1").arg(destination);
        return false;
    }
    const qint64 caps[] = { maxRestoredMaterialsSize, maxRestoredLoopSize };
    // Nothing in the destination has been replaced yet, and its journal is still there, so a
    // failure in this loop can simply return.
    for (int i = 0; i < names.size(); ++i) {
        QString error;
        if (!archive.extract(names.at(i), joinPath(staging.path(), names.at(i)), caps[i], &error)) {
            Logger() << QStringLiteral("restoreBackup:") << error << archivePath;
            return false;
        }
    }
    // A journal of an interrupted save belongs to the file being replaced; it
    // must not be written into the restored one.
    MaterialsJournal::discard(joinPath(destination, point.materialsFile()));
    for (const QString &name : names) {
        if (!moveFileOver(joinPath(staging.path(), name), joinPath(destination, name)))
            return false;
    }
    return true;
}

void trimBackups(const KVFileRMService &store, int keep)
{
    if (!IniValueCheck::fileIsSafe(backupsIniPath(store)))
        return;
    // The records must be read before the loop below removes their groups; the list holds its own
    // copies of the values.
    QList<BackupPoint> points = listBackups(store);
    QSettings ini(backupsIniPath(store), QSettings::IniFormat);
    const QStringList groups = ini.childGroups();
    for (const QString &group : groups)
        ini.remove(group);
    // A negative keep counts as 0 and removes every record; one above the number of records keeps
    // them all.
    const int kept = qMax(0, qMin(keep, points.size()));
    // With groups 3, 4 and 7 and a keep of 2, groups 3 and 4 become 0 and 1. Their zip names are
    // written back unchanged, so they still lead to the right archives.
    for (int i = 0; i < kept; ++i)
        writeBackupRecord(ini, points.at(i), i);
    settingsWritten(ini, "trimBackups");
}

bool customOptions(const KVFileRMService &store, unsigned int &options)
{
    // Set first, so that the caller also finds 0 when the INI is refused.
    options = 0;
    if (store.updateSettingsIni().isEmpty())
        return true;
    const QString path = findLegacyFile(store.updateSettingsIni());
    if (!IniValueCheck::fileIsSafe(path))
        return false;
    const QSettings ini(path, QSettings::IniFormat);
    // A value that is not an unsigned number reads as 0 as well, because toUInt returns 0 when it
    // cannot convert.
    options = ini.value(customOptionsKey, 0u).toUInt();
    return true;
}

bool setCustomOptions(const KVFileRMService &store, unsigned int options)
{
    // Without an INI path there is nowhere to store the word; this counts as success, and
    // customOptions then keeps answering 0.
    if (store.updateSettingsIni().isEmpty())
        return true;
    const QString path = findLegacyFile(store.updateSettingsIni());
    if (!IniValueCheck::fileIsSafe(path))
        return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(customOptionsKey, options);
    return settingsWritten(ini, "setCustomOptions");
}
