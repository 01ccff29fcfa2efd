/*
 * Pins down one stock movement as a value: how it turns into a line of quoted text, how amounts
 * and prices are rounded, when it counts as empty or equal, and that copies share their data. The
 * text tests go through both the static helpers and toLine, so a helper and the line built from it
 * cannot drift apart. The equality rows each change one part of a fixed movement, apart from the
 * first, which changes the ignored parts together.
 */
#include "StockInOut.h"
#include "TestEnvironment.h"

#include <QtTest>
#include <cmath>

class TestStockInOut : public QObject
{
    Q_OBJECT

    static QDateTime march5() { return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)); }

private slots:
    void lineForms()
    {
        // The arguments are Id, time, in, out, price, waste, balance and reference. Zero amounts
        // come out as empty quotes, so every column keeps its place.
        const StockInOut m(12, march5(), 10, 0, 2.5, 0, 10, "PO 123");
        QCOMPARE(
            m.toLine(),
            QString("\"05-03-2021@14:07:09\",\"10.00\",\"\",\"2.50\",\"\",\"10.00\",\"PO 123\""));
        // The short form drops the time of day and the whole price column: six fields instead of
        // seven.
        QCOMPARE(m.toLine(true),
                 QString("\"05-03-2021\",\"10.00\",\"\",\"\",\"10.00\",\"PO 123\""));
    }

    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1.5 << "-1.50";
        QTest::newRow("large, rounded") << 1234567.891 << "1234567.89";
        QTest::newRow("small") << 0.004 << "0.00";
        QTest::newRow("zero") << 0.0 << "";
        // Negative zero compares equal to zero, so it must give empty text and not "-0.00".
        QTest::newRow("negative zero") << -0.0 << "";
    }

    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(StockInOut::amountText(value), text);
        // The value goes in as the balance, with an empty reference behind it.
        const StockInOut m(1, QDateTime(), 0, 0, 0, 0, value, QString());
        QVERIFY(m.toLine().contains("\"" + text + "\",\"\"")); // balance, then the reference
    }

    void prices_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 2.5 << "2.50";
        QTest::newRow("whole") << 3.0 << "3.00";
        QTest::newRow("4 a kilogram") << 0.004 << "0.004";
        QTest::newRow("123 a kilogram") << 0.123 << "0.123";
        QTest::newRow("six decimals") << 0.0123456 << "0.012346";
        QTest::newRow("negative") << -0.25 << "-0.25";
        QTest::newRow("zero") << 0.0 << "";
    }

    // A price of a gram keeps its decimals, and the line reads back to it.
    void prices()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(StockInOut::priceText(price), text);
        const StockInOut m(1, march5(), 10, 0, price, 0, 10, "PO 1");
        // Splitting at commas works because no field of this movement contains one.
        const QStringList fields = m.toLine().remove('"').split(',');
        QCOMPARE(fields.value(3), text);
        // Six decimals round by at most half of the last one, 5e-7: 0.0123456 becomes 0.012346,
        // which is 4e-7 off.
        QVERIFY(std::fabs(fields.value(3).toDouble() - price) < 5e-7);
        // The quantities keep two decimals.
        QCOMPARE(fields.value(1), QStringLiteral("10.00"));
    }

    void emptyMovement()
    {
        const StockInOut empty;
        QCOMPARE(empty.materialId(), -1);
        QVERIFY(!empty.dateTime().isValid());
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.toLine(), QString("\"\",\"\",\"\",\"\",\"\",\"\",\"\""));

        // An empty movement of a real material is not blank.
        QVERIFY(!StockInOut(7).isEmpty());
        // Waste alone is not looked at; a price is.
        StockInOut wasted;
        wasted.setWaste(3);
        QVERIFY(wasted.isEmpty());
        wasted.setPrice(1);
        QVERIFY(!wasted.isEmpty());
    }

    void equality_data()
    {
        QTest::addColumn<StockInOut>("other");
        QTest::addColumn<bool>("equal");
        const QDate day(2021, 3, 5);
        // Same day at 08:00 instead of 14:07:09, price 99 and another reference still compare
        // equal; the day, the Id and the quantities decide.
        QTest::newRow("other time, price, reference")
            << StockInOut(12, QDateTime(day, QTime(8, 0)), 10, 1, 99, 0.5, 9, "x") << true;
        QTest::newRow("other day")
            << StockInOut(12, march5().addDays(1), 10, 1, 2.5, 0.5, 9, "") << false;
        QTest::newRow("other material")
            << StockInOut(13, march5(), 10, 1, 2.5, 0.5, 9, "") << false;
        QTest::newRow("other in") << StockInOut(12, march5(), 11, 1, 2.5, 0.5, 9, "") << false;
        QTest::newRow("other out") << StockInOut(12, march5(), 10, 2, 2.5, 0.5, 9, "") << false;
        QTest::newRow("other waste") << StockInOut(12, march5(), 10, 1, 2.5, 0.6, 9, "") << false;
        QTest::newRow("other balance") << StockInOut(12, march5(), 10, 1, 2.5, 0.5, 8, "") << false;
    }

    void equality()
    {
        QFETCH(StockInOut, other);
        QFETCH(bool, equal);
        const StockInOut m(12, march5(), 10, 1, 2.5, 0.5, 9, "PO 1");
        QCOMPARE(m == other, equal);
        QCOMPARE(m != other, !equal);
    }

    void copiesShare()
    {
        StockInOut a(5, march5(), 1, 0, 0, 0, 1, "r");
        StockInOut b = a;
        // The write through b shows in a, so a caller who wants an independent movement cannot get
        // it by plain copying.
        b.setStockOut(3);
        b.setReference("changed");
        QCOMPARE(a.stockOut(), 3.0);
        QCOMPARE(a.reference(), QString("changed"));
    }

    void dateAndTimeParts()
    {
        StockInOut m(5, march5(), 0, 0, 0, 0, 0, QString());
        // Setting one part keeps the other: the new date still has 14:07:09, and the new time
        // keeps 2 January.
        m.setDate(QDate(2022, 1, 2));
        QCOMPARE(m.dateTime(), QDateTime(QDate(2022, 1, 2), QTime(14, 7, 9)));
        m.setTime(QTime(6, 30));
        QCOMPARE(m.dateTime(), QDateTime(QDate(2022, 1, 2), QTime(6, 30)));
    }
};

BRELVIK_TEST_MAIN(TestStockInOut)
#include "tst_stockinout.moc"
