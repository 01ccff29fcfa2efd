/*
 * Checks the yes-or-no tests that pick materials from a list: solubility, stock, origin, name,
 * class code, flavour number, application scores and likeness to a reference. The table-driven
 * slots build a small record holding just the fields a test needs and compare one answer per row.
 * Where a row names a field, the record is filled through typedProperty, so a value can also be
 * put in the wrong field to show that it is ignored there. The last test runs the member versions
 * over many shared records in worker threads and compares them with a plain loop through
 * allTests().
 */
#include "MaterialFilters.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QtConcurrent>
#include <QtTest>

#include <functional>

namespace {

// The field is found by name, which lets a data row choose it. It must name a text property of
// RawMaterial, as Q_ASSERT checks where assertions are on. The pointer leads into m, so the value
// travels with the returned record.
RawMaterial withText(const QString &field, const QString &value)
{
    RawMaterial m;
    Property<QString> *property = m.typedProperty<QString>(field);
    Q_ASSERT(property);
    *property = value;
    return m;
}

RawMaterial withCode(const QString &code)
{
    return withText(QStringLiteral("CLass2"), code);
}

// Every test's answer for one material, one bit each.
int allTests(const RawMaterial &reference, const RawMaterial &m)
{
    // Each test has its own power of two, so the sum loses nothing: a stock item that is also a
    // solvent and passes no other test gives 2 + 16 = 18. When two sums differ, their bits tell
    // which tests disagree.
    return int(reference.isSimilarTo(m)) + 2 * int(m.isStockItem()) + 4 * int(m.isNatural())
        + 8 * int(m.isQuenarisBase()) + 16 * int(m.isSolvent()) + 32 * int(m.isFlavour())
        + 64 * int(m.suitsPerfumeApplication(1))
        + 128 * int(m.isSolubleIn(MaterialFilters::Ethanol)) + 256 * int(m.isNorvex())
        + 512 * int(m.suitsFlavourApplication(2));
}

} // namespace

class TestMaterialFilters : public QObject
{
    Q_OBJECT

private slots:
    void isSolubleIn_data()
    {
        // This value lies outside the solvent numbers asked for below, -1 to 5, so a row that
        // carries it expects false for each of them.
        const int None = 1000;
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("solvent"); // the one number that must answer true, or None

        QTest::newRow("water") << "SolWater" << 0;
        QTest::newRow("ethanol") << "SolEtOH" << 1;
        QTest::newRow("PG") << "SolPG" << 2;
        QTest::newRow("fixed oil") << "SolFixOil" << 3;
        QTest::newRow("DEP") << "SolDEP" << 4;
        // This field and the next two hold a solubility, but no solvent number leads to them; a
        // value there must not make any number answer true.
        QTest::newRow("DPG has no number") << "SolDPG" << None;
        QTest::newRow("BB has no number") << "SolBB" << None;
        QTest::newRow("BA has no number") << "SolBA" << None;
    }

    void isSolubleIn()
    {
        QFETCH(QString, field);
        QFETCH(int, solvent);

        RawMaterial m;
        Property<double> *property = m.typedProperty<double>(field);
        QVERIFY(property);
        *property = 0.5;
        // Only one field is above 0, so exactly its own number may answer true. The loop goes one
        // step past 0 and 4 on either side to cover numbers without a solvent.
        for (int n = -1; n <= 5; ++n)
            QCOMPARE(MaterialFilters::isSolubleIn(m, n), n == solvent);

        *property = 0.0;
        // The same field is set back to 0 and must no longer count as soluble, which puts the
        // limit above 0 rather than at it.
        for (int n = -1; n <= 5; ++n)
            QVERIFY(!MaterialFilters::isSolubleIn(m, n));
    }

    void textTests_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");

