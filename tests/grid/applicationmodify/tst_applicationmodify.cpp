/*
 * Checks how ModifyForApplication replaces or removes the materials of a formula that score too
 * low for one perfume or flavour application. A test puts materials into the shared fake store,
 * places amounts in a grid, builds the command and compares its newData(), line() and removed()
 * with what the rule under test should give. The rule, profile or classic, is the global value
 * ClassicSynthesis; the command reads it while it is built, so a test sets it first. init()
 * empties the store and returns to the profile rule before each run. Some tests also push the
 * command to check undo, and the last one replays it from a history file.
 */
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "ModelTexts.h"
#include "ModifyForApplication.h"
#include "ServicePointers.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace GridCommandFixture;

namespace {

// The application the fixtures are scored for.
constexpr int App = 3;

// A material scored `perfume` and `flavour` in application App.
RawMaterial scored(qint64 id, const QString &name, const QString &code, double impact, double hours, int perfume,
                   int flavour, std::initializer_list<std::pair<char, double>> profile,
                   const QString &description = QString(), const QString &fema = QString())
{
    // The 19 or so neighbouring places matter: both lists hold 7 everywhere except at index App. A
    // 7 counts as suitable, so a command that looked at another application's score would leave a
    // weak material alone and fail the tests.
    RawMaterial m = odourMaterial(id, name, code, impact, hours, profile);
    QVector<short> perfumeScores(21, 7), flavourScores(21, 7);
    perfumeScores[App] = short(perfume);
    flavourScores[App] = short(flavour);
    m.Perfume = perfumeScores;
    m.Flavour = flavourScores;
    m.OdourDescription = description;
    m.FEMA = fema;
    return m;
}

} // namespace

