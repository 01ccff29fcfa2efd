/*
 * Checks findLegacyFile, which is asked for a path and answers with the spelling found on disk.
 * Each row of lookUp creates files in its own temporary folder, asks for one path and compares the
 * whole answer. An exact name wins over one in other case, and a path without a match comes back
 * as it was asked.
 */
#include "LegacyFiles.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLegacyFiles : public QObject
{
    Q_OBJECT

private:
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void lookUp_data()
    {
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");

        QTest::newRow("exact name") << QStringList{"USR1.DAT", "usr1.dat"} << "USR1.DAT" << "USR1.DAT";
        QTest::newRow("other case") << QStringList{"usr1.dat"} << "USR1.DAT" << "usr1.dat";
        QTest::newRow("first of several") << QStringList{"Usr1.dat", "usr1.DAT"} << "USR1.DAT" << "Usr1.dat";
        QTest::newRow("folder in other case") << QStringList{"user/default/Usr1.dat"}
                                              << "User/Default/USR1.DAT" << "user/default/Usr1.dat";
        QTest::newRow("missing") << QStringList{"USR2.DAT"} << "USR1.DAT" << "USR1.DAT";
        QTest::newRow("missing folder") << QStringList{"USR1.DAT"} << "Other/USR1.DAT" << "Other/USR1.DAT";
    }

    void lookUp()
    {
        QFETCH(QStringList, onDisk);
        QFETCH(QString, asked);
        QFETCH(QString, found);
        QTemporaryDir dir;
        for (const QString &file : onDisk) {
            // touch creates no folders, so the parent comes first; mkpath also succeeds when the
            // folder already exists.
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(file)).path()));
            touch(dir.filePath(file));
        }
        QCOMPARE(findLegacyFile(dir.filePath(asked)), dir.filePath(found));
    }

    void relativeAndEmptyPaths()
    {
        QTemporaryDir dir;
        touch(dir.filePath("catalog.CSV"));
        // The bare name resolves against the current folder, and the answer has to stay relative
        // too.
        QVERIFY(QDir::setCurrent(dir.path()));
        QCOMPARE(findLegacyFile("catalog.csv"), QStringLiteral("catalog.CSV"));
        QCOMPARE(findLegacyFile(QString()), QString());
    }
};

BRELVIK_TEST_MAIN(TestLegacyFiles)
#include "tst_legacyfiles.moc"
