/*
 * Runs the file-based formulas store on a fresh temporary folder for each test and checks both its
 * answers and the bytes it leaves on disk. A save goes from a Formula to its formula file, then to
 * a slot of the index USRFORM.DAT, and then to the copies, a CSV file in Archive and a growing
 * history in Recovery. Tests often open a second store on the same files, so that what they read
 * comes from disk and not from memory. Materials come from a fake set through setRmService, whose
 * counters show whether a search on the pool touched it.
 */
#include "KVFileFormulasService.h"
#include "LogCapture.h"
#include "LookupMaterials.h"
#include "MeasureUnits.h"
#include "PrivateNotesTranslator.h"
#include "RecordUtils.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestUnits.h"
#include "TextMarkers.h"
#include "ValueRepository.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <stdexcept>

namespace {

// The shown form of the line that parts the public memo from the private notes. Formula files hold
// the form from untranslatedPrivateNotesMarker() instead, so a test can tell from the bytes
// whether the store converted it.
const QString translatedMarker = QStringLiteral("<===== Private notes, translated =====>");

// A materials store holding a few materials by Id; look-ups never insert.
// Every look-up goes through materialById, which counts what it missed and
// what was asked from another thread than the store's.
class FakeMaterials : public LookupMaterials
{
public:
    // The base is built before byId, so its constructor may keep this pointer but must not read
    // through it.
    FakeMaterials()
        : LookupMaterials(&byId)
    {
    }

    QHash<qint64, RawMaterial> byId;
    // Atomic because a wrong look-up could come from a pool thread while the test thread reads the
    // count.
    std::atomic<int> misses { 0 };
    // Look-ups made away from the thread that owns the store.
    std::atomic<int> foreignLookups { 0 };

    void add(qint64 id, const QString &name, const QString &stockRef, const QString &cas)
    {
        RawMaterial m;
        m.Id = id;
        m.Name = name;
        m.StockRef6 = stockRef;
        m.CasNo = cas;
        m.calculateGuid();
        byId.insert(id, m);
    }

    QList<RawMaterial> loadMaterials() override { return byId.values(); }
    QList<RawMaterial> visibleMaterials() override { return byId.values(); }
    QList<RawMaterial> allMaterials() override { return byId.values(); }
    RawMaterial &materialById(qint64 id) override
    {
        // The application object lives in the main thread, which also runs the tests, so a look-up
        // made by a search on the pool is counted here.
        if (QThread::currentThread() != qApp->thread())
            ++foreignLookups;
        if (!byId.contains(id))
            ++misses;
        return LookupMaterials::materialById(id);
    }
    // No test adds a material with Id 0, so a look-up by GUID, stock reference or name ends as a
    // miss. A search that used one of these would therefore fail the check on misses.
    RawMaterial &materialByGuid(RawMaterial::GUID) override { return materialById(0); }
    RawMaterial &materialByStockRef(const QString &) override { return materialById(0); }
    RawMaterial &materialByName(const QString &, bool) override { return materialById(0); }
};

// Sorted, because the order in which a search on the pool returns its formulas is not part of what
// is tested. Expected lists must be sorted too.
QStringList ids(const QList<Formular> &entries)
{
    QStringList codes;
    for (const Formular &e : entries)
        codes << e.Code.value();
    codes.sort();
    return codes;
}

} // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test function and each of its
// data rows. No row therefore sees files, codes or entries left by another; just the translator,
// the materials and the user values are shared.
class TestFormulasService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savesSlotFileAndCopies();
    void headerFieldsRoundTrip_data();
    void headerFieldsRoundTrip();
    void numbersNewEntries_data();
    void numbersNewEntries();
    void lookUpsBeforeTheFirstListing();
    void unreadableIndexRefusesSaves();
    void handsOutCodes_data();
    void handsOutCodes();
    void refusesUnsafeCodes_data();
    void refusesUnsafeCodes();
    void writesFormulaFileBeforeIndex();
    void failedHistoryKeepsCsvCopy();
    void folderThatRefusesWrites_data();
    void folderThatRefusesWrites();
    void historyGrowsBySection();
    void exportsWithoutPrivateNotes();
    void memoRoundTripsThroughStore();
    void rewriteMemoShortensFile();
    void formulaSharesEntryAndReadsLines();
    void formulaFileOfTooManyLinesIsRefused();
    void duplicateCodes();
    void trivialSearches();
    void searches_data();
    void searches();
    void searchesBesideIndexReading();

private:
    Formula newFormula(const QString &name, const QList<MaterialPair> &lines, const QString &memo);
    // Needs m_dir, so it works between init and cleanup and not in initTestCase.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Translates the private-notes marker, so the stored and shown forms differ.
    PrivateNotesTranslator m_translator { translatedMarker };
    FakeMaterials m_materials;
    // Declared before the store, so that the folder is also the later of the two to go if the
    // object is destroyed with both still set.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVFileFormulasService> m_store;
};

void TestFormulasService::initTestCase()
{
    QCoreApplication::installTranslator(&m_translator);
    m_materials.add(12, QStringLiteral("Rose oxide"), QStringLiteral("RX100"),
                    QStringLiteral("16409-43-1"));
    m_materials.add(1057, QStringLiteral("Bergamot oil"), QStringLiteral("BG200"),
                    QStringLiteral("8007-75-8"));
    // The quotes in the user's name are there on purpose: CSV output has to double them, and both
    // the archive copy and the export are checked for that.
    ValueRepository *values = Singleton<ValueRepository>::instance();
    values->insert(QStringLiteral("User"), new Value(QStringLiteral("Jane \"JD\" Doe")));
    values->insert(QStringLiteral("ShippingEmail"), new Value(QStringLiteral("jane@example.org")));
}

