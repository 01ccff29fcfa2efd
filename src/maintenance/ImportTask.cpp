/*
 * Copies what a scan found into the data directory, in the order formats, stock, databases,
 * settings. The first two stages take the folders they handled off foundFolders, and copyDatabases
 * treats whatever remains as formula folders, so the order must be kept. A current database of the
 * same name is moved aside before an old one takes its place. A failed step is counted and the
 * work goes on with the next; the caller reads the count, the next formula code and the backup's
 * name from the fields afterwards.
 */
#include "ImportTask.h"

#include "FileUtils.h"
#include "ImportFolders.h"
#include "LegacyFiles.h"
#include "Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

const QString formulasFolderName = QStringLiteral("FORMULAS");
const QString settingsFileName = QStringLiteral("brelvik.ini");
const QString settingsBackupName = QStringLiteral("brelvik.ini.bak");

bool makeFolder(const QString &path)
{
    if (QDir().mkpath(path))
        return true;
    Logger() << "Couldn't create directory" << path;
    return false;
}

// Digits go wherever they stand, so "A1B2" becomes "AB". A name made only of digits becomes empty,
// and the numbered name built on it is then a bare number.
QString withoutDigits(QString name)
{
    name.remove(QRegExp(QStringLiteral("[0-9]")));
    return name;
}

} // namespace

void ImportTask::copyAll()
{
    // Handled folders are collected and removed after the loop, because foundFolders must not
    // change while it is being iterated.
    QStringList copied;
    for (const QString &path : qAsConst(foundFolders)) {
        if (hasFormatFiles(path)) {
            copyInto(path, formatsDirectory);
            copied << path;
        }
    }
    removeAllOf(foundFolders, copied);
    copyStock(stockDir);
    // The two texts are joined as they are, so one of them has to bring the separator.
    copyDatabases(dataDirectory + userDirName);
}

void ImportTask::copyInto(const QString &from, const QString &to)
{
    // When the target cannot be made, the whole folder counts as one failure, however many files
    // it holds.
    if (!QFileInfo(to).isDir() && !makeFolder(to)) {
        ++failures;
        return;
    }
    failures += copyFiles(from, to, true);
}

void ImportTask::copyStock(const QString &stockFolder)
{
    if (countContaining(foundFolders, QStringLiteral("Stock")) < 2) {
        for (const QString &path : qAsConst(foundFolders)) {
            if (hasStockFile(path)) {
                copyInto(path, stockFolder);
                // Changing the list inside the loop is possible only because the method returns at
                // once.
                foundFolders.removeOne(path);
                return;
            }
        }
        return;
    }

    // The newest stock gets the plain folder name and the others get numbers: with the target
    // STOCK, three old folders go to STOCK, STOCK1 and STOCK2. The newest is taken off the list
    // first, so that the loop does not copy it again.
    const QString newest = newestStockFolder();
    if (!newest.isEmpty()) {
        copyInto(newest, stockFolder);
        foundFolders.removeOne(newest);
    }
    QStringList copied;
    int k = 1;
    for (const QString &path : qAsConst(foundFolders)) {
        if (!hasStockFile(path))
            continue;
        copyInto(path, stockFolder + QString::number(k++));
        copied << path;
    }
    removeAllOf(foundFolders, copied);
}

QString ImportTask::newestStockFolder() const
{
    // A starting date older than real files lets the first stock file win. The comparison is
    // strict, so of two equal times the folder scanned first is kept.
    QDateTime newest(QDate(1900, 1, 1), QTime(0, 0));
    QString found;
    for (const QString &path : foundFolders) {
        const QString file = stockUseFile(path);
        if (file.isEmpty())
            continue;
        const QDateTime modified = QFileInfo(file).lastModified();
        if (modified > newest) {
            newest = modified;
            found = path;
        }
    }
    return found;
}

