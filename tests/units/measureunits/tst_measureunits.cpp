/*
 * Checks the table of measure units, the stored and displayed units selected from it and the
 * conversion between the two. The tests share one MeasureUnits singleton, so init() rebuilds the
 * same seven units before each of them, which also drops the selection left by the previous one. A
 * unit comes from the table or is a stand-alone record with coefficient 1, id -1 and type
 * "useless", which is what a look-up gives when it finds nothing.
 */
#include "MeasureUnits.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The order matters, since ids follow it from 1 up to 7. A weight's coefficient is its size in
// grams and a volume's its size in milliliters.
void installDefaultUnits(MeasureUnits *mu)
{
    mu->clear();
    mu->addUnit("g", "grams", 1.0, "weight");
    mu->addUnit("kg", "kilograms", 1000.0, "weight");
    mu->addUnit("lb", "pounds", 453.6, "weight");
    mu->addUnit("oz", "ounces", 28.35, "weight");
    mu->addUnit("l", "liters", 1000.0, "volume");
    mu->addUnit("ml", "milliliters", 1.0, "volume");
    mu->addUnit("cc", "cubic centimeters", 1.0, "volume");
}

QStringList abbreviations(const QList<MeasureUnit> &units)
{
    QStringList result;
    for (const MeasureUnit &u : units)
        result << u.abbreviation();
    return result;
}

} // namespace

class TestMeasureUnits : public QObject
{
    Q_OBJECT

    MeasureUnits *mu = nullptr;

private slots:
    // Runs once before the first init(), while the singleton has not been filled yet.
    void initTestCase()
    {
        mu = Singleton<MeasureUnits>::instance();
        // Nothing has read a units file yet: every conversion is the identity.
        QCOMPARE(mu->toDisplayed(5.0), 5.0);
        QCOMPARE(mu->toStored(5.0), 5.0);
        QCOMPARE(mu->displayedAbbreviation(), QString("g"));
        QCOMPARE(mu->validUnitCount(), 0);
        QVERIFY(mu->units().isEmpty());
    }

    void init() { installDefaultUnits(mu); }

    void recordKinds()
    {
        const MeasureUnit g;
        QCOMPARE(g.abbreviation(), QString("g"));
        QCOMPARE(g.name(), QString("g"));
        QCOMPARE(g.coefficient(), 1.0);
        QCOMPARE(g.id(), qint64(-1));
        QCOMPARE(g.type(), QString("useless"));

        // Equality is by abbreviation and name only.
        QVERIFY(MeasureUnit("kg", "kilograms", 1000, 2, "weight")
                == MeasureUnit("kg", "kilograms", 5, 9, "volume"));
        QVERIFY(MeasureUnit("kg", "kilograms", 1000, 2, "weight") != MeasureUnit("kg"));
        // A coefficient serves as a divisor in conversions, so a record with 0 is invalid however
        // complete the rest is.
        QVERIFY(!MeasureUnit("x", "x", 0.0, 1, "weight").isValid());
    }

    void defaultTable()
    {
        const QList<MeasureUnit> units = mu->units();
        QCOMPARE(units.size(), 7);
        for (int i = 0; i < units.size(); ++i)
            QCOMPARE(units.at(i).id(), qint64(i + 1));
        QCOMPARE(mu->validUnitCount(), 7);
        // Only the unit itself is left out: volumes stay in the list for a weight, and the table's
        // order is kept.
        QCOMPARE(abbreviations(mu->otherUnits("g")),
                 QStringList({ "kg", "lb", "oz", "l", "ml", "cc" }));
        QCOMPARE(abbreviations(mu->otherUnits(mu->unit("kg"))),
                 QStringList({ "g", "lb", "oz", "l", "ml", "cc" }));
        // ml and cc have coefficient 1 as well, yet the base is g, the first entry.
        QCOMPARE(mu->baseUnit().abbreviation(), QString("g"));
        QCOMPARE(mu->baseUnit().id(), qint64(1));
    }

    void ratios()
    {
        // The ratio is the argument's coefficient divided by the unit's own: 1 / 1000 here, 453.6
        // / 1 below.
        QCOMPARE(mu->unit("kg").ratioTo(mu->unit("g")), 0.001);
        QCOMPARE(mu->unit("g").ratioTo(mu->unit("lb")), 453.6);
    }

