/*
 * Builds both file layouts by hand at fixed byte offsets, writes them to a temporary folder and
 * checks what PerfumeFormat reads from them. Later tests go the other way: PerfumeFormat writes,
 * and the result is read back or compared byte for byte with the hand-built records. Because the
 * layout helpers here are separate from the writer under test, a change of offset on one side
 * alone shows up as a failure. The tests share the folder and some file names, so each one writes
 * its own input before reading.
 */
#include "PerfumeFormat.h"
#include "RecordUtils.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

// An odour description file: the name/family field, descriptor words and a
// profile of fixed-point values, padded or cut to `size` bytes.
QByteArray brvBytes(const QString &title, const QStringList &words, const Odosets &profile,
                    int size = 577)
{
    // The buffer is full size whatever `size` says, because the last profile value ends at 369 + 8
    // * 26 = 577. Cutting happens only after all fields are in, so a short `size` can't cause a
    // write past the end.
    QByteArray bytes(577, '\0');
    writeFixedText(title, bytes.data(), 30);
    // value(i) gives an empty string past the end of the list, so a test may pass fewer than 20
    // words. The slots end at 61 + 15 * 20 = 361, and the 8 bytes before the profile stay zero.
    for (int i = 0; i < 20; ++i)
        writeFixedText(words.value(i), bytes.data() + 61 + 15 * i, 15);
    // Four decimals are kept: 12.5 is stored as 125000 and 0.0001 as 1. The cast drops anything
    // finer.
    for (int i = 0; i < 26; ++i)
        writeLittleEndian<qint64>(qint64(profile[i] * 10000), bytes.data() + 369 + 8 * i);
    // Growing past 577 adds bytes whose values Qt leaves undefined, so tests may depend on the
    // length but not on that tail.
    bytes.resize(size);
    return bytes;
}

// Plain values for one record, with defaults that fill each text field, so a test changes only
// what it is about.
struct RecordFields
{
    QString name = "Amber Night Test";
    QString family = "Oriental";
    QString gender = "Feminine";
    QString company = "Invented House / A. Perfumer";
    QString description = "amber\nvanilla\nlabdanum";
    QString shortText = "warm";
    QString longText = "A warm invented amber.";
    QString launch = "2003";
    QString notes = "fixture";
    // Indexed from 0, where Odosets is read by letter: slot 2 is 'C' and slot 25 is 'Z'.
    float profile[26] = {};
};

// One 3398-byte description record, laid out field by field.
QByteArray recordBytes(const RecordFields &f, qint64 number = 1)
{
    // Starting from spaces gives the stretch after the profile, bytes 2366 to 3397, the blank
    // filling that saveAndReadBack expects from the writer.
    QByteArray bytes(3398, ' ');
    char *d = bytes.data();
    writeLittleEndian<qint64>(number, d);
    memset(d + 8, 0, 10);
    // The text fields follow one another without gaps, each offset being the previous one plus its
    // width, such as 18 + 60 = 78. Changing a width means moving everything after it.
    writeFixedText(f.name, d + 18, 60);
    writeFixedText(f.family, d + 78, 50);
    writeFixedText(f.gender, d + 128, 10);
    writeFixedText(f.company, d + 138, 60);
    writeFixedText(f.description, d + 198, 1300);
    writeFixedText(f.shortText, d + 1498, 50);
    writeFixedText(f.longText, d + 1548, 400);
    writeFixedText(f.launch, d + 1948, 10);
    writeFixedText(f.notes, d + 1958, 300);
    memset(d + 2258, 0, 4);
    for (int i = 0; i < 26; ++i)
        writeFloat32(f.profile[i], d + 2262 + 4 * i);
    return bytes;
}

// The first record of a formats database: the column headings, as the
// database is written.
RecordFields titleRecord()
{
    // Every text field is replaced, the unused ones by empty strings, or the sample defaults would
    // end up in the title record. The profile stays all zero.
    RecordFields title;
    title.name = "Perfume Name";
    title.family = "Family";
    title.gender = "Gender";
    title.company = "Company Perfumer";
    title.description = "Description";
    title.shortText = "";
    title.longText = "";
    title.launch = "Launch";
    title.notes = "";
    return title;
}

} // namespace

