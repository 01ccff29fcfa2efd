/*
 * Checks the figures worked out from a formula's lines: cost, odour life, totals, odour profile,
 * application scores and the text naming suitable applications. Small helpers build materials with
 * chosen numbers, the data functions put them into rows beside the expected results, and the test
 * named like the data function turns each row into a formula and compares. Zero, negative and
 * cancelling quantities come up again and again, because the averages divide by the total
 * quantity. The outputs a caller passes in are filled with stale values first, so that a test sees
 * what is overwritten, cleared, lengthened or left alone.
 */
#include "Formula.h"
#include "FormulaAnalysis.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"

#include <QtTest>

#include <cmath>

// Qt can hold a QList of a type in a QVariant once the element type itself is declared, which the
// QList<MaterialPair> columns below depend on.
Q_DECLARE_METATYPE(MaterialPair)

namespace {

// Rows fill this by position, so the order of the fields matters: { 2, 10, 6, 1 } is quantity 2,
// price 10, life 6 and impact 1.
struct Line
{
    double quantity;
    double price;
    double life;
    double impact;
};

// One material a line, Ids from 1, with price, odour life and impact.
QList<MaterialPair> linesOf(const QVector<Line> &lines)
{
    QList<MaterialPair> pairs;
    for (const Line &l : lines) {
        // The size is read before the pair is appended, so the first line gets Id 1 and the name
        // "M1".
        RawMaterial m = makeTestMaterial(pairs.size() + 1, QStringLiteral("M%1").arg(pairs.size() + 1));
        m.ArtPrice = l.price;
        m.ClassHr = l.life;
        m.Impact = l.impact;
        pairs.append(MaterialPair(m, l.quantity));
    }
    return pairs;
}

// A material whose odour classes are given as letter and share. The shares are stored as passed in
// and not scaled to 100, which lets a row use shares of 90, 0 or -30.
RawMaterial profiled(qint64 id, double impact, const QVector<QPair<char, double>> &classes)
{
    RawMaterial m = makeTestMaterial(id, QStringLiteral("P%1").arg(id));
    m.Impact = impact;
    Odosets profile;
    // Letters index the profile here, while odourProfile() walks the same type by number from 0
    // and prints number c as the letter 'A' + c.
    for (const auto &c : classes)
        profile[c.first] = c.second;
    m.Class = profile;
    return m;
}

// A material scoring `score` in every application of both kinds (`entries`
// scores long), with or without a FEMA number.
RawMaterial scored(qint64 id, short score, bool fema = true, int entries = 21)
{
    RawMaterial m = makeTestMaterial(id, QStringLiteral("S%1").arg(id));
    // The default of 21 entries is one more than the 20 scores a perfume row expects and seven
    // more than the 14 of a flavour row.
    m.Perfume = QVector<short>(entries, score);
    m.Flavour = QVector<short>(entries, score);
    // Id 1 gives "2001". With fema false the field stays as makeTestMaterial() left it, and the
    // "no FEMA number" row needs that to read as having none.
    if (fema)
        m.FEMA = QStringLiteral("2%1").arg(id, 3, 10, QLatin1Char('0'));
    return m;
}

// Changes one score of both kinds. The material is taken by value, so the one passed in keeps its
// scores. The index must lie inside both vectors, as QVector's operator[] does not grow them.
RawMaterial withScore(RawMaterial m, int index, short score)
{
    QVector<short> perfume = m.Perfume;
    perfume[index] = score;
    m.Perfume = perfume;
    QVector<short> flavour = m.Flavour;
    flavour[index] = score;
    m.Flavour = flavour;
    return m;
}

} // namespace

// The tests share no fields and set up no common state, so each can be run alone or moved without
// regard to the others.
class TestFormulaAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void costAndLife_data();
    void costAndLife();
    void totalsFillTheOutputs();
    void odourProfile_data();
    void odourProfile();
    void applicationScores_data();
    void applicationScores();
    void applicationScoresLeaveVectorsAlone_data();
    void applicationScoresLeaveVectorsAlone();
    void applicationScoresLengthenShortVectors();
    void suitableApplicationsFromScoredLines_data();
    void suitableApplicationsFromScoredLines();
};

