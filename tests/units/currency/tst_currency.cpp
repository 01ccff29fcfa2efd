/*
 * Checks how Currency turns stored prices into displayed ones and back, when it signals a change
 * and how it builds its menu title. A displayed price takes in both the exchange rate and the
 * weight units, which come from the shared MeasureUnits singleton. Tests that need units set them
 * up first and clear them at the end, because others expect prices without a unit factor. Apart
 * from freshObject(), the tests work on a Currency of their own.
 */
#include "Currency.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestUnits.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

class TestCurrency : public QObject
{
    Q_OBJECT

    MeasureUnits *units() const { return Singleton<MeasureUnits>::instance(); }

    void useGramsAndKilograms() { QVERIFY(useGramsStoredKilogramsShown()); }

private slots:
    // Has to run first, while the singleton is untouched: with a rate of 1 and no units set,
    // prices pass through unchanged.
    void freshObject()
    {
        Currency *c = Singleton<Currency>::instance();
        QCOMPARE(c, Singleton<Currency>::instance());
        QCOMPARE(c->exchangeRate(), 1.0);
        QCOMPARE(c->storedSign(), QString("$"));
        QCOMPARE(c->displayedSign(), QString("$"));
        QCOMPARE(c->toDisplayedPrice(2.5), 2.5);
        QCOMPARE(c->toStoredCurrency(2.5), 2.5);
        QCOMPARE(c->menuTitle(), QString("&Currency Sign ($)"));
    }

    void displayedPrice()
    {
        useGramsAndKilograms();
        Currency c;
        c.setExchangeRate(1.2);
        // 0.05 per gram is 50 per kilogram, and 50 x 1.2 gives 60.
        QCOMPARE(c.toDisplayedPrice(0.05), 60.0);
        // The way back changes only the currency, never the unit.
        QCOMPARE(c.toStoredCurrency(60.0), 50.0);
        // Left in place, the units would make invalidRate() see 4000 where it expects 4.
        units()->clear();
    }

    void storedPrice_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("displayed");
        QTest::newRow("rate 1.2") << 1.2 << 0.05 << 60.0;
        QTest::newRow("rate 0.8") << 0.8 << 0.0125 << 10.0;
        QTest::newRow("zero") << 1.5 << 0.0 << 0.0;
    }

    // Grams stored, kilograms shown: the reverse undoes both the currency and
    // the unit, so a price goes back to what was stored.
    void storedPrice()
    {
        QFETCH(double, rate);
        QFETCH(double, stored);
        QFETCH(double, displayed);
        useGramsAndKilograms();
        Currency c;
        c.setExchangeRate(rate);
        QCOMPARE(c.toDisplayedPrice(stored), displayed);
        // 60 / 1.2 gives 50 per kilogram, and 50 / 1000 gives 0.05 per gram.
        QCOMPARE(c.toStoredPrice(displayed), stored);
        QCOMPARE(c.toStoredPrice(c.toDisplayedPrice(0.0375)), 0.0375);
        units()->clear();
    }

    void changeSignal()
    {
        Currency c;
        QSignalSpy spy(&c, &Currency::currencyChanged);
        c.setStoredSign(QString::fromUtf8("\xe2\x82\xac"));
        c.setDisplayedSign("CHF");
        QCOMPARE(spy.count(), 0);
        c.setExchangeRate(1.5);
        c.setExchangeRate(1.5);
        // Both rate calls count although the second repeats the value, and the signs set before
        // them add nothing.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(c.exchangeRate(), 1.5);
    }

    void menuTitle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<QString>("title");
        QTest::newRow("same") << "EUR"
                              << "EUR"
                              << "&Currency Sign (EUR)";
        QTest::newRow("different") << "$" << QString::fromUtf8("\xe2\x82\xac")
                                   << QString::fromUtf8("&Currency Sign ($/\xe2\x82\xac)");
        QTest::newRow("case counts") << "usd"
                                     << "USD"
                                     << "&Currency Sign (usd/USD)";
        // Filling the two places one after the other would also replace the %2 that came from the
        // first sign and give (x/x); both have to be filled in one go.
        QTest::newRow("place-holder in sign") << "%2"
                                              << "x"
                                              << "&Currency Sign (%2/x)";
    }

    void menuTitle()
    {
        QFETCH(QString, stored);
        QFETCH(QString, displayed);
        QFETCH(QString, title);
        Currency c;
        c.setStoredSign(stored);
        c.setDisplayedSign(displayed);
        QCOMPARE(c.menuTitle(), title);
    }

    // A rate that is not a positive number would zero or negate every price
    // and make the way back divide by zero: it is taken as 1 and logged.
    void invalidRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -2.0;
        // NaN fails every ordered comparison and infinity is greater than zero, so a plain check
        // for rate <= 0 would let this row and the next through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    void invalidRate()
    {
        QFETCH(double, rate);
        Currency c;
        // Starting from 3 shows that the later 1 is a reaction to the bad rate and not the initial
        // value.
        c.setExchangeRate(3.0);
        QSignalSpy spy(&c, &Currency::currencyChanged);
        // The warning has to be expected before the call that logs it; if it does not come, the
        // test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid exchange rate"));
        c.setExchangeRate(rate);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.exchangeRate(), 1.0);
        QCOMPARE(c.toStoredCurrency(4.0), 4.0);
        QCOMPARE(c.toDisplayedPrice(4.0), 4.0);
    }
};

BRELVIK_TEST_MAIN(TestCurrency)
#include "tst_currency.moc"
