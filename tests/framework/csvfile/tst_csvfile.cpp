/*
 * Checks CsvFile in both directions: bytes parsed into rows, rows formatted as text, and a file
 * written and then read back as equal rows. The parse cases sit in a data table that QtTest feeds
 * to parse() row by row, while the other tests carry their own input. Where a test checks the ok
 * flag, it starts the flag at the opposite of the expected value, so a call that left it untouched
 * would fail.
 */
#include "CsvFile.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(Rows)

class TestCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("plain") << QByteArray("a,b,c\n1,2,3\n") << Rows{{"a", "b", "c"}, {"1", "2", "3"}};
        QTest::newRow("no final line end") << QByteArray("a,b") << Rows{{"a", "b"}};
        QTest::newRow("crlf") << QByteArray("a,b\r\nc,d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("blanks kept") << QByteArray(" a , b\n") << Rows{{" a ", " b"}};
        // Two separators make three fields, so the empty text after the last comma counts, while
        // the line end adds no further row.
        QTest::newRow("empty fields") << QByteArray("a,,\n") << Rows{{"a", "", ""}};
        QTest::newRow("quoted separator") << QByteArray("\"x,y\",z\n") << Rows{{"x,y", "z"}};
        QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\"\n") << Rows{{"say \"hi\""}};
        QTest::newRow("line break inside quotes") << QByteArray("\"one\ntwo\",3\n") << Rows{{"one\ntwo", "3"}};
        QTest::newRow("utf-8") << QByteArray("Ros\xC3\xA9,\xE2\x82\xAC\n") << Rows{{QString::fromUtf8("Ros\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC")}};
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFId,Name\n") << Rows{{"Id", "Name"}};
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(Rows, rows);
        bool ok = false;
        QCOMPARE(CsvFile::parse(text, &ok), rows);
        QVERIFY(ok);
    }

    void writeThenReadRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        // Holds a comma, quotes, a line break and empty first and last fields: the rows come back
        // equal only if writing and parsing agree on the quoting.
        const Rows rows{{"Code", "Name", "Memo"}, {"ROS001", "ROSE, \"RED\"", "line one\nline two"}, {"", "x", ""}};
        QVERIFY(CsvFile::write(path, rows));
        bool ok = false;
        QCOMPARE(CsvFile::readToList(path, &ok), rows);
        QVERIFY(ok);
        QVERIFY(CsvFile::write(path, rows, CsvFile::Quoting::Always));
        QCOMPARE(CsvFile::readToList(path), rows);
    }

    void formatQuotesOnlyWhereNeeded()
    {
        QCOMPARE(CsvFile::formatRow({"a", "b,c", "d\"e"}), QString("a,\"b,c\",\"d\"\"e\""));
        QCOMPARE(CsvFile::formatRow({"a", ""}, CsvFile::Quoting::Always), QString("\"a\",\"\""));
    }

    void missingFileFails()
    {
        bool ok = true;
        QString error;
        QVERIFY(CsvFile::readToList("/nonexistent/file.csv", &ok, &error).isEmpty());
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
    }
};

BRELVIK_TEST_MAIN(TestCsvFile)
#include "tst_csvfile.moc"