void TestFormulasService::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Just the formulas folder is made here. Archive and Recovery are left for the store to create
    // with the first copies, while a missing formulas folder makes a save fail.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("formulas")));
    m_store.reset(new KVFileFormulasService(path("formulas"), path("USRFORM.DAT")));
    m_store->setArchiveDir(path("Archive") + QLatin1Char('/'));
    m_store->setRecoveryDir(path("Recovery") + QLatin1Char('/'));
    // The store finds its materials through this global setting and not through its constructor,
    // so it has to be set before a test saves or reads lines.
    setRmService(&m_materials);
}

void TestFormulasService::cleanup()
{
    // The global pointer is cleared first, then the store goes, and the folder last, so that no
    // store is left pointing to a deleted folder.
    setRmService(nullptr);
    m_store.reset();
    m_dir.reset();
}

Formula TestFormulasService::newFormula(const QString &name, const QList<MaterialPair> &lines,
                                        const QString &memo)
{
    // The code stays empty, which makes saveFormula hand out the next one. A test that needs a
    // certain code sets it afterwards or sets the last number first.
    Formula f(name, QString());
    f.Data = lines;
    f.Memo = memo;
    return f;
}

void TestFormulasService::savesSlotFileAndCopies()
{
    m_store->setLastCode(41);
    // The spy is created after setLastCode, so the one signal counted below can come just from the
    // save.
    QSignalSpy spy(m_store.get(), &KVFileFormulasService::lastCode);
    Formula f = newFormula(
        QStringLiteral("rose blend"),
        { MaterialPair(m_materials.byId[12], 2.5), MaterialPair(m_materials.byId[1057], 0.25) },
        QStringLiteral("Warm rose heart with a long citrus top note line\n") + translatedMarker
            + QStringLiteral("secret"));
    f.Price = 12.3456;
    f.Rating = 5;
    f.Artical = 77;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(m_store->saveFormula(f));

    // The name is turned to capitals before the code is made from it: nextCode itself keeps the
    // case, as handsOutCodes shows, yet the code here is ROS00042 and not Ros00042.
    QCOMPARE(f.Name.value(), QStringLiteral("ROSE BLEND"));
    QCOMPARE(f.Code.value(), QStringLiteral("ROS00042"));
    QCOMPARE(f.Id.value(), 1LL);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 42);

    const QByteArray index = fileBytes(path("USRFORM.DAT"));
    // Slots start 100 bytes apart but hold 99 bytes, and the byte between is not written after the
    // last one. One entry thus gives 99 bytes and three give 299.
    QCOMPARE(index.size(), 99);
    // The fields follow each other without gaps: 25 bytes of name, 8 of code, then numbers of 2,
    // 8, 8, 2 and 2 bytes, 40 bytes of memo and 4 for Artical, which adds up to 99. Moving one
    // field would make existing index files unreadable.
    const char *slot = index.constData();
    QCOMPARE(QByteArray(slot, 25), QByteArray("ROSE BLEND               "));
    QCOMPARE(QByteArray(slot + 25, 8), QByteArray("ROS00042"));
    QCOMPARE(readLittleEndian<qint16>(slot + 33), qint16(7));
    // The time is stored as a floating-point count of days, which may not give back the exact
    // millisecond. Hence the second of leeway on both sides.
    const QDateTime written = oleDateToDateTime(readFloat64(slot + 35));
    QVERIFY(written >= before && written <= QDateTime::currentDateTime().addSecs(1));
    // The price is kept as a whole number of ten-thousandths, so 12.3456 becomes 123456.
    QCOMPARE(readLittleEndian<qint64>(slot + 43), qint64(123456));
    QCOMPARE(readLittleEndian<qint16>(slot + 51), qint16(1));
    // A rating is stored as 3 minus its value: 5 gives -2, 3 gives 0 and 1 gives 2.
    QCOMPARE(readLittleEndian<qint16>(slot + 53), qint16(-2));
    // The slot has room for the first 40 bytes of the memo. The whole text is in the formula file
    // alone, so the list read back below shows this cut form too.
    QCOMPARE(QByteArray(slot + 55, 40), QByteArray("Warm rose heart with a long citrus top n"));
    QCOMPARE(readLittleEndian<qint32>(slot + 95), qint32(77));

    // The file holds the marker in its untranslated form, while the CSV copy below has the
    // translated one. Private notes are part of both.
    QCOMPARE(fileBytes(path("formulas/ROS00042.KVF")),
             QByteArray("\"        12      1057\",\"       2.5       .25\",\"Warm rose heart with "
                        "a long citrus top note line\n")
                 + untranslatedPrivateNotesMarker().toUtf8() + "secret\"");

    // The CSV copy: banner, credit, owner, history line, then the block with
    // the private notes; fields with quotes have them doubled.
    const QStringList csv = QString::fromUtf8(fileBytes(path("Archive/ROS00042.CSV"))).split('\n');
    QVERIFY(csv.size() > 10);
    QCOMPARE(csv.at(0), QStringLiteral("\"B  R  E  L  V  I  K\""));
    QCOMPARE(csv.at(2), QStringLiteral("\"Formula owner: Jane \"\"JD\"\" Doe\""));
    // The time after the @ changes with each run, so just the start and the end of this line are
    // compared.
    QVERIFY2(csv.at(3).startsWith(QStringLiteral("\"ROS00042\",\"ROSE BLEND\",\"Formula History: ")
                                  + path("Recovery/ROS00042.TXT") + QStringLiteral("  @  ")),
             qPrintable(csv.at(3)));
    QVERIFY(csv.at(3).endsWith(QStringLiteral(" ..\"")));
    QCOMPARE(csv.at(4), QStringLiteral("\"Formula Name & Code\",\"ROSE BLEND\",\"ROS00042\""));
    QVERIFY(csv.join('\n').contains(translatedMarker + QStringLiteral("secret")));
    QVERIFY(QFile::exists(path("Recovery/ROS00042.TXT")));

    // A fresh store reads the entry back.
    KVFileFormulasService again(path("formulas"), path("USRFORM.DAT"));
    const QList<Formular> entries = again.formulas();
    QCOMPARE(entries.size(), 1);
    const Formular &e = entries.first();
    QCOMPARE(e.Name.value(), QStringLiteral("ROSE BLEND"));
    QCOMPARE(e.Code.value(), QStringLiteral("ROS00042"));
    QCOMPARE(e.Price.value(), 12.3456);
    QCOMPARE(e.Rating.value(), 5);
    QCOMPARE(e.Artical.value(), 77);
    QCOMPARE(e.Id.value(), 1LL);
    QCOMPARE(e.Hidden.value(), false);
    QCOMPARE(e.Memo.value(), QStringLiteral("Warm rose heart with a long citrus top n"));
}

