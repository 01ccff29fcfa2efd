/*
 * Writes stock formulas to their one-line log text and reads them back, expecting the same line
 * again for pending, deducted and cancelled ones. Most tests of the written form start from
 * rose(), whose line is pendingCore; the done forms wrap marks and a done time around that core.
 * Reading takes a lookup function that turns an Id into a material, here a store of two. Other
 * tests feed in older spellings, dates and notes, and show that copies of a formula share one
 * record.
 */
#include "StockFormula.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

RawMaterial material(qint64 id, const QString &name)
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = QString("R%1").arg(id);
    m.calculateGuid();
    return m;
}

// A small materials store: 12 and 345 exist, nothing else.
RawMaterial lookup(qint64 id)
{
    static const RawMaterial bergamot = material(12, "BERGAMOT TEST");
    static const RawMaterial cedar = material(345, "CEDAR TEST");
    if (id == 12)
        return bergamot;
    if (id == 345)
        return cedar;
    // An unknown Id is answered with an empty material, whose isValid() is false.
    return RawMaterial();
}

// The name, the total with four decimals in brackets and the sent time come first; #00000 repeats
// the total, and each further item is a material Id padded to five digits with its amount. Here
// 100 + 50 = 150.
const QString pendingCore
    = "\"ROSE1 (150.0000) 05/Mar/21@ 14:07:09#00000= 150#00012=100.0000#00345=50.0000\"";

} // namespace

class TestStockFormula : public QObject
{
    Q_OBJECT

    static StockFormula rose()
    {
        // Pending: neither deducted nor cancelled, with no done time, no note and no number (-1).
        return StockFormula("ROSE1",
                            { MaterialPair(lookup(12), 100), MaterialPair(lookup(345), 50) },
                            QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), false, false,
                            QDateTime(), QString(), -1);
    }