void TestFormulaAnalysis::costAndLife_data()
{
    QTest::addColumn<QList<MaterialPair>>("lines");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("life");

    // With no lines the total quantity is 0, so the life must be given as 0 without dividing.
    QTest::newRow("empty") << linesOf({}) << 0.0 << 0.0;
    // Cost 2 * 10 and life 2 * 6 / 2. By the same sums the next rows give 10 + 6 = 16 and 16 / 4 =
    // 4, then a cost of 4 * 10 = 40 and a life of (40 + 0 - 2) / 2 = 19.
    QTest::newRow("one line") << linesOf({ { 2, 10, 6, 1 } }) << 20.0 << 6.0;
    // Life weighs every line by its quantity.
    QTest::newRow("two lines") << linesOf({ { 1, 10, 10, 1 }, { 3, 2, 2, 1 } }) << 16.0 << 4.0;
    // Lines of no or negative quantity cost nothing but weigh in the life.
    QTest::newRow("zero and negative")
        << linesOf({ { 4, 10, 10, 1 }, { 0, 99, 50, 1 }, { -2, 5, 1, 1 } }) << 40.0 << 19.0;
    // Quantities that cancel out give no life rather than a quotient by 0.
    QTest::newRow("zero sum") << linesOf({ { 5, 10, 10, 1 }, { -5, 1, 20, 1 } }) << 50.0 << 0.0;
    // A total of 0 reached without any cancelling: the life is 0 here too, not the line's own 10.
    QTest::newRow("all zero") << linesOf({ { 0, 10, 10, 1 } }) << 0.0 << 0.0;
}

void TestFormulaAnalysis::costAndLife()
{
    QFETCH(QList<MaterialPair>, lines);
    QFETCH(double, cost);
    QFETCH(double, life);
    const Formula f = makeTestFormula(lines);
    // QCOMPARE allows doubles only a relative difference, so the rows that expect 0.0 demand
    // exactly 0.
    QCOMPARE(formulaCost(f), cost);
    QCOMPARE(formulaOdourLife(f), life);
    // The average impact has the same divisor as the life. In the rows with a total of 0 a plain
    // quotient would be infinite or not a number, and isfinite() rejects both.
    QVERIFY(std::isfinite(formulaTotals(f).averageImpact));
}

void TestFormulaAnalysis::totalsFillTheOutputs()
{
    // Quantities 2, 0 and -1 add up to 1. The life sum is 2 * 10 + 0 * 7 - 1 * 4 = 16 and the
    // impact sum 2 * 50 + 0 * 9 - 1 * 20 = 80. Divided by 1, the averages equal the sums.
    const QList<MaterialPair> lines
        = linesOf({ { 2, 1, 10, 50 }, { 0, 1, 7, 9 }, { -1, 1, 4, 20 } });
    // Both outputs start with old entries, and with different numbers of them, so a function that
    // appended instead of replacing would give wrong sizes.
    QVector<RawMaterial> materials { makeTestMaterial(99, QStringLiteral("stale")) };
    QVector<double> quantities { 42.0, 43.0 };

    const FormulaTotals totals = formulaTotals(makeTestFormula(lines), &materials, &quantities);
    // Lines of zero and negative quantity keep their place, so one index means the same formula
    // line in both outputs.
    QCOMPARE(quantities, (QVector<double> { 2.0, 0.0, -1.0 }));
    QCOMPARE(materials.size(), 3);
    // QCOMPARE wants both sides to be of one type, hence the casts to qint64.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qint64(materials.at(i).Id), qint64(i + 1));
    QCOMPARE(totals.totalQuantity, 1.0);
    QCOMPARE(totals.lifeSum, 16.0);
    QCOMPARE(totals.impactSum, 80.0);
    QCOMPARE(totals.averageLife, 16.0);
    QCOMPARE(totals.averageImpact, 80.0);

    // Either output alone; an empty formula empties what it is given.
    quantities = { 1.0 };
    // A null pointer means that output is not wanted. The materials therefore still hold the three
    // entries of the first call when the empty formula is tried next.
    formulaTotals(makeTestFormula(lines), nullptr, &quantities);
    QCOMPARE(quantities.size(), 3);
    formulaTotals(makeTestFormula({}), &materials, &quantities);
    QVERIFY(materials.isEmpty());
    QVERIFY(quantities.isEmpty());
}

