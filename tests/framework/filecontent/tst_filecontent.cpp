/*
 * Pins down what readFile() answers for a path and a size limit: a status, the bytes and a reason
 * text. The table pairs each kind of path with its full answer, and answers() compares all parts,
 * so a failure must come with empty bytes and a success with an empty reason. The files are made
 * while the table is built and live in a folder owned by the test object, so they still exist when
 * the rows run.
 */
#include "FileContent.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FileContent::Status)

class TestFileContent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path so that a table row can create its file in place. QVERIFY returns without a
    // value and cannot be used in a function with a result, so a failed write ends the program
    // through qFatal.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<FileContent::Status>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        // Four bytes: two digits, CR and LF. The limit is inclusive, so 4 reads the file and 3
        // gives TooLarge with no bytes at all, not the first three.
        const QByteArray loop("39\r\n");
        QTest::newRow("whole file") << write("USR1LOOP.DAT", loop) << qint64(1024)
                                    << FileContent::Read << loop << QString();
        QTest::newRow("exactly the limit")
            << write("limit.DAT", loop) << qint64(4) << FileContent::Read << loop << QString();
        // An empty file is read, never confused with one that could not be.
        QTest::newRow("empty file") << write("empty.KVF", QByteArray()) << qint64(1024)
                                    << FileContent::Read << QByteArray() << QString();
        QTest::newRow("one byte too many") << write("big.DAT", loop) << qint64(3)
                                           << FileContent::TooLarge << QByteArray() << "too large";
        QTest::newRow("missing") << m_dir.filePath("none.KVF") << qint64(1024)
                                 << FileContent::Missing << QByteArray() << "missing";
        QTest::newRow("no path") << QString() << qint64(1024) << FileContent::Missing
                                 << QByteArray() << "missing";
        QDir(m_dir.path()).mkdir("Formulas");
        QTest::newRow("a folder") << m_dir.filePath("Formulas") << qint64(1024)
                                  << FileContent::Unreadable << QByteArray() << "unreadable";
        // The target is never created. The link itself exists, so the answer is Unreadable and not
        // Missing.
        QFile::link(m_dir.filePath("gone.DAT"), m_dir.filePath("dangling.DAT"));
        QTest::newRow("dangling link") << m_dir.filePath("dangling.DAT") << qint64(1024)
                                       << FileContent::Unreadable << QByteArray() << "unreadable";
        // The kernel announces 0 bytes and then hands out more: the size
        // changed between looking and reading.
        QTest::newRow("size differs from what is read")
            << QStringLiteral("/proc/self/status") << qint64(1 << 20) << FileContent::ChangedSize
            << QByteArray() << "changed size while read";
    }

    void answers()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxSize);
        QFETCH(FileContent::Status, status);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const FileContent content = readFile(path, maxSize);
        QCOMPARE(content.status, status);
        QCOMPARE(content.ok(), status == FileContent::Read);
        QCOMPARE(content.bytes, bytes);
        QCOMPARE(content.reason(), reason);
    }

    void readsThroughALink()
    {
        // The limit of 5120 equals the size of the target, so the size check has to work on the
        // file behind the link.
        const QString target = write("USR1.DAT", QByteArray(5120, 'r'));
        QVERIFY(QFile::link(target, m_dir.filePath("current.DAT")));
        const FileContent content = readFile(m_dir.filePath("current.DAT"), 5120);
        QVERIFY(content.ok());
        QCOMPARE(content.bytes, QByteArray(5120, 'r'));
    }
};

BRELVIK_TEST_MAIN(TestFileContent)
#include "tst_filecontent.moc"
