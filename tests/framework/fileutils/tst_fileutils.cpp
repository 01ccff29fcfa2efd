/*
 * Runs the file helpers against real temporary folders and checks what is on disk afterwards.
 * Small functions at the top write, read, list and date files for the tests. Failing writes are
 * provoked by swapping the write function of AtomicFile, which stays swapped until it is put back.
 * Rotation and the sweep for leftovers go by file times, so files are dated back instead of
 * waiting a day. Some helpers take their folder names from, or report through, Values in the
 * shared ValueRepository, which the tests set before the call.
 */
#include "AtomicFile.h"
#include "FileUtils.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders first, so a test can name a deep path directly. An existing file is
// replaced, since WriteOnly truncates it. It writes through a plain QFile, so a swapped write
// function of AtomicFile does not affect it.
void put(const QString &path, const QByteArray &data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The marker text keeps a file that cannot be opened apart from an empty one, and shows up
// readably in a failed comparison.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden and System bring dot files and dangling links into the list, so comparing it with the
// expected names also reveals a temporary file left behind. Sorted, so that the expected lists can
// be written in a fixed order.
QStringList names(const QString &folder)
{
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    list.sort();
    return list;
}

Value *global(const char *key)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(key)];
}

// Makes one file look as if it was written yesterday.
void age(const QString &path)
{
    QFile f(path);
    // The time can only be set on an open file. ReadWrite keeps the content, where WriteOnly alone
    // would empty the file.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
}

