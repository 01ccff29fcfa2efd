/*
 * Carries out file chores: clearing, moving and copying folder contents, atomic writes, numbered
 * backups and a few questions about database folders. Single copies, folder copies and backup
 * generations all pass through one routine that accepts regular files only and writes through
 * AtomicFile. The folder loops share two listing helpers sorted by name, and the backup numbering
 * depends on that order. Database paths are built from values in the process-wide ValueRepository,
 * so those must be set before the database functions are called.
 */
#include "FileUtils.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "Logger.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Value *global(const QString &key)
{
    return (*Singleton<ValueRepository>::instance())[key];
}

QString globalText(const QString &key)
{
    return global(key)->toString();
}

// Permission bits, not access(): as the superuser every file would count as writable.
bool isReadable(const QFileInfo &info)
{
    // The owner's bit is tested whoever runs the program, and for a link it is the bit of the file
    // it points to.
    return info.permissions() & QFileDevice::ReadOwner;
}

bool isWritable(const QFileInfo &info)
{
    return info.permissions() & QFileDevice::WriteOwner;
}

QFileInfoList listFiles(const QString &folder, const QStringList &filters = {QStringLiteral("*")})
{
    QDir dir(folder);
    dir.setNameFilters(filters);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name);
    QFileInfoList files;
    for (const QFileInfo &info : dir.entryInfoList()) {
        // The System filter also lets in pipes, sockets and devices, which are dropped here. Links
        // stay, even dangling ones, so callers that need content must test isFile() themselves.
        if (info.isFile() || info.isSymLink())
            files.append(info);
    }
    return files;
}

QFileInfoList listFolders(const QString &folder, const QStringList &filters = {QStringLiteral("*")})
{
    QDir dir(folder);
    dir.setNameFilters(filters);
    // Links to folders are listed too, so a caller that descends or deletes has to check
    // isSymLink() first.
    dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    dir.setSorting(QDir::Name);
    return dir.entryInfoList();
}

QString withoutTrailingSlashes(QString path)
{
    // QFileInfo finds no base name in a path that ends with a slash, so "/data/mat/" becomes
    // "/data/mat". The size test keeps the root "/" whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Opens `in` on `source` for reading when it is a regular file (a link to
// one included). The open itself never waits: a named pipe or a device that
// was put where a file should be is refused, not read from.
bool openRegularFile(QFile &in, const QString &source)
{
    const int fd = ::open(QFile::encodeName(source).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        Logger() << "Not a regular file, not copied:" << source;
        ::close(fd);
        return false;
    }
    // O_NONBLOCK was only needed for the open, and the reads that follow should behave normally.
    const int flags = ::fcntl(fd, F_GETFL);
    // Once in.open() succeeds, the QFile owns the descriptor and closes it. Until then each
    // failing path must close it by hand.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Copies one file through the atomic-save helper, piece by piece: a file at
// the target is replaced only once the whole copy is on disk, so a failed copy
// (a full disk, a read error) leaves the earlier file there as it was. Only a
// regular file is copied.
bool copyFileAtomically(const QString &source, const QString &target)
{
    QFile in;
    if (!openRegularFile(in, source))
        return false;
    AtomicFile out(target);
    if (!out.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.write(buffer, n))
            return false;
    }
    if (!out.commit())
        return false;
    // This runs after the commit because only then is the new file at the target. Its result does
    // not change the answer.
    QFile::setPermissions(target, QFileInfo(source).permissions());
    return true;
}

int copyFilesCounting(const QString &from, const QString &to, bool replace)
{
    int failed = 0;
    for (const QFileInfo &info : listFiles(from)) {
        // Files skipped here, unreadable ones and links that lead to no file, do not add to the
        // count.
        if (!info.isFile() || !isReadable(info))
            continue;
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (!replace && QFileInfo(target).exists()) {
            // Kept as asked: not copied, and no error.
            ++failed;
            continue;
        }
        if (!copyFileAtomically(info.absoluteFilePath(), target)) {
            Logger() << QStringLiteral("Error copying file %1 from %2 to %3").arg(info.fileName(), from, to);
            ++failed;
        }
    }
    return failed;
}

bool holdsUsableFile(const QString &folder)
{
    // Only files directly in the folder count. rotateBackups uses this to tell a real generation
    // from an emptied folder.
    for (const QFileInfo &info : listFiles(folder)) {
        if (isReadable(info) && isWritable(info))
            return true;
    }
    return false;
}

// One thing to back up. The base is the file name up to its first dot, so "/data/mat.db" gives
// "mat" and its copies are "mat.000", "mat.001" and so on. Sources need different bases, or their
// copies would share names.
struct Source
{
    QString path;
    QString base;
    bool isFile = false;
};

void deleteGeneration(const QString &backupFolder, const Source &source, int n)
{
    const QString name = backupFolder + QLatin1Char('/') + source.base + numberedSuffix(n);
    if (source.isFile) {
        QFile::remove(name);
    } else {
        removeFiles(name, false);
        // rmdir removes only an empty folder, so one that still holds a sub-folder or a
        // write-protected file stays.
        QDir().rmdir(name);
    }
}

} // namespace

