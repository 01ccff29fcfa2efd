/*
 * Tests how KVFileDatabase reads and writes its settings files: measure units, currency and
 * fragrance definitions, each in an INI file in a temporary directory. A test usually writes the
 * raw bytes of a file, calls the database, then checks the objects it filled and the file itself,
 * often through a separate QSettings. The unit table is a singleton shared by the tests and
 * outlives each one, while the three files are removed before every test, so a test must fill or
 * clear the table itself before relying on it. Slots ending in _data supply the rows for the slot
 * of the same name.
 */
#include "Currency.h"
#include "KVFileDatabase.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared. The temporary directory belongs
// to the test object, so its files vanish with it.
class TestKVFileDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    static MeasureUnits *units() { return Singleton<MeasureUnits>::instance(); }

    KVFileDatabase database() const
    {
        return KVFileDatabase(path("godwizard.ini"), path("Stock"), path("units.ini"),
                              path("currency.ini"));
    }

    // Keeps the order of the table, so the comparisons below check the order of the units as well
    // as their presence.
    static QStringList abbreviations()
    {
        QStringList list;
        for (const MeasureUnit &unit : units()->units())
            list << unit.abbreviation();
        return list;
    }

private slots:
    // Qt Test calls this before each test and before each row of a data-driven one, so no row sees
    // a file left by another. The shared unit table is not reset here.
    void init()
    {
        for (const char *name : {"godwizard.ini", "units.ini", "currency.ini"})
            QFile::remove(path(name));
    }

    void constructionTouchesNothing()
    {
        // Neither the constructor nor the two setters used below may create a file. The setter for
        // the units file is different: it reads at once, as the next test shows.
        KVFileDatabase db(path("godwizard.ini"), path("Stock"), path("units.ini"),
                          path("currency.ini"));
        QCOMPARE(db.stockFileName(), QString("STOCKUSE.DAT"));
        QVERIFY(db.directory().isEmpty());
        QVERIFY(!QFile::exists(path("units.ini")));
        db.setDirectory("/data");
        db.setCurrencyFile(path("other.ini"));
        QCOMPARE(db.directory(), QString("/data"));
        QVERIFY(!QFile::exists(path("other.ini")));
    }

    void missingUnitsFileGivesTheDefaults()
    {
        KVFileDatabase db(path("godwizard.ini"), path("Stock"), path("none.ini"),
                          path("currency.ini"));
        QFile::remove(path("units.ini"));
        // Setting the path reads the file at once.
        db.setMeasureUnitsFile(path("units.ini"));
        // The defaults come in their built-in order here, not sorted. The call above was given no
        // table, so the result is looked for in the shared one.
        QCOMPARE(abbreviations(), QStringList({"g", "kg", "lb", "oz", "l", "ml", "cc"}));
        QCOMPARE(units()->displayedAbbreviation(), QString("g"));
        QCOMPARE(units()->storedAbbreviation(), QString("g"));
        QCOMPARE(units()->unit("lb").coefficient(), 453.6);

        QSettings written(path("units.ini"), QSettings::IniFormat);
        // Seven units with one group each, plus UsedUnits.
        QCOMPARE(written.childGroups().size(), 8);
        QCOMPARE(written.value("UsedUnits/Stored").toString(), QString("g"));
        QCOMPARE(written.value("ounces/Coefficient").toDouble(), 28.35);
        QCOMPARE(written.value("liters/Type").toString(), QString("volume"));

        // Read back, the groups come sorted by name.
        db.readMeasureUnits(units());
        // The sort goes by group name, not by abbreviation: "oz" comes before "lb" because its
        // group is called "ounces".
        QCOMPARE(abbreviations(), QStringList({"cc", "g", "kg", "l", "ml", "oz", "lb"}));
        QCOMPARE(units()->validUnitCount(), 7);
    }

    void noUsableUnitRestoresTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Stored and Displayed name a unit here, but no group defines one, so both fall back to
        // "g".
        QTest::newRow("only UsedUnits") << QByteArray("[UsedUnits]\nStored=kg\nDisplayed=kg\n");
        // A coefficient of "abc" counts as 0, like the literal 0. Units with coefficient 0 cannot
        // make up a table alone, though one is kept beside usable units, as "scr" is in
        // unitsFileIsRead.
        QTest::newRow("only zero coefficients")
            << QByteArray("[grains]\nAbbreviation=gr\nCoefficient=0\nType=weight\n"
                          "[drams]\nAbbreviation=dr\nCoefficient=abc\nType=weight\n"
                          "[UsedUnits]\nStored=gr\nDisplayed=dr\n");
    }

    void noUsableUnitRestoresTheDefaults()
    {
        QFETCH(QByteArray, content);
        writeBytes(path("units.ini"), content);
        KVFileDatabase db = database();
        // Falling back to the defaults still counts as success. The file is rewritten too: the
        // checks below find the 8 default groups and no "grains".
        QVERIFY(db.readMeasureUnits(units()));
        QCOMPARE(abbreviations(), QStringList({"g", "kg", "lb", "oz", "l", "ml", "cc"}));
        QCOMPARE(units()->displayedAbbreviation(), QString("g"));
        QCOMPARE(units()->storedAbbreviation(), QString("g"));
        QSettings written(path("units.ini"), QSettings::IniFormat);
        QCOMPARE(written.childGroups().size(), 8);
        QVERIFY(!written.childGroups().contains("grains"));
    }

    void unitsFileIsRead()
    {
        // Each group tests one rule: "lots" has no coefficient and gets 1, " KG " repeats "kg"
        // despite its case and blanks, and "scruples" has 0 but stays listed. "usedunits" and
        // "MyUsedUnits" look like units with their own abbreviations, yet must give none.
        writeBytes(path("units.ini"),
                   "[grams]\nAbbreviation=g\nCoefficient=1\nType=weight\n"
                   "[kilograms]\nAbbreviation=kg\nCoefficient=1000\nType=weight\n"
                   "[lots]\nAbbreviation=lot\nType=weight\n"
                   "[more kilos]\nAbbreviation= KG \nCoefficient=1\nType=weight\n"
                   "[scruples]\nAbbreviation=scr\nCoefficient=0\nType=weight\n"
                   "[usedunits]\nAbbreviation=uu\nCoefficient=5\n"
                   "[MyUsedUnits]\nAbbreviation=mu\nCoefficient=5\n"
                   "[UsedUnits]\nStored=g\nDisplayed=kg\n");
        KVFileDatabase db = database();
        QSignalSpy changed(units(), &MeasureUnits::usedUnitsChanged);
        QVERIFY(db.readMeasureUnits(units()));
        QVERIFY(changed.count() > 0);
        // Sorted: grams, kilograms, lots, more kilos (a second kg, dropped), scruples.
        QCOMPARE(abbreviations(), QStringList({"g", "kg", "lot", "scr"}));
        QCOMPARE(units()->unit("lot").coefficient(), 1.0);
        // The first "kg" wins: the dropped duplicate had coefficient 1 and must not replace 1000.
        QCOMPARE(units()->unit("kg").coefficient(), 1000.0);
        QCOMPARE(units()->displayedAbbreviation(), QString("kg"));
        QCOMPARE(units()->storedAbbreviation(), QString("g"));
        // From displayed kg to stored g: 1.5 * 1000 / 1 = 1500.
        QCOMPARE(units()->toStored(1.5), 1500.0);

        // An unknown displayed abbreviation converts like one gram; a unit of
        // coefficient 0 is refused and "g" stays.
        QSettings(path("units.ini"), QSettings::IniFormat).setValue("UsedUnits/Displayed", "pinch");
        // The temporary QSettings above saves its change when it is destroyed at the end of its
        // statement, so this read already finds "pinch" in the file.
        db.readMeasureUnits(units());
        QCOMPARE(units()->displayedAbbreviation(), QString("pinch"));
        QCOMPARE(units()->toDisplayed(2.0), 2.0);
        QSettings(path("units.ini"), QSettings::IniFormat).setValue("UsedUnits/Displayed", "scr");
        db.readMeasureUnits(units());
        // The displayed unit was "pinch" before this read, so a refused unit leads back to "g" and
        // not to the previous choice.
        QCOMPARE(units()->displayedAbbreviation(), QString("g"));
    }

    void unusableCoefficientsIgnoreTheirUnit_data()
    {
        // Unlike "abc", which reads as 0, these values drop the unit from the table. 1e-320 is
        // above zero and 1e12 is finite, so a check for sign and finiteness alone would let both
        // through.
        QTest::addColumn<QString>("coefficient");
        QTest::newRow("not a number") << "nan";
        QTest::newRow("infinite") << "inf";
        QTest::newRow("negative") << "-1000";
        QTest::newRow("below any unit") << "1e-320";
        QTest::newRow("beyond any unit") << "1e12";
    }

    void unusableCoefficientsIgnoreTheirUnit()
    {
        QFETCH(QString, coefficient);
        // "pounds" follows the bad group to show that the units after it are still read.
        writeBytes(path("units.ini"),
                   "[grams]\nAbbreviation=g\nCoefficient=1\nType=weight\n"
                   "[kilograms]\nAbbreviation=kg\nCoefficient="
                       + coefficient.toUtf8()
                       + "\nType=weight\n"
                         "[pounds]\nAbbreviation=lb\nCoefficient=453.6\nType=weight\n"
                         "[UsedUnits]\nStored=g\nDisplayed=kg\n");
        // Taken before the read, to prove that ignoring a unit does not rewrite the file, in
        // contrast to the fallback to the defaults.
        const QByteArray before = fileBytes(path("units.ini"));
        KVFileDatabase db = database();
        // A failing QVERIFY inside the lambda returns from the lambda only: the failure is
        // recorded, but the rest of the test still runs.
        const QStringList warnings
            = TestEnvironment::warningsDuring([&] { QVERIFY(db.readMeasureUnits(units())); });
        QCOMPARE(warnings.filter("coefficient is unusable").size(), 1);
        QCOMPARE(abbreviations(), QStringList({"g", "lb"}));
        // "kg" is no unit of the table now: it converts like one gram, so no
        // saved quantity changes its value.
        QCOMPARE(units()->toStored(2.5), 2.5);
        QCOMPARE(units()->toDisplayed(2.5), 2.5);
        QCOMPARE(fileBytes(path("units.ini")), before);
    }

    void unitsWriteAndReadBack()
    {
        KVFileDatabase db = database();
        units()->clear();
        units()->addUnit("g", "grams", 1.0, "weight");
        units()->addUnit("kg", "kilograms", 1000.0, "weight");
        units()->addUnit("ml", "milliliters", 1.0, "volume");
        QVERIFY(units()->setDisplayedUnit("kg"));
        QVERIFY(db.writeMeasureUnits(units()));
        // Emptied so that whatever is found after the read must come from the file and not from
        // the units added above.
        units()->clear();
        db.readMeasureUnits(units());
        QCOMPARE(abbreviations(), QStringList({"g", "kg", "ml"}));
        QCOMPARE(units()->unit("kg").coefficient(), 1000.0);
        QCOMPARE(units()->unit("ml").type(), QString("volume"));
        QCOMPARE(units()->displayedAbbreviation(), QString("kg"));
        QCOMPARE(units()->storedAbbreviation(), QString("g"));

        // Writing replaces the whole file.
        units()->clear();
        units()->addUnit("oz", "ounces", 28.35, "weight");
        db.writeMeasureUnits(units());
        QSettings written(path("units.ini"), QSettings::IniFormat);
        // The three earlier unit groups are gone. Capitals sort before small letters, which puts
        // "UsedUnits" ahead of "ounces".
        QCOMPARE(written.childGroups(), QStringList({"UsedUnits", "ounces"}));
    }

    void currencyDefaultsAndRates_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<double>("rate");
        // Empty content stands for a missing file: the test then writes nothing, and init() has
        // already removed the old one.
        QTest::newRow("no file") << QByteArray() << "$" << "$" << 1.0;
        QTest::newRow("all keys")
            << QByteArray("[General]\nStoredCurrencySign=CHF\nDisplayedCurrencySign=NOK\n"
                          "ExchangeRate=11.5\n")
            << "CHF" << "NOK" << 11.5;
        QTest::newRow("rate not a number")
            << QByteArray("[General]\nExchangeRate=abc\n") << "$" << "$" << 1.0;
        QTest::newRow("rate 0") << QByteArray("[General]\nExchangeRate=0\n") << "$" << "$" << 1.0;
        QTest::newRow("rate negative") << QByteArray("[General]\nExchangeRate=-2\n") << "$" << "$"
                                       << 1.0;
    }

    void currencyDefaultsAndRates()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeBytes(path("currency.ini"), content);
        Currency currency;
        // Values that no row expects, so a key missing from the file must actively set its default
        // instead of leaving the old value in place.
        currency.setStoredSign("x");
        currency.setExchangeRate(7);
        // Created after the setters above, so it counts only signals from the read. Three values
        // may change, but just one signal is expected.
        QSignalSpy changed(&currency, &Currency::currencyChanged);
        KVFileDatabase db = database();
        QVERIFY(db.readCurrencySettings(&currency));
        QTEST(currency.storedSign(), "stored");
        QTEST(currency.displayedSign(), "displayed");
        QTEST(currency.exchangeRate(), "rate");
        QCOMPARE(changed.count(), 1);
    }

    void currencyWriteKeepsOtherKeys()
    {
        // Writing the currency merges into the file, whereas writing the units replaces it.
        // QSettings treats keys under [General] as having no group, so "Note" is looked up without
        // a prefix below.
        writeBytes(path("currency.ini"), "[General]\nNote=kept\n");
        Currency currency;
        currency.setStoredSign("EUR");
        currency.setDisplayedSign("SEK");
        currency.setExchangeRate(11.25);
        KVFileDatabase db = database();
        QVERIFY(db.writeCurrencySettings(&currency));
        QSettings written(path("currency.ini"), QSettings::IniFormat);
        QCOMPARE(written.value("Note").toString(), QString("kept"));
        Currency back;
        db.readCurrencySettings(&back);
        QCOMPARE(back.storedSign(), QString("EUR"));
        QCOMPARE(back.displayedSign(), QString("SEK"));
        QCOMPARE(back.exchangeRate(), 11.25);
    }

    void definitionsAreListedAndRead()
    {
        // The first letter of a key selects the weight, and only capitals count: "b" and "1" are
        // ignored, and "abc" reads as 0. "fresh" is a synonym and is not listed as a definition.
        writeBytes(path("godwizard.ini"),
                   "[GODVariables]\nA=1\n[GODSynonyms]\nfresh=citrus\n"
                   "[citrus]\nA=50\nC=12.5\nAmber=7\nb=9\n1=4\nZ=abc\n"
                   "[woody]\nW=30\n");
        KVFileDatabase db = database();
        QCOMPARE(db.godDefinitionNames(), QStringList({"citrus", "woody"}));
        const Odosets citrus = db.readGodDefinition("citrus");
        // "A" and "Amber" both set A; the later key in listed order wins.
        QCOMPARE(citrus['A'], 7.0);
        QCOMPARE(citrus['B'], 0.0);
        QCOMPARE(citrus['C'], 12.5);
        QCOMPARE(citrus['Z'], 0.0);
        // 7 from "Amber" plus 12.5 from "C"; the overwritten 50 does not count.
        QCOMPARE(citrus.total(), 19.5);
        QVERIFY(db.readGodDefinition("missing").isNull());
        QVERIFY(db.readGodDefinition(QString()).isNull());
    }

    void onlyWizardGroupsListNothing()
    {
        writeBytes(path("godwizard.ini"), "[GODVariables]\nA=1\n[GODSynonyms]\nfresh=citrus\n");
        QVERIFY(database().godDefinitionNames().isEmpty());
        KVFileDatabase none(path("absent.ini"), QString(), QString(), QString());
        QVERIFY(none.godDefinitionNames().isEmpty());
    }

    void refusedDefinitionNamesChangeNothing_data()
    {
        // QSettings takes "/" as a separator between groups and keys, so such a name would reach
        // into another group: "Rose/Oud" lies inside "Rose". The wizard's two group names are
        // refused in any case of letters.
        QTest::addColumn<QString>("name");
        QTest::newRow("separator") << "/";
        QTest::newRow("two separators") << "//";
        QTest::newRow("path of groups") << "Rose/Oud";
        QTest::newRow("path into the engine's group") << "GODVariables/";
        QTest::newRow("key of the engine's group") << "GODVariables/Depth";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("engine's group in capitals") << "GODVARIABLES";
        QTest::newRow("synonyms in lower case") << "godsynonyms";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
    }

    void refusedDefinitionNamesChangeNothing()
    {
        QFETCH(QString, name);
        const QByteArray content = "[GODVariables]\nDepth=3\n[GODSynonyms]\nsoft=musk\n"
                                   "[Rose]\nA=1\n[musk]\nQ=5\n[woody]\nW=30\n";
        writeBytes(path("godwizard.ini"), content);
        KVFileDatabase db = database();
        Odosets weights;
        weights['A'] = 20;

        QStringList warnings = TestEnvironment::warningsDuring(
            [&] { QVERIFY(!db.saveGodDefinition(name, weights)); });
        QCOMPARE(warnings.filter("refused definition name").size(), 1);
        // Comparing bytes also catches a rewrite that keeps the values but changes the order or
        // layout.
        QCOMPARE(fileBytes(path("godwizard.ini")), content);

        warnings
            = TestEnvironment::warningsDuring([&] { QVERIFY(!db.removeGodDefinition(name)); });
        QCOMPARE(warnings.filter("refused definition name").size(), 1);
        QCOMPARE(fileBytes(path("godwizard.ini")), content);

        // Reading must refuse the same names, or "GODVARIABLES" or a path could return weights
        // that belong to no definition.
        QVERIFY(db.readGodDefinition(name).isNull());
        QCOMPARE(db.godDefinitionNames(), QStringList({"Rose", "musk", "woody"}));
    }

    void listedNamesAreTheSavedNames_data()
    {
        // These characters have a meaning in INI syntax or need escaping in a group header, so the
        // listed name must be the decoded one, equal to what was passed to save.
        QTest::addColumn<QString>("name");
        QTest::newRow("blank inside") << "Rose Oud";
        QTest::newRow("accents") << "Été fleuri";
        QTest::newRow("equals and semicolon") << "a=b;c";
        QTest::newRow("brackets and hash") << "[top] #1";
        QTest::newRow("percent") << "100% musk";
    }

    void listedNamesAreTheSavedNames()
    {
        QFETCH(QString, name);
        writeBytes(path("godwizard.ini"), "[GODVariables]\nDepth=3\n[GODSynonyms]\nsoft=musk\n");
        KVFileDatabase db = database();
        Odosets weights;
        weights['C'] = 4.5;
        QVERIFY(db.saveGodDefinition(name, weights));
        QCOMPARE(db.godDefinitionNames(), QStringList({name}));
        QCOMPARE(db.readGodDefinition(name)['C'], 4.5);
        QVERIFY(db.removeGodDefinition(name));
        QVERIFY(db.godDefinitionNames().isEmpty());
        QSettings written(path("godwizard.ini"), QSettings::IniFormat);
        // Removing the last definition leaves the wizard's own two groups in place.
        QCOMPARE(written.childGroups(), QStringList({"GODSynonyms", "GODVariables"}));
    }

    void definitionsAreSavedAndRemoved()
    {
        writeBytes(path("godwizard.ini"),
                   "[GODVariables]\nDepth=3\n[musk]\nQ=5\nnote=kept\n[GODSynonyms]\nsoft=musk\n");
        KVFileDatabase db = database();
        Odosets weights;
        weights['A'] = 20;
        weights['M'] = 0.5;
        // Saving replaces the weights of an existing group: Q is not set in the new ones, so its
        // key must go, while "note" is no weight and stays.
        QVERIFY(db.saveGodDefinition("musk", weights));
        Odosets back = db.readGodDefinition("musk");
        QCOMPARE(back['A'], 20.0);
        QCOMPARE(back['M'], 0.5);
        QCOMPARE(back['Q'], 0.0); // the old weight of Q was removed
        {
            QSettings written(path("godwizard.ini"), QSettings::IniFormat);
            QCOMPARE(written.value("musk/note").toString(), QString("kept"));
        }

        // Weights of 0 are not written, so saving an empty set succeeds and leaves no keys.
        QVERIFY(db.saveGodDefinition("powder", Odosets()));
        {
            QSettings written(path("godwizard.ini"), QSettings::IniFormat);
            written.beginGroup("powder");
            QVERIFY(written.childKeys().isEmpty());
        }

        QVERIFY(db.removeGodDefinition("musk"));
        QVERIFY(!db.godDefinitionNames().contains("musk"));
        QVERIFY(db.readGodDefinition("musk").isNull());

        // The wizard's own groups are never definitions, and no name empties the file.
        QVERIFY(!db.removeGodDefinition(QString()));
        QVERIFY(!db.removeGodDefinition("GODVariables"));
        QVERIFY(!db.saveGodDefinition("GODSynonyms", weights));
        QVERIFY(!db.saveGodDefinition(" ", weights));
        QSettings written(path("godwizard.ini"), QSettings::IniFormat);
        QCOMPARE(written.value("GODVariables/Depth").toInt(), 3);
        QCOMPARE(written.value("GODSynonyms/soft").toString(), QString("musk"));
        QVERIFY(!written.contains("GODSynonyms/A"));
    }

    // A value Qt's own reader would die on (a list asking for two thousand
    // million entries) keeps every file from being read or written over: the
    // defaults are used for this run and the file stays as it was.
    void damagedSettingsFilesAreLeftAlone()
    {
        // The groups before the damaged line are well formed, so the refusals below are due to
        // that line alone. One content serves for all three files.
        const QByteArray damaged("[grams]\nAbbreviation=g\nCoefficient=1\nType=weight\n"
                                 "[musk]\nQ=5\n"
                                 + damagedSettingsLine());
        for (const char *name : { "godwizard.ini", "units.ini", "currency.ini" })
            writeBytes(path(name), damaged);
        KVFileDatabase db = database();

        // The read reports failure but still fills the table with the defaults. The write after it
        // must fail too, or those defaults would replace the user's file.
        QVERIFY(!db.readMeasureUnits(units()));
        QCOMPARE(abbreviations(), QStringList({ "g", "kg", "lb", "oz", "l", "ml", "cc" }));
        QVERIFY(!db.writeMeasureUnits(units()));
        Currency *currency = Singleton<Currency>::instance();
        QVERIFY(!db.readCurrencySettings(currency));
        QVERIFY(!db.writeCurrencySettings(currency));
        QVERIFY(db.godDefinitionNames().isEmpty());
        // "musk" has Q=5 in the file, yet nothing is taken from a damaged file, not even its
        // readable part.
        QVERIFY(db.readGodDefinition("musk").isNull());
        Odosets weights;
        weights['A'] = 20;
        QVERIFY(!db.saveGodDefinition("musk", weights));
        QVERIFY(!db.removeGodDefinition("musk"));

        for (const char *name : { "godwizard.ini", "units.ini", "currency.ini" })
            QCOMPARE(fileBytes(path(name)), damaged);
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included here, after
// the class definition.
BRELVIK_TEST_MAIN(TestKVFileDatabase)
#include "tst_kvfiledatabase.moc"
