/*
 * Runs the backup half of KVFileRMService against real files in a temporary directory: zipping the
 * two database files, listing and trimming the records, and restoring an archive. init() builds a
 * fresh directory, store and small database before each test, and cleanup() takes them down, so no
 * test sees what another left. Archives go to the backups folder while their records sit in an ini
 * file in the database folder, which the tests also read and write directly through QSettings. A
 * typical test makes an archive with zipBackup() or by hand, changes the database, restores, and
 * then compares bytes and file lists.
 */
#include "AtomicFile.h"
#include "KVFileRMService.h"
#include "MaterialsJournal.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <private/qzipwriter_p.h>

namespace {

// Reads the ini file without going through the store, so a test also sees groups that
// listBackups() skips, such as "x".
QStringList groupsOf(const QString &ini)
{
    return QSettings(ini, QSettings::IniFormat).childGroups();
}

// Keeps the order of `points`, so a comparison with the result checks the order of the records as
// well as their names.
QStringList zipFiles(const QList<BackupPoint> &points)
{
    QStringList names;
    for (const BackupPoint &p : points)
        names << p.zipFile();
    return names;
}

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system files are included so that a leftover with a dot name shows up too. A
    // folder that does not exist gives an empty list, which the tests of refused restores rely on.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared with a fixed
    // one.
    files.sort();
    return files;
}

} // namespace