void TestFormulasService::headerFieldsRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("rating");
    QTest::addColumn<double>("price");
    QTest::addColumn<QByteArray>("nameField");
    QTest::addColumn<qint16>("ratingField");
    QTest::addColumn<qint64>("priceField");
    QTest::addColumn<double>("priceRead");

    // A hidden formula is marked by $! before its name. The mark takes two of the 25 bytes, so a
    // hidden name has room for 23.
    QTest::newRow("hidden") << "ROSE" << true << 3 << 0.0 << QByteArray("$!ROSE                   ")
                            << qint16(0) << qint64(0) << 0.0;
    QTest::newRow("rating 1") << "A" << false << 1 << 12.3456
                              << QByteArray("A                        ") << qint16(2)
                              << qint64(123456) << 12.3456;
    // 0.00015 is one and a half ten-thousandths; 1 is stored and 0.0001 comes back, so a price
    // finer than four decimals does not survive a save.
    QTest::newRow("tiny price") << "B" << false << 5 << 0.00015
                                << QByteArray("B                        ") << qint16(-2)
                                << qint64(1) << 0.0001;
    // 24 letters and a two-byte character make 26 bytes. A cut at byte 25 would leave half a
    // character, so the name ends after 24 bytes and a blank fills the field.
    QTest::newRow("long name cut at a character")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX\u00e9") << false << 1 << 0.0
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX ") << qint16(2) << qint64(0) << 0.0;
}

void TestFormulasService::headerFieldsRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(bool, hidden);
    QFETCH(int, rating);
    QFETCH(double, price);
    QFETCH(QByteArray, nameField);
    QFETCH(qint16, ratingField);
    QFETCH(qint64, priceField);
    QFETCH(double, priceRead);

    Formular entry;
    entry.Name = name;
    entry.Code = QStringLiteral("X0001");
    entry.Hidden = hidden;
    entry.Rating = rating;
    entry.Price = price;
    QVERIFY(m_store->saveHeader(entry));
    const QByteArray index = fileBytes(path("USRFORM.DAT"));
    QCOMPARE(index.left(25), nameField);
    QCOMPARE(readLittleEndian<qint16>(index.constData() + 53), ratingField);
    QCOMPARE(readLittleEndian<qint64>(index.constData() + 43), priceField);

    // The list comes from a new store, so these values were read from the file. value(0) gives a
    // default entry if the list is empty, which lets the comparisons fail instead of reading past
    // the end.
    const Formular back
        = KVFileFormulasService(path("formulas"), path("USRFORM.DAT")).formulas().value(0);
    QCOMPARE(back.Hidden.value(), hidden);
    QCOMPARE(back.Rating.value(), rating);
    QCOMPARE(back.Price.value(), priceRead);
    QCOMPARE(back.Name.value().toUtf8(), nameField.mid(hidden ? 2 : 0).trimmed());
}

// The new Id has to be 4 whether the index ends with the last slot, at 299 bytes, or with one more
// byte. Dividing 299 by 100 and cutting the rest would count two entries and put the new one over
// the third.
void TestFormulasService::numbersNewEntries_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("no file") << 0 << 0 << 1LL;
    QTest::newRow("299 bytes") << 3 << 0 << 4LL;
    QTest::newRow("300 bytes") << 3 << 1 << 4LL;
}

void TestFormulasService::numbersNewEntries()
{
    QFETCH(int, entries);
    QFETCH(int, extraBytes);
    QFETCH(qint64, expected);

    for (int i = 1; i <= entries; ++i) {
        Formular e;
        e.Name = QStringLiteral("F%1").arg(i);
        e.Code = QStringLiteral("F%1").arg(i);
        QVERIFY(m_store->saveHeader(e));
        // saveHeader writes the new Id back into the entry. Ids count from 1 and follow the place
        // of the slot in the index.
        QCOMPARE(e.Id.value(), qint64(i));
    }
    if (extraBytes) {
        QFile file(path("USRFORM.DAT"));
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(extraBytes, '\0'));
    }
    // Guards the set-up itself: without the exact sizes of 299 and 300 bytes the rows would not
    // test the rounding. A missing file has size 0.
    QCOMPARE(QFileInfo(path("USRFORM.DAT")).size(),
             qint64(entries ? entries * 100 - 1 + extraBytes : 0));

    KVFileFormulasService store(path("formulas"), path("USRFORM.DAT"));
    Formular added;
    added.Name = QStringLiteral("NEW");
    added.Code = QStringLiteral("NEW00001");
    QVERIFY(store.saveHeader(added));
    QCOMPARE(added.Id.value(), expected);
    const QList<Formular> back = store.formulas();
    QCOMPARE(back.size(), int(expected));
    QCOMPARE(back.last().Code.value(), QStringLiteral("NEW00001"));
    QCOMPARE(back.last().Id.value(), expected);
}