void TestFormulaAnalysis::odourProfile_data()
{
    QTest::addColumn<QList<MaterialPair>>("lines");
    QTest::addColumn<Odosets>("profile");

    // A class adds quantity * impact * share. In the last row the share of -30 would add 2 * 10 *
    // -30 = -600 if it counted, cancelling the 600 of F from the first line; the expected 60 and
    // 40 show that it is passed over.
    const RawMaterial floral = profiled(1, 10, { { 'F', 60 }, { 'R', 40 } });
    const RawMaterial woody = profiled(2, 20, { { 'R', 50 }, { 'W', 50 } });
    // Builds the expected profile by way of a material, so it takes the same path through
    // RawMaterial::Class as the shares of the lines. Id and impact play no part in it.
    auto classes = [](const QVector<QPair<char, double>> &values) {
        return Odosets(profiled(0, 0, values).Class);
    };

    QTest::newRow("empty") << QList<MaterialPair> {} << Odosets();
    // One material gets its own shares back whatever its quantity: F 3 * 10 * 60 = 1800 and R 3 *
    // 10 * 40 = 1200 are 60 and 40 of each 100.
    QTest::newRow("one material") << QList<MaterialPair> { MaterialPair(floral, 3) }
                                  << classes({ { 'F', 60 }, { 'R', 40 } });
    // Weighted by quantity and impact: F 1200, R 800 + 1000, W 1000.
    QTest::newRow("two materials")
        << QList<MaterialPair> { MaterialPair(floral, 2), MaterialPair(woody, 1) }
        << classes({ { 'F', 30 }, { 'R', 45 }, { 'W', 25 } });
    // A negative line takes away: F 1200, R 800 - 500, W -500; the class
    // below 0 drops out and the rest share 100.
    QTest::newRow("negative line")
        << QList<MaterialPair> { MaterialPair(floral, 2), MaterialPair(woody, -0.5) }
        << classes({ { 'F', 80 }, { 'R', 20 } });
    // Nothing above 0 to share out: the sums stand as they are.
    QTest::newRow("only negative") << QList<MaterialPair> { MaterialPair(woody, -1) }
                                   << classes({ { 'R', -1000 }, { 'W', -1000 } });
    // A material without impact, and a negative share, add nothing.
    QTest::newRow("no impact, negative share")
        << QList<MaterialPair> { MaterialPair(floral, 1),
                                 MaterialPair(profiled(3, 0, { { 'A', 90 } }), 5),
                                 MaterialPair(profiled(4, 10, { { 'F', -30 }, { 'B', 0 } }), 2) }
        << classes({ { 'F', 60 }, { 'R', 40 } });
}

void TestFormulaAnalysis::odourProfile()
{
    QFETCH(QList<MaterialPair>, lines);
    QFETCH(Odosets, profile);
    const Odosets result = formulaOdourProfile(makeTestFormula(lines));
    // Walks all classes, not just those a row names, so a share turning up in an unexpected class
    // fails too. The fixed tolerance is there because a relative one would be no help where 0 is
    // expected.
    for (int c = 0; c < Odosets::count(); ++c)
        QVERIFY2(qAbs(result[c] - profile[c]) < 1e-9,
                 qPrintable(QStringLiteral("class %1: %2").arg(QChar('A' + c)).arg(result[c])));
}

