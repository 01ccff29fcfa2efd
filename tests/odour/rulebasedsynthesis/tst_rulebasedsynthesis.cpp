/*
 * Runs RuleBasedSynthesis over small hand-made material lists and checks which materials it picks
 * and in what amounts. A test passes a target profile, materials and constraints to
 * solveForTarget, and some turn the result into amounts by material id. Together they show that
 * the descriptor words and the material limit steer the picks, that the other tried constraints do
 * not, and that the amounts are not scaled to a total.
 */
#include "../OdourDefinitions.h"
#include "../OdourTestMaterials.h"

#include "RuleBasedSynthesis.h"
#include "TestEnvironment.h"

#include <QtTest>

using Constraints = IFormulaSynthesis::Constraints;
// Lets the type travel through a QVariant, which test data columns and QFETCH need.
Q_DECLARE_METATYPE(Constraints)

namespace {

// By default the materials share impact and dose cap, so just their names and class profiles set
// them apart.
RawMaterial placeable(qint64 id, const QString &name, const QString &classes, double doseMax = 100,
                      double impact = 100)
{
    RawMaterial m = odourMaterial(id, name, classes, 24, impact);
    m.DoseFraMax = doseMax;
    return m;
}

// A rose accord's materials: their class profiles are close to the target,
// and one of them is named after a descriptor word.
QList<RawMaterial> roseMaterials()
{
    return { placeable(1, "Phenylethyl Alcohol", "R=60 F=20"), placeable(2, "Geraniol", "R=45 C=30"),
             placeable(3, "Citronellol", "R=40 C=20"),         placeable(4, "Rose Oxide", "R=50 C=5"),
             placeable(5, "Damascone", "F=40 R=30"),           placeable(6, "Ionone", "I=60 W=20") };
}

Odosets roseTarget()
{
    // R is the dominant class with half of the 100; C and F share the rest equally.
    return profile("R=50 C=25 F=25");
}

Constraints baseline()
{
    Constraints c;
    c.maxMaterials = 3;
    c.descriptors = "rose rose rose";
    return c;
}

} // namespace

class TestRuleBasedSynthesis : public QObject
{
    Q_OBJECT

private:
    // A member, so the definitions stay loaded for all the tests; if they are not valid,
    // initTestCase fails and the others do not run.
    OdourDefinitions m_definitions;

private slots:
    void initTestCase() { QVERIFY(m_definitions.isValid()); }

    void onlyDescriptorsAndCountMatter_data()
    {
        QTest::addColumn<Constraints>("constraints");
        // Each row starts again from the baseline, so a failing row names the constraint that had
        // an effect.
        Constraints c = baseline();
        c.maxBudget = 0.5;
        QTest::newRow("budget") << c;
        c = baseline();
        c.respectFEMA = true;
        QTest::newRow("flavour doses") << c;
        c = baseline();
        c.respectIFRA = false;
        QTest::newRow("no fragrance doses") << c;
        c = baseline();
        c.noteBias = 5;
        c.topNotes = "citrus";
        c.baseNotes = "rose";
        c.tone = "green";
        QTest::newRow("note bias and words") << c;
        c = baseline();
        c.longevityBias = -1;
        QTest::newRow("longevity") << c;
    }

    void onlyDescriptorsAndCountMatter()
    {
        QFETCH(Constraints, constraints);
        RuleBasedSynthesis engine;
        const QList<RawMaterial> materials = roseMaterials();
        const FormulaValues expected = engine.solveForTarget(roseTarget(), materials, baseline());
        // Without this check two empty results would compare as equal. The same engine solves
        // twice, so nothing from the first run may colour the second.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(engine.solveForTarget(roseTarget(), materials, constraints), expected);
    }

    void descriptorWordsChangeThePicks()
    {
        RuleBasedSynthesis engine;
        const QList<RawMaterial> materials = roseMaterials();
        Constraints withoutWords = baseline();
        withoutWords.descriptors.clear();
        // With a limit of one, the result is simply the best-ranked material.
        withoutWords.maxMaterials = 1;
        Constraints withWords = withoutWords;
        withWords.descriptors = "rose rose rose";
        // By class scores alone Phenylethyl Alcohol leads; the word lifts Rose Oxide.
        QCOMPARE(amountsById(engine.solveForTarget(roseTarget(), materials, withoutWords), materials).keys(),
                 QList<qint64> { 1 });
        QCOMPARE(amountsById(engine.solveForTarget(roseTarget(), materials, withWords), materials).keys(),
                 QList<qint64> { 4 });
    }

    void theCountLimitsTheMaterials_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("most");
        // A limit below 1 counts as 1, and a limit of 100 ends at the 40 materials on offer.
        QTest::newRow("0: one pick") << 0 << 1;
        QTest::newRow("negative: one pick") << -5 << 1;
        QTest::newRow("30") << 30 << 30;
        QTest::newRow("more than there are") << 100 << 40;
    }

    void theCountLimitsTheMaterials()
    {
        QFETCH(int, limit);
        QFETCH(int, most);
        QList<RawMaterial> materials;
        // Ids and R values both run from 10 to 49, so the materials share one class but differ in
        // strength.
        for (int i = 0; i < 40; ++i)
            materials << placeable(10 + i, QStringLiteral("Rose %1").arg(i), QStringLiteral("R=%1").arg(10 + i), 10, 1);
        Odosets target = profile("R=100");
        Constraints c = baseline();
        c.maxMaterials = limit;
        // Every name contains "Rose", so the words are cleared to leave the class scores alone to
        // decide.
        c.descriptors.clear();
        RuleBasedSynthesis engine;
        const FormulaValues result = engine.solveForTarget(target, materials, c);
        QCOMPARE(result.count(), most);
    }

    // Rose Oxide leads by its name; each pick takes its share of the target's
    // dominant class, Geraniol finds none left of it, Damascone takes from F.
    void amountsAreRawAndTheTargetIsLeftAlone()
    {
        RuleBasedSynthesis engine;
        const QList<RawMaterial> materials = roseMaterials();
        const Odosets target = roseTarget();
        const FormulaValues result = engine.solveForTarget(target, materials, baseline());
        // The amounts add up to 153.75 and not 100, so scaling is left to the caller. Three
        // materials come back, so Geraniol, which gets nothing, does not use up one of the three
        // places.
        QVERIFY(sameAmounts(amountsById(result, materials), Amounts { { 4, 90 }, { 1, 7.5 }, { 5, 56.25 } }));
        // Compares all 26 letters with a freshly made target: the engine has to do its subtracting
        // on a copy.
        for (int j = 0; j < 26; ++j)
            QCOMPARE(target[j], roseTarget()[j]);
    }

    void nothingPlaceableGivesAnEmptyResult()
    {
        RuleBasedSynthesis engine;
        // Ionone has no R, the only class the target asks for, so there is nothing to pick; an
        // empty material list ends the same way.
        const QList<RawMaterial> materials { placeable(1, "Ionone", "I=60 W=20") };
        QVERIFY(engine.solveForTarget(profile("R=100"), materials, baseline()).isEmpty());
        QVERIFY(engine.solveForTarget(profile("R=100"), {}, baseline()).isEmpty());
    }
};

BRELVIK_TEST_MAIN(TestRuleBasedSynthesis)
#include "tst_rulebasedsynthesis.moc"