// A formula opened before the list was read (the edit history replayed at
// start while the list loads) finds its entry, and saving it updates that
// entry instead of adding a second one.
void TestFormulasService::lookUpsBeforeTheFirstListing()
{
    Formula first = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1.0) }, QString());
    Formula second = newFormula(QStringLiteral("Iris"), { MaterialPair(m_materials.byId[12], 2.0) }, QString());
    QVERIFY(m_store->saveFormula(first));
    QVERIFY(m_store->saveFormula(second));
    const QByteArray index = fileBytes(path("USRFORM.DAT"));

    // A new store that has listed nothing yet. The calls below must get the index read by
    // themselves; formulas() is called just at the end, to count the entries.
    KVFileFormulasService started(path("formulas"), path("USRFORM.DAT"));
    QVERIFY(started.createdDate(second.Code).isValid());
    Formula opened = started.formula(second.Code, QStringLiteral("IRIS"));
    QCOMPARE(opened.Id.value(), 2LL);
    QCOMPARE(opened.Code.value(), second.Code.value());
    opened.Data = { MaterialPair(m_materials.byId[12], 3.0) };
    QVERIFY(started.saveFormula(opened));
    QCOMPARE(opened.Code.value(), second.Code.value());
    const QList<Formular> listed = started.formulas();
    QCOMPARE(listed.size(), 2);
    // The index keeps its size, so the save went into the slot of Id 2. An added third entry would
    // have made it 100 bytes longer.
    QCOMPARE(fileBytes(path("USRFORM.DAT")).size(), index.size());
}

// An index that holds formulas but cannot be read lists nothing; a save must
// not number a new formula from that empty list and write over the first.
void TestFormulasService::unreadableIndexRefusesSaves()
{
    Formula first = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1.0) }, QString());
    QVERIFY(m_store->saveFormula(first));
    // Past the size the store reads, as an index of very many formulas.
    QFile file(path("USRFORM.DAT"));
    // Growing the file keeps its first slot and puts it 100 bytes over 16 MB, so there is still a
    // formula to lose.
    QVERIFY(file.resize(16 * 1024 * 1024 + 100));
    // The first 200 bytes cover the slots of Ids 1 and 2, where a save that took the list for
    // empty or for nearly empty would write.
    const QByteArray head = fileBytes(path("USRFORM.DAT")).left(200);

    KVFileFormulasService started(path("formulas"), path("USRFORM.DAT"));
    LogCapture log;
    QVERIFY(started.formulas().isEmpty());
    Formula added = newFormula(QStringLiteral("Crash test"), { MaterialPair(m_materials.byId[12], 1.0) }, QString());
    QVERIFY(!started.saveFormula(added));
    Formular header;
    header.Name = QStringLiteral("NEW");
    header.Code = QStringLiteral("NEW00001");
    QVERIFY(!started.saveHeader(header));
    QCOMPARE(fileBytes(path("USRFORM.DAT")).left(200), head);
    QCOMPARE(QFileInfo(path("USRFORM.DAT")).size(), qint64(16 * 1024 * 1024 + 100));
    // One message for each of the two refused saves; the listing that failed before them does not
    // add to this count.
    QCOMPARE(log.containing("could not be read: nothing saved").size(), 2);
}

// A code has at most eight bytes: a number of at least five digits, and before it as much of the
// name as fits, up to three bytes. 41 gives 00042 and leaves three bytes, 99999 gives 100000 and
// leaves two, and 9999999 leaves none.
void TestFormulasService::handsOutCodes_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("prefix and number") << 41 << "Rose blend"
                                       << "Ros00042";
    QTest::newRow("short name") << 99999 << "AB"
                                << "AB100000";
    QTest::newRow("six digits shorten the prefix") << 99999 << "ROSE"
                                                   << "RO100000";
    QTest::newRow("eight digits leave no prefix") << 9999999 << "ROSE"
                                                  << "10000000";
    // Room is counted in UTF-8 bytes: the first letter takes two and T one, which fills the three
    // bytes, so the third letter is left out.
    QTest::newRow("multi-byte prefix")
        << 41 << QStringLiteral("\u00c9T\u00c9") << QStringLiteral("\u00c9T00042");
    // Codes become file names, so slashes, backslashes and control characters turn into
    // underscores, and so do a dot or a blank at the start.
    QTest::newRow("slash") << 41 << "a/b"
                           << "a_b00042";
    QTest::newRow("backslash and tab") << 41 << "\\\tc"
                                       << "__c00042";
    QTest::newRow("leading dot") << 41 << ".x"
                                 << "_x00042";
    QTest::newRow("leading blank") << 41 << " ab"
                                   << "_ab00042";
    // A prefix may look like a place-holder of QString::arg. Filling the number into a text that
    // already holds the prefix could replace the %2.
    QTest::newRow("place-holders stay text") << 41 << "%2x"
                                             << "%2x00042";
    QTest::newRow("empty name") << 0 << ""
                                << "00001";
}

void TestFormulasService::handsOutCodes()
{
    QFETCH(int, last);
    QFETCH(QString, name);
    QFETCH(QString, code);
    m_store->setLastCode(last);
    const QString next = m_store->nextCode(name);
    QCOMPARE(next, code);
    QVERIFY(next.toUtf8().size() <= 8);
    QVERIFY(KVFileFormulasService::isValidCode(next));
    // Asking for a code already uses up its number, even if no formula is saved with it.
    QCOMPARE(m_store->lastCodeNumber(), last + 1);
}

