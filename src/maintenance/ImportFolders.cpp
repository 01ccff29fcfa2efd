/*
 * Recognises the folders of an older installation by the readable files in them, and finds and
 * renames entries whatever their letter case. Single names are looked up through findLegacyFile,
 * and the renames all end in renameImportEntry, which refuses an occupied target. renameToFreeName
 * joins the pieces: it picks a free number, renames the folder and then the database files inside
 * it. Failed renames are logged and counted for the caller, and the remaining work goes on.
 */
#include "ImportFolders.h"

#include "FileUtils.h"
#include "LegacyFiles.h"
#include "Logger.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One function object for the whole process, empty until set. An import reads it from a pool
// thread, so it has to be set before the import starts.
ImportRenameRefusal &renameRefusal()
{
    static ImportRenameRefusal refuse;
    return refuse;
}

// Name filters of QDir ignore case unless told otherwise.
bool holdsReadableFile(const QString &folder, const QStringList &patterns)
{
    QDir dir(folder);
    if (!dir.exists())
        return false;
    // QDir::Files keeps out a folder that happens to be named like "x.kvf".
    return !dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Unsorted).isEmpty();
}

} // namespace

bool hasFormatFiles(const QString &folder)
{
    return holdsReadableFile(folder, { QStringLiteral("*.brv"), QStringLiteral("*.kvc") });
}

bool hasFormulaFiles(const QString &folder)
{
    return holdsReadableFile(folder, { QStringLiteral("*.kvf") });
}

QString stockUseFile(const QString &folder)
{
    const QFileInfo info(findLegacyFile(joinPath(folder, QStringLiteral("StockUse.Dat"))));
    return info.isFile() && info.isReadable() ? info.filePath() : QString();
}

bool hasStockFile(const QString &folder)
{
    return !stockUseFile(folder).isEmpty();
}

bool hasEntry(const QString &folder, const QString &name)
{
    const QFileInfo info(findLegacyFile(joinPath(folder, name)));
    // A dangling link fails exists() but still occupies the name, so it counts as an entry.
    return info.exists() || info.isSymLink();
}

int countContaining(const QStringList &list, const QString &text)
{
    int count = 0;
    for (const QString &entry : list) {
        // The whole entry is searched, not just its last part: "/old/Stockroom/FORMULAS" counts
        // for "Stock".
        if (entry.contains(text, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

void removeAllOf(QStringList &list, QStringList &remove)
{
    for (const QString &entry : qAsConst(remove))
        list.removeOne(entry);
    remove.clear();
}

QString freeNumberedName(const QString &folder, const QString &stem)
{
    // With ORG1 and org2 present, the stem ORG gives ORG3. The name is not reserved, so it has to
    // be used before another one is asked for.
    for (int i = 1;; ++i) {
        const QString candidate = stem + QString::number(i);
        if (!hasEntry(folder, candidate))
            return candidate;
    }
}

QString renameToFreeName(const QString &folder, const QString &oldName, const QString &prefix,
                         bool *renamed, int *failures)
{
    // The candidate is returned even when the rename fails, so a caller that relies on the move
    // must look at `renamed`.
    const QString candidate = freeNumberedName(folder, prefix.toUpper());
    const QString from = findLegacyFile(joinPath(folder, oldName));
    const bool ok = renameImportEntry(from, joinPath(folder, candidate));
    if (renamed)
        *renamed = ok;
    if (ok) {
        Logger() << "Renamed: " << oldName << "to" << candidate;
        // The folder has already moved, so its files are sought under the new name. A failure
        // among them raises the count but leaves `renamed` true.
        const int failed = renameDatabaseFiles(
                QDir(folder).absolutePath() + QLatin1Char('/') + candidate, oldName, candidate);
        if (failures)
            *failures += failed;
    } else {
        Logger() << "Error renaming" << oldName << "to" << candidate;
        if (failures)
            ++*failures;
    }
    return candidate;
}

int renameDatabaseFiles(const QString &folder, const QString &oldName, const QString &newName)
{
    // With an empty old name the filters would match every DAT and TXT file in the folder.
    if (oldName.isEmpty())
        return 0;
    const QString upperNew = newName.toUpper();
    QDir dir(folder);
    const QStringList names = dir.entryList(
            { oldName + QStringLiteral("*DAT*"), oldName + QStringLiteral("*TXT*") },
            QDir::Files | QDir::Readable | QDir::Writable, QDir::Name);
    int failed = 0;
    for (const QString &name : names) {
        QString rest = name;
        // remove() drops each occurrence: USR1FORM.DAT leaves FORM.DAT and passes the test below,
        // while USR1USR1.DAT leaves only .DAT and is skipped.
        rest.remove(oldName, Qt::CaseSensitive);
        // Only a name made of the old name and a rest is renamed; one that
        // holds the old name in another case (or more than once) stays.
        if (name != oldName + rest)
            continue;
        if (!renameImportEntry(dir.filePath(name), dir.filePath(upperNew + rest))) {
            Logger() << "Error renaming" << dir.filePath(name) << "to" << upperNew + rest;
            ++failed;
        }
    }
    return failed;
}

bool renameImportEntry(const QString &from, const QString &to)
{
    // Calling an empty std::function throws, so it is tested before the call.
    if (renameRefusal() && renameRefusal()(from, to))
        return false;
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return false;
    return QDir().rename(from, to);
}

void setImportRenameRefusal(ImportRenameRefusal refuse)
{
    renameRefusal() = std::move(refuse);
}