void ImportTask::copyDatabases(const QString &databasesFolder)
{
    const QString current = usrName.toUpper();
    int count = 0;
    for (const QString &formulas : qAsConst(foundFolders)) {
        // The old database is the folder that holds the formula folder.
        const QString database = QFileInfo(QDir(formulas).absolutePath()).absolutePath();
        // For /old/Usr1/Formulas the database folder is /old/Usr1 and the name is USR1. A formula
        // folder directly below the root gives an empty name, which cannot name a target.
        QString name = QFileInfo(database).fileName().toUpper();
        if (!isPlainPathComponent(name)) {
            Logger() << "Not imported, no database folder above" << formulas;
            ++failures;
            continue;
        }

        QString oldName;
        // An old database with the current one's name takes its place: an existing USR1 is first
        // renamed to, say, ORG1, and the old files are then copied into a new USR1.
        if (!current.isEmpty() && name == current) {
            if (hasEntry(databasesFolder, name)) {
                bool saved = false;
                const QString saveName = renameToFreeName(databasesFolder, name,
                                                          QStringLiteral("ORG"), &saved, &failures);
                if (!saved) {
                    // Copied now, the old database would land in the current one.
                    Logger() << "Not imported, the current database could not be saved:"
                             << database;
                    continue;
                }
                // Only the first folder set aside gets the display name. If a second old database
                // is also called USR1, the one just imported moves to ORG2, and the user's name
                // stays with ORG1.
                if (!backupNamed) {
                    databaseNameKey = saveName;
                    databaseNameValue = dbName;
                    backupNamed = true;
                }
            }
            // If the highest formula file number is 41, the code becomes 42; without numbered
            // files it becomes 1.
            lastFormulaCode = highestFormulaNumber(formulas) + 1;
        } else if (hasEntry(databasesFolder, name)) {
            // The name is taken by a database other than the current one, so the import goes
            // beside it: with USR1 and USR2 present, an old USR2 becomes USR3. The old name is
            // kept for renaming the files after the copy.
            oldName = name;
            name = freeNumberedName(databasesFolder, withoutDigits(name));
        }

        const QString target = joinPath(databasesFolder, name);
        // One call creates both the database folder and its formula folder, the latter in upper
        // case however the source spells it.
        if (!makeFolder(joinPath(target, formulasFolderName))) {
            ++failures;
            continue;
        }
        failures += copyFiles(formulas, joinPath(target, formulasFolderName), true);
        failures += copyFiles(database, target, true);
        // The renaming is done in the copy, so the files of the older installation keep their
        // names.
        if (!oldName.isEmpty())
            failures += renameDatabaseFiles(target, oldName, name);
        Logger() << database << target;
        // Counts each database whose folders could be made, even if some of its files failed to
        // copy.
        ++count;
    }
    // Runs even when no database was imported.
    copySettingsFiles();
    Logger() << "Number of imported databases: " << count;
}

void ImportTask::copySettingsFiles()
{
    const QString present = joinPath(dataDirectory, settingsFileName);
    for (const QString &old : qAsConst(settingsFiles)) {
        if (!QFileInfo(old).fileName().contains(settingsFileName, Qt::CaseInsensitive))
            continue;
        // Only a regular file is taken (a link to one too); anything else (a
        // named pipe, a folder) is not imported, and the present settings stay.
        if (!QFileInfo(old).isFile()) {
            Logger() << "The settings file was not imported, it is not a regular file:" << old;
            ++failures;
            continue;
        }
        // Looked up anew for each file, since the previous round may have changed it. With no
        // settings present, the first old file is copied in, a second moves it to the backup name
        // and replaces it, and a third is left out because the backup name is taken.
        const QString found = findLegacyFile(present);
        if (QFileInfo::exists(found) && hasEntry(dataDirectory, settingsBackupName)) {
            // Kept in place, as its backup is there already: no failed
            // import, the present settings simply stay.
            Logger() << "The settings file was not imported:" << old;
            continue;
        }
        // The present file moved aside, the old one copied in: when either
        // fails, the old settings did not arrive.
        if ((QFileInfo::exists(found)
             && !renameImportEntry(found, joinPath(dataDirectory, settingsBackupName)))
            || hasEntry(dataDirectory, settingsFileName) || !copyFile(old, present, false)) {
            Logger() << "The settings file was not imported:" << old;
            ++failures;
        }
    }
}

int ImportTask::highestFormulaNumber(const QString &folder)
{
    int highest = 0;
    const QStringList names
            = QDir(folder).entryList({ QStringLiteral("*.KVF") }, QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        bool ok = false;
        // Cuts off the four characters of the extension and reads up to five before it:
        // AB00042.KVF gives 42 and 7.KVF gives 7. If those characters are not all part of a
        // number, as in B0042, the file is ignored.
        const int number = name.left(name.size() - 4).right(5).toInt(&ok);
        if (ok && number > highest)
            highest = number;
    }
    return highest;
}
