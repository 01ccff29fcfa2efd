/*
 * Checks that a screen counts as dense above 140 dpi and that the mode, once on, stays on.
 * Readings come from a replaceable source, so no dense screen is needed. Source and mode outlive a
 * test, so cleanup() has to reset both.
 */
#include "HighDpi.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QtTest>

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // An empty function brings back the real reading, which desktopWithoutSeam() needs.
        setPhysicalDpiSource({});
        resetHighDpiModeForTest();
    }

    void threshold_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("dense");
        QTest::newRow("140 is not dense") << 140.0 << false;
        // Rounding down to whole numbers would fail here.
        QTest::newRow("140.5 is dense") << 140.5 << true;
        QTest::newRow("141 is dense") << 141.0 << true;
        QTest::newRow("96 is not dense") << 96.0 << false;
    }

    void threshold()
    {
        QFETCH(double, dpi);
        QFETCH(bool, dense);
        setPhysicalDpiSource([dpi] { return dpi; });
        QCOMPARE(detectHighDpiMode(), dense);
        QCOMPARE(highDpiMode(), dense);
    }

    void neverReset()
    {
        setPhysicalDpiSource([] { return 200.0; });
        QVERIFY(detectHighDpiMode());
        // 96 alone would give false; the earlier 200 still counts.
        setPhysicalDpiSource([] { return 96.0; });
        QVERIFY(detectHighDpiMode());
        QVERIFY(highDpiMode());
    }

    void desktopWithoutSeam()
    {
        // The offscreen platform reports an ordinary screen.
        QVERIFY(!detectHighDpiMode());
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QGuiApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
