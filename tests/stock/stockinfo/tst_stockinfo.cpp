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

    void storedValuesInOrder()
    {
        // The fields of a stock-file line: name, stock code, actual stock,
        // scheduled for use, available (not read back), on order, the three
        // prices, minimum stock level, packing sizes, storage life, lead time,
        // accumulated use, weighing adjustment, minimum stock use; the record
        // is built from fields 2, 3 and 5 to 16, as the stock store reads it.
        const QStringList f = { "Bergamot oil FCF",
                                "BG200*",
                                "12500",
                                "2250",
                                "10250",
                                "5000",
                                "48.9",
                                "46.15",
                                "47.5",
                                "1000",
                                "1,5,10,25",
                                "365",
                                "60",
                                "120/4",
                                "1.5",
                                "0.25",
                                "" };
        const StockInfo info(f[2].toDouble(), f[3].toDouble(), f[5].toDouble(), f[6].toDouble(),
                             f[7].toDouble(), f[8].toDouble(), f[9].toDouble(), f[10],
                             f[11].toInt(), f[12].toInt(), f[13], f[14].toDouble(),
                             f[15].toDouble(), f[16]);
        QCOMPARE(info.actualStock(), 12500.0);
        QCOMPARE(info.scheduledForUse(), 2250.0);
        QCOMPARE(info.stockAvailable(), 10250.0);
        QCOMPARE(info.onOrder(), 5000.0);
        QCOMPARE(info.priceLastPurchase(), 48.9);
        QCOMPARE(info.averagePrice(), 46.15);
        QCOMPARE(info.priceForCalculations(), 47.5);
        QCOMPARE(info.minimumStockLevel(), 1000.0);
        QCOMPARE(info.packingSizes(), QString("1,5,10,25"));
        QCOMPARE(info.storageLife(), 365);
        QCOMPARE(info.leadTime(), 60);
        QCOMPARE(info.accumulatedUse(), QString("120/4"));
        QCOMPARE(info.weighingAdjustment(), 1.5);
        QCOMPARE(info.minimumStockUse(), 0.25);
        QVERIFY(info.reserved().isEmpty());
        // Not among the stored values: the defaults.
        QVERIFY(info.soluteRecord().isEmpty());
        QCOMPARE(info.solutePercent(), 100.0);
        QVERIFY(info.dilutentRecord().isEmpty());
    }

    void copiesShareUntilReset()
    {
        StockInfo b;
        StockInfo a(b);
        b.setOnOrder(5);
        QCOMPARE(a.onOrder(), 5.0);
        StockInfo c;
        c = a;
        c.setSoluteRecord("12");
        QCOMPARE(b.soluteRecord(), QString("12"));
        c = c; // self-assignment keeps the block
        QCOMPARE(c.onOrder(), 5.0);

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
        QCOMPARE(info.stockAvailable(), -50.0);
    }
};

BRELVIK_TEST_MAIN(TestStockInfo)
#include "tst_stockinfo.moc"