void TestFormulaAnalysis::applicationScores_data()
{
    // Kind 0 rows are perfumes and expect 20 entries, kind 1 rows are flavours and expect 14.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<MaterialPair>>("lines");
    QTest::addColumn<QVector<int>>("scores");
    QTest::addColumn<QVector<QString>>("remarks");

    const QString stability = QStringLiteral("Test stability");
    const QString noFema = QStringLiteral("No FEMA No.");
    const QVector<QString> none20(20);

    // (3 * 8 + 1 * 6) / 4 is 7.5 and comes out as 7: the fraction is dropped, not rounded.
    QTest::newRow("weighted mean, truncated")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 8), 3), MaterialPair(scored(2, 6), 1) }
        << QVector<int>(20, 7) << none20;

    QVector<int> lowScores(20, 7);
    lowScores[2] = 5; // (3 * 6 + 1 * 2) / 4
    // The remark follows the score of a single material, not the mean. Here the mean of 5 lies
    // above the limit, but one material scores 2. In the "invalid material" row below the mean is
    // 9 / 3 = 3 and no remark is expected, since the one valid material scores 9.
    QVector<QString> lowRemarks(20);
    lowRemarks[2] = stability;
    QTest::newRow("a score of 4 or less")
        << 0
        << QList<MaterialPair> { MaterialPair(withScore(scored(1, 8), 2, 6), 3),
                                 MaterialPair(withScore(scored(2, 6), 2, 2), 1) }
        << lowScores << lowRemarks;

    // The limit itself counts as low: a score of 4 gets the remark, and the score is still
    // reported as 4.
    QVector<QString> fours(20);
    fours[5] = stability;
    QTest::newRow("exactly 4") << 0 << QList<MaterialPair> { MaterialPair(withScore(scored(1, 8), 5, 4), 1) }
                               << [] { QVector<int> s(20, 8); s[5] = 4; return s; }()
                               << fours;

    // The material without a FEMA number ends the walk: the later low score
    // does not replace the remark.
    QTest::newRow("no FEMA number")
        << 1
        << QList<MaterialPair> { MaterialPair(scored(1, 8), 1), MaterialPair(scored(2, 8, false), 1),
                                 MaterialPair(scored(3, 1), 1) }
        << QVector<int>(14, 0) << QVector<QString>(14, noFema);

    // (9 + 3) / 2 is 6 everywhere, and the 3 of the second material puts the remark on all 14
    // entries.
    QTest::newRow("flavours with FEMA")
        << 1 << QList<MaterialPair> { MaterialPair(scored(1, 9), 1), MaterialPair(scored(2, 3), 1) }
        << QVector<int>(14, 6) << QVector<QString>(14, stability);

    // A perfume walk does not look at FEMA numbers.
    QTest::newRow("perfume without FEMA")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 9, false), 1) } << QVector<int>(20, 9)
        << none20;

    // An invalid material is skipped, but its quantity still divides.
    QTest::newRow("invalid material")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 9), 1), MaterialPair(RawMaterial(), 2) }
        << QVector<int>(20, 3) << none20;

    // Negative lines take part: (2 * 8 - 1 * 6) / 1, and (-7 + 6) / 2
    // truncates toward zero.
    QTest::newRow("negative quantity")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 8), 2), MaterialPair(scored(2, 6), -1) }
        << QVector<int>(20, 10) << none20;
    // (-7 + 6) / 2 is -0.5. Rounding down would give -1, truncating gives 0. The remark comes from
    // the 2 of the second material.
    QTest::newRow("truncated toward zero")
        << 1 << QList<MaterialPair> { MaterialPair(scored(1, 7), -1), MaterialPair(scored(2, 2), 3) }
        << QVector<int>(14, 0) << QVector<QString>(14, stability);

    // A material without scores of the kind (all 0) grades nothing and does
    // not divide; a 0 among other scores is a grade.
    QTest::newRow("unscored material takes no part")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 8), 1), MaterialPair(scored(2, 0), 3) }
        << QVector<int>(20, 8) << none20;
    // Nothing is graded, yet the scores are set to 0 and the old remarks cleared. That differs
    // from a formula whose quantities add up to 0, which leaves both vectors as they were.
    QTest::newRow("only unscored materials")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 0), 1), MaterialPair(scored(2, 0), 2) }
        << QVector<int>(20, 0) << none20;
    // Everywhere else the mean is (8 + 6) / 2 = 7. At index 4 the 0 counts as a grade, so it pulls
    // the mean down and, being below the limit, brings the remark.
    QVector<int> withZero(20, 7);
    withZero[4] = 3; // (0 + 6) / 2
    QVector<QString> zeroRemark(20);
    zeroRemark[4] = stability;
    QTest::newRow("a 0 among other scores")
        << 0
        << QList<MaterialPair> { MaterialPair(withScore(scored(1, 8), 4, 0), 1),
                                 MaterialPair(scored(2, 6), 1) }
        << withZero << zeroRemark;

    // Scores a short vector does not hold read as 0.
    QVector<int> shortScores(20, 4);
    QVector<QString> shortRemarks(20, stability);
    // The second material holds five scores. Up to index 4 the mean is (8 + 8) / 2 = 8 without a
    // remark; from index 5 it is (8 + 0) / 2 = 4, and the 0 brings the remark. The material goes
    // on dividing where its scores have run out.
    for (int i = 0; i < 5; ++i) {
        shortScores[i] = 8;
        shortRemarks[i].clear();
    }
    QTest::newRow("short score vector")
        << 0 << QList<MaterialPair> { MaterialPair(scored(1, 8), 1), MaterialPair(scored(2, 8, true, 5), 1) }
        << shortScores << shortRemarks;
}

