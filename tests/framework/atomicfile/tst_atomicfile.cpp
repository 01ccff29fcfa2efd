/*
 * Checks that a save becomes visible only as a whole: data is collected away from the target, and
 * the target is replaced on commit alone. After a failure, or when the object is destroyed
 * uncommitted, the old file must be intact and no temporary may be left. Each test works in its
 * own temporary folder and compares the file's content, the folder's listing or both. Failing and
 * short writes are produced by replacing the static write function, which is reset after every
 * test.
 */
#include "AtomicFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestAtomicFile : public QObject
{
    Q_OBJECT

private:
    // The marker text keeps a missing file apart from an empty one, which would both read as empty
    // otherwise.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden files are listed too, so a leftover temporary with a hidden name is caught.
    // Directories are not listed.
    static QStringList entries(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    // The write function is shared by all AtomicFile objects, and one test installs a lambda that
    // refers to its own locals. It must be removed even when a test stops early, which cleanup()
    // guarantees.
    void cleanup() { AtomicFile::setWriteFunction(nullptr); }

    void replacesContentAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        QVERIFY(AtomicFile::save(path, "old content"));
        // The second content is shorter than the first, so writing over the old file without
        // truncating it would leave a visible tail.
        QVERIFY(AtomicFile::save(path, "new"));
        QCOMPARE(read(path), QByteArray("new"));
        QCOMPARE(entries(dir.path()), QStringList{"USR1.DAT"});
    }

    void severalWritesMakeOneFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("one,"));
        QVERIFY(file.write(QByteArray("two")));
        QVERIFY(!QFile::exists(path)); // nothing visible before commit
        QVERIFY(file.commit());
        QCOMPARE(read(path), QByteArray("one,two"));
    }

    void openingAgainStartsOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("dropped"));
        // Opening again without a commit discards what was written so far, together with its
        // temporary, as the listing at the end confirms.
        QVERIFY(file.open());
        QVERIFY(file.write("kept"));
        QVERIFY(file.commit());
        QCOMPARE(read(path), QByteArray("kept"));
        QCOMPARE(entries(dir.path()), QStringList{"a.txt"});
    }

    void keepsPermissionsOfTheTarget()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.ini");
        QVERIFY(AtomicFile::save(path, "x"));
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(path, perms));
        QVERIFY(AtomicFile::save(path, "y"));
        // The mask leaves out the bits for the current user, which Qt reports in addition to
        // owner, group and others. What remains must be read and write for the owner and nothing
        // for the rest.
        QCOMPARE(QFile::permissions(path) & 0x7077, QFileDevice::Permissions(perms));
    }

    void failingTargets_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("makeDirectoryThere");
        QTest::newRow("directory where the file must go") << "target" << true;
        QTest::newRow("missing parent folder") << "missing/target" << false;
        QTest::newRow("empty name") << "" << false;
    }
    void failingTargets()
    {
        QFETCH(QString, relative);
        QFETCH(bool, makeDirectoryThere);
        QTemporaryDir dir;
        if (makeDirectoryThere)
            QVERIFY(QDir(dir.path()).mkdir(relative));
        // An empty name is passed on as an empty path, because filePath() would turn it into a
        // path inside the temporary folder.
        const QString path = relative.isEmpty() ? QString() : dir.filePath(relative);
        QString error;
        QVERIFY(!AtomicFile::save(path, "data", &error));
        QVERIFY(!error.isEmpty());
        // The directory in the way must survive the failed save. It does not show in the listing
        // below, which holds files only.
        if (makeDirectoryThere)
            QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Covers a failure before any byte is written and one after a part has reached the temporary.
    void writeFailingHalfWayKeepsOldFile_data()
    {
        QTest::addColumn<qint64>("failAfter");
        QTest::newRow("first byte") << qint64(0);
        QTest::newRow("half way") << qint64(5);
    }
    void writeFailingHalfWayKeepsOldFile()
    {
        QFETCH(qint64, failAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath("HISTORY.DAT");
        QVERIFY(AtomicFile::save(path, "precious old history"));

        qint64 written = 0;
        // With failAfter 5, the first call for 100 bytes writes 5 and returns 5; the call for the
        // rest finds 5 >= 5 and returns -1. With 0, the very first call fails.
        AtomicFile::setWriteFunction([&](QFile &file, const char *data, qint64 length) -> qint64 {
            if (written >= failAfter)
                return -1; // the disk is full
            const qint64 n = file.write(data, qMin(length, failAfter - written));
            written += n;
            return n;
        });
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(!file.write(QByteArray(100, 'n')));
        QVERIFY(!file.write("more")); // stays failed
        // A failed write must block the commit, or the truncated data would replace the old
        // history.
        QVERIFY(!file.commit());
        QVERIFY(!file.errorString().isEmpty());
        QCOMPARE(read(path), QByteArray("precious old history"));
        QCOMPARE(entries(dir.path()), QStringList{"HISTORY.DAT"});
    }

    void shortWritesAreContinued()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.txt");
        // At most 3 bytes are taken per call, so the 10 characters need four calls of 3, 3, 3 and
        // 1. A short count is progress, not an error.
        AtomicFile::setWriteFunction([](QFile &file, const char *data, qint64 length) {
            return file.write(data, qMin<qint64>(length, 3));
        });
        QVERIFY(AtomicFile::save(path, "abcdefghij"));
        QCOMPARE(read(path), QByteArray("abcdefghij"));
    }

    void destroyedWithoutCommitRemovesTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        {
            // The inner block ends the object's life before the folder is listed.
            AtomicFile file(path);
            QVERIFY(file.open());
            QVERIFY(file.write("abandoned"));
        }
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

BRELVIK_TEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