void TestFormulasService::refusesUnsafeCodes_data()
{
    QTest::addColumn<QString>("code");

    QTest::newRow("parent") << "..";
    QTest::newRow("dot") << ".";
    QTest::newRow("climbs out") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("leading dot") << ".hidden";
    QTest::newRow("control character") << "A\nB";
    QTest::newRow("surrounding blank") << " A1";
    QTest::newRow("nine bytes") << "ROS100000";
    // Five characters but nine bytes: four letters of two bytes and one of one byte. The limit
    // holds for bytes, as the code field of the index has eight.
    QTest::newRow("nine bytes of letters") << QStringLiteral("\u00e9\u00e9\u00e9\u00e9X");
}

void TestFormulasService::refusesUnsafeCodes()
{
    QFETCH(QString, code);
    QVERIFY(!KVFileFormulasService::isValidCode(code));

    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("m"));
    f.Code = code;
    QVERIFY(!m_store->saveFormula(f));
    QVERIFY(!QFile::exists(path("USRFORM.DAT")));
    // Hidden files are listed too, since a code such as .hidden would make one that a plain
    // listing leaves out.
    QCOMPARE(
        QDir(path("formulas")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    // Looks beside the formulas folder as well, which is where the code ../x would have put its
    // file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    Formular entry;
    entry.Code = code;
    QVERIFY(!m_store->saveHeader(entry));
    QVERIFY_EXCEPTION_THROWN(m_store->formulaData(code), std::runtime_error);
}

void TestFormulasService::writesFormulaFileBeforeIndex()
{
    // A dot inside a code is allowed; just one at the start is refused.
    QVERIFY(KVFileFormulasService::isValidCode(QStringLiteral("A.B")));
    // The formula file is written first, and this folder does not exist, so the save stops before
    // the index is touched. The other way round, the index would list a formula that has no lines
    // to open.
    m_store->setFormulasDir(path("missing"));
    Formula f = newFormula(QStringLiteral("Rose"), {}, QStringLiteral("m"));
    QVERIFY(!m_store->saveFormula(f));
    QVERIFY(!QFile::exists(path("USRFORM.DAT")));
    QVERIFY(m_store->formulas().isEmpty());
}

void TestFormulasService::failedHistoryKeepsCsvCopy()
{
    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("first"));
    QVERIFY(m_store->saveFormula(f));
    const QString csvPath = path("Archive/") + f.Code.value() + QStringLiteral(".CSV");
    const QByteArray csv = fileBytes(csvPath);
    QVERIFY(csv.contains("first"));

    // A regular file where a folder is needed: nothing can be created below it.
    writeBytes(path("blocker"), "not a folder");
    m_store->setRecoveryDir(path("blocker") + QLatin1Char('/'));
    f.Memo = QStringLiteral("second");
    // The formula itself is stored, so the save still answers true. The CSV copy stays at the
    // first version instead of getting ahead of a history that could not be written;
    // writeCsvAndTxt, called directly, reports the failure.
    QVERIFY(m_store->saveFormula(f));
    QCOMPARE(fileBytes(csvPath), csv);
    QVERIFY(m_store->memo(f.header) == QStringLiteral("second"));
    QVERIFY(!m_store->writeCsvAndTxt(f));
}

// A folder that refuses writes (here a regular file where the folder should
// be, which refuses the superuser too; a full disk answers the same): the
// save answers with a reason instead of throwing, and only the copies may be
// missing from a save that stands.
void TestFormulasService::folderThatRefusesWrites_data()
{
    // In the reasons %1 stands for the path of the blocking file and %2 for the five digits of the
    // code. They are compared as the start of the message, so text after them may differ.
    QTest::addColumn<QString>("refusing");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    QTest::newRow("formulas folder") << "formulas" << false << "Couldn't open file: %1/formulas/ROS";
    QTest::newRow("index") << "index" << false << "Couldn't write the formula index %1/USRFORM.DAT";
    QTest::newRow("archive") << "archive" << true << "Formula ROS%2 saved, but its copy %1/Archive/ROS%2.CSV could not be written";
    QTest::newRow("recovery") << "recovery" << true << "Formula ROS%2 saved, but its copy %1/Recovery/ROS%2.TXT could not be written";
}

