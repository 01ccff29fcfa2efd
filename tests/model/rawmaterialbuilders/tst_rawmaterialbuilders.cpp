/*
 * Checks two factory functions, RawMaterial::fromFormula and RawMaterial::makeSolution, by
 * building small inputs, calling the factory and comparing single fields of the result. The
 * helpers in the unnamed namespace supply inputs with fixed default texts and lists, so that a
 * test sets only the fields it is about. Compound tests go through compound(), and solution tests
 * go through tenPercent() or call makeSolution directly. The test class has no data members, so
 * the tests share no state and can run in any order.
 */
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QtTest>

using Profile = QList<QPair<char, double>>;
// Lets a Profile travel in a QVariant, which addColumn<Profile> and QFETCH rely on. The alias
// keeps the comma of the pair type out of the macro argument.
Q_DECLARE_METATYPE(Profile)

namespace {

Odosets profileOf(const Profile &values)
{
    // Letters absent from the list keep whatever a default Odosets holds, and a letter listed
    // twice keeps its last value.
    Odosets o;
    for (const auto &v : values)
        o[v.first] = v.second;
    return o;
}

// The four lists have 21 entries with different contents (good, 7, fine, 3), so a test can tell
// which argument reached which field. An omitted base is a default-constructed RawMaterial.
RawMaterial compound(double impact, double life, const Odosets &profile = Odosets(), double price = 0,
                     const RawMaterial &base = RawMaterial())
{
    return RawMaterial::fromFormula("CHYPRE ACCORD CHY001", "CHY001", "CHYPRE ACCORD CHY001", "mossy, woody",
                                    impact, life, profile, price, QVector<QString>(21, "good"),
                                    QVector<int>(21, 7), QVector<QString>(21, "fine"), QVector<int>(21, 3), base);
}

RawMaterial material(const QString &name, double impact, const Profile &profile)
{
    RawMaterial m;
    m.Name = name;
    // The Id follows the name length: Vanillin gets 18 and Ethanol 17, so swapped references show
    // up. Names of equal length, such as A and B, share an Id, so tests that compare Ids need
    // names of different lengths.
    m.Id = qint64(name.size() + 10);
    m.Impact = impact;
    m.Class = profileOf(profile);
    m.calculateGuid();
    return m;
}

// A material with nothing but a name and an impact of 100.
RawMaterial plain(const QString &name)
{
    return material(name, 100, {});
}

// A 10% solution named "S", without a stock reference or a price.
RawMaterial tenPercent(const RawMaterial &solute, const RawMaterial &diluent)
{
    return RawMaterial::makeSolution(solute, diluent, "S", 10, "", 0);
}

} // namespace