// Makes every entry below `folder` look as if it was written yesterday.
void ageAll(const QString &folder)
{
    // Walks down into sub-folders but changes the time of files only; the folders keep theirs.
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            ageAll(info.absoluteFilePath());
        else
            age(info.absoluteFilePath());
    }
}

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void numberedSuffix_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("0") << 0 << ".000";
        QTest::newRow("7") << 7 << ".007";
        QTest::newRow("999") << 999 << ".999";
        // Three digits are a minimum width, not a limit: 1000 gives four digits and is not cut.
        QTest::newRow("1000") << 1000 << ".1000";
    }
    void numberedSuffix()
    {
        QFETCH(int, n);
        QFETCH(QString, suffix);
        // The leading :: is needed here and in the tests below, because inside the class the slot
        // of the same name hides the free function.
        QCOMPARE(::numberedSuffix(n), suffix);
    }

    void plainPathComponent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("database") << "USR1" << true;
        QTest::newRow("with blank") << "My Perfumes" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        // Both kinds of slash are refused on every platform, although a backslash is an ordinary
        // character in a Unix file name.
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("escape") << "../User" << false;
        QTest::newRow("control") << QString("a\nb") << false;
    }
    void plainPathComponent()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(isPlainPathComponent(name), plain);
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("separator added") << "/home/perfumer/Archive"
                                         << "ROS00042.CSV"
                                         << "/home/perfumer/Archive/ROS00042.CSV";
        QTest::newRow("trailing slash kept") << "/home/perfumer/Recovery/"
                                             << "ROS00042.TXT"
                                             << "/home/perfumer/Recovery/ROS00042.TXT";
        // A backslash at the end counts as a separator too, so no slash is added after it.
        QTest::newRow("trailing backslash kept") << "C:\\Brelvik\\"
                                                 << "USR1.1.zip"
                                                 << "C:\\Brelvik\\USR1.1.zip";
        // An empty folder gives the bare name; adding a separator would turn it into a path from
        // the root.
        QTest::newRow("no folder") << ""
                                   << "USR1.DAT"
                                   << "USR1.DAT";
    }
    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(::joinPath(folder, name), path);
    }

    void removeFilesFlat()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("unpacked");
        put(folder + "/a.txt");
        put(folder + "/sub/b.txt");
        put(folder + "/locked.txt");
        // On Unix the permissions of the folder decide whether a file may be deleted, not those of
        // the file. The file therefore survives because removeFiles() passes over read-only files,
        // not because the system refuses.
        QFile::setPermissions(folder + "/locked.txt", QFileDevice::ReadOwner);
        removeFiles(folder, false);
        QCOMPARE(names(folder), (QStringList{"locked.txt", "sub"}));
        QCOMPARE(names(folder + "/sub"), QStringList{"b.txt"});
    }

    void removeFilesRecursiveNeverFollowsLinks()
    {
        QTemporaryDir dir;
        const QString parent = dir.filePath("User");
        const QString folder = parent + "/update";
        const QString outside = dir.filePath("precious");
        put(outside + "/keep.txt", "keep");
        put(parent + "/other.txt");
        put(folder + "/a.txt");
        put(folder + "/deep/er/b.txt");
        // Three links that a recursive removal meets: to a folder, to a file and to nothing. All
        // three must go, or the folder could not be removed, while the targets outside stay
        // untouched.
        QVERIFY(QFile::link(outside, folder + "/linkdir"));
        QVERIFY(QFile::link(outside + "/keep.txt", folder + "/linkfile"));
        QVERIFY(QFile::link(dir.filePath("nowhere"), folder + "/dangling"));

        removeFiles(folder, true);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(contents(outside + "/keep.txt"), QByteArray("keep"));
        QCOMPARE(names(parent), QStringList{"other.txt"});

        // A folder whose only content is gone is removed, but never its parents.
        const QString lone = dir.filePath("only/child");
        put(lone + "/f");
        removeFiles(lone, true);
        QVERIFY(!QFileInfo::exists(lone));
        // The parent is now empty as well, yet it stays: the removal ends at the folder that was
        // passed in.
        QVERIFY(QFileInfo(dir.filePath("only")).isDir());
    }

    void removeFilesKeepsReadOnlyAndItsFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("f");
        put(folder + "/ro.txt");
        QFile::setPermissions(folder + "/ro.txt", QFileDevice::ReadOwner);
        removeFiles(folder, true);
        // The folder still has content and so has to stay too, even with recursive removal.
        QCOMPARE(names(folder), QStringList{"ro.txt"});
    }

    void moveFiles()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("from"), to = dir.filePath("to");
        put(from + "/a", "new a");
        put(from + "/b", "b");
        put(from + "/sub/c");
        put(to + "/a", "old a");
        ::moveFiles(from, from);
        // Source and target were the same folder here, which must leave its entries as they were.
        QCOMPARE(names(from), (QStringList{"a", "b", "sub"}));
        ::moveFiles(from, to);
        QCOMPARE(names(from), (QStringList{"a", "sub"})); // a exists there: not moved
        QCOMPARE(contents(to + "/a"), QByteArray("old a"));
        QCOMPARE(contents(to + "/b"), QByteArray("b"));
    }

    void copyFiles_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("keep existing") << false << QByteArray("old");
        QTest::newRow("replace") << true << QByteArray("new");
    }
    void copyFiles()
    {
        QFETCH(bool, replace);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString from = dir.filePath("from"), to = dir.filePath("to");
        put(from + "/a", "new");
        put(from + "/b", "b");
        put(from + "/sub/c");
        put(to + "/a", "old");
        // A file kept in place is one that was not copied, as asked: no error.
        int notCopied = -1;
        const QStringList warnings =
            TestEnvironment::warningsDuring([&] { notCopied = ::copyFiles(from, to, replace); });
        // The result counts files left out: 1 for the kept "a", or 0 when it is replaced. The
        // sub-folder is not copied either, but it is not counted.
        QCOMPARE(notCopied, replace ? 0 : 1);
        QCOMPARE(warnings, QStringList());
        QCOMPARE(contents(to + "/a"), expected);
        QCOMPARE(contents(to + "/b"), QByteArray("b"));
        QVERIFY(!QFileInfo::exists(to + "/sub"));
        QCOMPARE(names(from), (QStringList{"a", "b", "sub"}));
    }

    void copyFilesKeepsTheReplacedFileWhenACopyFails()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("from"), to = dir.filePath("to");
        put(from + "/USR1.DAT", "new records");
        put(to + "/USR1.DAT", "old records");
        // Makes the writes of AtomicFile fail as a full disk would, after the old file is already
        // in place at the target.
        AtomicFile::setWriteFunction([](QFile &, const char *, qint64) -> qint64 { return -1; });
        int notCopied = -1;
        const QStringList warnings =
            TestEnvironment::warningsDuring([&] { notCopied = ::copyFiles(from, to, true); });
        // Put back before the first check, since a failed QCOMPARE leaves the function at once and
        // the later tests would then run with failing writes.
        AtomicFile::setWriteFunction(nullptr);
        QCOMPARE(notCopied, 1);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("Error copying file USR1.DAT"),
                 qPrintable(warnings.first()));
        QCOMPARE(contents(to + "/USR1.DAT"), QByteArray("old records"));
        // The list includes hidden files, so this also shows that the failed copy left no
        // temporary file.
        QCOMPARE(names(to), QStringList{"USR1.DAT"});
    }

    void writeFileWholeOrNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("update.zip");
        QVERIFY(writeFile("first", path));
        QVERIFY(writeFile("second", path));
        QCOMPARE(contents(path), QByteArray("second"));

        QVERIFY(!writeFile("data", dir.filePath("missing/file")));
        // The failed write must not have created the folder on the way.
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));

        // Cleared first, so that the text checked below was set after this point, by the failing
        // write.
        global("Status")->setVarValue(Value(QString()));
        AtomicFile::setWriteFunction([](QFile &, const char *, qint64) -> qint64 { return -1; });
        const bool written = writeFile("third", path);
        AtomicFile::setWriteFunction(nullptr);
        QVERIFY(!written);
        QCOMPARE(contents(path), QByteArray("second"));
        QVERIFY(global("Status")->toString().startsWith(' '));
        QCOMPARE(names(dir.path()), QStringList{"update.zip"});
    }

    void makeTempDirIsFreshAndPrivate()
    {
        const QString a = makeTempDir();
        const QString b = makeTempDir();
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        QVERIFY(QFileInfo(a).isDir());
        // Masks out all but the read rights of group and others; an empty set means that neither
        // can list the folder.
        QCOMPARE(QFileInfo(a).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        // The folders are not removed automatically: whoever calls makeTempDir() has to do it.
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
    }

    // Each step runs the rotation (maximum 3) after an optional change, then
    // checks the backup folder.
    void rotateBackups_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("expected");
        // The number replaces the suffix of a file, USR1.DAT to USR1.000, and is added to the name
        // of a folder. Listed in the order of names(), where the dot sorts before letters and
        // FORM.002 comes before FORMULAS.000.
        const QStringList three{"FORM.000", "FORM.001", "FORM.002", "FORMULAS.000", "FORMULAS.001",
                                "FORMULAS.002", "USR1.000", "USR1.001", "USR1.002"};
        QTest::newRow("three runs") << "3" << three;
        QTest::newRow("fourth run shifts") << "4" << three;
        QTest::newRow("same day replaces") << "2today" << QStringList{"FORM.000", "FORM.001", "FORMULAS.000",
                                                                    "FORMULAS.001", "USR1.000", "USR1.001"};
        QTest::newRow("gap closed") << "gap" << three;
        QTest::newRow("empty generation removed") << "empty" << three;
    }
    void rotateBackups()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString db = dir.filePath("db"), backups = dir.filePath("Recovery/deep");
        const QStringList sources{db + "/USR1.DAT", db + "/FORM.DAT", db + "/FORMULAS/"};
        // One backup run: rewrites the three sources with the number of the run as content, then
        // rotates. The content later tells which run a copy stems from.
        auto run = [&](const QByteArray &generation) {
            put(db + "/USR1.DAT", "usr " + generation);
            put(db + "/FORM.DAT", "form " + generation);
            put(db + "/FORMULAS/ROS001.KVF", "kvf " + generation);
            QVERIFY(::rotateBackups(sources, backups, 3));
        };

        if (scenario == "3" || scenario == "4") {
            run("1");
            // A newest copy from today is replaced by the next run, so the copies are dated back
            // to make that run start a new generation.
            ageAll(backups);
            run("2");
            ageAll(backups);
            run("3");
            QCOMPARE(contents(backups + "/USR1.000"), QByteArray("usr 1"));
            if (scenario == "4") {
                ageAll(backups);
                run("4");
                // Number 000 is the oldest. With three kept, the fourth run drops the copy of run
                // 1 and moves the others down: 000, 001 and 002 now hold runs 2, 3 and 4.
                QCOMPARE(contents(backups + "/USR1.000"), QByteArray("usr 2"));
                QCOMPARE(contents(backups + "/USR1.002"), QByteArray("usr 4"));
                QCOMPARE(contents(backups + "/FORMULAS.002/ROS001.KVF"), QByteArray("kvf 4"));
                QCOMPARE(contents(backups + "/FORMULAS.000/ROS001.KVF"), QByteArray("kvf 2"));
            }
        } else if (scenario == "2today") {
            run("1");
            ageAll(backups);
            run("2");
            run("3"); // the newest copy is from today: replaced
            QCOMPARE(contents(backups + "/USR1.001"), QByteArray("usr 3"));
            QCOMPARE(contents(backups + "/FORMULAS.001/ROS001.KVF"), QByteArray("kvf 3"));
        } else if (scenario == "gap") {
            run("1");
            ageAll(backups);
            run("2");
            ageAll(backups);
            run("3");
            ageAll(backups);
            // Takes out the middle generation of all three sources. Runs 1 and 3 remain, the copy
            // of run 3 moves from 002 to 001, and run 4 takes the free 002 without dropping run 1.
            QVERIFY(QFile::remove(backups + "/USR1.001"));
            QVERIFY(QFile::remove(backups + "/FORM.001"));
            QVERIFY(QDir(backups + "/FORMULAS.001").removeRecursively());
            run("4");
            QCOMPARE(contents(backups + "/USR1.001"), QByteArray("usr 3"));
            QCOMPARE(contents(backups + "/USR1.002"), QByteArray("usr 4"));
        } else if (scenario == "empty") {
            run("1");
            ageAll(backups);
            run("2");
            ageAll(backups);
            // Only the file inside goes, so FORMULAS.000 stays as an empty folder. It must not
            // hold on to its number: after two more runs 000 has the data of run 2, for the folder
            // as for the files.
            QVERIFY(QFile::remove(backups + "/FORMULAS.000/ROS001.KVF"));
            QVERIFY(QFile::remove(backups + "/USR1.000"));
            QVERIFY(QFile::remove(backups + "/FORM.000"));
            run("3");
            ageAll(backups);
            run("4");
            QCOMPARE(contents(backups + "/USR1.000"), QByteArray("usr 2"));
            QCOMPARE(contents(backups + "/FORMULAS.000/ROS001.KVF"), QByteArray("kvf 2"));
        }
        QCOMPARE(names(backups), expected);
    }

    void rotateBackupsOfOneFolderAlone()
    {
        QTemporaryDir dir;
        // The backup folder lies inside the folder that is backed up.
        const QString stock = dir.filePath("Stock"), backups = stock + "/Backup";
        for (int i = 1; i <= 4; ++i) {
            put(stock + "/STK1.KVS", QByteArray::number(i));
            QVERIFY(::rotateBackups({stock}, backups, 3));
        }
        // Nothing is dated back between the four runs, yet there are three generations: with a
        // folder as the sole source, a copy from the same day is not replaced.
        QCOMPARE(names(backups), (QStringList{"Stock.000", "Stock.001", "Stock.002"}));
        QCOMPARE(contents(backups + "/Stock.002/STK1.KVS"), QByteArray("4"));
    }

    void rotateBackupsReportsAnUnusableBackupFolder()
    {
        QTemporaryDir dir;
        put(dir.filePath("Stock/STK1.KVS"));
        put(dir.filePath("blocker"));
        // "blocker" is a file. The first call would need a folder below it, the second would need
        // it to be a folder itself; both must report failure.
        QVERIFY(!::rotateBackups({dir.filePath("Stock")}, dir.filePath("blocker/Backup"), 10));
        QVERIFY(!::rotateBackups({dir.filePath("Stock")}, dir.filePath("blocker"), 10));
    }

    // Leftovers of interrupted saves go; everything else stays: files of
    // this run, names that only look alike, folders, links and what lies
    // behind a link.
    void removeLeftoverSaves_data()
    {
        QTest::addColumn<QString>("entry"); // a relative path; "/" at the end: a folder
        QTest::addColumn<bool>("old");      // changed before the run
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("removed");
        // The pattern is a dot, the name of the target, a dot, eight lower-case hexadecimal digits
        // and ".tmp". The rows further down break one part of it at a time and must be left alone.
        QTest::newRow("leftover") << ".USR1.DAT.0a1b2c3d.tmp" << true << true << true;
        QTest::newRow("leftover in a sub-folder")
            << "User/USR1/FORMULAS/.ROS00007.KVF.deadbeef.tmp" << true << true << true;
        QTest::newRow("sub-folder, not recursive")
            << "User/USR1/FORMULAS/.ROS00007.KVF.deadbeef.tmp" << true << false << false;
        QTest::newRow("from this run") << ".USR1.DAT.0a1b2c3d.tmp" << false << true << false;
        QTest::newRow("not hidden") << "USR1.DAT.0a1b2c3d.tmp" << true << true << false;
        QTest::newRow("seven digits") << ".USR1.DAT.0a1b2c3.tmp" << true << true << false;
        QTest::newRow("capital digits") << ".USR1.DAT.0A1B2C3D.tmp" << true << true << false;
        QTest::newRow("no target name") << "..0a1b2c3d.tmp" << true << true << false;
        QTest::newRow("another ending") << ".USR1.DAT.0a1b2c3d.temp" << true << true << false;
        QTest::newRow("a folder of that name") << ".USR1.DAT.0a1b2c3d.tmp/" << true << true << false;
    }

    void removeLeftoverSaves()
    {
        QFETCH(QString, entry);
        QFETCH(bool, old);
        QFETCH(bool, recursive);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath(entry);
        if (entry.endsWith('/'))
            QVERIFY(QDir().mkpath(path));
        else
            put(path, "half a save");
        put(dir.filePath("USR1.DAT"), "the saved file");
        if (old && !entry.endsWith('/'))
            age(path);
        // Lies one minute back, so a file just written counts as made during this run, while one
        // dated back by a day is older than the run.
        const QDateTime runStart = QDateTime::currentDateTime().addSecs(-60);

        // The result is the number of files removed, here one at most.
        QCOMPARE(::removeLeftoverSaves({ dir.path() }, runStart, recursive), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(path), !removed);
        QCOMPARE(contents(dir.filePath("USR1.DAT")), QByteArray("the saved file"));
    }

    // The temporary file of a real save has the name the sweep looks for;
    // links are neither removed nor followed.
    void removeLeftoverSavesKnowsItsOwnFiles()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        // Right in name and age, so it would be swept if the search followed either of the two
        // links made below.
        put(outside.filePath(".USR1.DAT.0a1b2c3d.tmp"));
        age(outside.filePath(".USR1.DAT.0a1b2c3d.tmp"));
        QVERIFY(QFile::link(outside.path(), dir.filePath("linked")));
        QVERIFY(QFile::link(outside.filePath(".USR1.DAT.0a1b2c3d.tmp"), dir.filePath(".A.DAT.01234567.tmp")));

        // Until commit() the data is in a hidden temporary file next to the target. Finding that
        // file by its real name ties the pattern of the sweep to the names AtomicFile produces.
        AtomicFile save(dir.filePath("USR1.DAT"));
        QVERIFY(save.open());
        QVERIFY(save.write(QByteArray("half")));
        const QStringList temporary = QDir(dir.path()).entryList({ ".USR1.DAT.*" }, QDir::Files | QDir::Hidden);
        QCOMPARE(temporary.size(), 1);
        QVERIFY2(AtomicFile::isTemporaryName(temporary.first()), qPrintable(temporary.first()));

        // A save that is under way when the sweep runs is not one of its files.
        QCOMPARE(::removeLeftoverSaves({ dir.path() }, QDateTime::currentDateTime().addSecs(-60), true), 0);
        // The sweep must have left the temporary file in place, or the commit would have nothing
        // to put at the target.
        QVERIFY(save.commit());
        // Looks at the link itself; QFileInfo::exists() would follow it and answer for the target.
        QVERIFY(QFileInfo(dir.filePath(".A.DAT.01234567.tmp")).isSymLink());
        QVERIFY(QFileInfo::exists(outside.filePath(".USR1.DAT.0a1b2c3d.tmp")));
    }

    void databaseFigures()
    {
        QTemporaryDir dir;
        // The folder Values end with a slash, as the paths are put together from them.
        global("Directory")->setVarValue(Value(dir.path() + "/"));
        global("UserDirName")->setVarValue(Value(QString("User/")));
        global("FormulasDirName")->setVarValue(Value(QString("FORMULAS/")));
        global("MaterialsFileSuffix")->setVarValue(Value(QString(".DAT")));
        const QString db = dir.path() + "/User/USR1/";
        // 10257 bytes at 5120 per record: two whole records, and the 17 bytes left over do not
        // count as a third.
        put(db + "USR1.DAT", QByteArray(2 * 5120 + 17, '\0'));
        QCOMPARE(databaseSummary("USR1"), QString("2"));
        put(db + "USR1LOOP.DAT", "57");
        // Once the LOOP file exists, its number is taken instead of the 2 worked out from the file
        // size.
        QCOMPARE(databaseSummary("USR1"), QString("57"));
        // A database without files gives "0" and not an empty text.
        QCOMPARE(databaseSummary("NONE"), QString("0"));

        QCOMPARE(countFormulaFiles("USR1"), 0);
        put(db + "FORMULAS/ROS001.KVF");
        put(db + "FORMULAS/lav002.kvf");
        put(db + "FORMULAS/index.dat");
        // The suffix is matched without regard to case, so lav002.kvf counts, and index.dat does
        // not. Before the folder existed the count was 0.
        QCOMPARE(countFormulaFiles("USR1"), 2);
        QCOMPARE(dataDirectory(), dir.path() + "/");
    }
};

BRELVIK_TEST_MAIN(TestFileUtils)
#include "tst_fileutils.moc"
