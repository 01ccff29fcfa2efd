/*
 * Exercises the stock side of KVFileDatabase against real files in a temporary folder. One group
 * of tests writes or plants the stock file and the movements file of a material, reads them back
 * and compares values and exact bytes; the files hold grams while the records in memory hold
 * kilograms. Another group works on the stock-use log: reading it into numbered formulas, marking,
 * adding and appending lines, caching and looking materials up. init() empties the stock folder
 * before each test, so none depends on files left by another.
 */
#include "KVFileDatabase.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestMaterialSource.h"
#include "TestUnits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds count movements, one a day, each 61 seconds later in its day than the one before. Even
// ones are stock in and odd ones stock out, and every third has a waste of 0.01, so both filled
// and empty fields get written. For n = 1 that is 2 January 09:16:31, out 0.5, price 13.5, balance
// 99. The balance just falls by one each time, below zero after 100; it is not the sum of the
// movements.
QList<StockInOut> movements(qint64 id, int count)
{
    QList<StockInOut> list;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 15, 30));
    for (int n = 0; n < count; ++n) {
        list << StockInOut(id, start.addDays(n).addSecs(n * 61), n % 2 ? 0.0 : 1.25 + n,
                           n % 2 ? 0.5 : 0.0, 12.5 + n, n % 3 ? 0.0 : 0.01, 100.0 - n,
                           QString("PO %1").arg(n));
    }
    return list;
}

} // namespace

class TestStockFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Set in init(), so the path helpers and database() are usable only from a test function on.
    QString m_stock;

    static MeasureUnits *units() { return Singleton<MeasureUnits>::instance(); }

    // Returns a new object on each call, so what it knows of the stock folder has to come from the
    // files.
    KVFileDatabase database() const
    {
        return KVFileDatabase(m_root.filePath("godwizard.ini"), m_stock,
                              m_root.filePath("units.ini"), m_root.filePath("currency.ini"));
    }

    QString stockFile(qint64 id) const { return m_stock + QString("/STK%1.KVS").arg(id); }
    QString movementsFile(qint64 id) const { return m_stock + QString("/InOut%1.KVS").arg(id); }

    // Compares field by field, with the sizes first so that at(n) stays in range. A failed
    // QCOMPARE returns from this helper only; the calling test then runs on, already marked as
    // failed.
    static void compareMovements(const QList<StockInOut> &actual, const QList<StockInOut> &expected)
    {
        QCOMPARE(actual.size(), expected.size());
        for (int n = 0; n < actual.size(); ++n) {
            QCOMPARE(actual.at(n).dateTime(), expected.at(n).dateTime());
            QCOMPARE(actual.at(n).stockIn(), expected.at(n).stockIn());
            QCOMPARE(actual.at(n).stockOut(), expected.at(n).stockOut());
            QCOMPARE(actual.at(n).price(), expected.at(n).price());
            QCOMPARE(actual.at(n).waste(), expected.at(n).waste());
            QCOMPARE(actual.at(n).balance(), expected.at(n).balance());
            QCOMPARE(actual.at(n).reference(), expected.at(n).reference());
            QCOMPARE(actual.at(n).materialId(), expected.at(n).materialId());
        }
    }