void removeFiles(const QString &folder, bool recursive)
{
    for (const QFileInfo &info : listFiles(folder)) {
        // For a link the permissions are those of its target. Removing the link leaves the target
        // alone, so a write-protected target does not prevent it.
        if (!isWritable(info) && !info.isSymLink())
            continue;
        if (!QFile::remove(info.absoluteFilePath()))
            Logger() << QStringLiteral("Error removing file: %1").arg(info.absoluteFilePath());
    }
    if (!recursive)
        return;
    const QString self = QDir(folder).absolutePath();
    for (const QFileInfo &info : listFolders(folder)) {
        const QString path = info.absoluteFilePath();
        // Going down always makes the path longer. Anything else would be the folder itself or one
        // above it, and must not be entered.
        if (path == self || path.size() <= self.size())
            continue;
        if (info.isSymLink()) {
            // A link to a folder goes, what it points to stays.
            if (!QFile::remove(path))
                Logger() << QStringLiteral("Error removing file: %1").arg(path);
            continue;
        }
        if (isWritable(info))
            removeFiles(path, true);
    }
    // This succeeds only when nothing was left behind, so a folder with a skipped file or
    // sub-folder survives.
    QDir().rmdir(self);
}

void moveFiles(const QString &from, const QString &to)
{
    if (from == to)
        return;
    for (const QFileInfo &info : listFiles(from)) {
        if (!info.isFile() || !isReadable(info) || !isWritable(info))
            continue;
        // QFile::rename refuses an existing target, so a file whose name is taken stays in the
        // source folder and is logged.
        if (!QFile::rename(info.absoluteFilePath(), to + QLatin1Char('/') + info.fileName()))
            Logger() << QStringLiteral("Error moving file %1 from %2 to %3").arg(info.fileName(), from, to);
    }
}

int copyFiles(const QString &from, const QString &to, bool replace)
{
    return copyFilesCounting(from, to, replace);
}

bool copyFile(const QString &from, const QString &to, bool replace)
{
    if (!replace && QFileInfo(to).exists())
        return false;
    return copyFileAtomically(from, to);
}

namespace {

int removeLeftoversIn(const QString &folder, const QDateTime &before, bool recursive,
                      QSet<QString> &visited)
{
    // The canonical path identifies a folder however it was spelled, and is empty when the folder
    // does not exist. With "/a" and "/a/b" listed and recursion on, "/a/b" is scanned through "/a"
    // and skipped the second time.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return 0;
    visited.insert(canonical);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            if (recursive)
                removed += removeLeftoversIn(info.absoluteFilePath(), before, true, visited);
            continue;
        }
        // A file must have a temporary name and be strictly older than the limit. A newer one may
        // belong to a save that is still running.
        if (!info.isFile() || !AtomicFile::isTemporaryName(info.fileName())
            || !(info.lastModified() < before))
            continue;
        if (QFile::remove(info.absoluteFilePath())) {
            Logger() << "Removed the temporary file of an interrupted save:" << info.absoluteFilePath();
            ++removed;
        } else {
            Logger() << "Couldn't remove the temporary file of an interrupted save:"
                     << info.absoluteFilePath();
        }
    }
    return removed;
}

} // namespace

int removeLeftoverSaves(const QStringList &folders, const QDateTime &before, bool recursive)
{
    // Shared by all the listed folders, so overlapping ones are scanned, and their files counted,
    // once.
    QSet<QString> visited;
    int removed = 0;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            removed += removeLeftoversIn(folder, before, recursive, visited);
    }
    return removed;
}

