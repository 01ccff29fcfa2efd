// A backups file and a backup archive (the two parts of the input), listed
// and restored, into a target folder and into the recorded folder.
#include "FuzzSupport.h"
#include "KVFileRMService.h"

#include <QDir>
#include <QDirIterator>

namespace {

// The data directory under the scratch folder. It has no trailing slash, so callers add one where
// a folder or a prefix is meant.
const QString root()
{
    return Fuzz::scratch() + QStringLiteral("/data");
}

// The caller owns the returned service and deletes it. Folder paths end in a slash and file paths
// do not, and every path lies below root().
KVFileRMService *store()
{
    const QString db = root() + QStringLiteral("/User/Default");
    auto *s = new KVFileRMService(
        db + QStringLiteral("/ModifiedMaterials.ini"), db + QStringLiteral("/USR1.DAT"),
        root() + QStringLiteral("/Backups/"), db + QStringLiteral("/BACKUP.DAT"),
        db + QStringLiteral("/UpdateOptions.ini"));
    s->setDirectory(root() + QLatin1Char('/'));
    s->setFile(db + QStringLiteral("/USR1.DAT"));
    s->setBackupsDir(root() + QStringLiteral("/Backups/"));
    s->setBackupsFile(db + QStringLiteral("/BACKUP.DAT"));
    return s;
}

// Files below the scratch folder but outside the data directory and the
// target: a restore must never make one.
bool wroteOutside()
{
    // Hidden and System are in the filter so that a dot file is found too. Only files are looked
    // at, so a stray empty folder goes unreported.
    QDirIterator it(Fuzz::scratch(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The slash at the end of each prefix matters: without it a sibling such as "/target2/x"
        // would pass as lying inside the target.
        if (!path.startsWith(root() + QLatin1Char('/'))
            && !path.startsWith(Fuzz::scratch() + QStringLiteral("/target/")))
            return true;
    }
    return false;
}

} // namespace

void writeSeeds(const QString &dir)
{
    Fuzz::writeScratch(QStringLiteral("data/User/Default/USR1.DAT"), QByteArray(2 * 5120, 'a'));
    Fuzz::writeScratch(QStringLiteral("data/User/Default/USR1LOOP.DAT"), QByteArray("2"));
    QDir().mkpath(root() + QStringLiteral("/Backups"));
    // The user files and the Backups folder are in place before zipBackup() runs. The two files
    // read below are joined in the order in which the fuzz entry splits them.
    KVFileRMService *s = store();
    s->zipBackup();
    delete s;
    Fuzz::addSeed(dir, QStringLiteral("backup"),
                  Fuzz::join(Fuzz::readFile(root() + QStringLiteral("/User/Default/BACKUP.DAT")),
                             Fuzz::readFile(root() + QStringLiteral("/Backups/USR1.1.zip"))));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Files left by the previous input would otherwise be listed, or be found by wroteOutside()
    // and blamed on this one.
    Fuzz::clearScratch();
    const Fuzz::Pair parts = Fuzz::split(Fuzz::bytes(data, size));
    Fuzz::writeScratch(QStringLiteral("data/User/Default/BACKUP.DAT"), parts.first);
    Fuzz::writeScratch(QStringLiteral("data/Backups/USR1.1.zip"), parts.second);
    KVFileRMService *s = store();
    const QList<BackupPoint> points = s->listBackups();
    // At most two points are restored, so a long list costs no more than four restores. An empty
    // list gives none.
    for (const BackupPoint &point : points.mid(0, 2)) {
        s->restoreBackup(point, Fuzz::scratch() + QStringLiteral("/target/restored"));
        s->restoreBackup(point, QString());
    }
    delete s;
    // Checked once both kinds of restore are done. The trap ends the process, so the fuzzer keeps
    // the input as a crash.
    if (wroteOutside())
        __builtin_trap();
    return 0;
}
