/*
 * Checks the formula solver and its helpers from the outside: small inputs go in, and the amounts
 * that come out, keyed by material Id, are compared with values worked out by hand. The helpers
 * for tiers, words, bounds and direction are tested first, then solveForTarget() runs on short
 * lists whose scores, doses and prices make the winner predictable. plain() supplies constraints
 * with the dose limits off, and a row switches on just the rule it is about. The solving tests
 * make a FormulaSynthesis of their own, so no test depends on another having run.
 */
#include "../OdourTestMaterials.h"

#include "FormulaSynthesis.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using Constraints = IFormulaSynthesis::Constraints;
// QTest stores table cells as QVariant, so a type used in addColumn() and QFETCH has to be known
// to the metatype system. The alias above must come first because the macro registers the type
// under the name written here.
Q_DECLARE_METATYPE(Constraints)
Q_DECLARE_METATYPE(QList<RawMaterial>)
Q_DECLARE_METATYPE(QVector<double>)

namespace {

Constraints plain(int maxMaterials = 1)
{
    // Fields not set here, such as longevityBias and the word lists, keep the defaults of the
    // struct. Rows that change one of them therefore start again from a fresh plain(), or the
    // setting would leak into the rows that follow.
    Constraints c;
    c.maxMaterials = maxMaterials;
    c.maxBudget = 0;
    c.respectIFRA = false;
    c.respectFEMA = false;
    c.noteBias = 1.5;
    return c;
}

// Sets the two limits that projectOntoBounds() is tested with and leaves the rest of the candidate
// at its defaults.
SynthesisCandidate bounded(double floor, double cap)
{
    SynthesisCandidate c;
    c.floor = floor;
    c.cap = cap;
    return c;
}

// Against a target of pure class A, this profile scores 1 / ratio.
QString profileScoring(double ratio)
{
    // The length of (100, b) is 100 * ratio, so the cosine with pure A is 100 / (100 * ratio). For
    // 1.2, b is 66.3, the length 120 and the score 0.833; for 1.4, b is 98.0 and the score 0.714.
    // The ratio must be at least 1, as a smaller one puts a negative number under the root.
    const double b = 100 * std::sqrt(ratio * ratio - 1);
    return QStringLiteral("A=100 B=%1").arg(b);
}

// Eight materials over all three tiers with different profiles and prices.
QList<RawMaterial> fixture()
{
    QList<RawMaterial> list;
    // By life the list holds three top notes (4, 2 and 10), two heart notes (30 and 36) and three
    // base notes (400, 300 and 500).
    auto add = [&](qint64 id, const char *name, const char *classes, double life, double impact,
                   double price) {
        RawMaterial m = odourMaterial(id, name, classes, life, impact);
        m.KVPrice = price;
        // Counts only when a test asks for the dose limits. No material can then fill the formula
        // alone, but two can hold 120, so a total of 100 stays within reach.
        m.DoseFraMax = 60;
        list << m;
    };
    add(11, "Bergamot Oil", "C=80 G=10 H=10", 4, 300, 40);
    add(12, "Lemon Oil", "C=90 F=10", 2, 250, 25);
    add(13, "Rose Absolute", "R=70 J=10 F=20", 30, 500, 900);
    add(14, "Jasmine Absolute", "J=80 N=10 Q=10", 36, 600, 1200);
    add(15, "Lavender Oil", "H=60 C=20 G=20", 10, 200, 30);
    add(16, "Vanillin", "V=90 Q=10", 400, 400, 15);
    add(17, "Sandalwood Oil", "W=80 Q=10 X=10", 300, 150, 300);
    add(18, "Musk Ketone", "X=90 U=10", 500, 100, 60);
    return list;
}

// The eight fixture materials all share at least one class with this target. With five places the
// solver really has to choose, which is what makes the test of list order worth running.
Odosets fixtureTarget()
{
    return profile("C=30 R=20 J=15 W=15 V=10 X=10");
}

} // namespace