void TestFormulasService::folderThatRefusesWrites()
{
    QFETCH(QString, refusing);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    writeBytes(path("blocker"), "not a folder");
    const QString blocked = path("blocker") + QLatin1Char('/');
    if (refusing == "formulas")
        m_store->setFormulasDir(blocked + "formulas");
    else if (refusing == "index")
        m_store->setFormulasFile(blocked + "USRFORM.DAT");
    else if (refusing == "archive")
        m_store->setArchiveDir(blocked + "Archive/");
    else
        m_store->setRecoveryDir(blocked + "Recovery/");

    // The next number is 7, so the code is ROS00007, which the last two reasons name.
    m_store->setLastCode(6);
    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("memo"));
    QString message;
    // The pattern fits a warning of whatever text. Qt Test also fails the row if no warning comes,
    // so a refused write has to be logged as well as reported in the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
    bool answer = false;
    try {
        answer = m_store->saveFormula(f, &message);
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(answer, saved);
    QVERIFY2(message.startsWith(reason.arg(path("blocker"), QStringLiteral("00007"))), qPrintable(message));
    if (saved) {
        // The formula itself is stored and reads back.
        QCOMPARE(m_store->formulaData(f.Code).lines.size(), 1);
        QCOMPARE(m_store->formulas().size(), 1);
    } else {
        // With the formulas folder refusing, the index was never reached; with the index refusing,
        // the formula file alone may be left and no entry lists it.
        QCOMPARE(m_store->formulas().size(), 0);
    }

    // A save with nothing refused says nothing.
    KVFileFormulasService sound(path("formulas"), path("USRFORM.DAT"));
    sound.setArchiveDir(path("Archive") + QLatin1Char('/'));
    sound.setRecoveryDir(path("Recovery") + QLatin1Char('/'));
    // A successful save must empty the message, so it starts with old text that would otherwise
    // stay.
    message = QStringLiteral("stale");
    Formula g = newFormula(QStringLiteral("Iris"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("memo"));
    QVERIFY(sound.saveFormula(g, &message));
    QCOMPARE(message, QString());
}

void TestFormulasService::historyGrowsBySection()
{
    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("v1"));
    QVERIFY(m_store->saveFormula(f));
    f.Memo = QStringLiteral("v2");
    QVERIFY(m_store->saveFormula(f));
    f.Memo = QStringLiteral("v3");
    QVERIFY(m_store->saveFormula(f));
    // The first save put the new Id and code into the same Formula, so the later two update its
    // entry instead of adding more.
    QCOMPARE(f.Id.value(), 1LL);
    QCOMPARE(m_store->formulas().size(), 1);

    const QString code = f.Code;
    const QString txt
        = QString::fromUtf8(fileBytes(path("Recovery/") + code + QStringLiteral(".TXT")));
    const QString rule = QString(76, QLatin1Char('=')) + QLatin1Char('\n');
    // Each saved version adds a section with two rules of 76 signs, so three saves give six.
    QCOMPARE(txt.count(rule), 6);
    QVERIFY(txt.startsWith(rule + QStringLiteral("\"") + code
                           + QStringLiteral("\",\"ROSE\",\"Archive Code: ") + code
                           + QStringLiteral("  @  ")));
    QVERIFY(txt.indexOf(QStringLiteral("\"v1\"")) < txt.indexOf(QStringLiteral("\"v2\"")));
    QVERIFY(txt.indexOf(QStringLiteral("\"v2\"")) < txt.indexOf(QStringLiteral("\"v3\"")));
    QVERIFY(txt.endsWith(QStringLiteral("\n\n\n")));

    // The CSV copy is replaced with each save and holds the newest version alone, while the
    // history keeps all three, oldest first.
    const QByteArray csv = fileBytes(path("Archive/") + code + QStringLiteral(".CSV"));
    QVERIFY(csv.contains("\"v3\""));
    QVERIFY(!csv.contains("\"v1\""));
}

void TestFormulasService::exportsWithoutPrivateNotes()
{
    // The name and version of the application make up the first field of the export, so they are
    // set before it is written.
    QCoreApplication::setApplicationName(QStringLiteral("Brelvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
    Formula f(QStringLiteral("ROSE"), QStringLiteral("ROS00042"));
    f.Data = { MaterialPair(m_materials.byId[12], 3) };
    f.Memo = QStringLiteral("public\n") + translatedMarker + QStringLiteral("private");

    QVERIFY(m_store->exportCsvFile(f, path("out.csv")));
    const QStringList lines = QString::fromUtf8(fileBytes(path("out.csv"))).split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("\"Brelvik 1.2\",\"https://brelvik.example\""));
    QVERIFY(
        lines.at(1).startsWith(QStringLiteral("\"Jane \"\"JD\"\" Doe\",\"jane@example.org\",\"")));
    QCOMPARE(lines.at(2), QStringLiteral("\"Formula Name & Code\",\"ROSE\",\"ROS00042\""));
    // The memo is cut where the marker begins. The line feed before the marker is public and
    // stays, which puts the closing quote on a line of its own.
    QCOMPARE(lines.at(4), QStringLiteral("\"public"));
    QCOMPARE(lines.at(5), QStringLiteral("\""));
    QVERIFY(!lines.join('\n').contains(QStringLiteral("private")));

    // An export does not create missing folders, unlike the copies of a save.
    QVERIFY(!m_store->exportCsvFile(f, path("no/such/folder/out.csv")));
    QVERIFY(!QFile::exists(path("no")));
}

void TestFormulasService::memoRoundTripsThroughStore()
{
    const QString shown
        = QStringLiteral("a \"quoted\" \",\" memo\n") + translatedMarker + QStringLiteral("notes");
    Formula f
        = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) }, shown);
    QVERIFY(m_store->saveFormula(f));
    const QString code = f.Code;

    const QByteArray stored = fileBytes(m_store->formulaFilePath(code));
    // The bytes are checked before the memo is read back, as a store that skipped the conversion
    // both ways would also return the same text.
    QVERIFY(stored.contains(untranslatedPrivateNotesMarker().toUtf8()));
    QVERIFY(!stored.contains(translatedMarker.toUtf8()));

    QCOMPARE(m_store->formulaData(code).memo, shown);
    QCOMPARE(m_store->memo(f.header), shown);

    // An empty memo and a one-character memo, through the header save.
    for (const QString &memo : { QString(), QStringLiteral("x"), QStringLiteral("\"") }) {
        f.header.Memo = memo;
        QVERIFY(m_store->saveHeader(f.header));
        QCOMPARE(m_store->formulaData(code).memo, memo);
        QCOMPARE(m_store->memo(f.header), memo);
        // saveHeader rewrites the memo in the formula file, and the one line has to come through
        // that.
        QCOMPARE(m_store->formulaData(code).count(), 1);
    }
}