// Qt Test runs the private slots and pairs a test with its table by name, so foo and foo_data must
// be renamed together or QFETCH finds no data. A failed QCOMPARE or QVERIFY leaves the slot at
// once, and later checks for that row do not run.
class TestRawMaterialBuilders : public QObject
{
    Q_OBJECT

private slots:
    void compoundClassLetters_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<double>("r");
        // 40.4 rounds to 40 and 40.6 to 41, so R leads in upper case and C follows in lower case.
        QTest::newRow("rounded values decide") << Profile{{'C', 40.4}, {'R', 40.6}, {'W', 10}} << "Rc" << 41.0;
        QTest::newRow("tie: the earlier letter") << Profile{{'C', 41}, {'R', 41}} << "Cr" << 41.0;
        // 2.5 becomes 3 and 2.4 becomes 2, so R leads. Rounding half to even would give 2 for
        // both, and the tie would go to A.
        QTest::newRow("half rounds away from zero") << Profile{{'R', 2.5}, {'A', 2.4}} << "Ra" << 3.0;
        QTest::newRow("all zero") << Profile{} << "  " << 0.0;
    }
    void compoundClassLetters()
    {
        QFETCH(Profile, profile);
        QFETCH(QString, letters);
        QFETCH(double, r);
        const RawMaterial m = compound(0, 0, profileOf(profile));
        // Only the first two characters come from the odour profile; the two after them depend on
        // impact and life.
        QCOMPARE(QString(m.CLass2).left(2), letters);
        QCOMPARE(Odosets(m.Class)['R'], r);
        QCOMPARE(QString(m.Contains), QString("Compounded mixture"));
        QVERIFY(RawMaterial::GUID(m.guid) != 0);
    }

    // The codes are four characters wide. The first two stay blank because no profile is passed, T
    // appears in the third place and B or X in the fourth.
    void compoundFunctionLetters_data()
    {
        QTest::addColumn<double>("impact");
        QTest::addColumn<double>("life");
        QTest::addColumn<QString>("code");
        QTest::newRow("top note") << 150.0 << 3.0 << "  T ";
        QTest::newRow("fixative") << 5.0 << 250.0 << "   X";
        // Life is the same as in the blender row, so the blank code is due to the zero impact
        // alone.
        QTest::newRow("no impact") << 0.0 << 100.0 << "    ";
        QTest::newRow("blender") << 50.0 << 100.0 << "   B";
    }
    void compoundFunctionLetters()
    {
        QFETCH(double, impact);
        QFETCH(double, life);
        QFETCH(QString, code);
        const RawMaterial m = compound(impact, life);
        QCOMPARE(QString(m.CLass2), code);
        QCOMPARE(double(m.Impact), 0.0); // averages are not stored as the material's own
    }

    void compoundLimits_data()
    {
        QTest::addColumn<double>("impact");
        QTest::addColumn<QVector<double>>("limits"); // ClassFra ClassFla DoseFlaMax DoseFlaMin DoseFraMax DoseFraMin
        // Computed limits carry float precision. 3.3f widened to double differs from 3.3 by about
        // 5e-8, too much for the fuzzy comparison of doubles, so the fractional expectations are
        // written as widened floats. Values such as 10 are exact in both types.
        QTest::newRow("impact 300") << 300.0
                                    << QVector<double>{double(3.3f), double(33.3f), double(333.3f), 10, double(33.3f),
                                                       double(0.3f)};
        // A weaker material gets higher limits. DoseFraMin is in line with 100 / impact at one
        // decimal: 100 / 20 = 5 here, and 100 / 300 = 0.33 gives 0.3 in the row above.
        QTest::newRow("impact 20") << 20.0 << QVector<double>{15, 100, 1000, 50, 50, 5};
    }
    void compoundLimits()
    {
        QFETCH(double, impact);
        QFETCH(QVector<double>, limits);
        const RawMaterial m = compound(impact, 10);
        QCOMPARE(double(m.ClassFra), limits[0]);
        QCOMPARE(double(m.ClassFla), limits[1]);
        QCOMPARE(double(m.DoseFlaMax), limits[2]);
        QCOMPARE(double(m.DoseFlaMin), limits[3]);
        QCOMPARE(double(m.DoseFraMax), limits[4]);
        QCOMPARE(double(m.DoseFraMin), limits[5]);
    }

    void compoundWithoutImpactKeepsStartingLimits()
    {
        RawMaterial base = material("OAKMOSS", 80, {});
        base.ClassFra = 0.1;
        base.DoseFraMin = 2.0;
        // Zero and negative impact must both leave the limits of the base untouched. The isfinite
        // check catches a division by the zero impact.
        for (double impact : {0.0, -5.0}) {
            const RawMaterial m = compound(impact, 10, Odosets(), 0, base);
            QCOMPARE(double(m.ClassFra), 0.1);
            QCOMPARE(double(m.DoseFraMin), 2.0);
            QVERIFY(std::isfinite(double(m.DoseFlaMax)));
        }
    }

    void compoundFromValidBase()
    {
        RawMaterial base = material("OAKMOSS", 80, {{'M', 100}});
        base.CasNo = QString("90028-68-5");
        base.Id = qint64(4711);
        base.Private = false;
        const RawMaterial m = compound(100, 100, Odosets(), 0.000012, base);
        QCOMPARE(QString(m.CasNo), QString("90028-68-5"));
        // The base's own 80 survives; the 100 passed to compound() does not replace it. With a
        // default base the same field stays 0.
        QCOMPARE(double(m.Impact), 80.0);
        // Identity is not inherited: the Id 4711 is replaced by -1, and Private turns true
        // although the base has false.
        QCOMPARE(qint64(m.Id), qint64(-1));
        QVERIFY(bool(m.Private));
        QCOMPARE(QString(m.Name), QString("CHYPRE ACCORD CHY001"));
        // The price is scaled by a million on the way in: 0.000012 becomes 12.
        QCOMPARE(double(m.ArtPrice), 12.0);
        QCOMPARE(QVector<short>(m.Perfume), QVector<short>(21, 7));
        QCOMPARE(QVector<QString>(m.RemarkFla), QVector<QString>(21, "fine"));
        QCOMPARE(char(m.ProductionOrder), ' ');
        QCOMPARE(QString(base.Name), QString("OAKMOSS")); // the base is only read
    }

    void solutionExample()
    {
        const RawMaterial solute = material("Vanillin", 200, {{'R', 100}});
        const RawMaterial diluent = material("Ethanol", 0, {{'Z', 100}});
        const RawMaterial s = RawMaterial::makeSolution(solute, diluent, "VANILLIN 10%", 10, "VAN10", 1.5);
        const Odosets o = s.Class;
        // The weights are 20 for the solute (10% of impact 200) and 90 for the diluent, which
        // counts as if its impact were 100 although it is 0. That gives 20 / 110 = 18.18 and 90 /
        // 110 = 81.82, compared here to two decimals.
        QCOMPARE(qRound(o['R'] * 100), 1818);
        QCOMPARE(qRound(o['Z'] * 100), 8182);
        // 10% of the solute's 200; the diluent with impact 0 adds nothing.
        QCOMPARE(double(s.Impact), 20.0);
        // One text goes into three fields, with the percentage printed to two decimals.
        const QString text = "Dilution of Vanillin 10.00% in Ethanol\n Refer to constituent materials for more information";
        QCOMPARE(QString(s.Synonyms), text);
        QCOMPARE(QString(s.TherapyUses), text);
        QCOMPARE(QString(s.OdourDescription), text);
        QCOMPARE(QString(s.Contains), QString("Vanillin Ethanol"));
        QCOMPARE(QString(s.Name), QString("VANILLIN 10%"));
        QCOMPARE(QString(s.StockRef6), QString("VAN10"));
        QCOMPARE(double(s.ArtPrice), 1.5);
        QCOMPARE(int(s.SoluteRec), int(solute.Id));
        QCOMPARE(int(s.DiluentRec), int(diluent.Id));
        QCOMPARE(double(s.SolutePercent), 10.0);
        QVERIFY(bool(s.Private));
        QCOMPARE(QString(s.State), QString("Mixture : Refer to component materials"));
        QCOMPARE(QString(solute.Name), QString("Vanillin"));
    }

    void solutionTexts_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("uniqueRef");
        QTest::addColumn<QString>("casNo");
        // The reference joins the first six characters of the solute's UniqueRef, the percentage
        // without trailing zeros, a # and the first two class letters. In the CasNo text the
        // percentage appears as a fraction, 10 as 0.1 and 2.5 as 0.025.
        QTest::newRow("10") << 10.0 << "QRSTUV10%#Vv" << "121-33-5*0.1 * 100%";
        QTest::newRow("2.5") << 2.5 << "QRSTUV2.5%#Vv" << "121-33-5*0.025 * 100%";
    }
    void solutionTexts()
    {
        QFETCH(double, percent);
        RawMaterial solute = plain("Vanillin");
        solute.UniqueRef = QString("QRSTUVWX");
        solute.CLass2 = QString("VvBX");
        solute.CasNo = QString("121-33-5");
        solute.CoE = QString("107");
        solute.Safty = QString("xi");
        RawMaterial diluent = plain("DPG");
        diluent.Safty = QString("fTEXT19");
        const RawMaterial s = RawMaterial::makeSolution(solute, diluent, "V", percent, "", 0);
        QTEST(QString(s.UniqueRef), "uniqueRef");
        QTEST(QString(s.CasNo), "casNo");
        QCOMPARE(QString(s.CoE), QString("107*"));
        // Both codes are put in upper case and joined by a hyphen; of the diluent's text only the
        // leading f gets through.
        QCOMPARE(QString(s.Safty), QString("XI-F"));
        QCOMPARE(QString(s.CLass2), QString("VvBX"));
    }

    void solutionLimits_data()
    {
        QTest::addColumn<double>("solute");
        QTest::addColumn<double>("diluent");
        QTest::addColumn<double>("classFra");
        // A solute limit is divided by its share in the solution and then capped by the diluent's
        // limit and by 30. Here 2 / 0.1 = 20 is cut to 5; in the next rows 4 / 0.1 = 40 is cut to
        // 30, and 1 / 0.1 = 10 stands.
        QTest::newRow("bounded by the diluent") << 2.0 << 5.0 << 5.0;
        QTest::newRow("bounded by 30") << 4.0 << 100.0 << 30.0;
        QTest::newRow("within both") << 1.0 << 100.0 << 10.0;
    }
    void solutionLimits()
    {
        QFETCH(double, solute);
        QFETCH(double, diluent);
        RawMaterial a = plain("A");
        RawMaterial b = plain("B");
        a.ClassFra = solute;
        b.ClassFra = diluent;
        QTEST(double(tenPercent(a, b).ClassFra), "classFra");
    }

    void solutionProductionOrder_data()
    {
        QTest::addColumn<char>("a");
        QTest::addColumn<char>("b");
        QTest::addColumn<char>("result");
        // The order of the pair matters: solute Z with diluent 0 gives z, while solute 0 with
        // diluent Z gives 0.
        QTest::newRow("Z 0") << 'Z' << '0' << 'z';
        QTest::newRow("Z Z") << 'Z' << 'Z' << 'z';
        QTest::newRow("0 Z") << '0' << 'Z' << '0';
        QTest::newRow("0 5") << '0' << '5' << '5';
        QTest::newRow("8 any") << '8' << 'Z' << '8';
        QTest::newRow("9 any") << '9' << '1' << '9';
        // The 5 comes from neither input; it is the result for a pair that no special case covers.
        QTest::newRow("other") << '3' << '3' << '5';
    }
    void solutionProductionOrder()
    {
        QFETCH(char, a);
        QFETCH(char, b);
        RawMaterial s = plain("A");
        RawMaterial d = plain("B");
        s.ProductionOrder = a;
        d.ProductionOrder = b;
        QTEST(char(tenPercent(s, d).ProductionOrder), "result");
    }

    void solutionFema_data()
    {
        QTest::addColumn<QString>("solute");
        QTest::addColumn<QString>("diluent");
        QTest::addColumn<bool>("kept");
        // Both sides need a non-zero number for the solute's FEMA to be kept. Spaces around the
        // number are tolerated.
        QTest::newRow("both numbers") << "3045" << " 2033 " << true;
        QTest::newRow("diluent empty") << "3045" << "" << false;
        QTest::newRow("not a number") << "3045" << "n/a" << false;
        QTest::newRow("zero") << "0" << "2033" << false;
    }
    void solutionFema()
    {
        QFETCH(QString, solute);
        QFETCH(QString, diluent);
        QFETCH(bool, kept);
        RawMaterial s = plain("A");
        RawMaterial d = plain("B");
        s.FEMA = solute;
        d.FEMA = diluent;
        s.ClassFla = 1.0;
        d.ClassFla = 40.0;
        s.Flavour = QVector<short>(21, 5);
        d.Flavour = QVector<short>(21, 6);
        const RawMaterial r = tenPercent(s, d);
        // A null and an empty QString compare equal, so this accepts either form when the number
        // is dropped.
        QCOMPARE(QString(r.FEMA), kept ? solute : QString());
        // When kept, 1 / 0.1 = 10 stays below the diluent's 40, and the flavour scores take the
        // lower of 5 and 6. When dropped, limit and scores fall to 0.
        QCOMPARE(double(r.ClassFla), kept ? 10.0 : 0.0);
        QCOMPARE(QVector<short>(r.Flavour), QVector<short>(21, kept ? 5 : 0));
        if (!kept)
            QCOMPARE(QVector<QString>(r.RemarkFla), QVector<QString>(21, "No FEMA number"));
    }

    void solutionOtherFields()
    {
        RawMaterial s = plain("A");
        RawMaterial d = plain("B");
        s.pHMin = 4.0;
        s.pHMax = 8.0;
        d.pHMin = 5.0;
        d.pHMax = 0.0;
        s.SolWater = 1.0;
        d.SolWater = 3.0;
        s.MW = 152.0;
        s.Heat = QString("stable");
        d.Heat = QString("ok");
        s.Perfume = QVector<short>(21, 9);
        d.Perfume = QVector<short>(21, 4);
        RawMaterial r = tenPercent(s, d);
        // The pH ranges are intersected, so the higher minimum of 4 and 5 wins. A maximum of 0
        // means none is given and must not win as the lower value.
        QCOMPARE(double(r.pHMin), 5.0);
        QCOMPARE(double(r.pHMax), 8.0); // the diluent gives no maximum
        QCOMPARE(double(r.SolWater), 3.0);
        QCOMPARE(double(r.MW), 0.0);
        QCOMPARE(QString(r.Heat), QString("stable/ok"));
        QCOMPARE(QVector<short>(r.Perfume), QVector<short>(21, 4));
        // Neither material has a remark, so only the separator between the two is left.
        QCOMPARE(QVector<QString>(r.RemarkFra).at(0), QString("-"));
    }

    void solutionWithListsOfOtherLengths_data()
    {
        QTest::addColumn<int>("soluteLength");
        QTest::addColumn<int>("diluentLength");
        QTest::newRow("diluent longer") << 5 << 21;
        QTest::newRow("diluent shorter") << 21 << 3;
        QTest::newRow("diluent empty") << 21 << 0;
    }
    void solutionWithListsOfOtherLengths()
    {
        QFETCH(int, soluteLength);
        QFETCH(int, diluentLength);
        RawMaterial s = plain("A");
        RawMaterial d = plain("B");
        s.Perfume = QVector<short>(soluteLength, 9);
        s.RemarkFra = QVector<QString>(soluteLength, "s");
        s.Flavour = QVector<short>(soluteLength, 9);
        s.RemarkFla = QVector<QString>(soluteLength, "s");
        d.Perfume = QVector<short>(diluentLength, 2);
        d.RemarkFra = QVector<QString>(diluentLength, "d");
        d.Flavour = QVector<short>(diluentLength, 2);
        d.RemarkFla = QVector<QString>(diluentLength, "d");
        // Both materials need a number here, or the flavour lists would be reset instead of
        // merged.
        s.FEMA = d.FEMA = QString("2000");
        const RawMaterial r = tenPercent(s, d);
        const QVector<short> perfume = r.Perfume;
        QCOMPARE(perfume.size(), soluteLength);
        // The result keeps the solute's length. Entries that both lists have take the lower score,
        // 2, and the rest keep the solute's 9: lengths 21 and 3 give three 2s, then eighteen 9s.
        const int merged = qMin(soluteLength, diluentLength);
        for (int i = 0; i < perfume.size(); ++i)
            QCOMPARE(perfume.at(i), short(i < merged ? 2 : 9));
        // With an empty diluent list there is no merged remark to look at.
        if (merged > 0)
            QCOMPARE(QVector<QString>(r.RemarkFra).at(0), QString("s-d"));
    }

    void solutionRefusesImpossiblePercentages_data()
    {
        QTest::addColumn<double>("percent");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -5.0;
        QTest::newRow("above 100") << 150.0;
        // NaN makes every ordered comparison false, so a check written only as "below or equal to
        // 0, or above 100" would let it through.
        QTest::newRow("not a number") << qQNaN();
    }
    void solutionRefusesImpossiblePercentages()
    {
        QFETCH(double, percent);
        const RawMaterial r = RawMaterial::makeSolution(plain("A"), plain("B"), "S", percent, "", 0);
        QVERIFY(!r.isValid());
        // 100 is still allowed. The same materials give a valid result here, which shows that the
        // percentage alone caused the refusal above.
        QVERIFY(RawMaterial::makeSolution(plain("A"), plain("B"), "S", 100, "", 0).isValid());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
BRELVIK_TEST_MAIN(TestRawMaterialBuilders)
#include "tst_rawmaterialbuilders.moc"
