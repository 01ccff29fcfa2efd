/*
 * Feeds INI text and files to IniValueCheck and compares its verdict with what QSettings could
 * read without trouble. The table covers damaged serialized values in many spellings next to
 * harmless text that merely looks similar. Two further tests use real files: one written by
 * QSettings itself, which must pass, and some that are missing, unreadable, damaged or changed
 * after a first check.
 */
#include "IniValueCheck.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A string list of 0x7f000008 entries: the stream reader would make room for
// all of them before reading the first.
#define HUGE_LIST "\\0\\0\\0\\v\\x7f\\0\\0\\b"

class TestIniValueCheck : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a complete INI text with the expected verdict, and its name is what a failure
    // prints.
    void damagedValuesInEverySpelling_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("safe");

        // The backslashes are doubled for C++, so the text holds the escape sequences themselves
        // and the check has to decode them as QSettings would.
        QTest::newRow("plain") << QByteArray("[1]\nA=@Variant(" HUGE_LIST ")\n") << false;
        QTest::newRow("date-time form") << QByteArray("[1]\nA=@DateTime(" HUGE_LIST "\\0)\n")
                                        << false;
        // The text ends inside the value, so the check may not wait for a bracket before judging.
        QTest::newRow("no closing bracket") << QByteArray("A=@Variant(" HUGE_LIST) << false;
        QTest::newRow("at sign as hex") << QByteArray("A=\\x40Variant(" HUGE_LIST ")") << false;
        // Cut to 16 bits, 0x10040 becomes 0x40, which is the at sign again.
        QTest::newRow("at sign as long hex") << QByteArray("A=\\x10040Variant(" HUGE_LIST ")")
                                             << false;
        // Octal 100 is 64, or 0x40, the at sign.
        QTest::newRow("at sign as octal") << QByteArray("A=\\100Variant(" HUGE_LIST ")") << false;
        // A comma starts a new entry, so looking only at the beginning of the whole value would
        // miss this one.
        QTest::newRow("second list entry") << QByteArray("A=x, @Variant(" HUGE_LIST ")") << false;
        QTest::newRow("quoted") << QByteArray("A=\"@Variant(" HUGE_LIST ")\"") << false;
        QTest::newRow("spaces after a quote are dropped")
            << QByteArray("A=\"@Variant(\\0\\0\\0\"   \"\\v\\x7f\\0\\0\\b)\"") << false;
        // A backslash at the end of a line continues the value on the next one.
        QTest::newRow("joined lines") << QByteArray("A=@Variant(\\0\\0\\0\\v\\\n\\x7f\\0\\0\\b)")
                                      << false;
        // The line end lies inside quotes and belongs to the key, so splitting the text at line
        // ends would tear the entry apart.
        QTest::newRow("key spread over lines by a quote")
            << QByteArray("\"K\n\"=@Variant(" HUGE_LIST ")\n") << false;
        QTest::newRow("value after a quoted line end")
            << QByteArray("A=\"x\ny\", @Variant(" HUGE_LIST ")\n") << false;
        // The outer list is small; only a check that also goes into its elements finds the huge
        // one.
        QTest::newRow("nested in a list") << QByteArray("A=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1"
                                                        "\\0\\0\\0\\v\\x7f\\0\\0\\b)")
                                          << false;
        // A type that cannot be followed is refused, not skipped.
        QTest::newRow("a type the reader does not know")
            << QByteArray("A=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo\\0)") << false;
        // After a UTF-8 byte order mark Qt reads plain bytes as UTF-8: two
        // bytes of one character are one byte of the stream, and a mark at
        // the start of a run is dropped.
        QTest::newRow("utf-8 shortens the stream")
            << QByteArray("\xef\xbb\xbf"
                          "k=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x2\\0\\0\\0\\f\\0\\0\\0\\b"
                          "\xc3\x80\xc3\x80\xc3\x80\xc3\x80"
                          "\\0\\0\\0\\f\\0\\0\\0\\v\\x7f\\xff\\xff\\xff\\0\\0\\0\\0\\0\\0\\0)\n")
            << false;
        QTest::newRow("mark before the at sign")
            << QByteArray("\xef\xbb\xbf"
                          "k=\xef\xbb\xbf@DateTime(\\0\\0\\0\\x9\\0\\x0\\x0\\0\\x1\\0\\0\\x0\\x9\\0"
                          "\x7f"
                          "\\xff\\xff\\xff)\n")
            << false;
        // Neither the mark nor a date-time is a reason to refuse by itself.
        QTest::newRow("utf-8 file with a date-time")
            << QByteArray("\xef\xbb\xbf[1]\nName=Ros\xc3\xa9\nDateTime=@DateTime(\\0\\0\\0\\x10\\0"
                          "\\0\\0\\0\\0\\0%\\x8e\\xd0\\x4\\xea\\t\\xa0\\0)\n")
            << true;

        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("plain values") << QByteArray("[General]\nA=1\nB=a, b\nC=\"x;y\"\n") << true;
        // QSettings writes a leading at sign twice to mark plain text, so nothing here would be
        // deserialized.
        QTest::newRow("escaped at sign stays text")
            << QByteArray("A=@@Variant(" HUGE_LIST ")") << true;
        QTest::newRow("not at the start of an entry")
            << QByteArray("A=note @Variant(" HUGE_LIST ")") << true;
        // A semicolon outside quotes begins a comment, both after a value and at the start of a
        // line.
        QTest::newRow("in a comment") << QByteArray("A=1 ;@Variant(" HUGE_LIST ")\n;B=@Variant("
                                                    HUGE_LIST ")\n")
                                      << true;
        // Begins with the same type bytes as the huge list, so the type alone must not lead to a
        // refusal.
        QTest::newRow("a short list") << QByteArray("A=@Variant(\\0\\0\\0\\v\\0\\0\\0\\x1"
                                                    "\\0\\0\\0\\x2\\0x)")
                                      << true;
    }

    void damagedValuesInEverySpelling()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, safe);
        QCOMPARE(IniValueCheck::textIsSafe(text), safe);
    }

    // What QSettings writes is read again, also the date-times it has to put
    // in quotes because their bytes hold a comma or a semicolon, and lists of
    // several kinds of value.
    void filesWrittenByQSettingsAreSafe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("written.ini");
        {
            // The inner block matters: QSettings writes its pending changes when it is destroyed,
            // and the file is read right after.
            QSettings ini(path, QSettings::IniFormat);
            const QDateTime start(QDate(2026, 12, 17), QTime(9, 30));
            // Steps of 997 ms spread the times over about 33 minutes (1999 * 997 = 1,993,003 ms),
            // so the stored bytes vary enough for some to need quotes.
            for (int i = 0; i < 2000; ++i)
                ini.setValue(QString("Backups/%1/DateTime").arg(i), start.addMSecs(i * 997));
            ini.setValue("Lists/Mixed", QVariantList { 1, QStringLiteral("a,b"), QDate(2026, 1, 2) });
            ini.setValue("Lists/Words", QStringList { "rose", "oud", "a;b" });
            ini.setValue("Map/Values", QVariantMap { { "k", QVariantList { 1.5, true } } });
            // Plain text that looks like a stored value must survive as text.
            ini.setValue("Text/At", QStringLiteral("@Variant(not a value)"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Without this check the test could pass without having seen a quoted date-time.
        QVERIFY(text.contains("\"@DateTime(")); // the quoted case was met
        QVERIFY(IniValueCheck::textIsSafe(text));
        QVERIFY(IniValueCheck::fileIsSafe(path));
    }

    void missingUnreadableAndDamagedFiles()
    {
        QTemporaryDir dir;
        // A file that does not exist has nothing to misread, so it counts as safe.
        QVERIFY(IniValueCheck::fileIsSafe(dir.filePath("none.ini")));
        // Something that exists but cannot be read as a file is refused.
        QVERIFY(!IniValueCheck::fileIsSafe(dir.path())); // a folder
        const QString damaged = dir.filePath("damaged.ini");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[1]\nDateTime=@Variant(" HUGE_LIST ")\n");
        // Closing flushes the text to disk, so the check sees all of it.
        file.close();
        QVERIFY(!IniValueCheck::fileIsSafe(damaged));

        // A file found safe is checked again once its text changes.
        const QString changing = dir.filePath("changing.ini");
        QFile again(changing);
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write("[1]\nA=1\n");
        again.close();
        QVERIFY(IniValueCheck::fileIsSafe(changing));
        // Appending keeps the part already found safe and adds the damage after it, so an earlier
        // verdict for this path must not be reused.
        QVERIFY(again.open(QIODevice::Append));
        again.write("B=@Variant(" HUGE_LIST ")\n");
        again.close();
        QVERIFY(!IniValueCheck::fileIsSafe(changing));
    }
};

// Only a core application is created, since nothing here needs a screen.
QTEST_GUILESS_MAIN(TestIniValueCheck)
#include "tst_inivaluecheck.moc"
