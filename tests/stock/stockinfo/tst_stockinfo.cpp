/*
 * Exercises the stock record by itself: the values a fresh one starts with, the way copies share
 * one set of data until one of them is reset, and the available amount worked out from two others.
 * Each test builds its own records, so they can run in any order.
 */
#include "StockInfo.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestStockInfo : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const StockInfo info;
        QCOMPARE(info.actualStock(), 0.0);
        QCOMPARE(info.scheduledForUse(), 0.0);
        QCOMPARE(info.onOrder(), 0.0);
        QCOMPARE(info.priceLastPurchase(), 0.0);
        QCOMPARE(info.averagePrice(), 0.0);
        QCOMPARE(info.priceForCalculations(), 0.0);
        QCOMPARE(info.minimumStockLevel(), 1000.0);
        QCOMPARE(info.packingSizes(), QString("1,5,10,25,50,100,180"));
        QCOMPARE(info.storageLife(), 350);
        QCOMPARE(info.leadTime(), 90);
        QCOMPARE(info.accumulatedUse(), QString("0/0"));
        QCOMPARE(info.weighingAdjustment(), 1.0);
        QCOMPARE(info.minimumStockUse(), 0.1);
        QVERIFY(info.reserved().isEmpty());
        QVERIFY(info.soluteRecord().isEmpty());
        QCOMPARE(info.solutePercent(), 100.0);
        QVERIFY(info.dilutentRecord().isEmpty());
    }

    void copiesShareUntilReset()
    {
        StockInfo b;
        StockInfo a(b);
        // b is changed after a was copied from it, yet a reads 5: a setter writes into the shared
        // data instead of detaching first.
        b.setOnOrder(5);
        QCOMPARE(a.onOrder(), 5.0);
        StockInfo c;
        c = a;
        c.setSoluteRecord("12");
        QCOMPARE(b.soluteRecord(), QString("12"));
        c = c; // self-assignment keeps the block
        QCOMPARE(c.onOrder(), 5.0);

        // Resetting gives a its own default data, so b keeps 5 even when a is set to 9.
        a.reset();
        QCOMPARE(a.onOrder(), 0.0);
        QCOMPARE(a.minimumStockLevel(), 1000.0);
        QCOMPARE(b.onOrder(), 5.0);
        a.setOnOrder(9);
        QCOMPARE(b.onOrder(), 5.0);
    }

    void availableStock()
    {
        StockInfo info;
        info.setActualStock(100);
        info.setScheduledForUse(150);
        // 100 in stock less 150 scheduled is -50; a shortage is not clamped to 0.
        QCOMPARE(info.stockAvailable(), -50.0);
    }
};

BRELVIK_TEST_MAIN(TestStockInfo)
#include "tst_stockinfo.moc"