private slots:
    // QtTest calls this before each test function and before each row of a data-driven one.
    // Deleting the whole folder also removes its Backup subfolder and the log. The unit setting is
    // renewed as well, because the expected numbers rest on it: 1.25 in memory is 1250.00 in a
    // file.
    void init()
    {
        m_stock = m_root.filePath("Stock");
        QDir(m_stock).removeRecursively();
        QVERIFY(QDir().mkpath(m_stock));
        QVERIFY(useGramsStoredKilogramsShown());
    }

    void neitherFile()
    {
        KVFileDatabase db = database();
        StockInfo info;
        // The list starts with three movements to show that reading clears it instead of adding to
        // it. With no files the read still succeeds, and the price passed in fills all three price
        // fields.
        QList<StockInOut> list = movements(4, 3);
        QVERIFY(db.readStockInfo(4, info, list, 2.75));
        QVERIFY(list.isEmpty());
        QCOMPARE(info.priceLastPurchase(), 2.75);
        QCOMPARE(info.averagePrice(), 2.75);
        QCOMPARE(info.priceForCalculations(), 2.75);
        QCOMPARE(info.minimumStockLevel(), 1.0);   // 1000 g shown in kg
        QCOMPARE(info.minimumStockUse(), 0.0001); // 0.1 g
    }

    void roundTripInTheStoredUnit()
    {
        KVFileDatabase db = database();
        // The values differ from field to field where the types allow it, so that two swapped
        // fields would show in the line below.
        StockInfo info(2.5, 0.75, 10, 3.2, 3.1, 3.3, 1.5, "1,5", 400, 30, "12/3", 1.5, 0.2, "");
        const QList<StockInOut> written = movements(7, 150);
        QVERIFY(db.writeStockInfo(7, info, written, "ROSE ABSOLUTE TEST", "RAT-1"));

        // The caller's records keep their displayed-unit values.
        QCOMPARE(info.actualStock(), 2.5);
        QCOMPARE(written.at(0).stockIn(), 1.25);

        const QList<QByteArray> lines = fileBytes(stockFile(7)).split('\n');
        // One stock line and 200 movement lines: the 150 movements are filled up with 50 empty
        // ones.
        QCOMPARE(lines.size(), 1 + 200 + 1); // the last line feed leaves an empty piece
        // Weights are multiplied by 1000 while prices and the weighing adjustment stay as they
        // are. The fifth field is derived: 2500 in stock less 750 scheduled gives 1750.
        QCOMPARE(lines.at(0),
                 QByteArray("\"ROSE ABSOLUTE TEST\",\"RAT-1\",\"2500\",\"750\",\"1750\",\"10000\","
                            "\"3.2\",\"3.1\",\"3.3\",\"1500\",\"1,5\",\"400\",\"30\",\"12/3\","
                            "\"1.5\",\"200\",,"));
        // A movement in the stock file has six fields: a date without time, in, out, waste,
        // balance and reference. It has no price, and a zero amount is written as an empty field.
        QCOMPARE(lines.at(1), QByteArray("\"01-01-2024\",\"1250.00\",\"\",\"10.00\",\"100000.00\","
                                         "\"PO 0\""));
        // Pieces 1 to 150 are the movements, so 151 is the first filler line and 200 the last.
        QCOMPARE(lines.at(151), QByteArray("\"\",\"\",\"\",\"\",\"\",\"\""));
        QCOMPARE(lines.at(200), QByteArray("\"\",\"\",\"\",\"\",\"\",\"\""));
        const QList<QByteArray> current = fileBytes(movementsFile(7)).split('\n');
        QCOMPARE(current.size(), 151);
        // A line of the movements file has seven fields: the date has its time, and the price
        // stands between out and waste. This file gets no filler, so 150 lines and the empty last
        // piece make 151.
        QCOMPARE(current.at(1), QByteArray("\"02-01-2024@09:16:31\",\"\",\"500.00\",\"13.50\",\"\","
                                           "\"99000.00\",\"PO 1\""));

        StockInfo back;
        QList<StockInOut> read;
        // The price of 99 is a fallback that must not appear, as the stock line has its own
        // prices. Times and prices of the movements can only come back from the movements file.
        QVERIFY(db.readStockInfo(7, back, read, 99));
        QCOMPARE(back.actualStock(), 2.5);
        QCOMPARE(back.scheduledForUse(), 0.75);
        QCOMPARE(back.onOrder(), 10.0);
        QCOMPARE(back.priceLastPurchase(), 3.2);
        QCOMPARE(back.averagePrice(), 3.1);
        QCOMPARE(back.priceForCalculations(), 3.3);
        QCOMPARE(back.minimumStockLevel(), 1.5);
        QCOMPARE(back.packingSizes(), QString("1,5"));
        QCOMPARE(back.storageLife(), 400);
        QCOMPARE(back.leadTime(), 30);
        QCOMPARE(back.accumulatedUse(), QString("12/3"));
        QCOMPARE(back.weighingAdjustment(), 1.5);
        QCOMPARE(back.minimumStockUse(), 0.2);
        compareMovements(read, written);

        // Writing the same records again gives the same files.
        const QByteArray before = fileBytes(stockFile(7)) + fileBytes(movementsFile(7));
        // Converting to kilograms and back to grams must not change a digit, or each save would
        // alter the files a little more.
        QVERIFY(db.writeStockInfo(7, back, read, "ROSE ABSOLUTE TEST", "RAT-1"));
        QCOMPARE(fileBytes(stockFile(7)) + fileBytes(movementsFile(7)), before);
    }

    void noFillerFromTwoHundredMovements_data()
    {
        QTest::addColumn<int>("count");
        // 200 is the first count that needs no filler. With 250 the file must grow past that
        // length and not be cut to it.
        QTest::newRow("200") << 200;
        QTest::newRow("250") << 250;
    }

    void noFillerFromTwoHundredMovements()
    {
        QFETCH(int, count);
        KVFileDatabase db = database();
        QVERIFY(db.writeStockInfo(3, StockInfo(), movements(3, count), "VETIVER TEST", ""));
        // One line feed for the stock line and one for each movement.
        QCOMPARE(fileBytes(stockFile(3)).count('\n'), 1 + count);
        QVERIFY(!fileBytes(stockFile(3)).contains("\"\",\"\",\"\",\"\",\"\",\"\""));
    }

    // A stock line as the stock window of an older installation wrote it,
    // every field a value of its own, in grams: each one reaches its place.
    void readsTheStockLineFieldByField()
    {
        writeBytes(stockFile(3),
                   "\"Bergamot oil FCF\",\"BG200*\",\"12500\",\"2250\",\"999\",\"5000\","
                   "\"48.9\",\"46.15\",\"47.5\",\"1000\",\"1,5,10,25\",\"365\",\"60\","
                   "\"120/4\",\"1.5\",\"0.25\",,\n");
        KVFileDatabase db = database();
        StockInfo info;
        QList<StockInOut> read;
        // The fallback of 7.0 equals none of the stored prices, so a price that was not taken from
        // the line would show.
        QVERIFY(db.readStockInfo(3, info, read, 7.0));
        QVERIFY(read.isEmpty());
        QCOMPARE(info.actualStock(), 12.5); // kilograms shown
        QCOMPARE(info.scheduledForUse(), 2.25);
        // The stored "available" is not read: it follows from the two above.
        QCOMPARE(info.stockAvailable(), 10.25);
        QCOMPARE(info.onOrder(), 5.0);
        QCOMPARE(info.priceLastPurchase(), 48.9);
        QCOMPARE(info.averagePrice(), 46.15);
        QCOMPARE(info.priceForCalculations(), 47.5);
        QCOMPARE(info.minimumStockLevel(), 1.0);
        QCOMPARE(info.packingSizes(), QString("1,5,10,25"));
        QCOMPARE(info.storageLife(), 365);
        QCOMPARE(info.leadTime(), 60);
        QCOMPARE(info.accumulatedUse(), QString("120/4"));
        QCOMPARE(info.weighingAdjustment(), 1.5);
        QCOMPARE(info.minimumStockUse(), 0.00025);
        // Not stored in the line: the defaults.
        QVERIFY(info.reserved().isEmpty());
        QVERIFY(info.soluteRecord().isEmpty());
        QCOMPARE(info.solutePercent(), 100.0);
        QVERIFY(info.dilutentRecord().isEmpty());
    }

    void oldFormOnly()
    {
        // An older installation: stock file with exactly 200 movements, no
        // movements file, no filler line.
        KVFileDatabase db = database();
        // Exactly 200 movements leave no room for filler, so deleting the movements file gives the
        // old form without writing it by hand.
        QVERIFY(db.writeStockInfo(9, StockInfo(), movements(9, 200), "OLD TEST", "O-9"));
        QVERIFY(QFile::remove(movementsFile(9)));
        StockInfo info;
        QList<StockInOut> read;
        QVERIFY(db.readStockInfo(9, info, read, 0));
        QCOMPARE(read.size(), 200);
        // The stock file keeps only the date, so the time reads as midnight; it has no price field
        // either, so the price reads as 0. Movement 199 lies 199 days after 1 January.
        QCOMPARE(read.last().dateTime(), QDateTime(QDate(2024, 1, 1).addDays(199), QTime(0, 0)));
        QCOMPARE(read.last().price(), 0.0);
        QCOMPARE(read.last().reference(), QString("PO 199"));
        QCOMPARE(read.first().stockIn(), 1.25);
        QCOMPARE(read.at(1).stockIn(), 0.0); // written as an empty field
    }

    void movementsFileMerge()
    {
        // Both files hold the movement of 2 March, the movements file alone the one of 3 March.
        writeBytes(
            stockFile(5),
            "\"JASMINE TEST\",\"J\",\"1000\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
            "\"\",\"\",\"\",,\n"
            "\"01-03-2024\",\"500.00\",\"\",\"\",\"500.00\",\"A\"\n"
            "\"02-03-2024\",\"\",\"100.00\",\"\",\"400.00\",\"B\"\n"
            "\"\",\"\",\"\",\"\",\"\",\"\"\n");
        writeBytes(movementsFile(5),
                   "\"02-03-2024@16:45:00\",\"\",\"100.00\",\"4.20\",\"\",\"400.00\",\"B\"\n"
                   "\n"
                   "\"03-03-2024@08:00:00\",\"50.00\",\"\",\"\",\"\",\"450.00\",\"C\"\n");
        KVFileDatabase db = database();
        StockInfo info;
        QList<StockInOut> read;
        QVERIFY(db.readStockInfo(5, info, read, 0));
        // Two movements from each file less the shared one make three; the filler line and the
        // blank line count for nothing. The 2 March entry takes its time and price from the
        // movements file, 1 March stays as the stock file has it, and 3 March is added at the end.
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0).dateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        QCOMPARE(read.at(1).dateTime(), QDateTime(QDate(2024, 3, 2), QTime(16, 45)));
        QCOMPARE(read.at(1).price(), 4.2);
        QCOMPARE(read.at(1).stockOut(), 0.1);
        QCOMPARE(read.at(2).reference(), QString("C"));
        QCOMPARE(read.at(2).balance(), 0.45);
        QCOMPARE(info.actualStock(), 1.0);
        // Empty numbers read as 0, the default levels are not kept.
        QCOMPARE(info.minimumStockLevel(), 0.0);
        QCOMPARE(info.storageLife(), 0);
    }

    void quotesAndCommasInTexts()
    {
        KVFileDatabase db = database();
        QList<StockInOut> list;
        list << StockInOut(6, QDateTime(QDate(2024, 5, 1), QTime(10, 0)), 1, 0, 2, 0, 1,
                           "order 12, part 2")
             << StockInOut(6, QDateTime(QDate(2024, 5, 2), QTime(10, 0)), 0, 0.5, 0, 0, 0.5,
                           "the \"big\" one");
        // Double quotes delimit the fields, so those inside a text are written as single quotes.
        // That happens only on the way to the file: the caller's records keep theirs.
        QVERIFY(db.writeStockInfo(6, StockInfo(), list, "OUD \"SPECIAL\" TEST", "C,1"));
        QCOMPARE(list.at(1).reference(), QString("the \"big\" one"));

        // The whole file is split in one go, so the first indexes belong to the stock line. Field
        // 10 holds the packing sizes, whose commas stay inside one field because they are quoted.
        const QStringList fields
            = KVFileDatabase::splitStockFields(QString::fromUtf8(fileBytes(stockFile(6))));
        QCOMPARE(fields.at(0), QString("OUD 'SPECIAL' TEST"));
        QCOMPARE(fields.at(1), QString("C,1"));
        QCOMPARE(fields.at(10), QString("1,5,10,25,50,100,180"));

        StockInfo info;
        QList<StockInOut> read;
        QVERIFY(db.readStockInfo(6, info, read, 0));
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).reference(), QString("order 12, part 2"));
        QCOMPARE(read.at(0).price(), 2.0);
        QCOMPARE(read.at(1).reference(), QString("the 'big' one"));
        QCOMPARE(read.at(1).balance(), 0.5);
        QCOMPARE(info.packingSizes(), QString("1,5,10,25,50,100,180"));
    }

    void olderMovementLinesReadWhole_data()
    {
        // Each row gives a line as found in the file, the reference it must yield, and the line
        // the store writes in its place.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("rewritten");
        // The quote after 12 does not end the field, as no comma follows it. It is dropped and the
        // text goes on to "steel".
        QTest::newRow("quote inside a reference")
            << QByteArray("\"17-03-2024@10:00:00\",\"5000.00\",\"\",\"2.50\",\"\",\"5000.00\","
                          "\"drum 12\" steel\"")
            << "drum 12 steel"
            << QByteArray("\"17-03-2024@10:00:00\",\"5000.00\",\"\",\"2.50\",\"\",\"5000.00\","
                          "\"drum 12 steel\"");
        // Without quotes the commas alone separate, and the two empty fields, out and waste, still
        // keep their places.
        QTest::newRow("no quotes at all")
            << QByteArray("17-03-2024@10:00:00,5000.00,,2.50,,5000.00,drum 12")
            << "drum 12"
            << QByteArray("\"17-03-2024@10:00:00\",\"5000.00\",\"\",\"2.50\",\"\",\"5000.00\","
                          "\"drum 12\"");
        QTest::newRow("comma inside a quoted reference")
            << QByteArray("\"17-03-2024@10:00:00\",\"5000.00\",\"\",\"2.50\",\"\",\"5000.00\","
                          "\"order 12, part 2\"")
            << "order 12, part 2"
            << QByteArray("\"17-03-2024@10:00:00\",\"5000.00\",\"\",\"2.50\",\"\",\"5000.00\","
                          "\"order 12, part 2\"");
    }

    void olderMovementLinesReadWhole()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, reference);
        QFETCH(QByteArray, rewritten);
        // There is no stock file for this material, so the movement is read from the movements
        // file alone.
        writeBytes(movementsFile(8), line + "\n");
        KVFileDatabase db = database();
        StockInfo info;
        QList<StockInOut> read;
        QVERIFY(db.readStockInfo(8, info, read, 0));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).reference(), reference);
        QCOMPARE(read.at(0).dateTime(), QDateTime(QDate(2024, 3, 17), QTime(10, 0)));
        QCOMPARE(read.at(0).stockIn(), 5.0);
        QCOMPARE(read.at(0).price(), 2.5);
        QCOMPARE(read.at(0).balance(), 5.0);

        // Saved and read again, the movement stays what it was.
        QVERIFY(db.writeStockInfo(8, info, read, "VETIVER TEST", "V"));
        QCOMPARE(fileBytes(movementsFile(8)), rewritten + "\n");
        QList<StockInOut> again;
        QVERIFY(db.readStockInfo(8, info, again, 0));
        compareMovements(again, read);
        // The first save brings the line into the current form; a second save must leave it there,
        // so the form is stable.
        QVERIFY(db.writeStockInfo(8, info, again, "VETIVER TEST", "V"));
        QCOMPARE(fileBytes(movementsFile(8)), rewritten + "\n");
    }

    void mergeReplacesEqualMovementsInOrder()
    {
        // Three equal movements in the stock file; the movements file holds
        // two of them (with their times and prices) and a new one.
        writeBytes(stockFile(9),
                   "\"OUD TEST\",\"O\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                   "\"\",\"\",\"\",,\n"
                   "\"01-03-2024\",\"500.00\",\"\",\"\",\"500.00\",\"A\"\n"
                   "\"01-03-2024\",\"500.00\",\"\",\"\",\"500.00\",\"B\"\n"
                   "\"02-03-2024\",\"\",\"-0\",\"\",\"\",\"Z\"\n"
                   "\"01-03-2024\",\"500.00\",\"\",\"\",\"500.00\",\"C\"\n");
        // The second line has an empty out field where the stock file has "-0"; the two must count
        // as equal for the merge to pair them.
        writeBytes(movementsFile(9),
                   "\"01-03-2024@09:00:00\",\"500.00\",\"\",\"1.00\",\"\",\"500.00\",\"X\"\n"
                   "\"02-03-2024@11:00:00\",\"\",\"\",\"\",\"\",\"\",\"zero\"\n"
                   "\"05-03-2024@10:00:00\",\"10.00\",\"\",\"\",\"\",\"510.00\",\"N\"\n"
                   "\"01-03-2024@09:30:00\",\"500.00\",\"\",\"2.00\",\"\",\"500.00\",\"Y\"\n");
        KVFileDatabase db = database();
        StockInfo info;
        QList<StockInOut> read;
        QVERIFY(db.readStockInfo(9, info, read, 0));
        QStringList references;
        for (const StockInOut &m : read)
            references << m.reference();
        // Each line of the movements file replaces the first equal movement not yet replaced: X
        // takes the place of A, Y that of B, and "zero" that of Z. The references differ, so they
        // play no part in the match. C finds no partner and stays, and N matches nothing and goes
        // to the end. The result keeps the order of the stock file and is not sorted by date:
        // "zero" of 2 March stands before C of 1 March.
        QCOMPARE(references, QStringList({"X", "Y", "zero", "C", "N"}));
        QCOMPARE(read.at(1).price(), 2.0);
        QCOMPARE(read.at(2).dateTime(), QDateTime(QDate(2024, 3, 2), QTime(11, 0)));
        QCOMPARE(read.at(3).dateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    }

    void stockFormulasOfTooManyLinesAreRefused()
    {
        // Makes one log line with the given number of materials, with Ids from 701 up: two
        // materials give #701 and #702. The Ids are not padded to five digits, which the reader
        // must accept too.
        auto line = [](const QString &name, int materials) {
            QByteArray text = "\"" + name.toUtf8() + " (1.0000) 01/Feb/24@ 10:00:00#00000= 1";
            for (int n = 1; n <= materials; ++n)
                text += "#" + QByteArray::number(700 + n) + "=1.0000";
            return text + "\"\n";
        };
        // 650 materials is the most a line may have. The line with 651 is refused whole and not
        // cut short, and the lines around it are still read.
        writeBytes(m_stock + "/STOCKUSE.DAT",
                   line("LONGEST", 650) + line("TOO LONG", 651) + line("SHORT", 2));
        KVFileDatabase db = database();
        QList<StockFormula> formulas;
        // Must stand before the read. QtTest fails the test if the announced message does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("lines refused"));
        formulas = db.readStockFormulas();
        QCOMPARE(formulas.size(), 2);
        QCOMPARE(formulas.at(0).name(), QString("LONGEST"));
        QCOMPARE(formulas.at(0).materials().size(), 650);
        QCOMPARE(formulas.at(1).name(), QString("SHORT"));
        // Numbers count the accepted formulas, so SHORT is 2 although it stands on the third line.
        QCOMPARE(formulas.at(1).number(), 2);
        // A material the look-up does not know keeps its Id.
        QCOMPARE(qint64(formulas.at(1).materials().at(0).material.Id), qint64(701));
    }

    void stockFormulasLookTheirMaterialsUpWhenAsked()
    {
        // 400 formulas naming the same three materials.
        QByteArray log;
        for (int n = 0; n < 400; ++n)
            log += "\"F" + QByteArray::number(n)
                + " (3.0000) 01/Feb/24@ 10:00:00#00000= 3#00012=1.0000#00013=1.0000#00777=1.0000\"\n";
        writeBytes(m_stock + "/STOCKUSE.DAT", log);
        KVFileDatabase db = database();
        // Knows every material but 777, and counts the look-ups.
        struct CountingSource : MaterialSource
        {
            int lookups = 0;
            RawMaterial answer;
            // Returns a reference to one member that the next call overwrites, so a caller has to
            // copy the record before it asks again.
            RawMaterial &materialById(qint64 id) override
            {
                ++lookups;
                // Clears what the call before left, so that 777 gets an empty record and not the
                // last known material.
                answer = RawMaterial();
                if (id != 777) {
                    answer.Id = id;
                    answer.Name = QString("KNOWN %1").arg(id);
                    answer.calculateGuid();
                }
                return answer;
            }
        } source;
        setMaterialSource(&source);
        const int &lookups = source.lookups;
        QList<StockFormula> formulas = db.readStockFormulas();
        QCOMPARE(formulas.size(), 400);
        // Marking one rewrites the log without building any material.
        QVERIFY(db.markStockFormulaDeducted(formulas[0]));
        QCOMPARE(lookups, 0);
        const QList<QByteArray> lines = fileBytes(m_stock + "/STOCKUSE.DAT").split('\n');
        // A deducted line keeps its original text between the marks, put in front and behind, so
        // the formula can still be read from it.
        QVERIFY(lines.at(0).startsWith("&&\"F0 (3.0000) 01/Feb/24@ 10:00:00#00000= 3#00012=1.0000"
                                       "#00013=1.0000#00777=1.0000\" && Stock Deducted "));
        QCOMPARE(lines.at(399), log.split('\n').at(399));

        for (const StockFormula &formula : formulas)
            QCOMPARE(formula.materials().size(), 3);
        // 400 formulas with three materials each are 1200 uses but three look-ups. The unknown 777
        // is asked for once as well, so a failed look-up is remembered too.
        QCOMPARE(lookups, 3); // once a material, for all the formulas
        const QList<MaterialPair> materials = formulas.at(5).materials();
        QCOMPARE(QString(materials.at(1).material.Name), QString("KNOWN 13"));
        // The source answered with an empty record, yet the pair keeps the Id from the log, so
        // nothing is lost when the line is written again.
        QCOMPARE(qint64(materials.at(2).material.Id), qint64(777));
        QVERIFY(formulas.at(5).containsMaterial(materials.at(0).material));
        QCOMPARE(formulas.at(5).materialsTotal(), 3.0);
        // The source is a local of this test, so it must be taken out before it goes out of scope.
        setMaterialSource(nullptr);
    }

    void fieldSplitter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("single commas separate") << "\"a\",\"b\"" << QStringList({"a", "b"});
        QTest::newRow("two commas add one") << "\"a\",,\"b\"" << QStringList({"a", "", "b"});
        // Before a line end each comma adds an empty field, as at the end of the text, while two
        // commas between quoted fields add only one. The stock line ends in two commas, so it
        // closes with two empty fields.
        QTest::newRow("commas before a line end")
            << "\"a\",,\n\"b\"" << QStringList({"a", "", "", "b"});
        QTest::newRow("trailing commas") << "\"a\",," << QStringList({"a", "", ""});
        QTest::newRow("trimmed, comma inside") << "\" x, y \"" << QStringList({"x, y"});
        QTest::newRow("unclosed") << "\"a\",\"b" << QStringList({"a", "b"});
        // An empty text gives no fields at all, not one empty field.
        QTest::newRow("nothing") << "" << QStringList();
    }

    void fieldSplitter()
    {
        QFETCH(QString, text);
        QTEST(KVFileDatabase::splitStockFields(text), "fields");
    }

    void unwritableStockFolder()
    {
        // The folder is not created here, so opening the file fails; the write must then report
        // false as well as log the warning.
        KVFileDatabase db(QString(), m_root.filePath("no/such/folder"), QString(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Couldn't open file for writing"));
        QVERIFY(!db.writeStockInfo(1, StockInfo(), movements(1, 2), "X", "Y"));
    }

    void clearStockAfterBackup()
    {
        writeBytes(stockFile(1), "one");
        writeBytes(movementsFile(1), "one");
        // The lower-case name must be found too, on file systems that tell the cases apart as
        // well.
        writeBytes(m_stock + "/stk2.kvs", "two");
        writeBytes(m_stock + "/STOCKUSE.DAT", "log");
        writeBytes(m_stock + "/notes.txt", "notes");
        KVFileDatabase db = database();
        QVERIFY(db.clearStock());
        // Only the stock and movements files are deleted. The log and files the store does not
        // know stay, although the backup below holds copies of them all.
        QCOMPARE(QDir(m_stock).entryList(QDir::Files, QDir::Name),
                 QStringList({"STOCKUSE.DAT", "notes.txt"}));
        // init() removed any earlier backup, so the numbering starts at 000.
        const QString generation = m_stock + "/Backup/Stock.000";
        QCOMPARE(QDir(generation).entryList(QDir::Files, QDir::Name),
                 QStringList({"InOut1.KVS", "STK1.KVS", "STOCKUSE.DAT", "notes.txt", "stk2.kvs"}));
        QCOMPARE(fileBytes(generation + "/stk2.kvs"), QByteArray("two"));
    }

    void clearStockWithoutBackupDeletesNothing()
    {
        writeBytes(stockFile(1), "one");
        writeBytes(movementsFile(1), "one");
        // A plain file with that name keeps the folder from being created. Deleting depends on a
        // finished backup, so the stock files must still be there afterwards.
        writeBytes(m_stock + "/Backup", "a file where the backup folder must go");
        KVFileDatabase db = database();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Couldn't create directory"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nothing deleted"));
        QVERIFY(!db.clearStock());
        QVERIFY(QFile::exists(stockFile(1)));
        QVERIFY(QFile::exists(movementsFile(1)));
    }

    void stockFormulasLog()
    {
        const QString log = m_stock + "/STOCKUSE.DAT";
        // The blank line gets no number, so AMBER2 is formula 2 on the third line. Its line ends
        // in a carriage return and line feed, and neither those nor the closing mark may end up in
        // the note.
        writeBytes(log,
                   "\"AMBER1 (10.0000) 01/Feb/24@ 10:00:00#00000= 10#00012=10.0000\"\n"
                   "\n"
                   "&!\"AMBER2 (5.0000) 02/Feb/24@ 11:00:00#00000= 5#00012=5.0000\" &! Canceled "
                   "03/Feb/24@ 12:00:00 - spilt !&\r\n"
                   "\"AMBER3 (2.0000) 04/Feb/24@ 13:00:00#00000= 2#00345=2.0000\"\n");
        KVFileDatabase db = database();
        RawMaterial labdanum;
        labdanum.Id = 12;
        labdanum.Name = "LABDANUM TEST";
        labdanum.calculateGuid();
        // Constructing the source is enough to put it in use: the look-up below finds material 12
        // without a further call.
        TestMaterialSource source({ { 12, labdanum } });
        QList<StockFormula> formulas = db.readStockFormulas();
        QCOMPARE(formulas.size(), 3);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(formulas.at(n).number(), n + 1);
        QVERIFY(formulas.at(1).isCanceled());
        QCOMPARE(formulas.at(1).note(), QString("spilt"));
        const QList<MaterialPair> materials = db.stockFormulaMaterials(formulas.at(0));
        QCOMPARE(materials.size(), 1);
        QCOMPARE(QString(materials.at(0).material.Name), QString("LABDANUM TEST"));
        QCOMPARE(materials.at(0).amount, 10.0);

        // Marking the cancelled one deducted clears the cancel mark.
        QVERIFY(db.markStockFormulaDeducted(formulas[1]));
        QVERIFY(formulas.at(1).isDeducted());
        QVERIFY(!formulas.at(1).isCanceled());

        StockFormula added("\"AMBER4 (1.0000) 05/Feb/24@ 14:00:00#00000= 1\"");
        QVERIFY(db.addStockFormula(added));
        // Adding gives the caller's formula its number, the next one after the three in the log.
        QCOMPARE(added.number(), 4);
        QList<QByteArray> lines = fileBytes(log).split('\n');
        // Four formulas and the empty last piece: the rewrite has dropped the blank line.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.at(1).startsWith("&&\"AMBER2 (5.0000) 02/Feb/24@ 11:00:00#00000= 5#00012=5.0000\" && Stock Deducted "));
        QVERIFY(lines.at(2).contains("#00345=2.0000"));
        QVERIFY(lines.at(3).startsWith("\"AMBER4"));

        // A formula read again from the file is found by its number.
        const QList<StockFormula> again = db.readStockFormulas();
        // The copy is made from the text alone, so it gets its number by hand. The number is what
        // ties it to its entry in the log.
        StockFormula copy = StockFormula(again.at(3).toLine());
        copy.setNumber(4);
        QVERIFY(db.markStockFormulaCanceled(copy, "too old"));
        QVERIFY(db.readStockFormulas().at(3).isCanceled());
        QCOMPARE(db.readStockFormulas().at(3).note(), QString("too old"));

        // No entry has number 17, so both calls fail, and the formula passed in is left unmarked.
        StockFormula stranger;
        stranger.setNumber(17);
        QVERIFY(!db.markStockFormulaDeducted(stranger));
        QVERIFY(!db.markStockFormulaCanceled(stranger, "x"));
        QVERIFY(!stranger.isDeducted());
    }

    // A reason typed over two lines is kept as one line of the log.
    void cancellationNoteIsOneLine()
    {
        const QString log = m_stock + "/STOCKUSE.DAT";
        writeBytes(log,
                   "\"AMBER1 (10.0000) 01/Feb/24@ 10:00:00#00000= 10#00012=10.0000\"\n"
                   "\"AMBER2 (5.0000) 02/Feb/24@ 11:00:00#00000= 5#00012=5.0000\"\n");
        KVFileDatabase db = database();
        QList<StockFormula> formulas = db.readStockFormulas();
        QCOMPARE(formulas.size(), 2);
        // The line break becomes a space, since each line of the log is one formula. The "!&"
        // inside the reason becomes "!_", because that pair closes the cancel mark and would end
        // the note early.
        QVERIFY(db.markStockFormulaCanceled(formulas[0], "wrong batch\nre-weighed !& x"));
        QCOMPARE(formulas.at(0).note(), QString("wrong batch re-weighed !_ x"));

        const QList<QByteArray> lines = fileBytes(log).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith("&!\"AMBER1"));
        QVERIFY(lines.at(0).endsWith(" - wrong batch re-weighed !_ x !&"));
        QVERIFY(lines.at(1).startsWith("\"AMBER2"));
        const QList<StockFormula> again = db.readStockFormulas();
        QCOMPARE(again.size(), 2);
        QVERIFY(again.at(0).isCanceled());
        QCOMPARE(again.at(0).note(), QString("wrong batch re-weighed !_ x"));
        QVERIFY(!again.at(1).isCanceled());
    }

    // The log is parsed again only when the file changed (or the materials
    // source did); otherwise the formulas of the last read come back.
    void stockFormulasLogReadAgainWhenChanged()
    {
        const QString log = m_stock + "/STOCKUSE.DAT";
        writeBytes(log, "\"AMBER1 (10.0000) 01/Feb/24@ 10:00:00#00000= 10#00012=10.0000\"\n");
        KVFileDatabase db = database();
        const QList<StockFormula> first = db.readStockFormulas();
        QCOMPARE(first.size(), 1);
        // Sharing with the first read shows that the formulas came back from memory and were not
        // parsed a second time.
        QVERIFY(db.readStockFormulas().at(0).isSharedWith(first.at(0)));

        // Same size, another time: read again.
        writeBytes(log, "\"AMBER2 (10.0000) 01/Feb/24@ 10:00:00#00000= 10#00012=10.0000\"\n");
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Both writes may fall into the same tick of the file clock, so the time is moved five
        // seconds ahead to make sure it differs. The size alone could not tell the two contents
        // apart.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
        file.close();
        QList<StockFormula> second = db.readStockFormulas();
        QCOMPARE(second.at(0).name(), QString("AMBER2"));
        QVERIFY(!second.at(0).isSharedWith(first.at(0)));

        // Another size: read again.
        writeBytes(log,
                   "\"AMBER3 (10.0000) 01/Feb/24@ 10:00:00#00000= 10\"\n"
                   "\"AMBER4 (10.0000) 01/Feb/24@ 10:00:00#00000= 10\"\n");
        QCOMPARE(db.readStockFormulas().size(), 2);

        // After its own write the store holds what the file holds.
        QVERIFY(db.markStockFormulaDeducted(db.readStockFormulas().at(1)));
        const QList<StockFormula> marked = db.readStockFormulas();
        QVERIFY(marked.at(1).isDeducted());
        QVERIFY(fileBytes(log).split('\n').at(1).startsWith("&&"));

        // Another materials source: read again.
        TestMaterialSource source(QHash<qint64, RawMaterial> {});
        // The formulas are new objects, but the deducted mark survives because it is in the file.
        QVERIFY(!db.readStockFormulas().at(0).isSharedWith(marked.at(0)));
        QVERIFY(db.readStockFormulas().at(1).isDeducted());
    }

    void appendedLinesJoinTheLog()
    {
        const QString log = m_stock + "/STOCKUSE.DAT";
        // The last line lacks its line end; nothing has read the log yet.
        writeBytes(log,
                   "\"AMBER1 (10.0000) 01/Feb/24@ 10:00:00#00000= 10#00012=10.0000\"\n"
                   "\"AMBER2 (5.0000) 02/Feb/24@ 11:00:00#00000= 5#00012=5.0000\"");
        KVFileDatabase db = database();
        const QString printed = "\"ROS00013.007 (26351007[100]) 2026/12/17@ 10:11:12#00000= 100#12=100\"";
        // The missing line end has to be added first, or the new text would run on from AMBER2 and
        // spoil both formulas.
        QVERIFY(db.appendStockUseLine(printed));
        QList<QByteArray> lines = fileBytes(log).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).startsWith("\"AMBER2 "));
        QCOMPARE(QString::fromUtf8(lines.at(2)), printed);
        QVERIFY(lines.at(3).isEmpty());

        const QList<StockFormula> read = db.readStockFormulas();
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(2).name(), QString("ROS00013.007"));
        // The worksheet is the text in the parentheses without the bracketed part.
        QCOMPARE(read.at(2).worksheet(), QString("26351007"));
        QCOMPARE(read.at(2).total(), 100.0);
        QCOMPARE(read.at(2).number(), 3);

        // A line added to the file since it was read is kept, and joins the list.
        QFile file(log);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\"AMBER3 (2.0000) 04/Feb/24@ 13:00:00#00000= 2#00345=2.0000\"\n");
        file.close();
        QVERIFY(db.appendStockUseLine(printed));
        // The list read before the two additions still serves, because the first formula kept its
        // number. The rewrite must hold all five lines, with AMBER3 before the second printed one.
        QVERIFY(db.markStockFormulaDeducted(read.at(0)));
        lines = fileBytes(log).split('\n');
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines.at(0).startsWith("&&\"AMBER1 "));
        QVERIFY(lines.at(3).startsWith("\"AMBER3 "));
        QVERIFY(lines.at(4).startsWith("\"ROS00013.007 "));

        // A log that cannot be read is not replaced.
        QVERIFY(QFile::remove(log));
        // A folder under the log's name exists but cannot be opened as a file, which differs from
        // a log that is simply missing.
        QVERIFY(QDir().mkpath(log));
        // Each call covers one message, so two of them are needed for the two warnings the append
        // gives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KVFileDatabase - couldn't"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KVFileDatabase - couldn't"));
        QVERIFY(!db.appendStockUseLine(printed));
        QVERIFY(QFileInfo(log).isDir());
    }

    void stockFormulasLogFailures()
    {
        KVFileDatabase db(QString(), m_root.filePath("missing"), QString(), QString());
        // Before the first movement there is no log: read as empty, and no error.
        bool empty = false;
        const QStringList warnings = TestEnvironment::warningsDuring(
            [&] { empty = db.readStockFormulas().isEmpty(); });
        QVERIFY(empty);
        QCOMPARE(warnings, QStringList());
        StockFormula f;
        // The log cannot be written, so adding returns false, yet the formula gets its number 1.
        // False here means not saved, not unchanged: the marking below fails in the same way and
        // still marks the formula, unlike one whose number is unknown.
        QVERIFY(!db.addStockFormula(f));
        QCOMPARE(f.number(), 1);
        // The cache keeps the change.
        QVERIFY(!db.markStockFormulaDeducted(f));
        QVERIFY(f.isDeducted());
    }

    // A log that is there but cannot be read is reported, under its path
    // joined with one separator to a folder that ends with one.
    void unreadableStockFormulasLogIsReported()
    {
        const QString folder = m_root.filePath("stock") + "/";
        // Creates a folder where the log should be, so that opening it fails.
        QVERIFY(QDir().mkpath(folder + "STOCKUSE.DAT"));
        KVFileDatabase db(QString(), folder, QString(), QString());
        // The plus sign belongs to the pattern and allows one or more spaces after "open". The
        // path is escaped so that its dots match only dots, and a doubled separator before the
        // file name would not match.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("KVFileDatabase - couldn't open +"
                                                + QRegularExpression::escape(folder + "STOCKUSE.DAT")
                                                + " "));
        QVERIFY(db.readStockFormulas().isEmpty());
    }
};

BRELVIK_TEST_MAIN(TestStockFiles)
#include "tst_stockfiles.moc"