void TestFormulaAnalysis::applicationScores()
{
    QFETCH(int, kind);
    QFETCH(QList<MaterialPair>, lines);
    QFETCH(QVector<int>, scores);
    QFETCH(QVector<QString>, remarks);

    // The caller's vectors hold 21 entries; the one past the applications
    // stays as it was, and old remarks are cleared.
    QVector<int> gotScores(21, -99);
    QVector<QString> gotRemarks(21, QStringLiteral("old"));
    // Remarks come before scores in the argument list.
    formulaApplicationScores(makeTestFormula(lines), kind, gotRemarks, gotScores);

    // The length of the expected vector marks the part that must have been written. What follows,
    // one entry for perfumes and seven for flavours, must still hold the values set above.
    QCOMPARE(gotScores.mid(0, scores.size()), scores);
    QCOMPARE(gotRemarks.mid(0, remarks.size()), remarks);
    QCOMPARE(gotScores.mid(scores.size()), QVector<int>(21 - scores.size(), -99));
    QCOMPARE(gotRemarks.mid(remarks.size()), QVector<QString>(21 - remarks.size(), QStringLiteral("old")));
}

void TestFormulaAnalysis::applicationScoresLeaveVectorsAlone_data()
{
    QTest::addColumn<QList<MaterialPair>>("lines");
    QTest::newRow("no lines") << QList<MaterialPair> {};
    // The second material has no FEMA number, yet for flavours no remark about it may appear: a
    // total quantity of 0 stops the work before any output is touched.
    QTest::newRow("zero sum") << QList<MaterialPair> { MaterialPair(scored(1, 8), 5),
                                                       MaterialPair(scored(2, 2, false), -5) };
    QTest::newRow("all zero") << QList<MaterialPair> { MaterialPair(scored(1, 8), 0) };
}

void TestFormulaAnalysis::applicationScoresLeaveVectorsAlone()
{
    QFETCH(QList<MaterialPair>, lines);
    // Both kinds are tried because the FEMA number matters for flavours only.
    for (int kind : { perfumeKind, flavourKind }) {
        QVector<int> scores(20, 3);
        QVector<QString> remarks(20, QStringLiteral("kept"));
        formulaApplicationScores(makeTestFormula(lines), kind, remarks, scores);
        QCOMPARE(scores, QVector<int>(20, 3));
        QCOMPARE(remarks, QVector<QString>(20, QStringLiteral("kept")));
    }
}