class TestFormulaSynthesis : public QObject
{
    Q_OBJECT

private slots:
    void noteTierFollowsTheLife_data()
    {
        QTest::addColumn<double>("life");
        QTest::addColumn<int>("tier");
        // The limits 12 and 48 belong to the tier above them, hence the pairs just below and
        // exactly on each limit. NaN compares false with every number, so turning a comparison
        // round in noteTier() could move it out of tier 2 without changing the other rows.
        QTest::newRow("just under half a day") << 11.9 << 0;
        QTest::newRow("half a day") << 12.0 << 1;
        QTest::newRow("just under two days") << 47.9 << 1;
        QTest::newRow("two days") << 48.0 << 2;
        QTest::newRow("not a number") << qQNaN() << 2;
        QTest::newRow("no life at all") << 0.0 << 0;
    }

    void noteTierFollowsTheLife()
    {
        QFETCH(double, life);
        QFETCH(int, tier);
        QCOMPARE(noteTier(life), tier);
    }

    void splitWordsKeepsDistinctLowerCaseWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // Words are made lower case before repeats are dropped, so "Rose" and "rose" leave one
        // entry, and they keep the order of first appearance, which the list comparison checks
        // too. "of" goes because it has two letters, while the three characters of "c10" below are
        // enough.
        QTest::newRow("punctuation, repeats and short words")
            << "Rose, rose; JASMINE-absolute  of" << QStringList { "rose", "jasmine", "absolute" };
        QTest::newRow("line breaks, tabs and quotes split")
            << "oak\tmoss\nwood\r\"amber\"" << QStringList { "oak", "moss", "wood", "amber" };
        QTest::newRow("digits and other signs stay inside words")
            << "c10 50%musk" << QStringList { "c10", "50%musk" };
        // Runs of separators must not produce blank words: a blank word would be found inside any
        // text and so match every material.
        QTest::newRow("only separators") << ".,;:!?" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void splitWordsKeepsDistinctLowerCaseWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(splitWords(text), words);
    }

    void projectionSharesTheRestByWeight_data()
    {
        QTest::addColumn<QVector<double>>("floors");
        QTest::addColumn<QVector<double>>("caps");
        QTest::addColumn<QVector<double>>("weights");
        QTest::addColumn<QVector<double>>("amounts");
        // Weights 1 and 3 split 100 into quarters: 25 and 75.
        QTest::newRow("in proportion") << QVector<double> { 0, 0 } << QVector<double> { 100, 100 }
                                       << QVector<double> { 1, 3 } << QVector<double> { 25, 75 };
        // The plain split would be 25 and 75. The second member stops at its cap of 20, and the 55
        // it cannot take goes to the first, which ends at 80.
        QTest::newRow("a capped member's excess goes to the others")
            << QVector<double> { 0, 0 } << QVector<double> { 100, 20 } << QVector<double> { 1, 3 }
            << QVector<double> { 80, 20 };
        // The floors use up 40. The remaining 60 is split evenly on top of them, so 10 + 30 and 30
        // + 30.
        QTest::newRow("floors first, then the rest")
            << QVector<double> { 10, 30 } << QVector<double> { 100, 100 } << QVector<double> { 1, 1 }
            << QVector<double> { 40, 60 };
        // The -1 counts as no weight and does not take anything from the others. With no positive
        // weight left, the four members get 25 each, and there is no division by a zero sum.
        QTest::newRow("no weight: equal shares")
            << QVector<double> { 0, 0, 0, 0 } << QVector<double> { 100, 100, 100, 100 }
            << QVector<double> { 0, 0, -1, 0 } << QVector<double> { 25, 25, 25, 25 };
        // Floors win over the total: 60 + 70 stays 130 and is not scaled down to 100.
        QTest::newRow("floors over 100 stay") << QVector<double> { 60, 70 } << QVector<double> { 100, 100 }
                                              << QVector<double> { 1, 1 } << QVector<double> { 60, 70 };
        // The caps hold 50 in all, so the total falls short of 100 and the weights 5 and 1 no
        // longer matter.
        QTest::newRow("caps under 100 are reached")
            << QVector<double> { 0, 0 } << QVector<double> { 20, 30 } << QVector<double> { 5, 1 }
            << QVector<double> { 20, 30 };
    }

    void projectionSharesTheRestByWeight()
    {
        QFETCH(QVector<double>, floors);
        QFETCH(QVector<double>, caps);
        QFETCH(QVector<double>, weights);
        QFETCH(QVector<double>, amounts);
        QVector<SynthesisCandidate> chosen;
        for (int k = 0; k < floors.size(); ++k)
            chosen << bounded(floors[k], caps[k]);
        const QVector<double> x = projectOntoBounds(chosen, weights);
        // A wrong size ends the test here, before the loop indexes amounts by the positions of x.
        QCOMPARE(x.size(), amounts.size());
        for (int k = 0; k < x.size(); ++k)
            QVERIFY2(qAbs(x[k] - amounts[k]) < 1e-9, qPrintable(QStringLiteral("member %1: %2").arg(k).arg(x[k])));
    }

    void mixCosineMeasuresTheDirection()
    {
        // The braces zero the remaining classes, which would otherwise add random lengths to the
        // vectors.
        ClassVector target {};
        target[0] = 3;
        target[1] = 4;
        ClassVector along {};
        along[0] = 6;
        along[1] = 8;
        ClassVector across {};
        across[2] = 1;
        // The second argument is the length of the target, here 5 for (3, 4). The caller works it
        // out once and passes it in.
        QCOMPARE(mixCosine(target, 5, { along, across }, { 1, 0 }), 1.0);
        QCOMPARE(mixCosine(target, 5, { along, across }, { 0, 2 }), 0.0);
        // The mix is 1 * (6, 8, 0) + 10 * (0, 0, 1), with length sqrt(200) = 14.14. Its product
        // with the target is 18 + 32 = 50, and 50 / (5 * 14.14) = 0.7071.
        QVERIFY(qAbs(mixCosine(target, 5, { along, across }, { 1, 10 }) - 1 / std::sqrt(2.0)) < 1e-12);
        // An empty mix has no direction and would divide by zero. The value -1 ranks it below a
        // mix that merely misses the target, which gets 0.
        QCOMPARE(mixCosine(target, 5, { along, across }, { 0, 0 }), -1.0);
    }

    void theSameInputGivesTheSameFormula()
    {
        const QList<RawMaterial> materials = fixture();
        Constraints c = plain(5);
        c.respectIFRA = true;
        FormulaSynthesis synthesis;
        const Amounts first = amountsById(synthesis.solveForTarget(fixtureTarget(), materials, c), materials);
        QVERIFY(!first.isEmpty());
        QVERIFY(first.size() <= 5);
        QVERIFY2(qAbs(sum(first) - 100) < 1e-6, qPrintable(QString::number(sum(first))));

        // Solving again with the same object must not pick up anything from the first run. The
        // amounts are compared here without a tolerance, unlike the 1e-6 used by solveForTarget()
        // below.
        QCOMPARE(amountsById(synthesis.solveForTarget(fixtureTarget(), materials, c), materials), first);

        // Sums of doubles depend on the order of adding, so the solver has to put its candidates
        // into an order of its own for this exact comparison to hold.
        QList<RawMaterial> reversed = materials;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(amountsById(synthesis.solveForTarget(fixtureTarget(), reversed, c), materials), first);

        // Starts the list at the jasmine, an order that is neither the original nor its reverse.
        QList<RawMaterial> rotated = materials.mid(3) + materials.mid(0, 3);
        QCOMPARE(amountsById(synthesis.solveForTarget(fixtureTarget(), rotated, c), materials), first);
    }

    void theMixPointsTowardsTheTarget()
    {
        // Two materials that each cover half the target: the mix needs both.
        const QList<RawMaterial> materials { odourMaterial(1, "Citrus", "C=100", 4),
                                             odourMaterial(2, "Rose", "R=100", 4) };
        FormulaSynthesis synthesis;
        const Amounts amounts = amountsById(
            synthesis.solveForTarget(profile("C=75 R=25"), materials, plain(2)), materials);
        // Alone, the citrus scores 75 / 79.06 = 0.949 and the rose 0.316, while 75 to 25 gives a
        // full match. The tolerance of 1 below lets the optimiser stop close to that point.
        QCOMPARE(amounts.size(), 2);
        QVERIFY2(qAbs(amounts.value(1) - 75) < 1, qPrintable(QString::number(amounts.value(1))));
        QVERIFY2(qAbs(amounts.value(2) - 25) < 1, qPrintable(QString::number(amounts.value(2))));
    }

    void everyTierIsCoveredByReplacingTheLastOfACrowdedTier()
    {
        // The three best are top notes; the best heart and base notes take
        // the places of the last two of them.
        const QList<RawMaterial> materials {
            odourMaterial(1, "Top one", "A=100", 2),
            odourMaterial(2, "Top two", "A=100 B=10", 2),
            odourMaterial(3, "Top three", "A=100 B=20", 2),
            odourMaterial(4, "Heart weak", "A=100 B=90", 24),
            odourMaterial(5, "Heart", "A=100 B=50", 24),
            odourMaterial(6, "Base", "A=100 B=60", 100),
        };
        // The scores are 1, 0.995 and 0.981 for the top notes, 0.743 and 0.894 for the heart notes
        // and 0.857 for the base note. With three places, score alone would give 1, 2 and 3. The
        // weaker heart note stands before the better one in the list, so taking the first heart
        // note found would fail.
        FormulaSynthesis synthesis;
        const Amounts amounts
            = amountsById(synthesis.solveForTarget(profile("A=100"), materials, plain(3)), materials);
        QCOMPARE(amounts.keys(), (QList<qint64> { 1, 5, 6 }));
    }

    void withoutABaseCandidateTheFormulaHasNoBase()
    {
        const QList<RawMaterial> materials { odourMaterial(1, "Top", "A=100", 4),
                                             odourMaterial(2, "Heart", "A=100 B=100", 24),
                                             odourMaterial(3, "Heart two", "A=20 B=100", 30) };
        FormulaSynthesis synthesis;
        const Amounts amounts = amountsById(
            synthesis.solveForTarget(profile("A=100 B=100"), materials, plain(5)), materials);
        // Heart alone already matches the target fully, yet the other two stay in, because there
        // is room for five. The missing base tier neither blocks the formula nor leaves part of
        // the 100 unassigned.
        QCOMPARE(amounts.keys(), (QList<qint64> { 1, 2, 3 }));
        QVERIFY(qAbs(sum(amounts) - 100) < 1e-6);
    }

    void solveForTarget_data()
    {
        QTest::addColumn<QList<RawMaterial>>("materials");
        QTest::addColumn<Odosets>("target");
        QTest::addColumn<Constraints>("constraints");
        QTest::addColumn<Amounts>("expected");

        const Odosets pureA = profile("A=100");
        // Against pure A: `best` scores 1, the others 1/1.4 and 1/1.2.
        auto best = [](double life = 24) { return odourMaterial(1, "Plain", "A=100", life); };
        // The default life of 100 makes this a base note, while best() is a heart note at 24. In
        // the word rows below, baseNotes is therefore the list of this material's own tier.
        auto weaker = [](double ratio, const QString &name, double life = 100) {
            return odourMaterial(2, name, profileScoring(ratio), life);
        };
        const Amounts first { { 1, 100 } };
        const Amounts second { { 2, 100 } };

        QTest::newRow("no materials") << QList<RawMaterial>() << pureA << plain() << Amounts();
        QTest::newRow("no target") << QList<RawMaterial> { best() } << Odosets() << plain() << Amounts();
        {
            // Zero and negative impact both rule a material out, even though these two profiles
            // point at the target and five places are free.
            RawMaterial a = best();
            a.Impact = 0;
            RawMaterial b = weaker(1.2, "Rose");
            b.Impact = -3;
            QTest::newRow("no impact anywhere") << QList<RawMaterial> { a, b } << pureA << plain(5) << Amounts();
        }
        QTest::newRow("no profile") << QList<RawMaterial> { odourMaterial(1, "Blank", "") } << pureA
                                    << plain() << Amounts();
        // Both profiles are at right angles to pure A and score 0. Such a material is no candidate
        // at all, so the answer is an empty formula and not an arbitrary pick.
        QTest::newRow("nothing points towards the target")
            << QList<RawMaterial> { odourMaterial(1, "Other", "B=100"), odourMaterial(2, "Opposite", "C=50") }
            << pureA << plain(5) << Amounts();
        // Only the direction of a profile counts, so A=50 and A=80 both score 1. Id 4 wins
        // although it comes second in the list, which keeps the result independent of list order.
        QTest::newRow("equal scores: the lower Id first")
            << QList<RawMaterial> { odourMaterial(9, "Later", "A=50"), odourMaterial(4, "Earlier", "A=80") }
            << pureA << plain() << Amounts { { 4, 100 } };

        // Note, tone and descriptor words.
        auto words = [&](double ratio, const QString &name, Constraints c, const Amounts &winner,
                         const char *tag, double life = 100) {
            // With a single place, the winner shows which score is higher after the words have
            // been applied.
            QTest::newRow(tag) << QList<RawMaterial> { weaker(ratio, name, life), best() } << pureA << c
                               << winner;
        };
        Constraints c = plain();
        words(1.2, "Rose", c, first, "no words: the better profile wins");
        c.baseNotes = "rose";
        // 0.714 * 1.5 = 1.07 beats the 1 of the plain material.
        words(1.4, "Rose", c, second, "own tier's word: times the bias");
        c.noteBias = 1;
        words(1.2, "Rose", c, first, "bias 1 switches the words off");
        c.noteBias = 0.5;
        words(1.2, "Rose", c, first, "bias below 1 switches the words off");
        c = plain();
        c.baseNotes = "rose";
        c.topNotes = "rose";
        // With the half bias for a foreign tier, 0.714 would stay below 1, so this win shows that
        // the own tier's list is used when both match.
        words(1.4, "Rose", c, second, "own tier's word wins over other tiers' words");
        c = plain();
        c.topNotes = "rose";
        // The two ratios fence in the factor: it must lie above 1.2 to win here and below 1.4 to
        // lose in the next row. Half of the extra 0.5 gives 1.25, so 0.833 becomes 1.04 and 0.714
        // becomes 0.89.
        words(1.2, "Rose", c, second, "other tier's word: half the bias");
        words(1.4, "Rose", c, first, "other tier's word: not the full bias");
        c = plain();
        // "citrus" matches neither material. It is there because the tone counts only while some
        // note list is filled.
        c.heartNotes = "citrus";
        c.tone = "rose";
        words(1.2, "Rose", c, second, "tone word with note lists: half the bias");
        words(1.4, "Rose", c, first, "tone word: not the full bias");
        c = plain();
        c.tone = "rose";
        words(1.2, "Rose", c, first, "tone words need note lists");
        c = plain();
        c.descriptors = "rose";
        words(1.4, "Rose", c, second, "descriptor word without note lists: times the bias");
        // "vanilla" matches neither material, but a filled note list is enough to switch the
        // descriptors off.
        c.topNotes = "vanilla";
        words(1.4, "Rose", c, first, "descriptor words are ignored with note lists");
        c = plain();
        c.baseNotes = "ROSE";
        words(1.4, "Primrose", c, second, "a word inside another, any case");
        // "Rose" does contain "ro", and with the bias 0.833 would rise to 1.25 and win. The row
        // fails if short words are let through.
        c.baseNotes = "ro";
        words(1.2, "Rose", c, first, "two-letter words are dropped");
        c = plain();
        c.baseNotes = "rose";
        {
            // The name holds none of the words, so the win has to come from the description, and
            // in the next row from the synonyms.
            RawMaterial inText = weaker(1.4, "Plain two");
            inText.OdourDescription = "A soft rose petal";
            QTest::newRow("word in the odour description")
                << QList<RawMaterial> { inText, best() } << pureA << c << second;
            RawMaterial inSynonyms = weaker(1.4, "Plain two");
            inSynonyms.Synonyms = "Rosewood";
            QTest::newRow("word in the synonyms") << QList<RawMaterial> { inSynonyms, best() } << pureA << c << second;
        }

        // Longevity: -1 halves base notes and gives top notes 1.5 times.
        c = plain();
        c.longevityBias = -1;
        // The top note scores 0.35 * 1.5 = 0.525 against 1 * 0.5 for the base note. In the next
        // row 0.30 * 1.5 = 0.45 is not enough.
        QTest::newRow("shorter life favoured: a top note at a third of the score wins")
            << QList<RawMaterial> { odourMaterial(2, "Top", "A=35 B=93.7", 4), best(100) } << pureA << c
            << second;
        QTest::newRow("shorter life favoured: below a third it does not")
            << QList<RawMaterial> { odourMaterial(2, "Top", "A=30 B=95.4", 4), best(100) } << pureA << c
            << first;
        // Going on at a half per unit, -3 would give a base note the factor -0.5. The two rows
        // find the stop at 0.05 from both sides with heart notes that score 0.060 and 0.040.
        c.longevityBias = -3;
        QTest::newRow("a base note's factor stops at 0.05: a heart note above wins")
            << QList<RawMaterial> { odourMaterial(2, "Heart", "A=6 B=100", 24), best(100) } << pureA << c
            << second;
        QTest::newRow("a base note's factor stops at 0.05: a heart note below loses")
            << QList<RawMaterial> { odourMaterial(2, "Heart", "A=4 B=100", 24), best(100) } << pureA << c
            << first;
        c.longevityBias = 1;
        // The sign turns the factors round: 0.714 * 1.5 = 1.07 for the base note against 1 * 0.5
        // for the top note.
        QTest::newRow("longer life favoured")
            << QList<RawMaterial> { odourMaterial(2, "Base", profileScoring(1.4), 100), best(4) } << pureA
            << c << second;

        // One material allowed: the best one alone, at 100 or at its cap.
        {
            auto tiers = [](double topCap) {
                RawMaterial top = odourMaterial(1, "Top", "A=100", 4);
                top.DoseFraMax = topCap;
                return QList<RawMaterial> { top, odourMaterial(2, "Heart", "A=100 B=20", 24),
                                            odourMaterial(3, "Base", "A=100 B=30", 100) };
            };
            // Replacing a member to cover another tier would throw out the best material, so a
            // single place is left alone. The cap of 30 has no effect while respectIFRA is off.
            QTest::newRow("one material: no other tier can be covered") << tiers(30) << pureA << plain() << first;
            Constraints ifra = plain();
            ifra.respectIFRA = true;
            // The other 70 stays unassigned; a formula may total less than 100 when its members
            // are full.
            QTest::newRow("one material at its cap") << tiers(30) << pureA << ifra << Amounts { { 1, 30 } };
        }

        // Dose bounds. Copies of a material share its fields, so every row
        // gets materials of its own.
        {
            // The two flavour doses default to 0, so rows about fragrance doses can leave them
            // out.
            auto dosed = [](qint64 id, const char *classes, double fraMin, double fraMax,
                            double flaMin = 0, double flaMax = 0) {
                RawMaterial m = odourMaterial(id, QStringLiteral("M%1").arg(id), classes, 4);
                m.DoseFraMin = fraMin;
                m.DoseFraMax = fraMax;
                m.DoseFlaMin = flaMin;
                m.DoseFlaMax = flaMax;
                return m;
            };
            Constraints ifra = plain(5);
            ifra.respectIFRA = true;
            QTest::newRow("floors over 100: all at their floors")
                << QList<RawMaterial> { dosed(1, "A=100", 60, 0), dosed(2, "A=100 B=10", 70, 0) } << pureA
                << ifra << Amounts { { 1, 60 }, { 2, 70 } };
            QTest::newRow("caps under 100: all at their caps")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 20), dosed(2, "A=100 B=10", 0, 30) } << pureA
                << ifra << Amounts { { 1, 20 }, { 2, 30 } };
            QTest::newRow("no bounds asked: the caps do not count")
                << QList<RawMaterial> { dosed(1, "A=100", 50, 20) } << pureA << plain() << first;

            Constraints fema = plain();
            fema.respectIFRA = true;
            fema.respectFEMA = true;
            QTest::newRow("flavour doses win over fragrance doses")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 50, 0, 25) } << pureA << fema << Amounts { { 1, 25 } };
            Constraints femaFive = fema;
            femaFive.maxMaterials = 5;
            // The flavour caps add up to 45, so both members end at them. The fragrance caps would
            // have given 10 and 10.
            QTest::newRow("the flavour floor counts, not the fragrance cap")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 10, 30, 40), dosed(2, "A=100 B=10", 0, 10, 0, 5) }
                << pureA << femaFive << Amounts { { 1, 40 }, { 2, 5 } };
            // A missing flavour maximum does not fall back to the fragrance maximum of 50.
            QTest::newRow("a dose maximum of 0 means no cap")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 50, 0, 0) } << pureA << fema << first;
            QTest::newRow("a dose maximum above 100 means no cap")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 50, 0, 150) } << pureA << fema << first;
            // Without a maximum the cap is 100, and the floor of 150 is cut down to that.
            QTest::newRow("a floor above the cap stops at the cap")
                << QList<RawMaterial> { dosed(1, "A=100", 0, 50, 150, 0) } << pureA << fema << first;
        }

        // Budget.
        {
            auto priced = [](qint64 id, const char *classes, double price, double cap = 0,
                             double floor = 0) {
                RawMaterial m = odourMaterial(id, QStringLiteral("M%1").arg(id), classes, 4);
                m.KVPrice = price;
                m.DoseFraMax = cap;
                m.DoseFraMin = floor;
                return m;
            };
            const QList<RawMaterial> shop { priced(1, "A=100", 50), priced(2, "A=100 B=50", 20),
                                            priced(3, "B=100", 5) };
            Constraints budget = plain();
            budget.maxBudget = 50;
            // Material 1 at 100 costs exactly 50, so a cost equal to the budget still passes. One
            // less, in the next row, discards the optimiser's formula.
            QTest::newRow("within budget: the optimiser's formula") << shop << pureA << budget << first;
            budget.maxBudget = 49;
            // Material 3 scores 0 against pure A and could not be chosen by score. The fallback
            // goes by price alone.
            QTest::newRow("over budget: the cheapest material, even one that does not score")
                << shop << pureA << budget << Amounts { { 3, 100 } };
            budget.maxBudget = 0.01;
            QTest::newRow("still over budget: cheapest first all the same")
                << shop << pureA << budget << Amounts { { 3, 100 } };
            Constraints ifra = plain(3);
            ifra.respectIFRA = true;
            ifra.maxBudget = 1;
            const QList<RawMaterial> capped { priced(1, "A=100", 50), priced(2, "A=100 B=50", 20, 70),
                                              priced(3, "B=100", 5, 40) };
            // Material 3 takes its 40 and material 2 the remaining 60, below its cap of 70. That
            // still costs more than the budget of 1, and the formula is returned all the same.
            QTest::newRow("cheapest first up to their caps")
                << capped << pureA << ifra << Amounts { { 3, 40 }, { 2, 60 } };
            const QList<RawMaterial> samePrice { priced(7, "A=100", 5, 60), priced(6, "A=100 B=50", 5, 60),
                                                 priced(1, "A=100", 50) };
            QTest::newRow("equal prices: the lower Id first")
                << samePrice << pureA << ifra << Amounts { { 6, 60 }, { 7, 40 } };
            Constraints one = ifra;
            one.maxMaterials = 1;
            QTest::newRow("the cheapest formula keeps the material limit")
                << capped << pureA << one << Amounts { { 3, 40 } };
            // The rest is taken as far as the cap allows, but never below the
            // material's own floor, even when that passes 100.
            const QList<RawMaterial> floored { priced(1, "A=100", 50), priced(2, "A=100 B=50", 20, 70, 50),
                                               priced(3, "B=100", 5, 60) };
            // After the 60 of material 3 only 40 is left, but material 2 must have 50. The total
            // becomes 110 and nothing remains for material 1.
            QTest::newRow("cheapest first, each at least its floor")
                << floored << pureA << ifra << Amounts { { 3, 60 }, { 2, 50 } };
            // Its own floor, not the least amount the optimiser gives each member.
            const QList<RawMaterial> nearlyFull { priced(1, "A=100", 50), priced(2, "A=100 B=50", 20, 39.95),
                                                  priced(3, "B=100", 5, 60) };
            // 60 + 39.95 leaves 0.05 for the most expensive material.
            QTest::newRow("the last takes the little that is left")
                << nearlyFull << pureA << ifra << Amounts { { 3, 60 }, { 2, 39.95 }, { 1, 0.05 } };
        }
    }

    void solveForTarget()
    {
        QFETCH(QList<RawMaterial>, materials);
        QFETCH(Odosets, target);
        QFETCH(Constraints, constraints);
        QFETCH(Amounts, expected);
        FormulaSynthesis synthesis;
        const FormulaValues result = synthesis.solveForTarget(target, materials, constraints);
        const Amounts amounts = amountsById(result, materials);
        // The map has one entry per Id, so a material listed twice in the result, or one that
        // cannot be traced to an Id, would vanish in it. Comparing the counts first catches that.
        QCOMPARE(result.count(), amounts.count());
        QVERIFY2(sameAmounts(amounts, expected, 1e-6),
                 qPrintable(QStringLiteral("got %1").arg([&] {
                     // Writes the whole formula as Id=amount pairs, so that a failing row shows
                     // what was chosen and not just that it differed.
                     QStringList parts;
                     for (auto it = amounts.begin(); it != amounts.end(); ++it)
                         parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
                     return parts.join(' ');
                 }())));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class for
// its slots to be found and linked.
BRELVIK_TEST_MAIN(TestFormulaSynthesis)
#include "tst_formulasynthesis.moc"