private slots:
    void pendingLineRoundTrip()
    {
        const StockFormula f = rose();
        QCOMPARE(f.total(), 150.0);
        QCOMPARE(f.toLine(), pendingCore);

        const StockFormula read(pendingCore, lookup);
        QCOMPARE(read.name(), QString("ROSE1"));
        QCOMPARE(read.total(), 150.0);
        QCOMPARE(read.time(), QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)));
        QVERIFY(!read.isDeducted());
        QVERIFY(!read.isCanceled());
        // The number is not part of the line, so a formula just read has -1.
        QCOMPARE(read.number(), -1);
        const QList<MaterialPair> pairs = read.materials();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(QString(pairs.at(0).material.Name), QString("BERGAMOT TEST"));
        QCOMPARE(pairs.at(0).amount, 100.0);
        QCOMPARE(qint64(pairs.at(1).material.Id), qint64(345));
        QCOMPARE(pairs.at(1).amount, 50.0);
        QCOMPARE(read.toLine(), pendingCore);
    }

    void deductedLine()
    {
        StockFormula f = rose();
        // Set first to show that deducting undoes it: a line is wrapped either in && or in &!
        // marks, not both.
        f.setCanceled(true);
        f.setDeducted(true);
        QVERIFY(!f.isCanceled());
        f.setDoneTime(QDateTime(QDate(2021, 3, 6), QTime(9, 0)));
        const QString line = f.toLine();
        // The core stays as it was; the time at the end is when the deduction was done, not when
        // the formula was sent.
        QCOMPARE(line, "&&" + pendingCore + " && Stock Deducted 06/Mar/21@ 09:00:00 &&");

        const StockFormula read(line, lookup);
        QVERIFY(read.isDeducted());
        QVERIFY(!read.isCanceled());
        QCOMPARE(read.doneTime(), QDateTime(QDate(2021, 3, 6), QTime(9, 0)));
        QVERIFY(read.note().isEmpty());
        QCOMPARE(read.toLine(), line);
    }

    void canceledLine()
    {
        StockFormula f = rose();
        f.setCanceled(true);
        f.setDoneTime(QDateTime(QDate(2021, 3, 6), QTime(9, 0)));
        // The hyphen and comma inside the note must not be taken for the separator before it.
        f.setNote("wrong batch, re-weighed");
        const QString line = f.toLine();
        QCOMPARE(line,
                 "&!" + pendingCore
                     + " &! Canceled 06/Mar/21@ 09:00:00 - wrong batch, re-weighed !&");

        const StockFormula read(line, lookup);
        QVERIFY(read.isCanceled());
        QVERIFY(!read.isDeducted());
        QCOMPARE(read.doneTime(), QDateTime(QDate(2021, 3, 6), QTime(9, 0)));
        QCOMPARE(read.note(), QString("wrong batch, re-weighed"));
        QCOMPARE(read.toLine(), line);
    }

    // A note can neither split the log nor cut its own done part short.
    void noteStaysOneLine_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line feed") << "wrong batch\nre-weighed" << "wrong batch re-weighed";
        // The pair counts as one break and gives one space, whereas two line feeds give two.
        QTest::newRow("carriage return and line feed") << "a\r\nb" << "a b";
        QTest::newRow("carriage return") << "a\rb" << "a b";
        QTest::newRow("two breaks") << "a\n\nb" << "a  b";
        // The mark !& closes a cancelled line, so inside a note its & becomes an underscore, while
        // &! and && are kept as typed.
        QTest::newRow("end of the done part") << "spilt !& twice!&" << "spilt !_ twice!_";
        QTest::newRow("both") << "wrong batch\nre-weighed !& x" << "wrong batch re-weighed !_ x";
        QTest::newRow("marks kept") << "&! && -" << "&! && -";
    }

    void noteStaysOneLine()
    {
        QFETCH(QString, note);
        QFETCH(QString, kept);
        StockFormula f = rose();
        f.setCanceled(true);
        f.setDoneTime(QDateTime(QDate(2021, 3, 6), QTime(9, 0)));
        f.setNote(note);
        QCOMPARE(f.note(), kept);
        const QString line = f.toLine();
        QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
        QCOMPARE(StockFormula(line, lookup).note(), kept.trimmed());

        // The constructor has to clean a note just as setNote() does.
        const StockFormula made("ROSE1", {}, QDateTime(), false, true, QDateTime(), note, 1);
        QCOMPARE(made.note(), kept);
    }

    void olderAndOddLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("worksheet");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("doneTime");
        QTest::addColumn<int>("materials");

        const QDateTime t(QDate(2015, 3, 21), QTime(10, 30));
        QTest::newRow("year first, minutes only, no zeros in the Id")
            << "\"IRIS2 (12.5000) 2015/03/21@ 10:30#00000= 12.5#12=12.5000\""
            << "IRIS2" << 12.5 << "" << t << QDateTime() << 1;
        // The brackets hold a worksheet name followed by the total in square brackets: W123[12.5]
        // gives W123 and 12.5.
        QTest::newRow("worksheet total")
            << "\"IRIS2 (W123[12.5]) 21.03.15@ 10:30:00#00000= 12.5#00012=12.5000\""
            << "IRIS2" << 12.5 << "W123" << t << QDateTime() << 1;
        QTest::newRow("older done word, text before the quote")
            << "&& junk \"IRIS2 () 21/Mar/15@ 10:30:00#00000= 0\" && Deducted 22/Mar/15@ 08:15:00 "
               "&&"
            << "IRIS2" << 0.0 << "" << t << QDateTime(QDate(2015, 3, 22), QTime(8, 15)) << 0;
        // Item #00000=5.0000 has no material Id and #00012 no amount, so only 345 is counted; the
        // total still comes to 5.
        QTest::newRow("Id 0 and an item without '='")
            << "\"IRIS2 (5.0000) 21/03/15@ 10:30:00#00000= 5#00000=5.0000#00012#00345=5.0000\""
            << "IRIS2" << 5.0 << "" << t << QDateTime() << 1;
        // The total is 1 though no material is listed: it is read from the line, not summed.
        QTest::newRow("day names") << "\"IRIS2 (1.0000) Sat-21-Mar-15@ 10:30:00#00000= 1\""
                                   << "IRIS2" << 1.0 << "" << t << QDateTime() << 0;
        QTest::newRow("no delimiters at all") << "garbage"
                                              << "" << 0.0 << "" << QDateTime() << QDateTime() << 0;
    }

    void olderAndOddLines()
    {
        QFETCH(QString, line);
        const StockFormula f(line, lookup);
        QTEST(f.name(), "name");
        QTEST(f.total(), "total");
        QTEST(f.worksheet(), "worksheet");
        QTEST(f.time(), "time");
        QTEST(f.doneTime(), "doneTime");
        QTEST(int(f.materials().size()), "materials");
    }

    void worksheetWrittenBack()
    {
        const StockFormula f("\"IRIS2 (W123[12.5]) 21/Mar/15@ 10:30:00#00000= 12.5\"");
        QVERIFY(f.toLine().contains("(W123[12.5000])"));
        StockFormula zero;
        zero.setName("EMPTY");
        // A zero total leaves the brackets empty, and empty brackets read back as 0.
        QVERIFY(zero.toLine().startsWith("\"EMPTY () "));
        const StockFormula readZero(zero.toLine());
        QCOMPARE(readZero.total(), 0.0);
        QVERIFY(readZero.worksheet().isEmpty());
    }

    void stockDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year first") << "2015/03/21" << QDate(2015, 3, 21);
        QTest::newRow("month name") << "05/Mar/21" << QDate(2021, 3, 5);
        QTest::newRow("month name, lower case") << "05/mar/21" << QDate(2021, 3, 5);
        QTest::newRow("dots") << "05.03.21" << QDate(2021, 3, 5);
        // Two-digit years from 90 to 99 belong to the 1900s and 00 to 89 to the 2000s; the next
        // two rows sit on the border.
        QTest::newRow("1990s stay") << "31/12/99" << QDate(1999, 12, 31);
        QTest::newRow("90 is 1990") << "01/01/90" << QDate(1990, 1, 1);
        QTest::newRow("89 is 2089") << "01/01/89" << QDate(2089, 1, 1);
        QTest::newRow("day name") << "Sat-21-Mar-15" << QDate(2015, 3, 21);
        // 21 March was a Sunday in 1915 and a Saturday in 2015: the day name is ignored and does
        // not choose the century.
        QTest::newRow("day name of 1915") << "Sun-21-Mar-15" << QDate(2015, 3, 21);
        QTest::newRow("nothing") << "yesterday" << QDate();
    }

    void stockDates()
    {
        QFETCH(QString, text);
        QTEST(StockFormula::stockDate(text), "date");
    }

    void unknownMaterialKeepsItsId()
    {
        // Neither the lookup nor a missing lookup loses an Id when the log is
        // written back.
        const QString line = "\"ROSE1 (3.0000) 05/Mar/21@ 14:07:09#00000= 3#00077=3.0000\"";
        const StockFormula unknown(line, lookup);
        QCOMPARE(unknown.materials().size(), 1);
        // The pair stays in the list although its material is invalid; dropping it would lose
        // #00077 on writing.
        QVERIFY(!unknown.materials().at(0).material.isValid());
        QCOMPARE(unknown.toLine(), line);
        QCOMPARE(StockFormula(line).toLine(), line);
    }

    void sharingAndMatching()
    {
        StockFormula a = rose();
        // A copy is another handle on the same data, so what is set through b shows in a.
        StockFormula b = a;
        b.setCanceled(true);
        b.setNumber(4);
        QVERIFY(a.isCanceled());
        QCOMPARE(a.number(), 4);

        QCOMPARE(a.amountOf(lookup(345)), 50.0);
        QVERIFY(a.containsMaterial(lookup(12)));
        // Without an identity the Id decides.
        RawMaterial byId;
        byId.Id = 12;
        QCOMPARE(a.amountOf(byId), 100.0);
        RawMaterial other;
        other.Id = 99;
        QCOMPARE(a.amountOf(other), 0.0);
        QVERIFY(!a.containsMaterial(other));

        a.setMaterials({ MaterialPair(lookup(12), 2.5) });
        // The other handle sees the new list too, and its total follows: 150 becomes 2.5.
        QCOMPARE(b.total(), 2.5);
        QCOMPARE(b.materialsTotal(), 2.5);
    }
};

BRELVIK_TEST_MAIN(TestStockFormula)
#include "tst_stockformula.moc"