bool moveFileOver(const QString &source, const QString &target)
{
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target. The error_code overload reports
    // failure without throwing.
    std::filesystem::rename(std::filesystem::path(source.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        Logger() << QStringLiteral("Error moving from %1 to %2: %3")
                        .arg(source, target, QString::fromStdString(error.message()));
        return false;
    }
    return true;
}

bool writeFile(const QByteArray &data, const QString &path)
{
    AtomicFile file(path);
    if (!file.open()) {
        Logger() << "Couldn't open file for write " << path;
        return false;
    }
    if (!file.write(data)) {
        const int code = int(QFileDevice::WriteError);
        Logger() << "Error writing file " << code << file.errorString();
        // A write error is also put into the "Status" value, while failures to open or commit are
        // only logged.
        global(QStringLiteral("Status"))->setVarValue(Value(QStringLiteral(" %1 %2").arg(code).arg(file.errorString())));
        return false;
    }
    if (!file.commit()) {
        Logger() << "Error writing file " << path;
        return false;
    }
    return true;
}

QString makeTempDir()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        Logger() << "Couldn't create path: " << dir.path();
        return QString();
    }
    // Without this the destructor would delete the folder on return. Removing it is now up to the
    // caller.
    dir.setAutoRemove(false);
    return dir.path();
}