class TestMaterialsBackup : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so that it is destroyed after it if cleanup() did not run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVFileRMService> m_store;

    // Ends with a separator, as backupsDir() does, so names can be appended directly.
    // databaseDir() has none, which is why the paths built from it begin with a slash.
    QString dataDir() const { return m_dir->path() + "/data/"; }
    QString databaseDir() const { return dataDir() + "User/Default"; }
    QString materialsFile() const { return databaseDir() + "/USR1.DAT"; }
    QString loopFile() const { return databaseDir() + "/USR1LOOP.DAT"; }
    QString backupsDir() const { return dataDir() + "Backups/"; }
    QString backupsIni() const { return databaseDir() + "/BACKUP.DAT"; }

    // A QVERIFY that fails in here leaves this helper only: the test is marked as failed, but its
    // caller goes on.
    void writeDatabase(const QByteArray &materials, const QByteArray &loop)
    {
        QVERIFY(AtomicFile::save(materialsFile(), materials));
        QVERIFY(AtomicFile::save(loopFile(), loop));
    }

    // A fake backup record naming the given files, in group "1".
    void recordBackup(const QString &zipFile, const QString &materials, const QString &loop)
    {
        // The values reach the disk at the latest when `ini` is destroyed at the end of the
        // helper, so the caller can list the backups right after the call.
        QSettings ini(backupsIni(), QSettings::IniFormat);
        // A second call overwrites the same group, so the list still holds one record, and first()
        // is the newest one. No DateTime is written.
        ini.beginGroup("1");
        ini.setValue("OriginalPath", "User/Default");
        ini.setValue("BackupPath", backupsDir());
        ini.setValue("MaterialsFile", materials);
        ini.setValue("LoopFile", loop);
        ini.setValue("ZipFile", zipFile);
        ini.endGroup();
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row, so every
        // row starts with an empty backups folder and no records.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(databaseDir()));
        QVERIFY(QDir().mkpath(backupsDir()));
        m_store = std::make_unique<KVFileRMService>("ModifiedMaterials.ini", "USR1.DAT", "Backups",
                                                    "BACKUP.DAT", "UpdateOptions.ini");
        m_store->setDirectory(dataDir());
        m_store->setFile(materialsFile());
        m_store->setBackupsDir(backupsDir());
        m_store->setBackupsFile(backupsIni());
        m_store->setUpdateSettingsIni(databaseDir() + "/UpdateOptions.ini");
        // Three blocks of 5120 bytes and the loop text "3". Many tests compare with exactly these
        // bytes to show that the database was left alone or was brought back.
        writeDatabase(QByteArray(3 * 5120, 'a'), "3");
    }

    void cleanup()
    {
        // The store goes first, so it does not outlive the folder its paths point into.
        m_store.reset();
        m_dir.reset();
    }

    void backupsAreNumberedArchivesWithRecords()
    {
        QVERIFY(m_store->listBackups().isEmpty());
        // The second of slack keeps the lower bound true even if the recorded time has lost its
        // fraction of a second.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(m_store->zipBackup());
        // The database changes between the first and second backup, so the check of archive 1 at
        // the end also proves that later backups did not touch it.
        writeDatabase(QByteArray(4 * 5120, 'b'), "4");
        QVERIFY(m_store->zipBackup());
        QVERIFY(m_store->zipBackup());

        // Numbering starts at 1 when there is neither a record nor an archive. After trimming it
        // starts at 0, see trimKeepsTheFirstAndRenumbers().
        QCOMPARE(groupsOf(backupsIni()), (QStringList { "1", "2", "3" }));
        const QList<BackupPoint> points = m_store->listBackups();
        QCOMPARE(zipFiles(points), (QStringList { "USR1.1.zip", "USR1.2.zip", "USR1.3.zip" }));
        const BackupPoint &first = points.first();
        QCOMPARE(first.originalPath(), QString("User/Default"));
        QCOMPARE(first.backupPath(), backupsDir());
        QCOMPARE(first.materialsFile(), QString("USR1.DAT"));
        QCOMPARE(first.loopFile(), QString("USR1LOOP.DAT"));
        QVERIFY(first.dateTime() >= before && first.dateTime() <= QDateTime::currentDateTime());

        // The archive holds the two files, in this order, under their plain names.
        const ZipArchive archive(backupsDir() + "USR1.1.zip");
        const QList<ZipArchive::Entry> entries = archive.entries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).name, QString("USR1.DAT"));
        QCOMPARE(entries.at(1).name, QString("USR1LOOP.DAT"));
        QByteArray data;
        QVERIFY(archive.read("USR1.DAT", 1 << 20, &data));
        QCOMPARE(data, QByteArray(3 * 5120, 'a'));
        QVERIFY(archive.read("USR1LOOP.DAT", 100, &data));
        QCOMPARE(data, QByteArray("3"));
    }

    void listIsInNumberOrderAndSkipsOtherGroups()
    {
        {
            // The inner block destroys `ini` before the store lists the backups, so all values
            // have been written by then.
            QSettings ini(backupsIni(), QSettings::IniFormat);
            // Twelve numbers in mixed order, because sorting as text would give 1, 10, 11, 12, 2
            // and so on. With fewer than ten records, text order and number order would look the
            // same.
            for (int n : { 12, 3, 1, 10, 2, 11, 4, 5, 6, 7, 8, 9 }) {
                ini.setValue(QString("%1/ZipFile").arg(n), QString("USR1.%1.zip").arg(n));
                ini.setValue(QString("%1/DateTime").arg(n),
                             QDateTime(QDate(2024, 1, n), QTime(9, 0)));
            }
            // The group name is not a number, so this record must not be listed even though its
            // ZipFile looks right.
            ini.setValue("x/ZipFile", "USR1.99.zip");
            ini.setValue("13/OriginalPath", "User/Other"); // every other key missing
        }
        const QList<BackupPoint> points = m_store->listBackups();
        // Twelve full records plus group 13, without "x".
        QCOMPARE(points.size(), 13);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(points.at(i).zipFile(), QString("USR1.%1.zip").arg(i + 1));
        const BackupPoint &defaults = points.last();
        QCOMPARE(defaults.originalPath(), QString("User/Other"));
        QCOMPARE(defaults.backupPath(), backupsDir());
        QCOMPARE(defaults.materialsFile(), QString("USR1.DAT"));
        QCOMPARE(defaults.loopFile(), QString("USR1LOOP.DAT"));
        // The default archive name does not follow the group number: group 13 gets USR1.1.zip, the
        // same name the first record holds.
        QCOMPARE(defaults.zipFile(), QString("USR1.1.zip"));
        // There is no default for the time, so a record without one has an invalid QDateTime.
        QVERIFY(!defaults.dateTime().isValid());
    }

    void trimKeepsTheFirstAndRenumbers_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("zips");
        // Each row starts from three backups. Keeping more than there are changes no record's
        // archive name, and a negative count acts like 0.
        QTest::newRow("keep 2 of 3") << 2 << QStringList { "USR1.1.zip", "USR1.2.zip" };
        QTest::newRow("keep 5 of 3")
            << 5 << QStringList { "USR1.1.zip", "USR1.2.zip", "USR1.3.zip" };
        QTest::newRow("keep 0") << 0 << QStringList {};
        QTest::newRow("keep -1") << -1 << QStringList {};
    }

    void trimKeepsTheFirstAndRenumbers()
    {
        QFETCH(int, keep);
        QFETCH(QStringList, zips);
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_store->zipBackup());
        // The temporary QSettings is destroyed at the end of this statement, so the extra group is
        // stored before trimBackups() runs.
        QSettings(backupsIni(), QSettings::IniFormat).setValue("x/ZipFile", "other");

        m_store->trimBackups(keep);

        QStringList groups;
        // The groups that stay are renumbered from 0, but their archive names do not change.
        // Keeping 2 of 3 leaves groups "0" and "1", which name USR1.1.zip and USR1.2.zip.
        for (int i = 0; i < zips.size(); ++i)
            groups << QString::number(i);
        QCOMPARE(groupsOf(backupsIni()), groups); // "x" went too
        QCOMPARE(zipFiles(m_store->listBackups()), zips);
        QVERIFY(QFile::exists(backupsDir() + "USR1.3.zip")); // archives stay
    }

    void aNewBackupNeverReplacesAKeptArchive()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_store->zipBackup());
        // The bytes are kept because the file names alone would not show that an archive was
        // overwritten.
        const QByteArray kept1 = fileBytes(backupsDir() + "USR1.1.zip");
        const QByteArray kept2 = fileBytes(backupsDir() + "USR1.2.zip");
        const QByteArray dropped3 = fileBytes(backupsDir() + "USR1.3.zip");
        m_store->trimBackups(2); // groups 0 and 1 name archives 1 and 2

        writeDatabase("changed", "1");
        QVERIFY(m_store->zipBackup());
        const QList<BackupPoint> points = m_store->listBackups();
        // The new number must pass those of all archives in the folder. The groups are now 0 and
        // 1, so counting on from them would give 2 and replace a kept archive; archive 3 has no
        // record any more but is still on the disk, so the next one is 4.
        QCOMPARE(zipFiles(points), (QStringList { "USR1.1.zip", "USR1.2.zip", "USR1.4.zip" }));
        QCOMPARE(fileBytes(backupsDir() + "USR1.1.zip"), kept1);
        QCOMPARE(fileBytes(backupsDir() + "USR1.2.zip"), kept2);
        QCOMPARE(fileBytes(backupsDir() + "USR1.3.zip"), dropped3);

        // Also with the old archives gone from disk, the records' numbers count.
        for (const QString &name : QDir(backupsDir()).entryList(QDir::Files))
            QVERIFY(QFile::remove(backupsDir() + name));
        // All three records stay and become groups 0, 1 and 2, still naming archives 1, 2 and 4.
        // With the folder empty, the highest recorded archive number decides: 4 + 1 gives
        // USR1.5.zip, where the last group number would have given 3.
        m_store->trimBackups(3);
        QVERIFY(m_store->zipBackup());
        QCOMPARE(m_store->listBackups().last().zipFile(), QString("USR1.5.zip"));
    }

    void backupFailuresRecordNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no materials file set") << "unset";
        QTest::newRow("materials file missing") << "missing";
        QTest::newRow("materials file unreadable") << "unreadable";
        QTest::newRow("loop file unreadable") << "loop-unreadable";
        QTest::newRow("backups folder missing") << "no-folder";
    }

    void backupFailuresRecordNothing()
    {
        QFETCH(QString, failure);
        if (failure == "unset")
            m_store->setFile(QString());
        if (failure == "missing")
            QVERIFY(QFile::remove(materialsFile()));
        if (failure == "unreadable") {
            // A folder in its place cannot be read as a file, whoever runs the test.
            QVERIFY(QFile::remove(materialsFile()));
            QVERIFY(QDir().mkpath(materialsFile()));
        }
        // A loop file that is absent is accepted, see databaseWithoutLoopFileIsBackedUp(), but one
        // that exists and cannot be read must fail the whole backup.
        if (failure == "loop-unreadable") {
            QVERIFY(QFile::remove(loopFile()));
            QVERIFY(QDir().mkpath(loopFile()));
        }
        if (failure == "no-folder")
            m_store->setBackupsDir(dataDir() + "NoSuchFolder/");

        QVERIFY(!m_store->zipBackup());
        QVERIFY(m_store->listBackups().isEmpty());
        QVERIFY(QDir(backupsDir()).entryList(QDir::Files).isEmpty());
        // The store must not create the missing backups folder by itself.
        QVERIFY(!QFile::exists(dataDir() + "NoSuchFolder"));
    }

    void databaseWithoutLoopFileIsBackedUp()
    {
        QVERIFY(QFile::remove(loopFile()));
        QVERIFY(m_store->zipBackup());
        QCOMPARE(m_store->listBackups().size(), 1);
    }

    void backupWhoseRecordCannotBeWrittenFails()
    {
        // A folder where the backups file must go: no record could be added,
        // so no archive is made either.
        QVERIFY(QDir().mkpath(backupsIni()));
        // ignoreMessage() also fails the test if the warning does not arrive, so it checks that
        // the failure was reported.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("the backups file cannot be read, no backup made"));
        QVERIFY(!m_store->zipBackup());
        QVERIFY(m_store->listBackups().isEmpty());
        QVERIFY(QDir(backupsDir()).entryList(QDir::Files).isEmpty());
    }

    void hostileRecordWithoutTargetWritesNothing_data()
    {
        QTest::addColumn<QString>("originalPath");
        QTest::addColumn<QString>("materials");
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("message");
        const QString climbing = "refused folder in the backup record";
        const QString files = "refused files in the backup record";
        QTest::newRow("folder above the data directory")
            << "../.config/autostart" << "USR1.DAT" << "USR1LOOP.DAT" << climbing;
        // The first ".." only returns to the data directory and the second leaves it, so the path
        // would end at "escape" in the temporary directory, where the test looks for it.
        QTest::newRow("climbing back out")
            << "User/../../escape" << "USR1.DAT" << "USR1LOOP.DAT" << climbing;
        // Data functions run before init(), when there is no temporary directory yet, so the row
        // holds a marker that the test replaces with a real absolute path.
        QTest::newRow("absolute folder") << "ABSOLUTE" << "USR1.DAT" << "USR1LOOP.DAT" << climbing;
        QTest::newRow("drive letter") << "C:/escape" << "USR1.DAT" << "USR1LOOP.DAT" << climbing;
        QTest::newRow("no folder") << "" << "USR1.DAT" << "USR1LOOP.DAT" << climbing;
        // The archive does contain an entry of this name, so the refusal must come from the name
        // itself, not from a missing entry.
        QTest::newRow("another materials file")
            << "User/Default" << "evil.desktop" << "USR1LOOP.DAT" << files;
        QTest::newRow("another loop file")
            << "User/Default" << "USR1.DAT" << "evil.desktop" << files;
    }

    void hostileRecordWithoutTargetWritesNothing()
    {
        QFETCH(QString, originalPath);
        QFETCH(QString, materials);
        QFETCH(QString, loop);
        QFETCH(QString, message);
        if (originalPath == "ABSOLUTE")
            originalPath = m_dir->path() + "/escape";
        // Every file that a row names is in the archive, so a restore that trusted the record
        // would find all it needs and leave a visible trace.
        QVERIFY(ZipArchive::write(backupsDir() + "USR1.9.zip",
                                  { { "USR1.DAT", "foreign materials" },
                                    { "USR1LOOP.DAT", "1" },
                                    { "evil.desktop", "[Desktop Entry]" } }));
        recordBackup("USR1.9.zip", materials, loop);
        // Replaces the folder that recordBackup() has just stored, which is valid in itself.
        QSettings(backupsIni(), QSettings::IniFormat).setValue("1/OriginalPath", originalPath);
        // Taken after the archive and the record were written, because both lie in the same
        // directory and would otherwise count as new files.
        const QStringList before = filesBelow(m_dir->path());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
        // With an empty target the folder comes from the record's OriginalPath, which is the value
        // these rows put to the test.
        QVERIFY(!m_store->restoreBackup(m_store->listBackups().first(), QString()));
        QCOMPARE(filesBelow(m_dir->path()), before);
        // The file lists compare names only, so the content of the database needs a check of its
        // own.
        QCOMPARE(fileBytes(materialsFile()), QByteArray(3 * 5120, 'a'));
        QVERIFY(!QFile::exists(m_dir->path() + "/.config"));
        QVERIFY(!QFile::exists(m_dir->path() + "/escape"));
    }

    void restoreIntoAnotherFolderLeavesTheDatabase()
    {
        QVERIFY(m_store->zipBackup());
        writeDatabase("after the backup", "9");
        // Neither "tmp" nor "restore" exists yet, so the restore has to create the whole path.
        const QString target = m_dir->path() + "/tmp/restore";

        QVERIFY(m_store->restoreBackup(m_store->listBackups().first(), target));

        QCOMPARE(fileBytes(target + "/USR1.DAT"), QByteArray(3 * 5120, 'a'));
        QCOMPARE(fileBytes(target + "/USR1LOOP.DAT"), QByteArray("3"));
        QCOMPARE(filesBelow(target),
                 (QStringList { "USR1.DAT", "USR1LOOP.DAT" })); // no staging left
        QCOMPARE(fileBytes(materialsFile()), QByteArray("after the backup"));
    }

    void restoreIntoTheDatabaseFolder_data()
    {
        QTest::addColumn<QString>("backupsFolder");
        // Both spellings must lead to the same folder. Joining "Backups" and the archive name
        // without a separator would put BackupsUSR1.1.zip beside the folder.
        QTest::newRow("backups folder ends with a separator") << "Backups/";
        QTest::newRow("backups folder without separator") << "Backups";
    }

    void restoreIntoTheDatabaseFolder()
    {
        QFETCH(QString, backupsFolder);
        m_store->setBackupsDir(dataDir() + backupsFolder);
        QVERIFY(m_store->zipBackup());
        QVERIFY(QFile::exists(backupsDir() + "USR1.1.zip"));
        writeDatabase("after the backup", "9");

        // The record's folder is relative to the data directory, whatever the
        // working directory is.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        // The result is kept in a variable and checked after the working directory is back. A
        // failing QVERIFY returns at once and would leave the changed directory to the tests that
        // follow.
        const bool restored = m_store->restoreBackup(m_store->listBackups().first(), QString());
        QDir::setCurrent(cwd);
        QVERIFY(restored);
        QCOMPARE(fileBytes(materialsFile()), QByteArray(3 * 5120, 'a'));
        QCOMPARE(fileBytes(loopFile()), QByteArray("3"));
        // This is where the files would have gone if "User/Default" had been taken relative to the
        // working directory.
        QVERIFY(!QFile::exists(m_dir->path() + "/User"));
        // The exact list also shows that no journal or temporary file stays beside the database.
        QCOMPARE(
            QDir(databaseDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { "BACKUP.DAT", "USR1.DAT", "USR1LOOP.DAT" }));
    }

    void restoreDropsTheJournalOfTheReplacedFile()
    {
        QVERIFY(m_store->zipBackup());
        // A save into the current file whose write in place failed leaves
        // its journal, which belongs to that file only.
        AtomicFile::setWriteFunction([](QFile &file, const char *data, qint64 length) -> qint64 {
            // The journal's name ends in ".journal", so it is still written. Only writes into the
            // materials file itself fail, which is the state of an interrupted save.
            return file.fileName().endsWith("/USR1.DAT") ? -1 : file.write(data, length);
        });
        const auto written = MaterialsJournal::write(materialsFile(), { { 1, QByteArray(5120, 'j') } });
        AtomicFile::setWriteFunction(nullptr);
        // Compared after the write function is reset, because a failing QCOMPARE returns and would
        // leave the failing function in place for later tests.
        QCOMPARE(written, MaterialsJournal::Result::WriteFailed);
        QVERIFY(QFile::exists(materialsFile() + ".journal"));

        QVERIFY(m_store->restoreBackup(m_store->listBackups().first(), QString()));
        QVERIFY(!QFile::exists(materialsFile() + ".journal"));
        // Loading replays a journal it finds. If the old one had survived the restore, record 1
        // would now be filled with 'j' instead of the restored 'a'.
        m_store->loadMaterials();
        QCOMPARE(fileBytes(materialsFile()), QByteArray(3 * 5120, 'a'));
    }

    void restoreTakesOnlyTheNamedPlainEntries()
    {
        // An archive of someone else's making: an entry that climbs out of the
        // target, one with an absolute name, and the two expected files.
        const QString zip = backupsDir() + "USR1.7.zip";
        const QString absolute = m_dir->path() + "/absolute-entry";
        QVERIFY(ZipArchive::write(zip,
                                  { { "../x", "escaped" },
                                    { absolute, "absolute" },
                                    { "USR1.DAT", "materials" },
                                    { "USR1LOOP.DAT", "1" },
                                    { "extra.txt", "not asked for" } }));
        recordBackup("USR1.7.zip", "USR1.DAT", "USR1LOOP.DAT");
        // One level below "out", so that the entry "../x" would land in "out" and show up in the
        // list taken from there.
        const QString target = m_dir->path() + "/out/target";
        QVERIFY(m_store->restoreBackup(m_store->listBackups().first(), target));
        QCOMPARE(filesBelow(m_dir->path() + "/out"),
                 (QStringList { "target/USR1.DAT", "target/USR1LOOP.DAT" }));
        QCOMPARE(fileBytes(target + "/USR1.DAT"), QByteArray("materials"));
        QVERIFY(!QFile::exists(absolute));
        QVERIFY(!QFile::exists(m_dir->path() + "/out/x"));

        // A record that names the climbing entry, or an archive path, is refused.
        for (const auto &names :
             { QStringList { "USR1.7.zip", "../x", "USR1LOOP.DAT" },
               QStringList { "USR1.7.zip", "USR1.DAT", absolute },
               QStringList { "../Backups/USR1.7.zip", "USR1.DAT", "USR1LOOP.DAT" } }) {
            // The names are the archive, the materials file and the loop file. The third set leads
            // to the same existing archive, but is refused because it is a path and not a plain
            // name.
            recordBackup(names.at(0), names.at(1), names.at(2));
            const QString refusedTarget = m_dir->path() + "/refused/target";
            QVERIFY(!m_store->restoreBackup(m_store->listBackups().first(), refusedTarget));
            // A folder that was never created lists as empty, so this holds whether or not the
            // refused target's parent exists.
            QCOMPARE(filesBelow(m_dir->path() + "/refused"), QStringList());
            QVERIFY(!QFile::exists(m_dir->path() + "/refused/x"));
        }
    }

    void incompleteOrUnsafeArchivesChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("loop file missing from the archive") << "missing-entry";
        QTest::newRow("loop entry is a link") << "link";
        QTest::newRow("loop entry too large") << "oversize";
        QTest::newRow("no archive") << "no-archive";
        QTest::newRow("not an archive") << "not-zip";
    }

    void incompleteOrUnsafeArchivesChangeNothing()
    {
        QFETCH(QString, kind);
        // Where the archive can be opened, its USR1.DAT entry is good and only the loop entry is
        // wrong. The old materials must stay all the same, so both entries have to be checked
        // before either file is replaced. The "no-archive" kind has no branch, as nothing is
        // created for it.
        const QString zip = backupsDir() + "USR1.8.zip";
        if (kind == "missing-entry")
            QVERIFY(ZipArchive::write(zip, { { "USR1.DAT", "new materials" } }));
        // One byte over the limit, the smallest size that must be refused.
        if (kind == "oversize")
            QVERIFY(ZipArchive::write(
                zip,
                { { "USR1.DAT", "new materials" },
                  { "USR1LOOP.DAT", QByteArray(maxRestoredLoopSize + 1, '7') } }));
        if (kind == "link") {
            // The archive is built with QZipWriter because it can add a symbolic link entry. The
            // block ends before the restore, so the file is closed by then.
            QFile file(zip);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QZipWriter writer(&file);
            writer.addFile("USR1.DAT", QByteArray("new materials"));
            writer.addSymLink("USR1LOOP.DAT", "/etc/passwd");
            writer.close();
        }
        if (kind == "not-zip")
            QVERIFY(AtomicFile::save(zip, "PK but not really"));
        recordBackup("USR1.8.zip", "USR1.DAT", "USR1LOOP.DAT");

        QVERIFY(!m_store->restoreBackup(m_store->listBackups().first(), QString()));
        QCOMPARE(fileBytes(materialsFile()), QByteArray(3 * 5120, 'a'));
        QCOMPARE(fileBytes(loopFile()), QByteArray("3"));
        QCOMPARE(
            QDir(databaseDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { "BACKUP.DAT", "USR1.DAT", "USR1LOOP.DAT" }));
    }

    // A backups file holding a value Qt's reader would die on lists nothing,
    // takes no new record (so no archive is made that could not be found
    // again) and is not rewritten by trimming.
    void damagedBackupsFileIsLeftAlone()
    {
        QVERIFY(m_store->zipBackup());
        appendBytes(backupsIni(), damagedSettingsLine());
        const QByteArray damaged = fileBytes(backupsIni());

        QVERIFY(m_store->listBackups().isEmpty());
        QVERIFY(!m_store->zipBackup());
        // Keeping 0 would normally remove every record, so unchanged bytes show that the file was
        // not rewritten.
        m_store->trimBackups(0);
        QCOMPARE(fileBytes(backupsIni()), damaged);
        QCOMPARE(QDir(backupsDir()).entryList(QDir::Files), QStringList { "USR1.1.zip" });
    }

    void customOptions()
    {
        // Starts at a value that is not the expected one, so the 0 below must have been set by the
        // call. It is what an absent setting reads as.
        unsigned int options = 99;
        QVERIFY(m_store->customOptions(options));
        QCOMPARE(options, 0u);
        // The top bit is set, so the value (2,147,483,653) does not fit a signed 32-bit int, and a
        // round trip through one would show.
        QVERIFY(m_store->setCustomOptions(0x80000005u));
        QVERIFY(m_store->customOptions(options));
        QCOMPARE(options, 0x80000005u);
        QCOMPARE(QSettings(databaseDir() + "/UpdateOptions.ini", QSettings::IniFormat)
                     .value("CustomOptions")
                     .toUInt(),
                 0x80000005u);
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output is included below it, where
// the class is complete.
BRELVIK_TEST_MAIN(TestMaterialsBackup)
#include "tst_materialsbackup.moc"