class TestApplicationModify : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(). ClassicSynthesis has to be registered here because
    // init() and the tests use the result of globalValue() without a null check.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setRmService(&m_store);
        FormulaGridModel::registerTypes();
        registerValue(QStringLiteral("ClassicSynthesis"), false);
    }
    // QtTest calls this before every test function and again before every data row, so neither
    // materials nor the chosen rule carry over from one row to the next.
    void init()
    {
        m_store.clear();
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(false));
    }
    // The service pointer refers to the member m_store, so it is reset before the test object and
    // its store go away.
    void cleanupTestCase() { setRmService(nullptr); }

    // A material is replaced at 4 and stays at 5, while a candidate is accepted at 6 and refused
    // at 5. Both rules share these limits, so each row is run under both.
    void scoresDecideWhatIsReplaced_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::addColumn<int>("materialScore");
        QTest::addColumn<int>("candidateScore");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("substituted");
        for (const bool classic : { false, true }) {
            const char *rule = classic ? "classic: " : "profile: ";
            QTest::newRow(qPrintable(QString::fromLatin1(rule) + "4 is replaced")) << classic << 4 << 6 << true << true;
            // A 0 is still a grade here, since scored() leaves the other places of the list at 7.
            // With zeros in every place the material counts as unscored, see
            // anUnscoredMaterialStays().
            QTest::newRow(qPrintable(QString::fromLatin1(rule) + "0 is replaced")) << classic << 0 << 9 << true << true;
            QTest::newRow(qPrintable(QString::fromLatin1(rule) + "5 stays")) << classic << 5 << 9 << false << false;
            // The material is taken out although nothing can stand in for it: replaced without
            // being substituted.
            QTest::newRow(qPrintable(QString::fromLatin1(rule) + "a candidate of 5 is not enough"))
                << classic << 4 << 5 << true << false;
        }
    }
    void scoresDecideWhatIsReplaced()
    {
        QFETCH(bool, classic);
        QFETCH(int, materialScore);
        QFETCH(int, candidateScore);
        QFETCH(bool, replaced);
        QFETCH(bool, substituted);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(classic));
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak rose"), QStringLiteral("RA"), 200, 30,
                                                    materialScore, 9, { { 'R', 80 }, { 'A', 20 } }, QStringLiteral("rose")));
        // Suitable, and of another main class, so never a substitute.
        const RawMaterial good = m_store.put(scored(2, QStringLiteral("Steady lily"), QStringLiteral("BR"), 100, 30,
                                                    9, 9, { { 'B', 100 } }));
        const RawMaterial candidate = m_store.put(scored(3, QStringLiteral("Rose oxide"), QStringLiteral("RA"), 400, 30,
                                                         candidateScore, 9, { { 'R', 90 }, { 'A', 10 } },
                                                         QStringLiteral("rose")));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 10.0, true, true);
        grid.setData(good.guid, 1, 5.0, true, true);
        auto *command = new ModifyForApplication(QStringLiteral("Modify for test"), &grid, true, App);
        QCOMPARE(describe(command->oldData()), describe(amounts({ { weak.guid, 10 }, { good.guid, 5 } })));
        // A material that is taken out stays in the new data with amount 0; it does not vanish
        // from the list. Steady lily keeps its 5 in every row.
        FormulaValues expected = amounts({ { weak.guid, replaced ? 0 : 10 }, { good.guid, 5 } });
        // The amount is scaled by impact, so a stronger substitute is dosed lower: 10 of impact
        // 200 become 10 * 200 / 400 = 5 of impact 400.
        if (substituted)
            expected[candidate] = 10.0 * 200 / 400;
        QCOMPARE(describe(command->newData()), describe(expected));
        // line() holds the guids of substitutes that need a new row, so it is empty when nothing
        // was substituted.
        QCOMPARE(command->line(), substituted ? NewLines { candidate.guid } : NewLines());
        // removed() names materials that went without a substitute, and only the profile rule
        // fills it. In the row with a candidate of 5, the profile rule reports Weak rose and the
        // classic rule reports nothing.
        QCOMPARE(command->removed(), replaced && !substituted && !classic ? QStringList { weak.Name } : QStringList());
        // The stack takes the command over, so the test does not delete it. Only after the push
        // does the grid show the candidate's row.
        grid.undoStack()->push(command);
        QCOMPARE(grid.rowOfGuid(candidate.guid) >= 0, substituted);
    }

    // A material without scores of the kind has no grade: it is neither
    // replaced nor removed, by either rule.
    void anUnscoredMaterialStays_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("profile") << false;
        QTest::newRow("classic") << true;
    }
    void anUnscoredMaterialStays()
    {
        QFETCH(bool, classic);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(classic));
        RawMaterial unscored = odourMaterial(1, QStringLiteral("New rose"), QStringLiteral("RA"), 200, 30,
                                             { { 'R', 80 }, { 'A', 20 } });
        // All 21 places are 0, unlike in scored(), and this is what makes the material unscored.
        // Its class and description fit Rose oxide well, so it would be replaced if it were
        // graded.
        unscored.Perfume = QVector<short>(21, 0);
        unscored.Flavour = QVector<short>(21, 0);
        unscored.OdourDescription = QStringLiteral("rose");
        unscored = m_store.put(unscored);
        // Gives the command some work, so the test cannot pass just because nothing was changed:
        // the 2 of Weak lily must bring its amount to 0 under both rules.
        const RawMaterial weak = m_store.put(scored(2, QStringLiteral("Weak lily"), QStringLiteral("BR"), 100, 30,
                                                    2, 9, { { 'B', 100 } }));
        const RawMaterial candidate = m_store.put(scored(3, QStringLiteral("Rose oxide"), QStringLiteral("RA"), 400, 30,
                                                         9, 9, { { 'R', 90 }, { 'A', 10 } }, QStringLiteral("rose")));
        TempHistoryGrid grid;
        grid.setData(unscored.guid, 1, 10.0, true, true);
        grid.setData(weak.guid, 1, 5.0, true, true);
        // This command is never pushed, so no undo stack takes it over and the test has to free
        // it.
        std::unique_ptr<ModifyForApplication> command(
            new ModifyForApplication(QStringLiteral("Modify for test"), &grid, true, App));
        QCOMPARE(command->newData().value(unscored.guid), 10.0);
        QCOMPARE(command->newData().value(weak.guid), 0.0);
        // Whether Rose oxide stands in for Weak lily is left open. If it does get a new row, it
        // must have an amount above 0.
        QVERIFY(!command->line().contains(candidate.guid) || command->newData().value(candidate.guid) > 0);
        QVERIFY(!command->removed().contains(unscored.Name));
    }

    // Only a FEMA text that reads as a number other than zero makes a candidate eligible for a
    // flavour; an empty text, "0" and "n/a" all rule it out.
    void aFlavourCandidateNeedsAFemaNumber_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::addColumn<QString>("fema");
        QTest::addColumn<bool>("chosen");
        for (const bool classic : { false, true }) {
            const QString rule = QLatin1String(classic ? "classic: " : "profile: ");
            QTest::newRow(qPrintable(rule + "none")) << classic << QString() << false;
            QTest::newRow(qPrintable(rule + "zero")) << classic << QStringLiteral("0") << false;
            QTest::newRow(qPrintable(rule + "not a number")) << classic << QStringLiteral("n/a") << false;
            QTest::newRow(qPrintable(rule + "a number")) << classic << QStringLiteral("2001") << true;
        }
    }
    void aFlavourCandidateNeedsAFemaNumber()
    {
        QFETCH(bool, classic);
        QFETCH(QString, fema);
        QFETCH(bool, chosen);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(classic));
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak lemon"), QStringLiteral("CA"), 100, 5, 9, 2,
                                                    { { 'C', 100 } }, QStringLiteral("lemon")));
        // Scored the other way round from Weak lemon: 2 for perfume and 9 for flavour, against 9
        // and 2. Only the flavour run therefore has something to replace, and a mix-up of the two
        // lists would show.
        const RawMaterial candidate = m_store.put(scored(2, QStringLiteral("Lemon oil"), QStringLiteral("CA"), 100, 5,
                                                         2, 9, { { 'C', 100 } }, QStringLiteral("lemon"), fema));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 4.0, true, true);
        // Weak lemon has 9 for perfume, so its 4 stays as it is. The command is not pushed, so the
        // flavour command below starts from the same grid.
        const ModifyForApplication perfume(QStringLiteral("Modify for perfume"), &grid, true, App);
        QCOMPARE(describe(perfume.newData()), describe(amounts({ { weak.guid, 4 } })));
        const ModifyForApplication flavour(QStringLiteral("Modify for flavour"), &grid, false, App);
        // Both impacts are 100, so the amount moves over unchanged: 4 * 100 / 100 = 4. Without an
        // eligible candidate, Weak lemon still goes to 0.
        QCOMPARE(describe(flavour.newData()),
                 describe(chosen ? amounts({ { weak.guid, 0 }, { candidate.guid, 4 } }) : amounts({ { weak.guid, 0 } })));
    }

    void twoMaterialsShareOneSubstitute_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("profile") << false;
        QTest::newRow("classic") << true;
    }
    void twoMaterialsShareOneSubstitute()
    {
        QFETCH(bool, classic);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(classic));
        // Impacts outside 1..10000 count as 100.
        const RawMaterial none = m_store.put(scored(1, QStringLiteral("Flat wood"), QStringLiteral("WA"), 0, 100, 1, 1,
                                                    { { 'W', 100 } }, QStringLiteral("wood")));
        const RawMaterial huge = m_store.put(scored(2, QStringLiteral("Loud wood"), QStringLiteral("WA"), 20000, 100, 2,
                                                    2, { { 'W', 90 }, { 'B', 10 } }, QStringLiteral("wood")));
        const RawMaterial half = m_store.put(scored(3, QStringLiteral("Soft wood"), QStringLiteral("WB"), 50, 100, 3, 3,
                                                    { { 'W', 70 }, { 'B', 30 } }, QStringLiteral("wood")));
        // The only wood with a score above 5, so all three others must end up with it.
        const RawMaterial substitute = m_store.put(scored(4, QStringLiteral("Cedar wood"), QStringLiteral("WA"), 200,
                                                          100, 8, 8, { { 'W', 100 } }, QStringLiteral("wood")));
        TempHistoryGrid grid;
        grid.setData(none.guid, 1, 4.0, true, true);
        grid.setData(huge.guid, 1, 6.0, true, true);
        grid.setData(half.guid, 1, 8.0, true, true);
        // Taken before the push, to be compared with the grid after the undo.
        const QStringList before = cellTexts(grid);
        auto *command = new ModifyForApplication(QStringLiteral("Modify"), &grid, true, App);
        // The shares add up: 4 * 100 / 200 = 2 for the impact of 0, 6 * 100 / 200 = 3 for the
        // impact of 20000 and 8 * 50 / 200 = 2 for the impact of 50, which is in range and used as
        // it is. Together they make the 7.0000 seen after the push.
        QCOMPARE(describe(command->newData()),
                 describe(amounts({ { none.guid, 0 },
                                    { huge.guid, 0 },
                                    { half.guid, 0 },
                                    { substitute.guid, 4.0 * 100 / 200 + 6.0 * 100 / 200 + 8.0 * 50 / 200 } })));
        // Its row was new each time.
        QCOMPARE(command->line(), (NewLines { substitute.guid, substitute.guid, substitute.guid }));
        grid.undoStack()->push(command);
        QCOMPARE(cellText(grid, substitute, 1), QStringLiteral("7.0000"));
        // One undo takes back all three replacements. The substitute's row goes too, although its
        // guid is listed three times, and rowOfGuid() gives -1 for a missing row.
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), before);
        QCOMPARE(grid.rowOfGuid(substitute.guid), -1);
    }

    void aSubstituteInTheFormulaGainsAndKeepsItsRow()
    {
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak musk"), QStringLiteral("XA"), 100, 300, 2, 2,
                                                    { { 'X', 100 } }, QStringLiteral("musk")));
        const RawMaterial kept = m_store.put(scored(2, QStringLiteral("Clean musk"), QStringLiteral("XA"), 100, 300, 9,
                                                    9, { { 'X', 100 } }, QStringLiteral("musk")));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 3.0, true, true);
        grid.setData(kept.guid, 1, 2.0, true, true);
        auto *command = new ModifyForApplication(QStringLiteral("Modify"), &grid, true, App);
        // Clean musk already has 2 and gains 3 * 100 / 100 = 3, which makes 5. An existing amount
        // is added to, not overwritten.
        QCOMPARE(describe(command->newData()), describe(amounts({ { weak.guid, 0 }, { kept.guid, 5 } })));
        // The substitute has a row already, so none is listed as new. The undo below must then
        // return it to 2 and leave the row in place.
        QVERIFY(command->line().isEmpty());
        grid.undoStack()->push(command);
        grid.undoStack()->undo();
        QCOMPARE(describe(grid.columnValues(1)), describe(amounts({ { weak.guid, 3 }, { kept.guid, 2 } })));
    }

    void undoKeepsASubstituteUsedElsewhere()
    {
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak musk"), QStringLiteral("XA"), 100, 300, 2, 2,
                                                    { { 'X', 100 } }));
        const RawMaterial substitute = m_store.put(scored(2, QStringLiteral("Clean musk"), QStringLiteral("XA"), 100,
                                                          300, 9, 9, { { 'X', 100 } }));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 3.0, true, true);
        grid.undoStack()->push(new ModifyForApplication(QStringLiteral("Modify"), &grid, true, App));
        // Gives the substitute's new row a second use, in column 5, after the command has created
        // it. The undo that follows still takes back the Modify command.
        grid.setData(substitute.guid, 5, 1.0, false, true);
        grid.undoStack()->undo();
        // The row survives because column 5 needs it. The undo clears only the substitute's cell
        // in column 1 and brings back the 3 of Weak amber's counterpart here, Weak musk.
        QVERIFY(grid.rowOfGuid(substitute.guid) >= 0);
        QCOMPARE(cellText(grid, substitute, 1), QString());
        QCOMPARE(cellText(grid, weak, 1), QStringLiteral("3.0000"));
    }

    void profileTiesGoToTheSmallerId_data()
    {
        QTest::addColumn<bool>("smallerFirst");
        QTest::newRow("smaller Id first in the store") << true;
        QTest::newRow("smaller Id last in the store") << false;
    }
    // The two candidates differ only in Id, 20 and 30, so nothing but the tie rule can separate
    // them. Storing them in either order shows that the place in the store does not decide.
    void profileTiesGoToTheSmallerId()
    {
        QFETCH(bool, smallerFirst);
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak amber"), QStringLiteral("AB"), 100, 200, 1,
                                                    1, { { 'A', 70 }, { 'B', 30 } }));
        const RawMaterial small = scored(20, QStringLiteral("Candidate"), QStringLiteral("AB"), 100, 200, 8, 8,
                                         { { 'A', 60 }, { 'B', 40 } });
        const RawMaterial large = scored(30, QStringLiteral("Candidate"), QStringLiteral("AB"), 100, 200, 8, 8,
                                         { { 'A', 60 }, { 'B', 40 } });
        // A better-fitting candidate of another life tier and with a lower score loses to both.
        const RawMaterial other = scored(10, QStringLiteral("Candidate"), QStringLiteral("AB"), 100, 2, 6, 6,
                                         { { 'A', 70 }, { 'B', 30 } });
        // Has the smallest Id of all, 10, and the exact profile of the material. It would win if
        // the Id or the profile alone decided, but its life of 2 hours against 200 and its score
        // of 6 against 8 cost it more.
        m_store.put(other);
        m_store.put(smallerFirst ? small : large);
        m_store.put(smallerFirst ? large : small);
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(command.line(), NewLines { small.guid });
        // bestSubstitute() gives an index into the list it was handed, here compared with the
        // position in the store's own order. The two agree only while visibleMaterials() keeps
        // that order.
        QCOMPARE(ModifyForApplication::bestSubstitute(weak, m_store.visibleMaterials(), false, App),
                 m_store.order.indexOf(small.guid));
    }

    void profileScoreWeighsLifeWordsAndScore_data()
    {
        // Two candidates of the same profile; the first differs in one respect.
        QTest::addColumn<double>("firstHours");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("firstScore");
        QTest::addColumn<int>("chosen");
        // Same tier as the material (heart): x 1.5.
        QTest::newRow("life tier") << 20.0 << QStringLiteral("Plain") << 8 << 0;
        // A word of the material (three letters or more) in the name: x 1.25.
        QTest::newRow("shared word") << 100.0 << QStringLiteral("Velvet plain") << 8 << 0;
        // "of" is a word of the material's name but has only two letters. The two candidates
        // therefore tie, and the second wins with Id 40 against 50.
        QTest::newRow("short word does not count") << 100.0 << QStringLiteral("of plain") << 8 << 1;
        // Life tier and words are alike here, so the 9 against 8 decides, even though the first
        // candidate has the larger Id.
        QTest::newRow("higher application score") << 100.0 << QStringLiteral("Plain") << 9 << 0;
    }
    void profileScoreWeighsLifeWordsAndScore()
    {
        QFETCH(double, firstHours);
        QFETCH(QString, firstName);
        QFETCH(int, firstScore);
        QFETCH(int, chosen);
        // 20 hours puts the material in the heart tier. A candidate with 100 hours lies outside
        // it, which is why only the "life tier" row gets that bonus.
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Velvet (of) leaf"), QStringLiteral("GA"), 100, 20,
                                                    1, 1, { { 'G', 100 } }));
        // The second has the smaller Id, so it would win a tie.
        const RawMaterial first = m_store.put(scored(50, firstName, QStringLiteral("GA"), 100, firstHours, firstScore, 8,
                                                     { { 'G', 100 } }));
        const RawMaterial second = m_store.put(scored(40, QStringLiteral("Plain"), QStringLiteral("GA"), 100, 100, 8, 8,
                                                      { { 'G', 100 } }));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(command.line(), NewLines { (chosen == 0 ? first : second).guid });
    }

    void profileRuleNeedsTheMainClass()
    {
        // The candidate lacks the material's main class G, however close otherwise.
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak green"), QStringLiteral("GA"), 100, 20, 1, 1,
                                                    { { 'G', 60 }, { 'A', 40 } }));
        // Shares A with the material, has a 9 and the same life, yet is refused for having no G.
        m_store.put(scored(2, QStringLiteral("Aldehyde"), QStringLiteral("AA"), 100, 20, 9, 9, { { 'A', 100 } }));
        // Has no profile and so no main class to look for; the G in its code does not help. It is
        // too weak to serve as a substitute itself.
        const RawMaterial empty = m_store.put(scored(3, QStringLiteral("Blank"), QStringLiteral("GA"), 100, 20, 1, 1, {}));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        grid.setData(empty.guid, 1, 2.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(describe(command.newData()), describe(amounts({ { weak.guid, 0 }, { empty.guid, 0 } })));
        // Both names are reported, in the order of the formula's rows.
        QCOMPARE(command.removed(), (QStringList { QStringLiteral("Weak green"), QStringLiteral("Blank") }));
    }

    void classicKeepsTheLastAboveTheRunningBest_data()
    {
        // The candidates score 7 / 10 * 25 (first class letter equals the
        // material's second) plus 23 or 22 for the word in place 2 or 3.
        QTest::addColumn<QString>("secondWord");
        QTest::addColumn<int>("secondScore");
        QTest::addColumn<int>("chosen");
        // 40.5 then 40.5: the running best is 40, so the second replaces.
        QTest::newRow("equal") << QStringLiteral("BAR") << 7 << 1;
        // 39.5 is below 40.
        QTest::newRow("lower") << QStringLiteral("BAZ") << 7 << 0;
        // 8 / 10 * 25 + 22 = 42.
        QTest::newRow("higher") << QStringLiteral("BAZ") << 8 << 1;
    }
    void classicKeepsTheLastAboveTheRunningBest()
    {
        QFETCH(QString, secondWord);
        QFETCH(int, secondScore);
        QFETCH(int, chosen);
        // Set as text here and as a bool in most other tests; both must switch the classic rule
        // on.
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(QStringLiteral("true")));
        // Words: "OAKMOFOO" (the first 5 of 7 letters of the name run into the description), "BAR", "BAZ".
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Oakmoss"), QStringLiteral("MA"), 100, 200, 1, 1,
                                                    { { 'M', 80 }, { 'A', 20 } }, QStringLiteral("foo,bar,baz")));
        // The profile holds M only, so the A that matches the material's second letter comes from
        // the code. "dry bar" contains the second word: 7 / 10 * 25 + 23 = 40.5.
        const RawMaterial first = m_store.put(scored(2, QStringLiteral("First"), QStringLiteral("AX"), 100, 200, 7, 7,
                                                     { { 'M', 10 } }, QStringLiteral("dry bar")));
        // Stored after the first, so it is judged against the running best that one left. It has
        // the larger Id, which shows that the profile rule's tie-break is not at work here.
        const RawMaterial second = m_store.put(scored(3, QStringLiteral("Second"), QStringLiteral("AY"), 100, 200,
                                                      secondScore, 7, { { 'M', 10 } }, QStringLiteral("dry ") + secondWord));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(command.line(), NewLines { (chosen == 0 ? first : second).guid });
    }

    void classicScoresLettersAndWords_data()
    {
        // One candidate against a reference scoring 7 / 10 * 25 = 17.5.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("beatsReference");
        // Same first letter: 25; same two letters: 25 + 75.
        QTest::newRow("same main letter") << QStringLiteral("MZ") << QString() << false;
        // Both letters agree, which outweighs the reference's word without any description. The
        // row before, with one letter, gets 7 / 10 * 25 = 17.5 and stays below the reference's
        // 40.5.
        QTest::newRow("same two letters") << QStringLiteral("MA") << QString() << true;
        // Word 1 is worth 24: 17.5 + 24 beats the reference's 17.5 + 23.
        QTest::newRow("first word") << QStringLiteral("AZ") << QStringLiteral("oakmofoo") << true;
        // A word is looked for anywhere in the text: "BAR" is found in
        // "BARK", scores as the reference does, and the later of equals wins.
        QTest::newRow("word inside a word") << QStringLiteral("AZ") << QStringLiteral("bark") << true;
        // The eleventh piece is never collected.
        QTest::newRow("past the tenth separator") << QStringLiteral("ZZ") << QStringLiteral("eleven") << false;
    }
    void classicScoresLettersAndWords()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(bool, beatsReference);
        // A bool this time. The words of the material come from its name and description, cut at
        // spaces; the double space accounts for the empty third piece, and "eleven" is the
        // eleventh.
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(true));
        // Words: "OAKMOFOO", "BAR", "", then seven times "Q"; "ELEVEN" comes too late.
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Oakmoss"), QStringLiteral("MA"), 100, 200, 1, 1,
                                                    { { 'M', 80 }, { 'A', 20 } },
                                                    QStringLiteral("foo bar  q q q q q q q eleven")));
        // Scores 17.5 for its first letter A and 23 for "bar", the second word: 40.5 in all.
        const RawMaterial reference = m_store.put(scored(2, QStringLiteral("Reference"), QStringLiteral("AX"), 100, 200,
                                                         7, 7, { { 'M', 10 } }, QStringLiteral("bar")));
        // Stored after the reference, so a candidate that only equals it still replaces it, as in
        // the "word inside a word" row.
        const RawMaterial candidate = m_store.put(scored(3, QStringLiteral("Candidate"), code, 100, 200, 7, 7,
                                                         { { 'M', 10 } }, description));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(command.line(), NewLines { (beatsReference ? candidate : reference).guid });
    }

    void classicWithoutAWholeClassRemovesTheMaterial()
    {
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(true));
        // Both parts of the profile are below 1, so the classic rule finds no class to work with.
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Faint"), QStringLiteral("MA"), 100, 200, 1, 1,
                                                    { { 'M', 0.9 }, { 'A', 0.1 } }));
        // Would be a clear match by code, by word and by its score of 9. That it is still not
        // chosen shows that the missing class alone stops the search.
        m_store.put(scored(2, QStringLiteral("Faint too"), QStringLiteral("MA"), 100, 200, 9, 9, { { 'M', 50 }, { 'A', 50 } },
                           QStringLiteral("faint")));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 2.0, true, true);
        const ModifyForApplication command(QStringLiteral("Modify"), &grid, true, App);
        // The amount goes to 0 with no new row, and the classic rule leaves removed() empty, so
        // nothing names the lost material.
        QCOMPARE(describe(command.newData()), describe(amounts({ { weak.guid, 0 } })));
        QVERIFY(command.line().isEmpty());
        QVERIFY(command.removed().isEmpty());
    }

    void theRuleIsReadWhenTheCommandIsBuilt()
    {
        // The profile rule finds the candidate of the same profile; the
        // classic rule prefers the one whose class letters agree.
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak"), QStringLiteral("MA"), 100, 200, 1, 1,
                                                    { { 'M', 80 }, { 'A', 20 } }));
        // Same profile as the material, but a code that shares no letter with it; Lettered below
        // is the reverse, with the code MA and a profile that is mostly Q.
        const RawMaterial alike = m_store.put(scored(2, QStringLiteral("Alike"), QStringLiteral("QQ"), 100, 200, 9, 9,
                                                     { { 'M', 80 }, { 'A', 20 } }));
        const RawMaterial lettered = m_store.put(scored(3, QStringLiteral("Lettered"), QStringLiteral("MA"), 100, 200, 9,
                                                        9, { { 'M', 10 }, { 'Q', 90 } }));
        TempHistoryGrid grid;
        grid.setData(weak.guid, 1, 1.0, true, true);
        // Not pushed, so the second command starts from the same formula. The value is changed
        // between the two and the results are compared afterwards: the first command must keep the
        // choice it made when it was built.
        const ModifyForApplication profile(QStringLiteral("Modify"), &grid, true, App);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(QStringLiteral("true")));
        const ModifyForApplication classic(QStringLiteral("Modify"), &grid, true, App);
        QCOMPARE(profile.line(), NewLines { alike.guid });
        QCOMPARE(classic.line(), NewLines { lettered.guid });
    }

    void theCommandSurvivesTheHistory_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("profile") << false;
        QTest::newRow("classic") << true;
    }
    void theCommandSurvivesTheHistory()
    {
        QFETCH(bool, classic);
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(classic));
        const RawMaterial weak = m_store.put(scored(1, QStringLiteral("Weak musk"), QStringLiteral("XA"), 50, 300, 2, 2,
                                                    { { 'X', 100 } }, QStringLiteral("musk")));
        const RawMaterial good = m_store.put(scored(2, QStringLiteral("Good wood"), QStringLiteral("WA"), 100, 300, 9, 9,
                                                    { { 'W', 100 } }));
        const RawMaterial substitute = m_store.put(scored(3, QStringLiteral("Clean musk"), QStringLiteral("XA"), 150,
                                                          300, 9, 9, { { 'X', 100 } }, QStringLiteral("musk")));
        // m_dir lasts for the whole run, so each row gets a file of its own and the second does
        // not load the history of the first.
        const QString path = m_dir.filePath(QStringLiteral("application-%1.dat").arg(classic));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(path);
        // Each of the three place() calls adds a step to the history, so the Modify command is the
        // fourth, at index 3.
        place(grid, weak.guid, 1, 3.0);
        place(grid, good.guid, 1, 1.0);
        place(grid, good.guid, 2, 4.0);
        grid.undoStack()->push(new ModifyForApplication(QStringLiteral("Modify for test"), &grid, true, App));
        // 3 * 50 / 150 = 1, since the substitute is three times as strong.
        QCOMPARE(cellText(grid, substitute, 1), QStringLiteral("1.0000"));
        checkReplay(path, grid, 4);

        // A second grid that knows the formula only through the history file, as after a restart.
        FormulaGridModel fresh;
        fresh.undoStack()->setFileName(path);
        // value() gives null when fewer than four commands were loaded, and the cast gives null
        // for a command of another type. The check below catches both.
        const auto *loaded = qobject_cast<ModifyForApplication *>(fresh.undoStack()->loadedCommands().value(3));
        QVERIFY(loaded);
        QCOMPARE(loaded->line(), NewLines { substitute.guid });
        // restore() brings the new grid to the recorded state. One undo in each grid must then
        // lead to the same cells, so the loaded command has to carry enough to take its own row
        // away again.
        fresh.undoStack()->restore();
        fresh.undoStack()->undo();
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(fresh), cellTexts(grid));
        QCOMPARE(fresh.rowOfGuid(substitute.guid), -1);
    }

private:
    QTemporaryDir m_dir;
    // Shared by all tests and handed out by address in initTestCase(); materials fetched by a
    // command come from here.
    FakeMaterialsStore m_store;
};

BRELVIK_TEST_MAIN(TestApplicationModify)
#include "tst_applicationmodify.moc"