        // These values are stored in the rows and used as indexes into the array in textTests(),
        // so both must keep the same order.
        enum { Stock, Quenaris, Norvex, Solvent, Flavour };
        QTest::newRow("stock marker alone") << int(Stock) << "StockRef6"
                                            << "*" << true;
        QTest::newRow("stock marker at the end") << int(Stock) << "StockRef6"
                                                 << "R1234*" << true;
        QTest::newRow("no stock reference") << int(Stock) << "StockRef6"
                                            << "" << false;
        QTest::newRow("reference without marker") << int(Stock) << "StockRef6"
                                                  << "R1234" << false;
        // A star counts only in StockRef6. The rows for Quenaris and Norvex do the same with other
        // fields: the word in Synonyms or Suppliers is not enough, it has to be in Name.
        QTest::newRow("marker in the SKU only") << int(Stock) << "SKU"
                                                << "R1*" << false;
        QTest::newRow("Quenaris base") << int(Quenaris) << "Name"
                                       << "Quenaris Rose base" << true;
        QTest::newRow("QUENAR in lower case") << int(Quenaris) << "Name"
                                              << "my quenar" << true;
        QTest::newRow("Quenaris elsewhere") << int(Quenaris) << "Synonyms"
                                            << "Quenaris" << false;
        QTest::newRow("norvex lower case") << int(Norvex) << "Name"
                                           << "norvex Amber" << true;
        QTest::newRow("Norvex elsewhere") << int(Norvex) << "Suppliers"
                                          << "Norvex" << false;
        QTest::newRow("plain name") << int(Norvex) << "Name"
                                    << "Rose Oil" << false;
        // A solvent has an upper-case Z as the first letter of its class code. What follows is not
        // looked at, while z or a Z in second place does not count.
        QTest::newRow("Zs is a solvent") << int(Solvent) << "CLass2"
                                         << "Zs" << true;
        QTest::newRow("Z alone") << int(Solvent) << "CLass2"
                                 << "Z" << true;
        QTest::newRow("zs is not") << int(Solvent) << "CLass2"
                                   << "zs" << false;
        QTest::newRow("empty code is not") << int(Solvent) << "CLass2"
                                           << "" << false;
        QTest::newRow("Z second is not") << int(Solvent) << "CLass2"
                                         << "RZ" << false;
        // FEMA has to be a whole number from 1 to 9998, with blanks around it allowed. 9999 is
        // already outside, and text such as "2033a" or "20.5" is no number here.
        QTest::newRow("FEMA with blanks") << int(Flavour) << "FEMA"
                                          << " 2033 " << true;
        QTest::newRow("FEMA 1") << int(Flavour) << "FEMA"
                                << "1" << true;
        QTest::newRow("FEMA 9998") << int(Flavour) << "FEMA"
                                   << "9998" << true;
        QTest::newRow("FEMA 9999") << int(Flavour) << "FEMA"
                                   << "9999" << false;
        QTest::newRow("FEMA 12000") << int(Flavour) << "FEMA"
                                    << "12000" << false;
        QTest::newRow("FEMA 0") << int(Flavour) << "FEMA"
                                << "0" << false;
        QTest::newRow("FEMA negative") << int(Flavour) << "FEMA"
                                       << "-5" << false;
        QTest::newRow("FEMA with letter") << int(Flavour) << "FEMA"
                                          << "2033a" << false;
        QTest::newRow("FEMA decimal") << int(Flavour) << "FEMA"
                                      << "20.5" << false;
        QTest::newRow("FEMA empty") << int(Flavour) << "FEMA"
                                    << "" << false;
    }

    void textTests()
    {
        QFETCH(int, test);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, expected);

        using Test = bool (*)(const RawMaterial &);
        // The order follows the enum in textTests_data(): entry 0 is the stock test, entry 4 the
        // flavour test.
        const Test tests[] = { &MaterialFilters::isStockItem, &MaterialFilters::isQuenarisBase,
                               &MaterialFilters::isNorvex, &MaterialFilters::isSolvent,
                               &MaterialFilters::isFlavour };
        QCOMPARE(tests[test](withText(field, value)), expected);
    }

    // Either field is enough. NaTid counts when it starts with 1 or reads "natural"; it is not
    // trimmed, so " 1" fails. Otherwise the name decides, and it can overrule another origin:
    // "Lavender Oil" is natural although its NaTid is 2.
    void isNatural_data()
    {
        QTest::addColumn<QString>("naTid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");

        QTest::newRow("origin 1") << "1"
                                  << "" << true;
        QTest::newRow("origin 12") << "12"
                                   << "" << true;
        QTest::newRow("origin 2") << "2"
                                  << "Linalool" << false;
        QTest::newRow("origin 2, an oil") << "2"
                                          << "Lavender Oil" << true;
        QTest::newRow("origin text") << "natural"
                                     << "" << true;
        QTest::newRow("origin blank then 1") << " 1"
                                             << "" << false;
        QTest::newRow("absolute") << ""
                                  << "Orris absolute" << true;
        QTest::newRow("oil") << ""
                             << "Rose Oil" << true;
        // "Oil" counts only after a blank, as in "Rose Oil"; this keeps names that merely begin
        // with these letters out. The same holds for "resinoid" below.
        QTest::newRow("oil without a blank") << ""
                                             << "Oilseed" << false;
        QTest::newRow("natural in the name") << "3"
                                             << "Natural Vanillin" << true;
        QTest::newRow("resinoid") << ""
                                  << "Benzoin resinoid" << true;
        QTest::newRow("resinoid without a blank") << ""
                                                  << "Resinoid X" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }

    void isNatural()
    {
        QFETCH(QString, naTid);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        RawMaterial m;
        m.NaTid = naTid;
        m.Name = name;
        QCOMPARE(MaterialFilters::isNatural(m), expected);
    }

    // Applications are numbered from 1, so n reads entry n - 1, and a score of at least 5 suits.
    // In the list of five, n 1 reads 5 and passes, n 2 reads 4 and fails, n 5 reads 6 and passes.
    // Numbers below 1 or past the list answer false.
    void suitsApplication_data()
    {
        QTest::addColumn<QVector<short>>("scores");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("expected");

        const QVector<short> five { 5, 4, 9, 0, 6 };
        QTest::newRow("n 0") << five << 0 << false;
        QTest::newRow("n -1") << five << -1 << false;
        QTest::newRow("score 5 suits") << five << 1 << true;
        QTest::newRow("score 4 does not") << five << 2 << false;
        QTest::newRow("last score") << five << 5 << true;
        QTest::newRow("past the list") << five << 6 << false;
        QTest::newRow("empty list") << QVector<short>() << 1 << false;
        // The limit is the length of the list: with 21 entries, n 21 is still answered from the
        // last one.
        QTest::newRow("21 entries, last") << QVector<short>(21, 7) << 21 << true;
    }

    void suitsApplication()
    {
        QFETCH(QVector<short>, scores);
        QFETCH(int, n);
        QFETCH(bool, expected);

        // Only one kind is filled in each record. The test of the other kind must answer false for
        // each n, which shows that it reads its own list.
        RawMaterial perfume;
        perfume.Perfume = scores;
        QCOMPARE(MaterialFilters::suitsPerfumeApplication(perfume, n), expected);
        QVERIFY(!MaterialFilters::suitsFlavourApplication(perfume, n));

        RawMaterial flavour;
        flavour.Flavour = scores;
        QCOMPARE(MaterialFilters::suitsFlavourApplication(flavour, n), expected);
        QVERIFY(!MaterialFilters::suitsPerfumeApplication(flavour, n));
    }

    // Two codes are alike when their first letters agree, or when the candidate starts with the
    // reference's two letters swapped; case is ignored. "CF" therefore accepts "CX" and "FC" but
    // not "XC", where only one letter of the swap fits, nor "FF".
    void isSimilarTo_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("expected");

        QTest::newRow("CF ~ CX") << "CF"
                                 << "CX" << true;
        QTest::newRow("CF ~ C") << "CF"
                                << "C" << true;
        QTest::newRow("CF ~ FC") << "CF"
                                 << "FC" << true;
        QTest::newRow("CF ~ fc") << "CF"
                                 << "fc" << true;
        QTest::newRow("CF ~ cx, lower case") << "CF"
                                             << "cx" << true;
        QTest::newRow("cf ~ FC, lower-case reference") << "cf"
                                                       << "FC" << true;
        QTest::newRow("CF !~ XC") << "CF"
                                  << "XC" << false;
        QTest::newRow("CF !~ FF") << "CF"
                                  << "FF" << false;
        QTest::newRow("CF !~ empty") << "CF"
                                     << "" << false;
        // The swapped pair stands in second and third place, but only the first two letters of a
        // code are read, here X and F.
        QTest::newRow("CF !~ XFC, only two letters read") << "CF"
                                                          << "XFC" << false;
        QTest::newRow("CfTX ~ FcMB") << "CfTX"
                                     << "FcMB" << true;
        QTest::newRow("C ~ C") << "C"
                               << "C" << true;
        // The missing second letter of the reference counts as a blank, so " C" is the swapped
        // form of "C". "AC" in the next row is not, as A is no blank.
        QTest::newRow("C ~ blank C") << "C"
                                     << " C" << true;
        QTest::newRow("C !~ AC") << "C"
                                 << "AC" << false;
        // An empty reference accepts a candidate with a blank in first or second place, but
        // neither "Rw" nor an empty code.
        QTest::newRow("empty ~ blank first") << ""
                                             << " R" << true;
        QTest::newRow("empty ~ blank second") << ""
                                              << "R " << true;
        QTest::newRow("empty !~ Rw") << ""
                                     << "Rw" << false;
        QTest::newRow("empty !~ empty") << ""
                                        << "" << false;
    }

    void isSimilarTo()
    {
        QFETCH(QString, reference);
        QFETCH(QString, candidate);
        QFETCH(bool, expected);
        QCOMPARE(MaterialFilters::isSimilarTo(withCode(reference), withCode(candidate)), expected);
    }

    // The parallel filter runs the tests on copies that share one value
    // block, from several threads at once; the answers must be those of a
    // plain loop and the records must come out unchanged.
    void testsRunOnSharedRecordsInWorkerThreads()
    {
        const QStringList codes { "CF", "FC", "XC", "Zs", "Rw", "", "C", " C", "cx" };
        QVector<RawMaterial> originals;
        // The steps of 2, 3 and 4 mix the fields so that the records differ in their answers. FEMA
        // runs from 0 to 12000 and is a flavour number for i from 1 to 6 only, since 7 gives
        // 10500. The scores i and 9 - i make the perfume test true from i = 5 on and the flavour
        // test true up to i = 4.
        for (int i = 0; i < codes.size(); ++i) {
            RawMaterial m = withCode(codes.at(i));
            m.Name = i % 2 ? QStringLiteral("Rose Oil") : QStringLiteral("Quenaris base");
            m.StockRef6 = i % 3 ? QStringLiteral("R1*") : QStringLiteral("R1");
            m.FEMA = QString::number(i * 1500);
            m.SolEtOH = i % 4;
            QVector<short> perfume(21, 0);
            perfume[0] = short(i);
            perfume[1] = short(9 - i);
            m.Perfume = perfume;
            m.Flavour = perfume;
            // This replaces "Quenaris base" at i = 0, 4 and 8, so each name test has records that
            // pass and records that fail.
            if (i % 4 == 0)
                m.Name = QStringLiteral("Norvex Amber");
            originals.append(m);
        }
        // Nine records are repeated to 3000 entries, so each value block is shared by over 300 of
        // them and several threads are likely to read the same one at once.
        QVector<RawMaterial> list;
        for (int i = 0; i < 3000; ++i)
            list.append(originals.at(i % originals.size()));
        const RawMaterial reference = withCode("CF");

        // The lambda holds its own copy of the reference, and all threads read that one too.
        // std::function gives the functor a fixed argument and result type for blockingMapped.
        const std::function<int(const RawMaterial &)> score
            = [reference](const RawMaterial &m) { return allTests(reference, m); };
        // The plain loop runs first, on the same list, and its answers are the measure for the
        // parallel run.
        QVector<int> expected;
        for (const RawMaterial &m : list)
            expected.append(score(m));

        // blockingMapped waits for all threads and returns the results in the order of the list,
        // so they can be compared entry by entry.
        const QVector<int> parallel = QtConcurrent::blockingMapped<QVector<int>>(list, score);
        QCOMPARE(parallel, expected);
        for (int i = 0; i < originals.size(); ++i)
            QCOMPARE(QString(originals.at(i).CLass2), codes.at(i));
    }
};

BRELVIK_TEST_MAIN(TestMaterialFilters)
#include "tst_materialfilters.moc"
