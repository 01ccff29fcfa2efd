/*
 * Checks the helpers that lay out text and dates in fixed record fields, cut tagged sections out
 * of notes, and write records into the slots of a file. Most checks are pairs: Qt Test calls the
 * _data method to fill a table, then runs the method of the same name once for each row. The file
 * tests work in temporary folders of their own, so no file passes from one test to another. What
 * they do share is the write function of AtomicFile, which the full-disk test replaces and must
 * put back before it checks anything.
 */
#include "AtomicFile.h"
#include "RecordUtils.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestRecordUtils : public QObject
{
    Q_OBJECT

private slots:
    void fixedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // The whole field as written, padding included. The next column is what reading gives,
        // which for a cut text is the shortened text and not the original.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");

        QTest::newRow("padded") << "Rose" << 8 << QByteArray("Rose    ") << "Rose";
        // A text as long as its field takes every byte, so there is no terminator and a reader
        // must go by the width.
        QTest::newRow("exact") << "Jasmine" << 7 << QByteArray("Jasmine") << "Jasmine";
        QTest::newRow("cut") << "Ylang ylang" << 5 << QByteArray("Ylang") << "Ylang";
        QTest::newRow("empty") << "" << 4 << QByteArray("    ") << "";
        // A two-byte character that does not fit whole is left out, and its
        // place filled with a blank, so the field stays valid UTF-8.
        QTest::newRow("cut before multi-byte")
                << QString::fromUtf8("Caf\xc3\xa9") << 4 << QByteArray("Caf ") << "Caf";
        QTest::newRow("multi-byte fits")
                << QString::fromUtf8("Caf\xc3\xa9") << 5 << QByteArray("Caf\xc3\xa9") << QString::fromUtf8("Caf\xc3\xa9");
        // The letters take two of the four bytes and the last character needs three, so both
        // remaining bytes become blanks.
        QTest::newRow("three-byte cut")
                << QString::fromUtf8("ab\xe2\x82\xac") << 4 << QByteArray("ab  ") << "ab";
        // Wide fields, whose padding is passed in pieces.
        QTest::newRow("wide padded") << "Rose" << 61 << QByteArray("Rose").append(57, ' ') << "Rose";
        QTest::newRow("wide empty") << "" << 64 << QByteArray(64, ' ') << "";
        // Trailing blanks are padding, but the ten in the middle belong to the text: 17 bytes of
        // text and 23 of padding make 40.
        QTest::newRow("wide, inner blanks kept")
                << "Oak          moss" << 40 << QByteArray("Oak          moss").append(23, ' ')
                << "Oak          moss";
        QTest::newRow("filled, blanks before its end")
                << "Oak     moss" << 12 << QByteArray("Oak     moss") << "Oak     moss";
        // The width counts bytes, not characters: four characters take five bytes here, which
        // leaves 32 blanks of 37.
        QTest::newRow("wide, multi-byte before the padding")
                << QString::fromUtf8("Caf\xc3\xa9") << 37 << QByteArray("Caf\xc3\xa9").append(32, ' ')
                << QString::fromUtf8("Caf\xc3\xa9");
    }

    void fixedText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);

        // One guard byte stands on each side of the field. With a width of 8 the buffer has 10
        // bytes, the field is bytes 1 to 8, and a write that strays by one changes the X at 0 or
        // 9.
        QByteArray field(width + 2, 'X');
        writeFixedText(text, field.data() + 1, width);
        QCOMPARE(field.mid(1, width), bytes);
        QCOMPARE(field.at(0), 'X');
        QCOMPARE(field.at(width + 1), 'X');
        QCOMPARE(readFixedText(field.constData() + 1, width), readBack);
    }

    void readFixedTextStopsAtNul()
    {
        // Reading ends at the NUL, so C and D are ignored, and the blank in front of A is trimmed
        // too.
        const char field[8] = {' ', 'A', 'B', '\0', 'C', 'D', ' ', ' '};
        QCOMPARE(readFixedText(field, 8), QStringLiteral("AB"));
        // No NUL anywhere in this one: the width alone must end the read, or it would run past the
        // array.
        const char full[4] = {'W', 'X', 'Y', 'Z'};
        QCOMPARE(readFixedText(full, 4), QStringLiteral("WXYZ"));
        // Padding of other white space, or of blanks and tabs, goes as well.
        QByteArray mixed = QByteArray("Musk").append(11, ' ').append('\t').append(16, ' ');
        QCOMPARE(readFixedText(mixed.constData(), mixed.size()), QStringLiteral("Musk"));
        // The NUL comes after the padding, so the text must first be cut there and then trimmed.
        // Trimming up to the full 40 bytes would stop at the x characters.
        mixed = QByteArray("Musk").append(4, '\r').append(24, ' ').append(1, '\0').append(7, 'x');
        QCOMPARE(readFixedText(mixed.constData(), mixed.size()), QStringLiteral("Musk"));
    }

    void hiddenMarker_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("result");
        QTest::newRow("marked") << "$!Rose" << true << "Rose";
        QTest::newRow("blanks first") << "  $!Rose  " << true << "Rose";
        // Outer blanks go before the marker is taken off, so a blank right behind the marker is
        // kept as part of the text.
        QTest::newRow("blank after marker") << "$! Rose" << true << " Rose";
        QTest::newRow("plain") << " Rose " << false << "Rose";
        QTest::newRow("marker inside") << "Rose $!" << false << "Rose $!";
        QTest::newRow("half marker") << "$Rose" << false << "$Rose";
    }

    void hiddenMarker()
    {
        QFETCH(QString, text);
        QFETCH(bool, hidden);
        QFETCH(QString, result);
        // The text is changed in place, also when no marker is found, so it is compared after the
        // call.
        QCOMPARE(stripHiddenMarker(text), hidden);
        QCOMPARE(text, result);
    }

    void oleDates_data()
    {
        // Days are counted from midnight on 30 December 1899, and the fraction is the part of the
        // day: 0.25 is 6:00, 0.5 is noon.
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("day and a half") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
        QTest::newRow("2023") << 45000.25 << QDateTime(QDate(2023, 3, 15), QTime(6, 0));
        // Whole days and the fraction both count back from the epoch.
        QTest::newRow("before epoch") << -1.5 << QDateTime(QDate(1899, 12, 28), QTime(12, 0));
    }

    void oleDates()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dateTime);
        QCOMPARE(oleDateToDateTime(days), dateTime);
        QCOMPARE(dateTimeToOleDate(dateTime), days);
    }

    void oleDatesFromDamagedSlots_data()
    {
        // Each of these must give an invalid date-time, which in turn is written as 0.0. The range
        // has to be checked while the value is still a double, since converting NaN or 1e300 to an
        // integer is undefined in C++.
        QTest::addColumn<double>("days");
        QTest::newRow("not a number") << qQNaN();
        QTest::newRow("infinite") << qInf();
        QTest::newRow("minus infinite") << -qInf();
        QTest::newRow("far beyond any date") << 1e300;
        // Finite values have a limit as well: this one lies nearly 11,000 years before the epoch.
        QTest::newRow("far before any date") << -4e6;
    }
    void oleDatesFromDamagedSlots()
    {
        QFETCH(double, days);
        QVERIFY(!oleDateToDateTime(days).isValid());
        QCOMPARE(dateTimeToOleDate(oleDateToDateTime(days)), 0.0);
    }

    void oleDatesKeepEverySecond()
    {
        // Whole seconds must survive the trip through a fraction of a day.
        const QDateTime start(QDate(2024, 2, 29), QTime(0, 0));
        // Steps of 7 seconds give 12343 times, up to 86394, and reach every second of the minute
        // because 7 and 60 share no factor. Most fractions of 86400 are not exact in binary, so
        // cutting off instead of rounding would lose a second now and then.
        for (int s = 0; s < 86400; s += 7) {
            const QDateTime t = start.addSecs(s);
            QCOMPARE(oleDateToDateTime(dateTimeToOleDate(t)), t);
        }
    }

    void oleDatesNearMidnight()
    {
        // A fraction that rounds up to a whole day is the next midnight.
        QCOMPARE(oleDateToDateTime(1.0 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
        // The last second of a day must not be carried over: rounding goes to the nearest second,
        // not to the next day.
        QCOMPARE(oleDateToDateTime(45000.0 + 86399.0 / 86400.0), QDateTime(QDate(2023, 3, 15), QTime(23, 59, 59)));
    }

    void oleDatesDropMilliseconds()
    {
        // Milliseconds are dropped before the conversion, not rounded: 678 would otherwise turn
        // second 5 into 6.
        const QDateTime t(QDate(2020, 1, 2), QTime(3, 4, 5, 678));
        QCOMPARE(oleDateToDateTime(dateTimeToOleDate(t)), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(dateTimeToOleDate(QDateTime()), 0.0);
    }

    void taggedSection_data()
    {
        // A section runs from its tag to the next '<', to "===" or to the end of the text. Tag and
        // content are cut out, while the mark that ended the section stays in the rest.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("rest");

        QTest::newRow("tagged") << "<Odour=>" << "<Odour=>sweet, floral\n<Other=>x"
                                << "sweet, floral" << "<Other=>x";
        QTest::newRow("any case") << "<Odour=>" << "a<ODOUR=>green<b" << "green" << "a<b";
        QTest::newRow("ends at ===") << "<Odour=>" << "<Odour=>soft, floral===old notes"
                                     << "soft, floral" << "===old notes";
        QTest::newRow("blanks as hyphens") << "<Blends with=>" << "<Blends-with=>rose<x"
                                           << "rose" << "<x";
        // Line feeds are removed without a blank in their place, so "one" and "line" run together;
        // the outer blanks are trimmed.
        QTest::newRow("line feeds removed") << "<Odour=>" << "<Odour=> line one\nline two "
                                            << "line oneline two" << "";
        QTest::newRow("missing") << "<Odour=>" << "<Other=>x" << "" << "<Other=>x";
        // For this tag alone the table expects a fallback: when the tag is absent, the text before
        // the first '<' is taken as the content.
        QTest::newRow("untagged synonyms") << "<Synonyms=>" << "Rose oxide; geranium oxide<Contains=>x"
                                           << "Rose oxide; geranium oxide" << "<Contains=>x";
        QTest::newRow("untagged synonyms, tag first")
                << "<Synonyms=>" << "<Contains=>x" << "" << "<Contains=>x";
        QTest::newRow("misspelt tag has no fallback")
                << "<Synomyms=>" << "Rose oxide<Contains=>x" << "" << "Rose oxide<Contains=>x";
        QTest::newRow("empty content") << "<Odour=>" << "<Odour=><Next=>" << "" << "<Next=>";
    }

    void taggedSection()
    {
        QFETCH(QString, tag);
        QFETCH(QString, text);
        QFETCH(QString, content);
        QFETCH(QString, rest);
        // The call shortens text, so the rest can be compared only afterwards.
        QCOMPARE(takeTaggedSection(tag, text), content);
        QCOMPARE(text, rest);
    }

    void taggedSectionChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("letter") << "<Flag=> Yes<x" << int('Y');
        QTest::newRow("empty") << "<Flag=><x" << int(' ');
        QTest::newRow("absent") << "<x" << int(' ');
        // The expected value takes the same cast through char as the result, because 0xE9 is
        // negative where char is signed.
        QTest::newRow("latin-1") << QString::fromUtf8("<Flag=>\xc3\xa9") << int(char(0xE9));
        // A character with no Latin-1 form gives 0, which keeps it apart from the blank given for
        // an empty or absent section.
        QTest::newRow("above latin-1") << QString::fromUtf8("<Flag=>\xe2\x82\xac") << 0;
    }

    void taggedSectionChar()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        QCOMPARE(int(::taggedSectionChar(QStringLiteral("<Flag=>"), text)), result);
    }

    void saveRecordGrowsAndPatches()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("FORMULAS.DAT"));
        // saveRecord gets a pointer without a length and writes 99 bytes, so a buffer must hold at
        // least that many.
        const QByteArray a(99, 'a'), b(99, 'b');

        // Slots count from 1 and start 100 bytes apart: slot 3 starts at 200 and its 99 bytes end
        // the file at 299. The two skipped slots are filled with zeros.
        QVERIFY(saveRecord(file, 3, a.constData()));
        QByteArray bytes = fileBytes(file.fileName());
        QCOMPARE(bytes.size(), 299);
        QCOMPARE(bytes.left(200), QByteArray(200, '\0'));
        QCOMPARE(bytes.mid(200), a);

        // Slot 1 of the same file: the rest stays, the 100th byte of the slot untouched.
        QVERIFY(saveRecord(file, 1, b.constData()));
        bytes = fileBytes(file.fileName());
        QCOMPARE(bytes.size(), 299);
        QCOMPARE(bytes.left(99), b);
        QCOMPARE(bytes.at(99), '\0');
        QCOMPARE(bytes.mid(200), a);
        // The record file must be the only one in the folder; a working file left behind would
        // show here, even a hidden one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"FORMULAS.DAT"});
    }

    void saveRecordFailures()
    {
        QTemporaryDir dir;
        const QByteArray a(99, 'a');

        QFile missingFolder(dir.filePath("nowhere/FORMULAS.DAT"));
        // An expected warning has to be announced before the call, and the test fails if it does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saveRecord: Error opening file: '.*nowhere/FORMULAS.DAT'"));
        QVERIFY(!saveRecord(missingFolder, 1, a.constData()));

        QFile file(dir.filePath("FORMULAS.DAT"));
        QVERIFY(saveRecord(file, 1, a.constData()));
        // Slot 0 would start at (0 - 1) * 100 = -100, so it is refused and the file keeps its
        // content.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error seeking file .*FORMULAS.DAT to -100"));
        QVERIFY(!saveRecord(file, 0, a.constData()));
        QCOMPARE(fileBytes(file.fileName()), a);

        QFile unnamed;
        QVERIFY(!saveRecord(unnamed, 1, a.constData()));
    }

    void patchFileFailedWriteKeepsOldContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        QFile file(path);
        const QByteArray a(99, 'a'), b(99, 'b');
        QVERIFY(saveRecord(file, 1, a.constData()));
        QVERIFY(saveRecord(file, 2, a.constData()));

        // A disk that fills up part of the way through.
        qint64 budget = 150;
        // The whole file is written anew, 199 bytes with both slots, so a budget of 150 runs out
        // on the way. The first write past the budget is cut short, and later ones return -1 as
        // QFile does on an error.
        AtomicFile::setWriteFunction([&budget](QFile &f, const char *data, qint64 length) -> qint64 {
            if (budget <= 0)
                return -1;
            const qint64 n = qMin(length, budget);
            budget -= n;
            return f.write(data, n);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file: .*USR1.DAT"));
        // The result is kept and the write function put back before any check, since a failing
        // QVERIFY leaves the method at once. The lambda refers to the local budget, and later
        // tests would write through it.
        const bool saved = saveRecord(file, 2, b.constData());
        AtomicFile::setWriteFunction(nullptr);
        QVERIFY(!saved);
        QCOMPARE(fileBytes(path), a + QByteArray(1, '\0') + a);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"USR1.DAT"});
    }

    // Several pieces in one rewrite give what the pieces one by one would
    // give; pieces out of order or overlapping are refused, the file unchanged.
    void patchFilePieces_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QStringList>("pieces"); // "offset:bytes"
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("inside and at the edges") << QByteArray("0123456789") << QStringList{"0:ab", "4:cd", "8:ef"}
                                                 << QByteArray("ab23cd67ef");
        // The last piece overwrites byte 9 and adds one more, so ten bytes become eleven.
        QTest::newRow("over the end") << QByteArray("0123456789") << QStringList{"2:x", "9:yz"}
                                      << QByteArray("01x345678yz");
        // Bytes 4, 5, 7 and 8 belong to no piece and become zeros. The explicit length keeps
        // QByteArray from stopping at the first of them.
        QTest::newRow("past the end, with gaps") << QByteArray("0123") << QStringList{"1:a", "6:b", "9:c"}
                                                 << QByteArray("0a23\0\0b\0\0c", 10);
        QTest::newRow("new file") << QByteArray() << QStringList{"0:ab", "3:c"} << QByteArray("ab\0c", 4);
        // A piece may start exactly where the one before it ends: 3 + 2 = 5.
        QTest::newRow("adjacent pieces") << QByteArray("0123456789") << QStringList{"3:ab", "5:cd"}
                                         << QByteArray("012abcd789");
        QTest::newRow("out of order") << QByteArray("0123456789") << QStringList{"5:a", "1:b"} << QByteArray();
        // The first piece covers bytes 1 to 3, so one starting at 3 is already inside it.
        QTest::newRow("overlapping") << QByteArray("0123456789") << QStringList{"1:abc", "3:d"} << QByteArray();
        QTest::newRow("negative offset") << QByteArray("0123456789") << QStringList{"-1:a"} << QByteArray();
    }

    void patchFilePieces()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QStringList, pieces);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        // Empty initial content means that no file exists yet, not that there is an empty one.
        if (!initial.isEmpty())
            QVERIFY(AtomicFile::save(path, initial));
        std::vector<FilePatch> patches;
        for (const QString &piece : pieces) {
            // An offset has at least one character, so the search can start at 1: "-1:a" splits
            // into -1 and "a".
            const int colon = piece.indexOf(':', 1);
            patches.push_back({ piece.left(colon).toLongLong(), piece.mid(colon + 1).toLatin1() });
        }
        const PatchResult result = patchFile(path, patches);
        if (expected.isEmpty()) {
            QCOMPARE(int(result), int(PatchResult::SeekFailed));
            QCOMPARE(fileBytes(path), initial);
        } else {
            QCOMPARE(int(result), int(PatchResult::Ok));
            QCOMPARE(fileBytes(path), expected);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 initial.isEmpty() && expected.isEmpty() ? QStringList() : QStringList{"USR1.DAT"});
    }
};

// The Q_OBJECT class stands in a .cpp file, so the moc output is included below, after the class
// it has to see.
BRELVIK_TEST_MAIN(TestRecordUtils)
#include "tst_recordutils.moc"