QString numberedSuffix(int n)
{
    // Zero padding makes name order equal number order from .000 to .999, which the scan in
    // rotateBackups relies on.
    return QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Works in three steps: renumber the existing copies from .000 without gaps, choose the number for
// the new generation, then copy each source to it. Number .000 is the oldest. The folder source
// sets the generation count, and the file sources supply the date of the latest copy.
bool rotateBackups(const QStringList &sourcePaths, const QString &backupFolder, int maximum)
{
    if (!QDir(backupFolder).exists() && !QDir().mkpath(backupFolder)) {
        Logger() << QStringLiteral("Couldn't create directory %1").arg(backupFolder);
        return false;
    }

    QList<Source> sources;
    for (const QString &raw : sourcePaths) {
        Source s;
        s.path = withoutTrailingSlashes(raw);
        const QFileInfo info(s.path);
        s.base = info.baseName();
        s.isFile = info.isFile();
        sources.append(s);
    }

    // Scan and renumber what the backup folder holds, closing gaps.
    QDate latestCopy;
    int generations = 0; // of the last folder source
    int mostCopies = 0;
    QDir backups(backupFolder);
    for (const Source &s : qAsConst(sources)) {
        const QStringList filter{s.base + QStringLiteral(".*")};
        int n = 0;
        int copies = 0;
        if (s.isFile) {
            const QFileInfoList files = listFiles(backupFolder, filter);
            for (const QFileInfo &info : files) {
                if (!info.isFile() || !isReadable(info) || !isWritable(info))
                    continue;
                // Counted before the rename, so a copy that cannot be renumbered still counts
                // towards the maximum.
                ++copies;
                // Files arrive in name order, so the wanted number is normally at or below the
                // present one: .001 and .003 become .000 and .001. The number advances only when
                // its place was filled.
                const QString wanted = s.base + numberedSuffix(n);
                if (info.fileName() == wanted) {
                    ++n;
                    latestCopy = info.lastModified().date();
                } else if (backups.rename(info.fileName(), wanted)) {
                    ++n;
                    latestCopy = QFileInfo(backups.filePath(wanted)).lastModified().date();
                }
            }
        } else {
            const QFileInfoList folders = listFolders(backupFolder, filter);
            for (const QFileInfo &info : folders) {
                if (info.isSymLink() || !isReadable(info) || !isWritable(info))
                    continue;
                // A folder with no usable file directly in it is no generation. It is deleted so
                // that it takes up no number.
                if (!holdsUsableFile(info.absoluteFilePath())) {
                    QDir(info.absoluteFilePath()).removeRecursively();
                    continue;
                }
                const QString wanted = s.base + numberedSuffix(n);
                if (info.fileName() == wanted || backups.rename(info.fileName(), wanted))
                    ++n;
            }
            copies = n;
            generations = n;
        }
        mostCopies = qMax(mostCopies, copies);
    }
    // This is -1 when there is no folder generation yet, which is why the target is raised to 0
    // below.
    const int top = generations - 1;

    // Choose the generation the new copies go into.
    int target = 0;
    // A second backup on the same day replaces the newest generation instead of adding one. With
    // .000 to .002 present and .002 written today, .002 is deleted and written again.
    if (latestCopy.isValid() && latestCopy == QDate::currentDate()) {
        for (const Source &s : qAsConst(sources))
            deleteGeneration(backupFolder, s, top);
        target = qMax(top, 0);
    } else if (mostCopies < maximum) {
        // There is room, so the next free number is used: three generations with a maximum of five
        // give .003.
        target = generations;
    } else {
        // When full, the oldest goes and the rest move down. With a maximum of three, .000 is
        // deleted, .001 becomes .000, .002 becomes .001, and .002 is written anew.
        for (const Source &s : qAsConst(sources))
            deleteGeneration(backupFolder, s, 0);
        // The order must be ascending, because each rename needs the number below to have been
        // freed already.
        for (int n = 1; n <= top; ++n) {
            for (const Source &s : qAsConst(sources)) {
                const QString older = s.base + numberedSuffix(n - 1);
                const QString newer = s.base + numberedSuffix(n);
                if (s.isFile) {
                    if (!backups.rename(newer, older))
                        Logger() << QStringLiteral("Error moving from %1 to %2").arg(newer, older);
                } else {
                    // Creates .000 again after its deletion. On later turns the folder is already
                    // there, emptied by the turn before, and the failed mkdir does no harm.
                    backups.mkdir(older);
                    moveFiles(backups.filePath(newer), backups.filePath(older));
                }
            }
        }
        target = qMax(top, 0);
    }

    // Write the new generation.
    bool ok = true;
    for (const Source &s : qAsConst(sources)) {
        const QFileInfo info(s.path);
        const QString name = s.base + numberedSuffix(target);
        if (info.isFile()) {
            const QString copy = backupFolder + QLatin1Char('/') + name;
            if (!copyFileAtomically(s.path, copy)) {
                Logger() << QStringLiteral("Error copying file %1 from %2 to %3")
                                .arg(info.fileName(), info.absolutePath(), copy);
                ok = false;
            }
        } else if (info.isDir()) {
            // After moving down, the emptied top folder may still exist and is filled again.
            if (!backups.exists(name) && !backups.mkdir(name)) {
                Logger() << QStringLiteral("Couldn't create directory %1").arg(backups.filePath(name));
                ok = false;
                continue;
            }
            // The copy stands before "&& ok" so that it runs even when an earlier source failed.
            ok = copyFilesCounting(s.path, backups.filePath(name), true) == 0 && ok;
        }
    }
    return ok;
}

int countFormulaFiles(const QString &databaseName)
{
    // The parts are joined without separators, so the directory values must bring their own
    // slashes.
    const QString folder = globalText(QStringLiteral("Directory")) + globalText(QStringLiteral("UserDirName"))
                           + databaseName + QLatin1Char('/') + globalText(QStringLiteral("FormulasDirName"));
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // QDir matches name filters without regard to case unless told otherwise, so "a.kvf" counts
    // too.
    dir.setNameFilters({QStringLiteral("*.KVF")});
    dir.setFilter(QDir::Files | QDir::Readable);
    return dir.entryList().size();
}

QString databaseSummary(const QString &databaseName)
{
    const QString folder = globalText(QStringLiteral("Directory")) + globalText(QStringLiteral("UserDirName"))
                           + databaseName + QLatin1Char('/');
    const QString suffix = globalText(QStringLiteral("MaterialsFileSuffix"));
    // The fallback is a whole-number division: 12000 bytes give "2", and a missing file gives "0".
    QString result = QString::number(QFileInfo(folder + databaseName + suffix).size() / 5120);
    // The loop file holds the record count as a few characters of text.
    const FileContent loop
        = readFile(folder + databaseName + QStringLiteral("LOOP") + suffix, 1024 * 1024);
    if (loop.ok()) {
        QString text = QString::fromUtf8(loop.bytes).remove(QLatin1Char('\r'));
        // Text after the first NUL is padding to drop: "12", a NUL and more bytes give "12".
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        result = text;
    }
    return result;
}

QString dataDirectory()
{
    return globalText(QStringLiteral("Directory"));
}

bool isPlainPathComponent(const QString &name)
{
    // Only the whole names "." and ".." are refused here, so ".old" and "a..b" pass.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString joinPath(const QString &folder, const QString &name)
{
    // With an empty folder the name stays relative: "" and "b" give "b", not "/b".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
