/*
 * Tests two undoable commands that change a formula column by a percentage, ModifyTone and
 * ModifySpecificNote. A test fills the fake materials store and a grid, then builds a command; the
 * constructor already works out the old and new quantities, so these are compared before the push.
 * Pushing applies the new quantities to column 1, and undo is expected to bring the earlier cell
 * texts back. The store serves as the raw material service for the whole run and is emptied before
 * each test. The last test keeps a history file for each row and hands it to checkReplay().
 */
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "ModelTexts.h"
#include "ModifySpecificNote.h"
#include "ModifyTone.h"
#include "ServicePointers.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace GridCommandFixture;

// QtTest runs the private slots in the order of their declaration. A slot named like a test with
// _data at the end is called first and fills the table whose rows the test then runs through.
class TestToneCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this check fails, QtTest skips the test functions, so they can rely on the folder
        // being there.
        QVERIFY(m_dir.isValid());
        // Depth picks materials that are in no grid column, so it can only get them from this
        // service. It has to be set before the first command is built.
        setRmService(&m_store);
        FormulaGridModel::registerTypes();
        // Commands report problems through these two values. They have to be registered before
        // init() first assigns to them.
        registerValue(QStringLiteral("ErrorCaption"), QString());
        registerValue(QStringLiteral("Error"), QString());
    }
    void init()
    {
        // Runs before every row of a table as well as before every test. That is why the tests can
        // reuse the ids 1, 2 and 3, and why a text reported in one row cannot pass for the next
        // row's.
        m_store.clear();
        globalValue(QStringLiteral("ErrorCaption"))->setVarValue(Value(QString()));
        globalValue(QStringLiteral("Error"))->setVarValue(Value(QString()));
    }
    // The store is a member of this object, so the service pointer is reset before the store goes
    // away.
    void cleanupTestCase() { setRmService(nullptr); }

    void aToneChangesTheMaterialsThatMakeItUp_data()
    {
        // Materials as "class code/odour life/impact/quantity"; every one has
        // quantity 1 unless said, so the formula's life is the mean life.
        QTest::addColumn<int>("type");
        // Materials and factors are parallel lists, both split at single spaces. A factor is
        // applied to the starting quantity of 2, so 1.5 stands for an expected 3 and 1 for no
        // change.
        QTest::addColumn<QString>("materials");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("factors");
        // Life 30: up to 10 h, or a citrus (C) below 30 h.
        QTest::newRow("top note") << 0 << "AB/8/50 CA/20/50 CA/40/50 AB/52/50" << 50.0 << "1.5 1.5 1 1";
        // Life 69.2: a rose (R) at any life, a spice (S) only below the life,
        // anything between a third of the life and the life.
        QTest::newRow("middle note") << 1 << "RA/200/50 SA/5/50 SA/100/50 AB/1/50 AB/40/50" << 50.0
                                     << "1.5 1.5 1 1 1.5";
        // Life 100: above 66 h (not two thirds), or U..Y at any life.
        QTest::newRow("bottom note") << 2 << "AB/66.5/50 AB/65/50 UA/1/50 AB/267.5/50" << 50.0 << "1.5 1 1.5 1.5";
        // AAM and ABCM end in M and change; MAA and AMA have the M first or in the middle and
        // stay.
        QTest::newRow("strength") << 3 << "AAM/10/50 AB/10/50 ABCM/10/50 MAA/10/50 AMA/10/50" << 50.0
                                  << "1.5 1 1.5 1 1";
        // T in the third or last place; G and C only in the last.
        QTest::newRow("freshness") << 4 << "AATA/10/50 AAXG/10/50 AAXC/10/50 AGXA/10/50 TAXA/10/50 AACA/10/50"
                                   << 50.0 << "1.5 1.5 1.5 1 1 1";
        // A solvent (Z) does not count by its second letter.
        QTest::newRow("floweriness") << 5 << "ZR/10/50 AR/10/50 RA/10/50 ZA/10/50 AB/10/50 JZ/10/50" << 50.0
                                     << "1 1.5 1.5 1 1 1.5";
        // Impact above 10 up to 120, or D, L, M, V, X first, goes with the
        // change; above 120 against it; the rest stays.
        QTest::newRow("smoothness up") << 7 << "AB/10/50 AB/10/150 AB/10/5 DB/10/5 AB/10/120 AB/10/10 XA/10/500"
                                       << 50.0 << "1.5 0.5 1 1.5 1.5 1 1.5";
        // A negative percentage swaps the directions: impact 50 gets 1 - 0.5 and impact 150 gets 1
        // + 0.5.
        QTest::newRow("smoothness down") << 7 << "AB/10/50 AB/10/150" << -50.0 << "0.5 1.5";
        // Only the lower end is cut: 1 - 1.5 would be -0.5 and becomes 0, while 1 + 1.5 stays 2.5.
        QTest::newRow("smoothness cut past 100") << 7 << "AB/10/50 AB/10/150" << -150.0 << "0 2.5";
        // Matching materials are emptied, never negative.
        QTest::newRow("top note removed") << 0 << "AB/8/50 AB/52/50" << -100.0 << "0 1";
        QTest::newRow("top note cut past 100") << 0 << "AB/8/50 AB/52/50" << -150.0 << "0 1";
    }
    void aToneChangesTheMaterialsThatMakeItUp()
    {
        QFETCH(int, type);
        QFETCH(QString, materials);
        QFETCH(double, percent);
        QFETCH(QString, factors);
        TempHistoryGrid grid;
        const QStringList specs = materials.split(QLatin1Char(' '));
        const QStringList expected = factors.split(QLatin1Char(' '));
        // Both lists are read with the same index below, so a row with a missing factor has to
        // stop here.
        QCOMPARE(expected.size(), specs.size());
        FormulaValues before, want;
        for (int i = 0; i < specs.size(); ++i) {
            const QStringList facts = specs.at(i).split(QLatin1Char('/'));
            // The text gives life before impact but the helper takes impact first, hence index 2
            // before index 1: "AB/8/50" becomes impact 50 and life 8. Equal quantities in column 1
            // give each material the same weight in the formula's life.
            const RawMaterial m = m_store.put(odourMaterial(10 + i, QStringLiteral("Material %1").arg(i), facts.at(0),
                                                            facts.at(2).toDouble(), facts.at(1).toDouble()));
            grid.setData(m.guid, 1, 2.0, true, true);
            before[m] = 2;
            want[m] = 2 * expected.at(i).toDouble();
        }
        // Not in formula 1: never recorded by the note and letter tones.
        const RawMaterial other = m_store.put(odourMaterial(99, QStringLiteral("Elsewhere"), QStringLiteral("CA"), 50, 1));
        // With a life of 1 and a first letter C this would count as a top note if it were in
        // column 1. It would show up in oldData() if a note tone looked beyond its own column.
        grid.setData(other.guid, 2, 1.0, true, true);
        // Smoothness does record materials from other columns. This one is absent from column 1,
        // so it goes from 0 to 0.
        if (type == ModifyTone::Smoothness) {
            before[other] = 0;
            want[other] = 0;
        }
        const QStringList cells = cellTexts(grid);

        auto *command = new ModifyTone(QStringLiteral("Tone"), &grid, type, percent);
        QCOMPARE(command->column(), 1);
        QCOMPARE(command->amount(), percent);
        // line() names the materials that need a new row. These tones only rescale what is there,
        // so it stays empty.
        QVERIFY(command->line().isEmpty());
        QCOMPARE(describe(command->oldData()), describe(before));
        QCOMPARE(describe(command->newData()), describe(want));
        grid.undoStack()->push(command);
        // A quantity of 0 has to leave an empty cell, not a written zero. The keys of the map are
        // turned back into materials through the store.
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (it.value() == 0)
                QCOMPARE(cellText(grid, m_store.byGuid.value(RawMaterial::GUID(it.key())), 1), QString());
        }
        // Undo has to use the recorded quantities: a cell that was cut to 0 cannot be recovered by
        // reversing the percentage.
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), cells);
    }

    void depthAddsTheBestMaterialOfEachClass()
    {
        // Formula 1: one material each of classes A, B and D (a third each).
        const RawMaterial a = m_store.put(odourMaterial(1, QStringLiteral("Amber"), QStringLiteral("AA"), 100, 50, { { 'A', 100 } }));
        const RawMaterial b = m_store.put(odourMaterial(2, QStringLiteral("Balsam"), QStringLiteral("BA"), 100, 50, { { 'B', 100 } }));
        const RawMaterial d = m_store.put(odourMaterial(3, QStringLiteral("Dry"), QStringLiteral("DA"), 100, 50, { { 'D', 100 } }));
        // The best fit of A and B, but already in the grid (column 2).
        const RawMaterial inGrid = m_store.put(odourMaterial(4, QStringLiteral("Inside"), QStringLiteral("AB"), 100, 50,
                                                             { { 'A', 50 }, { 'B', 50 } }));
        // The same fit outside the grid: chosen for A and for B.
        RawMaterial best = odourMaterial(5, QStringLiteral("Outside"), QStringLiteral("AB"), 100, 50, { { 'A', 50 }, { 'B', 50 } });
        // ClassFra is a factor of the added amount, so it is set to a known number for the sum
        // below.
        best.ClassFra = 10;
        best = m_store.put(best);
        // Two candidates that must lose. Partly has more of A than Outside but spends the rest on
        // C, which the formula lacks. Balsamic is wholly B and still loses to the half A, half B
        // material, so the fit is judged against the formula's whole mix and not against one
        // class.
        m_store.put(odourMaterial(6, QStringLiteral("Partly"), QStringLiteral("AC"), 100, 50, { { 'A', 60 }, { 'C', 40 } }));
        m_store.put(odourMaterial(7, QStringLiteral("Balsamic"), QStringLiteral("BB"), 100, 50, { { 'B', 100 } }));
        // Class D: no candidate outside the grid has it, so none is added.
        m_store.put(odourMaterial(8, QStringLiteral("Quiet"), QStringLiteral("QA"), 100, 50, { { 'Q', 100 } }));

        TempHistoryGrid grid;
        for (const RawMaterial &m : { a, b, d })
            grid.setData(m.guid, 1, 1.0, true, true);
        grid.setData(inGrid.guid, 2, 1.0, true, true);
        const QStringList cells = cellTexts(grid);
        const int rows = grid.rowCount();

        auto *command = new ModifyTone(QStringLiteral("Increase depth by 20 %"), &grid, ModifyTone::Depth, 20);
        // The old data holds the whole of column 1, although depth changes none of these three
        // quantities.
        QCOMPARE(describe(command->oldData()), describe(amounts({ { a.guid, 1 }, { b.guid, 1 }, { d.guid, 1 } })));
        // 20 / 100 * ClassFra 10 * a third, once for A and once for B.
        QCOMPARE(describe(command->newData()), describe(amounts({ { best.guid, 2 * 0.2 * 10 * (100.0 / 3) / 100 } })));
        // The material is listed once for each class it was chosen for, while newData() holds a
        // single summed amount for it.
        QCOMPARE(command->line(), (NewLines { best.guid, best.guid }));
        grid.undoStack()->push(command);
        // Two entries in line() for the same material still make only one row.
        QCOMPARE(grid.rowCount(), rows + 1);
        // 0.2 * 10 * 0.3333 is 0.6667 for one class, and twice that is 1.3333.
        QCOMPARE(cellText(grid, best, 1), QStringLiteral("1.3333"));
        // Amber is in oldData() but not in newData(); a material without a new quantity keeps the
        // one it has.
        QCOMPARE(cellText(grid, a, 1), QStringLiteral("1.0000"));

        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), cells);

        // A row that another column has come to use stays on undo.
        grid.undoStack()->redo();
        // Column 3 now uses the row that the command added, so removing the row on undo would lose
        // this quantity.
        grid.setData(best.guid, 3, 4.0, false, true);
        grid.undoStack()->undo();
        // Undo empties only the command's own column and leaves the 4.0 in column 3.
        QCOMPARE(cellText(grid, best, 1), QString());
        QCOMPARE(cellText(grid, best, 3), QStringLiteral("4.0000"));
    }

    void depthIgnoresCandidatesThatScoreNothing()
    {
        // The only other material of class A shares nothing else of the
        // formula and scores 0 there: nothing is added.
        const RawMaterial a = m_store.put(odourMaterial(1, QStringLiteral("Amber"), QStringLiteral("AA"), 100, 50, { { 'A', 100 } }));
        // Broad contains class A and is outside the grid, so it is looked at for A. Its 25 other
        // classes are what bring the score down.
        m_store.put(odourMaterial(2, QStringLiteral("Broad"), QStringLiteral("AB"), 100, 50,
                                  { { 'A', 100 }, { 'B', 100 }, { 'C', 100 }, { 'D', 100 }, { 'E', 100 }, { 'F', 100 },
                                    { 'G', 100 }, { 'H', 100 }, { 'I', 100 }, { 'J', 100 }, { 'K', 100 }, { 'L', 100 },
                                    { 'M', 100 }, { 'N', 100 }, { 'O', 100 }, { 'P', 100 }, { 'Q', 100 }, { 'R', 100 },
                                    { 'S', 100 }, { 'T', 100 }, { 'U', 100 }, { 'V', 100 }, { 'W', 100 }, { 'X', 100 },
                                    { 'Y', 100 }, { 'Z', 100 } }));
        TempHistoryGrid grid;
        grid.setData(a.guid, 1, 1.0, true, true);
        // Never pushed: the constructor alone fills the lists that are checked here.
        const ModifyTone command(QStringLiteral("Depth"), &grid, ModifyTone::Depth, 50);
        QVERIFY(command.newData().isEmpty());
        QVERIFY(command.line().isEmpty());
    }

    void depthWithoutAPositiveAmountReportsAndChangesNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("depth -10") << 6 << -10.0 << "ModifyTone::depth " << " invalid sendx: -10";
        QTest::newRow("depth 0") << 6 << 0.0 << "ModifyTone::depth " << " invalid sendx: 0";
        // Type 8 is past the last tone, 7. It reports through the same two values but with a
        // caption and text of its own.
        QTest::newRow("unknown tone") << 8 << 10.0 << "TO DO:" << "Not yet implemented";
    }
    void depthWithoutAPositiveAmountReportsAndChangesNothing()
    {
        QFETCH(int, type);
        QFETCH(double, percent);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        const RawMaterial a = m_store.put(odourMaterial(1, QStringLiteral("Amber"), QStringLiteral("AA"), 100, 50, { { 'A', 100 } }));
        // A material of class A outside the grid, so the empty result below comes from the
        // percentage or the type and not from a lack of candidates.
        m_store.put(odourMaterial(2, QStringLiteral("Ambrette"), QStringLiteral("AA"), 100, 50, { { 'A', 100 } }));
        TempHistoryGrid grid;
        grid.setData(a.guid, 1, 3.0, true, true);
        const QStringList cells = cellTexts(grid);
        auto *command = new ModifyTone(QStringLiteral("Tone"), &grid, type, percent);
        // Read before the push, because the report is made while the command is built.
        QCOMPARE(QString(*globalValue(QStringLiteral("ErrorCaption"))), caption);
        QCOMPARE(QString(*globalValue(QStringLiteral("Error"))), text);
        // The old quantities are recorded even when the tone itself is refused.
        QCOMPARE(describe(command->oldData()), describe(amounts({ { a.guid, 3 } })));
        QVERIFY(command->newData().isEmpty());
        // A command without new data can still go on the stack: neither push nor undo may change a
        // cell.
        grid.undoStack()->push(command);
        QCOMPARE(cellTexts(grid), cells);
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), cells);
    }

    void aNoteChangesTheChosenMaterials_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("expected");
        // Starting from 2: 2 * 1.5 is 3, 2 * 0.75 is 1.5, and 2 * (1 - 1.5) would be -1 and is cut
        // to 0.
        QTest::newRow("increase") << 50.0 << 3.0;
        QTest::newRow("reduce") << -25.0 << 1.5;
        QTest::newRow("never below 0") << -150.0 << 0.0;
    }
    void aNoteChangesTheChosenMaterials()
    {
        QFETCH(double, percent);
        QFETCH(double, expected);
        const RawMaterial rose = m_store.put(odourMaterial(1, QStringLiteral("Rose"), QStringLiteral("RA"), 100, 50));
        const RawMaterial jasmine = m_store.put(odourMaterial(2, QStringLiteral("Jasmine"), QStringLiteral("JA"), 100, 50));
        const RawMaterial musk = m_store.put(odourMaterial(3, QStringLiteral("Musk"), QStringLiteral("XA"), 100, 50));
        TempHistoryGrid grid;
        // Musk is in the column but is not handed to the command, so it shows whether materials
        // that were not chosen are left alone.
        for (const RawMaterial &m : { rose, jasmine, musk })
            grid.setData(m.guid, 1, 2.0, true, true);
        const QStringList cells = cellTexts(grid);
        auto *command = new ModifySpecificNote(QStringLiteral("Note"), &grid, { rose, jasmine }, percent);
        QCOMPARE(command->column(), 1);
        QCOMPARE(describe(command->oldData()), describe(amounts({ { rose.guid, 2 }, { jasmine.guid, 2 }, { musk.guid, 2 } })));
        // The old data covers the whole column, the new data only the chosen materials.
        QCOMPARE(describe(command->newData()), describe(amounts({ { rose.guid, expected }, { jasmine.guid, expected } })));
        grid.undoStack()->push(command);
        QCOMPARE(grid.quantity(musk, 1), 2.0);
        QCOMPARE(grid.quantity(rose, 1), expected);
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), cells);
    }

    void everyCommandSurvivesTheHistory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("undone");
        // -1 stands for ModifySpecificNote, 0 to 7 for the tones. Each comes once applied and once
        // undone, which makes 18 rows.
        for (int type = -1; type <= 7; ++type) {
            for (const bool undone : { false, true }) {
                const QString name = type < 0 ? QStringLiteral("note") : QStringLiteral("tone %1").arg(type);
                QTest::newRow(qPrintable(name + (undone ? QStringLiteral(", undone") : QString()))) << type << undone;
            }
        }
    }
    void everyCommandSurvivesTheHistory()
    {
        QFETCH(int, type);
        QFETCH(bool, undone);
        // The three materials are picked so that each tone from 0 to 5 and 7 finds something to
        // change. Lemon is a top note by its life of 2 and fresh by its last T; Rose is a middle
        // note and flowery by its R and strong by its last M; Musk is a bottom note by its X.
        // Smoothness raises Lemon and lowers Rose, whose impact is 150.
        const RawMaterial top = m_store.put(odourMaterial(1, QStringLiteral("Lemon"), QStringLiteral("CAT"), 50, 2, { { 'C', 100 } }));
        const RawMaterial heart = m_store.put(odourMaterial(2, QStringLiteral("Rose"), QStringLiteral("RIM"), 150, 40, { { 'R', 100 } }));
        const RawMaterial base = m_store.put(odourMaterial(3, QStringLiteral("Musk"), QStringLiteral("XAG"), 5, 400, { { 'X', 100 } }));
        RawMaterial added = odourMaterial(4, QStringLiteral("Citron"), QStringLiteral("CA"), 80, 3, { { 'C', 100 } });
        // Citron is in no column, which makes it the candidate that depth can add for class C of
        // Lemon.
        added.ClassFra = 5;
        m_store.put(added);
        // The folder is shared by all rows, so type and state go into the name: the undone note
        // uses tone-1-1.dat, the undone tone 1 uses tone1-1.dat.
        const QString path = m_dir.filePath(QStringLiteral("tone%1-%2.dat").arg(type).arg(undone));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(path);
        place(grid, top.guid, 1, 2.0);
        place(grid, heart.guid, 1, 3.0);
        place(grid, base.guid, 1, 5.0);
        // Musk is also in a second column, so the history covers a material that more than one
        // formula uses.
        place(grid, base.guid, 2, 1.0);
        const QStringList before = cellTexts(grid);
        if (type < 0)
            grid.undoStack()->push(new ModifySpecificNote(QStringLiteral("Increase top note by 40 %"), &grid, { top, base }, 40));
        else
            grid.undoStack()->push(new ModifyTone(QStringLiteral("Increase by 40 %"), &grid, type, 40));
        // A command that changed nothing would make the comparison after undo pass without proving
        // anything.
        QVERIFY(cellTexts(grid) != before);
        if (undone) {
            grid.undoStack()->undo();
            QCOMPARE(cellTexts(grid), before);
        }
        checkReplay(path, grid, 5);
    }

private:
    // Holds the history files; QTemporaryDir deletes the folder when the test object is destroyed.
    QTemporaryDir m_dir;
    FakeMaterialsStore m_store;
};

// The .moc file is included below because the Q_OBJECT class is declared in a source file; without
// it the class would lack its meta-object code.
BRELVIK_TEST_MAIN(TestToneCommands)
#include "tst_tonecommands.moc"