void TestFormulasService::rewriteMemoShortensFile()
{
    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("a long memo with \",\" inside it"));
    QVERIFY(m_store->saveFormula(f));
    const QString filePath = m_store->formulaFilePath(f.Code);

    f.header.Memo = QStringLiteral("short");
    QVERIFY(m_store->rewriteMemo(f.header));
    // Compared to the last byte, because a shorter text written over a longer one without cutting
    // the file would leave the old end behind.
    QCOMPARE(fileBytes(filePath), QByteArray("\"        12\",\"         1\",\"short\""));
    QCOMPARE(m_store->memo(f.header), QStringLiteral("short"));
    // rewriteMemo changes the formula file and not the index, so the list keeps the old memo. At
    // 30 characters it also fits the slot uncut.
    QCOMPARE(m_store->formulas().first().Memo.value(),
             QStringLiteral("a long memo with \",\" inside it"));

    // A file that is not a formula file is left alone.
    writeBytes(filePath, "no separators here");
    QVERIFY(!m_store->rewriteMemo(f.header));
    QCOMPARE(fileBytes(filePath), QByteArray("no separators here"));
    Formular missing;
    missing.Code = QStringLiteral("NONE");
    QVERIFY(!m_store->rewriteMemo(missing));
    QVERIFY(!QFile::exists(m_store->formulaFilePath(QStringLiteral("NONE"))));
}

void TestFormulasService::formulaFileOfTooManyLinesIsRefused()
{
    QByteArray bytes = "\"";
    // One Id more than the limit of 650 and no quantities at all. Pairing the lists would give no
    // lines, yet the file is refused, as each list is counted by itself.
    for (int i = 0; i < 651; ++i)
        bytes += "        12";
    bytes += "\",\"\",\"a memo that still reads\"";
    QFile file(path("formulas/LONG0001.KVF"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Formula file refused"));
    try {
        m_store->formulaData(QStringLiteral("LONG0001"));
        QFAIL("no error raised");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromStdString(error.what()).contains("more than 650 lines"),
                 error.what());
    }
    Formular entry;
    entry.Code = QStringLiteral("LONG0001");
    // The memo can still be read from a file whose lines are refused, so the text is not lost with
    // them.
    QCOMPARE(m_store->memo(entry), QStringLiteral("a memo that still reads"));
}

void TestFormulasService::formulaSharesEntryAndReadsLines()
{
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    QVERIFY(useGramsStoredKilogramsShown());

    Formula f = newFormula(QStringLiteral("Rose"),
                           { MaterialPair(m_materials.byId[12], 2.5),
                             MaterialPair(m_materials.byId[1057], 1234567.0),
                             MaterialPair(RawMaterial(), 500.0) },
                           QStringLiteral("m"));
    // The lines are in the stored unit both ways, whatever unit is shown.
    QVERIFY(m_store->saveFormula(f));
    // The unit is changed between saving and reading. If amounts were converted to the shown unit
    // on either way, 2.5 would come back wrong by a factor of 1000.
    QVERIFY(units->setDisplayedUnit(QStringLiteral("g")));
    const QString code = f.Code;
    m_store->formulas();

    // The name given here differs from the stored ROSE on purpose. formula() puts it on the entry
    // that the store itself holds, which is why formular() answers with it afterwards.
    const Formula opened = m_store->formula(code, QStringLiteral("OTHER NAME"));
    const QList<MaterialPair> lines = opened.Data;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).material.Name.value(), QStringLiteral("Rose oxide"));
    QCOMPARE(lines.at(0).amount, 2.5);
    QCOMPARE(lines.at(1).material.Name.value(), QStringLiteral("Bergamot oil"));
    QCOMPARE(lines.at(1).amount, 1234567.0);
    // The empty material was stored with its Id -1 and stays unknown.
    QVERIFY(!lines.at(2).material.isValid());
    QCOMPARE(lines.at(2).amount, 500.0);
    QCOMPARE(m_store->formular(code).Name.value(), QStringLiteral("OTHER NAME"));
    QCOMPARE(opened.Id.value(), 1LL);

    // Opening a formula by an unknown code throws, while asking for a memo gives an empty text.
    QVERIFY_EXCEPTION_THROWN(m_store->formula(QStringLiteral("NONE"), QString()),
                             std::runtime_error);
    QCOMPARE(m_store->memo(m_store->formular(QStringLiteral("NONE"))), QString());

    // Lists of different lengths give the shorter one.
    writeBytes(m_store->formulaFilePath(code), "\"  12  1057\",\"  1\",\"m\"");
    QCOMPARE(m_store->formulaData(code).count(), 1);
}

void TestFormulasService::duplicateCodes()
{
    for (const QString &name : { QStringLiteral("FIRST"), QStringLiteral("SECOND") }) {
        // A new entry each time, so the second save has no Id yet and gets its own slot although
        // the code is taken. Look-ups by code then give the later one.
        Formular e;
        e.Name = name;
        e.Code = QStringLiteral("DUP00001");
        QVERIFY(m_store->saveHeader(e));
    }
    KVFileFormulasService store(path("formulas"), path("USRFORM.DAT"));
    QCOMPARE(store.formulas().size(), 2);
    QCOMPARE(store.formular(QStringLiteral("DUP00001")).Name.value(), QStringLiteral("SECOND"));
    QCOMPARE(store.createdDate(QStringLiteral("DUP00001")), QDate::currentDate());
    // An unknown code is no error here: the date is null and the entry has the Id -1.
    QVERIFY(store.createdDate(QStringLiteral("NONE")).isNull());
    QCOMPARE(store.formular(QStringLiteral("NONE")).Id.value(), -1LL);
}

void TestFormulasService::trivialSearches()
{
    Formula f = newFormula(QStringLiteral("Rose"), { MaterialPair(m_materials.byId[12], 1) },
                           QStringLiteral("m"));
    QVERIFY(m_store->saveFormula(f));
    // With no material and no text there is nothing to search for. The future comes back at once,
    // finished and cancelled, and the last results hold all formulas, so a caller has to tell this
    // from a search that found nothing.
    for (const QFuture<QList<Formular>> &future :
         { m_store->formulasWithMaterial(0), m_store->formulasWithMaterial(-3),
           m_store->deepSearchFormulas(QString()) }) {
        QVERIFY(future.isStarted());
        QVERIFY(future.isFinished());
        QVERIFY(future.isCanceled());
        QCOMPARE(future.resultCount(), 0);
        QCOMPARE(m_store->lastResults().size(), 1);
    }
}