    // The displayed amount is the stored amount times the stored unit's coefficient, divided by
    // the displayed unit's: 2500 x 1 / 1000 gives 2.5. conversions() checks each row both ways.
    void conversions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<double>("storedAmount");
        QTest::addColumn<double>("displayedAmount");
        QTest::newRow("g shown as kg") << "g"
                                       << "kg" << 2500.0 << 2.5;
        QTest::newRow("kg shown as g") << "kg"
                                       << "g" << 2.5 << 2500.0;
        QTest::newRow("g shown as lb") << "g"
                                       << "lb" << 453.6 << 1.0;
        // 16 x 28.35 is 453.6, so the expected amount is one pound.
        QTest::newRow("oz shown as lb") << "oz"
                                        << "lb" << 16.0 << 16.0 * 28.35 / 453.6;
        QTest::newRow("same unit") << "ml"
                                   << "ml" << 7.25 << 7.25;
        QTest::newRow("zero") << "g"
                              << "kg" << 0.0 << 0.0;
        QTest::newRow("negative") << "g"
                                  << "kg" << -500.0 << -0.5;
    }

    void conversions()
    {
        QFETCH(QString, stored);
        QFETCH(QString, displayed);
        QFETCH(double, storedAmount);
        QFETCH(double, displayedAmount);
        QVERIFY(mu->setStoredUnit(stored));
        QVERIFY(mu->setDisplayedUnit(displayed));
        QCOMPARE(mu->storedUnit().abbreviation(), stored);
        QCOMPARE(mu->displayedUnit().abbreviation(), displayed);
        QCOMPARE(mu->toDisplayed(storedAmount), displayedAmount);
        QCOMPARE(mu->toStored(displayedAmount), storedAmount);
    }

    void lookUpIsExact()
    {
        // "KG" is not "kg": its stand-alone record converts like one gram.
        const MeasureUnit upper = mu->unit("KG");
        QCOMPARE(upper.abbreviation(), QString("KG"));
        QCOMPARE(upper.name(), QString("KG"));
        QCOMPARE(upper.coefficient(), 1.0);
        QCOMPARE(upper.id(), qint64(-1));
        QCOMPARE(upper.type(), QString("useless"));
        // An unknown abbreviation is accepted, in contrast to a table unit with coefficient 0,
        // which zeroCoefficient() expects to be refused.
        QVERIFY(mu->setDisplayedUnit("KG"));
        QCOMPARE(mu->displayedAbbreviation(), QString("KG"));
        QCOMPARE(mu->toDisplayed(3.0), 3.0);
    }

    void addingIgnoresCaseAndBlanks_data()
    {
        QTest::addColumn<QString>("abbreviation");
        QTest::newRow("upper case") << "KG";
        QTest::newRow("blanks around") << " kg ";
        QTest::newRow("mixed with tab") << "\tKg";
    }

    void addingIgnoresCaseAndBlanks()
    {
        QFETCH(QString, abbreviation);
        // Compared without case and outer blanks, all three rows match kg, so the call is dropped
        // and the first coefficient of 1000 stays.
        mu->addUnit(abbreviation, "other kilos", 999.0, "weight");
        QCOMPARE(mu->units().size(), 7);
        QCOMPARE(mu->unit("kg").coefficient(), 1000.0);
    }

    void addedUnitKeepsItsTexts()
    {
        mu->addUnit(" dr ", " drams ", 1.7718, "weight");
        // Trimming is for the comparison only. The blanks stay in the stored text, so the look-up
        // below needs them too.
        const MeasureUnit added = mu->units().last();
        QCOMPARE(added.abbreviation(), QString(" dr "));
        QCOMPARE(added.name(), QString(" drams "));
        QCOMPARE(added.id(), qint64(8));
        QCOMPARE(mu->unit(" dr ").coefficient(), 1.7718);
    }

    void zeroCoefficient()
    {
        mu->addUnit("bad", "broken", 0.0, "weight");
        // The broken unit is stored but not counted. Were it missing from the table, the look-up
        // would give a stand-alone record and the selections below would succeed, as "KG" does in
        // lookUpIsExact().
        QCOMPARE(mu->validUnitCount(), 7);
        QVERIFY(mu->setDisplayedUnit("kg"));
        QSignalSpy spy(mu, &MeasureUnits::usedUnitsChanged);
        QVERIFY(!mu->setDisplayedUnit("bad"));
        QVERIFY(!mu->setStoredUnit("bad"));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(mu->displayedUnit().abbreviation(), QString("kg"));
        QCOMPARE(mu->storedUnit().abbreviation(), QString("g"));
        QVERIFY(mu->otherUnits(mu->unit("bad")).isEmpty());
        QVERIFY(!abbreviations(mu->otherUnits("g")).contains("bad"));
    }

    // With no table left, the base, displayed and stored units fall back to the stand-alone g; the
    // name "g" in place of "grams" tells it apart from the table's unit.
    void emptyTable()
    {
        mu->clear();
        QCOMPARE(mu->validUnitCount(), 0);
        QVERIFY(mu->units().isEmpty());
        QCOMPARE(mu->baseUnit().type(), QString("useless"));
        QVERIFY(mu->otherUnits("g").isEmpty());
        QCOMPARE(mu->displayedUnit().name(), QString("g"));
        QCOMPARE(mu->storedUnit().name(), QString("g"));
    }

    // Only a selection that changes abbreviation or name is announced.
    void changeSignal()
    {
        mu->clear();
        QSignalSpy spy(mu, &MeasureUnits::usedUnitsChanged);
        installDefaultUnits(mu);
        QCOMPARE(spy.count(), 0);

        // The cleared selection is the stand-alone "g", the table's is "grams".
        QVERIFY(mu->setDisplayedUnit("g"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(mu->setDisplayedUnit("g"));
        QCOMPARE(spy.count(), 1);

        QVERIFY(mu->setDisplayedUnit("kg"));
        QCOMPARE(spy.count(), 2);
        // Stored and displayed unit share one signal. The stored one is still the stand-alone g,
        // so this counts as a change.
        QVERIFY(mu->setStoredUnit("g"));
        QCOMPARE(spy.count(), 3);

        // Same abbreviation and name with another coefficient: no change at all.
        QVERIFY(mu->setDisplayedUnit(MeasureUnit("kg", "kilograms", 500.0, 42, "volume")));
        QCOMPARE(spy.count(), 3);
        // The record was ignored as a whole: the selection keeps 1000 and id 2, not 500 and 42.
        QCOMPARE(mu->displayedUnit().coefficient(), 1000.0);
        QCOMPARE(mu->displayedUnit().id(), qint64(2));

        // Clearing puts the selection back to the stand-alone g without a signal, so listeners are
        // not told.
        mu->clear();
        QCOMPARE(spy.count(), 3);
    }

    void selectionByRecordCopiesAllFields()
    {
        // No unit dr is in the table. The record is taken as given, with its id of 12, because it
        // differs from the current g.
        QVERIFY(mu->setDisplayedUnit(MeasureUnit("dr", "drams", 1.7718, 12, "weight")));
        const MeasureUnit d = mu->displayedUnit();
        QCOMPARE(d.coefficient(), 1.7718);
        QCOMPARE(d.id(), qint64(12));
        QCOMPARE(d.type(), QString("weight"));
    }

    void translation()
    {
        QCOMPARE(mu->translate("kg"), QString("kg"));
        QVERIFY(mu->setDisplayedUnit("kg"));
        QCOMPARE(mu->displayedName(), QString("kilograms"));
        QCOMPARE(mu->translatedName(mu->unit("lb")), QString("pounds"));
        // Custom symbols outside ASCII keep their characters.
        const QString micro = QString::fromUtf8("\xc2\xb5g");
        QCOMPARE(mu->translate(micro), micro);
        const QString symbol = QString::fromUtf8("\xe2\x82\xa4\xe2\x84\x93");
        QCOMPARE(mu->translate(symbol), symbol);
        mu->addUnit(symbol, symbol, 3.0, "weight");
        QVERIFY(mu->setStoredUnit(symbol));
        QCOMPARE(mu->storedAbbreviation(), symbol);
    }
};

BRELVIK_TEST_MAIN(TestMeasureUnits)
#include "tst_measureunits.moc"