// The temporary folder belongs to the test object and is removed with it, so files last across
// test functions within a run.
class TestPerfumeFormat : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

    // Returns the message of the exception thrown while reading, or a null string if the read
    // succeeds, so a missing error fails the comparison with the expected text. Exceptions not
    // derived from std::runtime_error pass through.
    static QString readError(const QString &path, int record)
    {
        try {
            PerfumeFormat format(path, record);
        } catch (const std::runtime_error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

private slots:
    // Case and surrounding blanks don't matter, as "  ANY " shows. Empty text gives 3, Unknown,
    // and not the 0 that a default-constructed Gender holds.
    void genderWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("word");
        QTest::newRow("Feminine") << "Feminine" << 2 << "Female";
        QTest::newRow("Masculine") << "Masculine" << 1 << "Male";
        QTest::newRow("all") << "all" << 0 << "Unisex";
        QTest::newRow("any, blanks") << "  ANY " << 0 << "Unisex";
        QTest::newRow("Unisex") << "Unisex" << 0 << "Unisex";
        QTest::newRow("Male") << "Male" << 1 << "Male";
        QTest::newRow("Female") << "Female" << 2 << "Female";
        QTest::newRow("Unknown") << "Unknown" << 3 << "Unknown";
        QTest::newRow("empty") << "" << 3 << "Unknown";
        QTest::newRow("other") << "children" << 3 << "Unknown";
    }

    void genderWords()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, word);
        const Gender g = Gender::fromString(text);
        QCOMPARE(g.value(), value);
        QCOMPARE(g.toString(), word);
        QCOMPARE(g.toDisplayString(), word); // no translation installed
        QVERIFY(g == value);
        QVERIFY(g == text);
        // The word given out must parse back to the same value, so "Masculine" becomes "Male",
        // which again yields 1.
        QVERIFY(g == Gender::fromString(word));
    }

    void genderValues()
    {
        Gender g;
        QCOMPARE(g.value(), 0);
        // A number outside the known range counts as Unknown: after assigning 7, the object equals
        // Gender(3).
        g = 7;
        QCOMPARE(g.toString(), QString("Unknown"));
        QVERIFY(g == Gender(3));
        QVERIFY(g != 1);
        QVERIFY(Gender(2) != Gender(1));
        // Comparison with a string goes through parsing, and a single letter is enough to match.
        QVERIFY(Gender(1) == QString("m"));
    }

    void defaultsAndSharing()
    {
        // Taken before construction, since the default launch is the current time. The one second
        // of slack below absorbs small clock differences.
        const QDateTime before = QDateTime::currentDateTime();
        PerfumeFormat a;
        QCOMPARE(a.name(), QString("Untitled"));
        QCOMPARE(a.family(), QString("Untitled family"));
        QCOMPARE(a.gender().toString(), QString("Unisex"));
        QVERIFY(a.description().isEmpty());
        QVERIFY(a.profile().isNull());
        QVERIFY(a.launch() >= before.addSecs(-1));

        // Copies share their data, so each setter called on b is visible through a. Code that
        // needs an independent format can't get one by plain copying.
        PerfumeFormat b = a;
        b.setName("Shared");
        // Descriptors are trimmed and stored with a newline after each; one made only of blanks is
        // ignored, leaving just "musk\n".
        b.addDescriptor("  musk ");
        b.addDescriptor("   ");
        b.setGender(Gender(2));
        QCOMPARE(a.name(), QString("Shared"));
        QCOMPARE(a.description(), QString("musk\n"));
        QCOMPARE(a.gender().value(), 2);
        PerfumeFormat c(std::move(b));
        QCOMPARE(c.name(), QString("Shared"));
    }

    void odourDescriptionTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::newRow("name and family") << "Rose/Floral" << "Rose" << "Floral";
        // Blank pieces are dropped before name and family are assigned, so a lone piece after the
        // slash becomes the name. In the same way " Rose / / Chypre" gives Chypre as the family,
        // not an empty one.
        QTest::newRow("family alone") << "/Floral" << "Floral" << "Untitled family";
        QTest::newRow("no slash") << "  Green Rose  " << "Green Rose" << "Untitled family";
        QTest::newRow("blank") << "      " << "Untitled" << "Untitled family";
        QTest::newRow("blank pieces") << " Rose / / Chypre" << "Rose" << "Chypre";
    }

    void odourDescriptionTitles()
    {
        QFETCH(QString, title);
        const QString path = write("title.brv", brvBytes(title, {}, Odosets()));
        const PerfumeFormat f(path, 1);
        QTEST(f.name(), "name");
        QTEST(f.family(), "family");
    }

    // Sizes from 577 to 640 bytes are accepted, and these rows pin the upper edge. Below 577 the
    // read throws, as readErrors shows with 500 bytes.
    void odourDescriptionFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("577 bytes") << 577 << true;
        QTest::newRow("600 bytes") << 600 << true;
        QTest::newRow("640 bytes") << 640 << true;
        QTest::newRow("641 bytes") << 641 << false;
    }

    void odourDescriptionFile()
    {
        QFETCH(int, size);
        QFETCH(bool, recognised);
        Odosets profile;
        profile['A'] = 12.5;
        // The smallest step the file can hold, stored as the integer 1.
        profile['Z'] = 0.0001;
        const QString path = write("fixture.BRV",
                                   brvBytes("Citrus Test/Hesperidic", {"bergamot", "", "lemon"},
                                            profile, size));
        // This kind of file holds one description, so the record number 99 has no effect. The
        // upper-case extension is recognised too.
        const PerfumeFormat f(path, 99);
        // A file that is too long is not an error: the constructor returns normally and the object
        // keeps its defaults.
        if (!recognised) {
            QCOMPARE(f.name(), QString("Untitled"));
            QVERIFY(f.profile().isNull());
            return;
        }
        QCOMPARE(f.name(), QString("Citrus Test"));
        QCOMPARE(f.family(), QString("Hesperidic"));
        // The empty middle word leaves no blank line behind.
        QCOMPARE(f.description(), QString("bergamot\nlemon\n"));
        QCOMPARE(f.profile()['A'], 12.5);
        QCOMPARE(f.profile()['Z'], 0.0001);
        // The layout has no date, gender or company, so launch comes from the file's modification
        // time and the other two keep their defaults.
        QCOMPARE(f.launch(), QFileInfo(path).lastModified());
        QCOMPARE(f.gender().value(), 0);
        QVERIFY(f.companyPerfumer().isEmpty());
    }

    void readErrors()
    {
        // Messages carry the file name without its folder. An absent file gets the same message as
        // one that can't be opened.
        QCOMPARE(readError(write("short.brv", brvBytes("Short", {}, Odosets(), 500)), 1),
                 QString("Couldn't read file: 'short.brv'"));
        QCOMPARE(readError(m_dir.filePath("absent.kvc"), 1),
                 QString("No permission for open file: 'absent.kvc'"));
        const QString empty = write("empty.kvc", QByteArray());
        QCOMPARE(readError(empty, 1), QString("No data found in format file: 'empty.kvc'"));
        // Reading an empty file also deletes it from disk, so the path can't be used again after
        // this error.
        QVERIFY(!QFile::exists(empty));
        QCOMPARE(readError(write("short.kvc", QByteArray(3000, ' ')), 1),
                 QString("Couldn't read file: 'short.kvc'"));
    }

    // The two extra bytes are the padding of a database slot; a .kvc file may carry them. Its
    // record number is ignored, so 5 still reads the only record.
    void savedDescription_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("record");
        QTest::newRow("3398 bytes") << 3398 << 1;
        QTest::newRow("3400 bytes, record 5") << 3400 << 5;
    }

    void savedDescription()
    {
        QFETCH(int, size);
        QFETCH(int, record);
        RecordFields fields;
        fields.profile[2] = 30.5f;
        fields.profile[25] = 4.0f;
        QByteArray bytes = recordBytes(fields);
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        const PerfumeFormat f(write("amber.kvc", bytes), record);
        QCOMPARE(f.name(), fields.name);
        QCOMPARE(f.family(), fields.family);
        QCOMPARE(f.gender().toString(), QString("Female"));
        QCOMPARE(f.companyPerfumer(), fields.company);
        QCOMPARE(f.description(), fields.description);
        QCOMPARE(f.shortText(), fields.shortText);
        QCOMPARE(f.longText(), fields.longText);
        QCOMPARE(f.notes(), fields.notes);
        // Only the year is stored, so the date comes back as midnight on 1 January.
        QCOMPARE(f.launch(), QDateTime(QDate(2003, 1, 1), QTime(0, 0)));
        QCOMPARE(f.profile()['C'], 30.5);
        QCOMPARE(f.profile()['Z'], 4.0);
    }

    // 1991 is the first year taken from the text. Earlier years and text that isn't a number fall
    // back to the file's modification time.
    void launchYear_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("fromYear");
        QTest::newRow("1990") << "1990" << false;
        QTest::newRow("1991") << "1991" << true;
        QTest::newRow("not a year") << "Launch" << false;
    }

    void launchYear()
    {
        QFETCH(QString, year);
        QFETCH(bool, fromYear);
        RecordFields fields;
        fields.launch = year;
        fields.gender = "";
        const QString path = write("launch.kvc", recordBytes(fields));
        const PerfumeFormat f(path, 1);
        // The year 1991 is fixed here because a single row sets fromYear; another such row would
        // need the expected date built from `year`.
        QCOMPARE(f.launch(), fromYear ? QDateTime(QDate(1991, 1, 1), QTime(0, 0))
                                      : QFileInfo(path).lastModified());
        QCOMPARE(f.gender().value(), 3);
    }

    // Slots are 3400 bytes, a 3398-byte record plus two zero bytes, but the last record has no
    // padding. The file is thus 55 * 3400 - 2 = 186998 bytes, and a count by plain division would
    // give 54.
    void formatsDatabase()
    {
        QByteArray bytes;
        bytes += recordBytes(titleRecord(), 1) + QByteArray(2, '\0');
        for (int n = 2; n <= 55; ++n) {
            RecordFields f;
            f.name = QString("Invented %1").arg(n);
            f.profile[0] = float(n);
            bytes += recordBytes(f, n);
            if (n < 55)
                bytes += QByteArray(2, '\0');
        }
        const QString path = write("FormatDB.DAT", bytes);
        QCOMPARE(PerfumeFormat::databaseRecordCount(path), 55);
        // Record 1 is the title record and reads like any other. Its gender text is the heading
        // "Gender", which parses as Unknown.
        QCOMPARE(PerfumeFormat(path, 1).name(), QString("Perfume Name"));
        QCOMPARE(PerfumeFormat(path, 1).gender().value(), 3);
        const PerfumeFormat last(path, 55);
        QCOMPARE(last.name(), QString("Invented 55"));
        QCOMPARE(last.profile()['A'], 55.0);
        // One past the last record throws; it does not fall back to defaults.
        QCOMPARE(readError(path, 56), QString("Couldn't read file: 'FormatDB.DAT'"));

        // One slot is no database.
        const QString single = write("ONE.DAT", bytes.left(3400));
        QCOMPARE(PerfumeFormat(single, 1).name(), QString("Untitled"));
        QCOMPARE(PerfumeFormat::databaseRecordCount(single), 0);
        // Nor is a file of another kind.
        QCOMPARE(PerfumeFormat(write("other.txt", bytes), 2).name(), QString("Untitled"));
    }

    void saveAndReadBack()
    {
        const PerfumeFormat format;
        // The path has no extension, so save adds ".kvc".
        QVERIFY(PerfumeFormat::save(m_dir.filePath("design"), format));
        const QString saved = m_dir.filePath("design.kvc");
        QCOMPARE(QFileInfo(saved).size(), 3398);
        const PerfumeFormat back(saved, 1);
        QCOMPARE(back.name(), format.name());
        QCOMPARE(back.family(), format.family());
        QCOMPARE(back.gender().toString(), QString("Unisex"));
        QCOMPARE(back.description(), format.description());
        QCOMPARE(back.notes(), format.notes());
        QVERIFY(back.profile().isNull());
        // The default launch is the current time, of which only the year survives saving.
        QCOMPARE(back.launch(), QDateTime(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0)));

        // The written record is the one the reader's layout expects.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(readLittleEndian<qint64>(bytes.constData()), 1);
        QCOMPARE(bytes.mid(8, 10), QByteArray(10, '\0'));
        QCOMPARE(bytes.mid(2258, 4), QByteArray(4, '\0'));
        // The profile ends at 2262 + 4 * 26 = 2366, and the remaining 1032 bytes of the record
        // must be spaces.
        QCOMPARE(bytes.mid(2366), QByteArray(1032, ' '));
    }

    void writtenBytesReadBack()
    {
        PerfumeFormat format;
        format.setName("Tidewrack Test");
        format.setFamily("Aromatic");
        format.setGender(Gender(Gender::Male));
        // Two words more than the 20 slots of an odour description file, so the first part can
        // check the cut and the database part that a record keeps all 22.
        for (int i = 1; i <= 22; ++i)
            format.addDescriptor(QString("word%1").arg(i));
        format.addDescriptor(QString());
        Odosets profile;
        profile['H'] = 25;
        profile['W'] = 12.5;
        format.setProfile(profile);

        // An odour description file keeps name, family, 20 words and the profile.
        const QByteArray brv = PerfumeFormat::brvBytes(format);
        QCOMPARE(brv.size(), PerfumeFormat::BrvSize);
        const PerfumeFormat single(write("WRITTEN.BRV", brv), 1);
        QCOMPARE(single.name(), QString("Tidewrack Test"));
        QCOMPARE(single.family(), QString("Aromatic"));
        QCOMPARE(single.description().count('\n'), 20);
        QVERIFY(single.description().startsWith("word1\nword2\n"));
        QVERIFY(single.description().endsWith("word20\n"));
        QCOMPARE(single.profile().toString(), QString("H=25 W=12.5 "));
        // Male was set above, but this layout has no gender field, so the reader reports its
        // default.
        QCOMPARE(single.gender().toString(), QString("Unisex"));

        // Records numbered and joined in 3400-byte slots make a formats database.
        QByteArray database = PerfumeFormat::recordBytes(format, 1) + QByteArray(2, '\0');
        // The first record's bytes are already in `database`, so renaming the format affects only
        // the second.
        format.setName("Second");
        database += PerfumeFormat::recordBytes(format, 2);
        QCOMPARE(readLittleEndian<qint64>(database.constData() + 3400), 2);
        const QString path = write("FormatDB.DAT", database);
        QCOMPARE(PerfumeFormat::databaseRecordCount(path), 2);
        const PerfumeFormat second(path, 2);
        QCOMPARE(second.name(), QString("Second"));
        QCOMPARE(second.gender().toString(), QString("Male"));
        QCOMPARE(second.profile().toString(), QString("H=25 W=12.5 "));
        // Trimming removes the newline after the last word; without it, split would return a 23rd,
        // empty piece.
        QCOMPARE(second.description().trimmed().split('\n').size(), 22);
    }

    void saveKeepsNameAndReplacesLongerFile()
    {
        // Longer than a record, so a save that overwrote without truncating would leave a tail and
        // fail the size check below.
        const QString path = write("Longer.KVC", QByteArray(5000, 'x'));
        PerfumeFormat format;
        format.setName("Oud Test");
        format.setGender(Gender::fromString("masc"));
        format.setDescription("oud\nsaffron\n");
        format.setLaunch(QDateTime(QDate(2012, 6, 1), QTime(12, 0)));
        Odosets profile;
        profile['K'] = 42.25;
        format.setProfile(profile);
        format.setNotes(QString(200, QChar(0x00e9))); // 400 bytes of UTF-8
        QVERIFY(PerfumeFormat::save(path, format));
        // An upper-case ".KVC" already counts as the extension, so no second one is added.
        QVERIFY(!QFile::exists(path + ".kvc"));
        QCOMPARE(QFileInfo(path).size(), 3398);
        const PerfumeFormat back(path, 1);
        QCOMPARE(back.name(), QString("Oud Test"));
        QCOMPARE(back.gender().toString(), QString("Male"));
        // The trailing newline is lost in the fixed-width field.
        QCOMPARE(back.description(), QString("oud\nsaffron"));
        QCOMPARE(back.launch(), QDateTime(QDate(2012, 1, 1), QTime(0, 0)));
        QCOMPARE(back.profile()['K'], 42.25);
        // The notes field is 300 bytes and this character takes two in UTF-8, so 150 of the 200
        // fit.
        QCOMPARE(back.notes(), QString(150, QChar(0x00e9)));
    }

    // The written database is the layout the reader takes: title record,
    // records numbered from 2 in 3400-byte slots, ending after the last record.
    void saveDatabase()
    {
        QList<PerfumeFormat> formats;
        QByteArray expected;
        expected += recordBytes(titleRecord(), 1);
        for (int n = 2; n <= 4; ++n) {
            RecordFields f;
            f.name = QString("Invented %1").arg(n);
            // Differs from the "Feminine" default because the files are compared byte for byte and
            // the writer puts out its own word, "Female".
            f.gender = "Female";
            f.profile['Q' - 'A'] = float(10 * n);
            PerfumeFormat format;
            format.setName(f.name);
            format.setFamily(f.family);
            format.setGender(Gender::fromString("Female"));
            format.setCompanyPerfumer(f.company);
            format.setDescription(f.description);
            format.setShortText(f.shortText);
            format.setLongText(f.longText);
            // Any day in 2003 would do, as the record stores just the year.
            format.setLaunch(QDateTime(QDate(2003, 5, 1), QTime(0, 0)));
            format.setNotes(f.notes);
            Odosets profile;
            profile['Q'] = 10.0 * n;
            format.setProfile(profile);
            formats << format;
            expected += QByteArray(2, '\0') + recordBytes(f, n);
        }
        const QString path = m_dir.filePath("Written.DAT");
        // The finished database is 4 * 3400 - 2 = 13598 bytes, so leftovers from this longer file
        // would break the comparison.
        write("Written.DAT", QByteArray(20000, 'x'));
        QVERIFY(PerfumeFormat::saveDatabase(path, formats));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        // The count includes the title record, so three formats give 4 and record 3 is the second
        // format in the list.
        QCOMPARE(PerfumeFormat::databaseRecordCount(path), 4);
        QCOMPARE(PerfumeFormat(path, 3).name(), QString("Invented 3"));
        QCOMPARE(PerfumeFormat(path, 4).profile()['Q'], 40.0);

        // Must come before the call that triggers the warning. Qt Test also fails the test if the
        // announced message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saveRecord: Error opening file"));
        QVERIFY(!PerfumeFormat::saveDatabase(m_dir.filePath("no/such/folder/F.DAT"), formats));
    }

    // Missing folders are not created: save warns and returns false, where reading problems are
    // reported by exception.
    void saveFailure()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saveRecord: Error opening file"));
        QVERIFY(!PerfumeFormat::save(m_dir.filePath("no/such/folder/x"), PerfumeFormat()));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// its definition.
BRELVIK_TEST_MAIN(TestPerfumeFormat)
#include "tst_perfumeformat.moc"