// A materialId above 0 searches by material, otherwise the text is used. The codes follow from the
// order of saving in searches(), which starts at 1: ROS00001 has both materials and BER00002 has
// just bergamot.
void TestFormulasService::searches_data()
{
    QTest::addColumn<qint64>("materialId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("material in last line")
        << 1057LL << QString() << QStringList { "BER00002", "ROS00001" };
    QTest::newRow("material in one") << 12LL << QString() << QStringList { "ROS00001" };
    QTest::newRow("memo, any case") << 0LL << "HEART" << QStringList { "ROS00001" };
    QTest::newRow("material name") << 0LL << "oxide" << QStringList { "ROS00001" };
    // Text is compared with the data of the materials in a formula too, regardless of case: bg2 is
    // part of BG200, the bergamot oil that both formulas contain.
    QTest::newRow("stock reference") << 0LL << "bg2" << QStringList { "BER00002", "ROS00001" };
    QTest::newRow("CAS number") << 0LL << "8007-75" << QStringList { "BER00002", "ROS00001" };
    QTest::newRow("memo past a separator") << 0LL << "tail" << QStringList { "BER00002" };
    QTest::newRow("nothing") << 0LL << "vanilla" << QStringList();
}

void TestFormulasService::searches()
{
    QFETCH(qint64, materialId);
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    const RawMaterial rose = m_materials.byId[12];
    const RawMaterial bergamot = m_materials.byId[1057];
    Formula a
        = newFormula(QStringLiteral("Rose"), { MaterialPair(rose, 1), MaterialPair(bergamot, 2) },
                     QStringLiteral("rose heart"));
    Formula b = newFormula(QStringLiteral("Bergamot"), { MaterialPair(bergamot, 1) },
                           QStringLiteral("head \",\" tail"));
    // Hidden, and holding everything searched for.
    Formula c
        = newFormula(QStringLiteral("Hidden"), { MaterialPair(rose, 1), MaterialPair(bergamot, 1) },
                     QStringLiteral("heart oxide tail"));
    c.Hidden = true;
    Formula d
        = newFormula(QStringLiteral("Lost"), { MaterialPair(rose, 1) }, QStringLiteral("heart"));
    Formula e = newFormula(QStringLiteral("Empty"), {}, QStringLiteral("nothing here"));
    for (Formula *f : { &a, &b, &c, &d, &e })
        QVERIFY(m_store->saveFormula(*f));
    // The entry stays in the index with its memo, but the file is gone. As d is not among the
    // finds for heart, the search goes by the file, and the missing one must not stop it.
    QVERIFY(QFile::remove(m_store->formulaFilePath(d.Code)));
    QCOMPARE(m_store->formulas().size(), 5);

    // Saving and listing may have looked up materials, so the counts start again for the search
    // alone.
    m_materials.misses = 0;
    m_materials.foreignLookups = 0;
    QFuture<QList<Formular>> future = materialId > 0 ? m_store->formulasWithMaterial(materialId)
                                                     : m_store->deepSearchFormulas(text);
    // Starting a search empties the last results, so old finds are not shown as new ones while it
    // runs.
    QVERIFY(m_store->lastResults().isEmpty());
    future.waitForFinished();
    // A search that finds nothing ends normally; just the trivial ones are cancelled.
    QVERIFY(!future.isCanceled());
    QCOMPARE(ids(future.result()), found);
    // The future can be finished before the last results are set, so this lets the event loop run
    // until they are.
    QTRY_COMPARE(ids(m_store->lastResults()), found);
    QCOMPARE(m_materials.misses.load(), 0);
    QCOMPARE(m_materials.foreignLookups.load(), 0); // the pool never reads the store
}

void TestFormulasService::searchesBesideIndexReading()
{
    const RawMaterial rose = m_materials.byId[12];
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        Formula f = newFormula(QStringLiteral("F%1").arg(i), { MaterialPair(rose, i + 1) },
                               i % 3 ? QStringLiteral("plain") : QStringLiteral("marked"));
        // Of the 60 formulas 12 are hidden, which leaves 48 with the material. 20 are marked, and
        // 4 of those are hidden as well, so the text finds 16.
        f.Hidden = i % 5 == 0;
        QVERIFY(m_store->saveFormula(f));
        if (i % 3 == 0 && i % 5 != 0)
            expected << f.Code.value();
    }
    expected.sort();
    m_store->formulas();

    // The browser reads the index on the pool while searches run.
    std::atomic<bool> stop { false };
    // The task uses stop by reference, so it has to end before this function does.
    QFuture<void> reader = QtConcurrent::run([this, &stop] {
        while (!stop)
            m_store->formulas();
    });
    for (int round = 0; round < 20; ++round) {
        // The search by material is started second and is therefore the newest. Its 48 finds, not
        // the 16 of the text search, must be the last results in the end, whichever finishes
        // first.
        QFuture<QList<Formular>> byText = m_store->deepSearchFormulas(QStringLiteral("MARKED"));
        QFuture<QList<Formular>> byMaterial = m_store->formulasWithMaterial(12);
        QCOMPARE(ids(byText.result()), expected);
        QCOMPARE(byMaterial.result().size(), 48);
        QCoreApplication::processEvents();
    }
    // Set before the wait, as the reader loops until it sees this.
    stop = true;
    reader.waitForFinished();
    // Only the newest search sets the last results.
    QTRY_COMPARE(m_store->lastResults().size(), 48);
}

BRELVIK_TEST_MAIN(TestFormulasService)
#include "tst_formulasservice.moc"