void TestFormulaAnalysis::applicationScoresLengthenShortVectors()
{
    QVector<int> scores;
    // One vector starts empty and the other with a single old entry. Both must end with exactly 20
    // entries, and the old "x" must be cleared, not kept in front.
    QVector<QString> remarks { QStringLiteral("x") };
    formulaApplicationScores(makeTestFormula({ MaterialPair(scored(1, 6), 1) }), perfumeKind, remarks,
                             scores);
    QCOMPARE(scores, QVector<int>(20, 6));
    QCOMPARE(remarks, QVector<QString>(20));
}

void TestFormulaAnalysis::suitableApplicationsFromScoredLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<MaterialPair>>("lines");
    // Qt Test turns a plain string literal into a QString when a row is filled, so this column has
    // to be a QString for the rows below to match it.
    QTest::addColumn<QString>("text");

    QStringList allButCandles;
    // Names are gathered in index order because the text lists them that way.
    for (int i = 0; i < 20; ++i)
        if (i != 17)
            allButCandles << applicationName(perfumeKind, i);
    // Scores of 0 throughout stand for a material without application data. The other one scores 7
    // everywhere but a rejecting 3 at index 17.
    const RawMaterial unscored = scored(1, 0);
    const RawMaterial noCandles = withScore(scored(2, 7), 17, 3);

    QTest::newRow("no line scored, perfume")
        << 0 << QList<MaterialPair> { MaterialPair(unscored, 1), MaterialPair(scored(3, 0), 2) }
        << "The materials of this formula carry no application data for perfumes";
    QTest::newRow("no line scored, flavour")
        << 1 << QList<MaterialPair> { MaterialPair(unscored, 1) }
        << "The materials of this formula carry no application data for flavours";
    // Scored as a flavour only: no perfume data.
    RawMaterial flavourOnly = scored(4, 7);
    // The flavour scores of 7 stay, so the row shows that each kind is judged by its own scores.
    flavourOnly.Perfume = QVector<short>(21, 0);
    QTest::newRow("scored for the other kind")
        << 0 << QList<MaterialPair> { MaterialPair(flavourOnly, 1) }
        << "The materials of this formula carry no application data for perfumes";
    // A scored line of no quantity is not judged either.
    QTest::newRow("scored line of no quantity")
        << 0 << QList<MaterialPair> { MaterialPair(unscored, 1), MaterialPair(noCandles, 0) }
        << "The materials of this formula carry no application data for perfumes";
    // The first line has five times the quantity and scores of 0, but as it carries no data it
    // rejects nothing. The second line decides alone and rules out index 17.
    QTest::newRow("one scored line judges")
        << 0 << QList<MaterialPair> { MaterialPair(unscored, 5), MaterialPair(noCandles, 1) }
        << allButCandles.join(", ");
    // This material scores 8 at index 3 and 0 elsewhere. One score above 0 makes the zeros real
    // grades, so they reject and only index 3 is left.
    QTest::newRow("a 0 among other scores rejects")
        << 0
        << QList<MaterialPair> { MaterialPair(unscored, 5), MaterialPair(withScore(scored(5, 0), 3, 8), 1) }
        << "lipsticks";
    // A formula that was judged and failed everywhere gets a different text from one that could
    // not be judged.
    QTest::newRow("scored lines reject every application")
        << 1 << QList<MaterialPair> { MaterialPair(unscored, 5), MaterialPair(scored(6, 3), 1) }
        << "Not suitable for use in flavours";
}

void TestFormulaAnalysis::suitableApplicationsFromScoredLines()
{
    QFETCH(int, kind);
    QFETCH(QList<MaterialPair>, lines);
    QFETCH(QString, text);
    QCOMPARE(suitableApplicationsText(makeTestFormula(lines), kind), text);
}

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it;
// the included name follows the name of this file.
BRELVIK_TEST_MAIN(TestFormulaAnalysis)
#include "tst_formulaanalysis.moc"
