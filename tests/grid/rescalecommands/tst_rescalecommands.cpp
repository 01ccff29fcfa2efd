/*
 * Checks six undoable grid commands that rescale or recombine the amounts of a formula column: a
 * new total, two kinds of rounding, mixing two columns, balancing by impact and moving towards a
 * price. The data-driven tests fill a grid with known amounts, build a command and compare its
 * values with worked expectations. The mix and accord tests also push the command and undo it; the
 * last test does so for all six and hands their history file to a replay check. Materials come
 * from a fake store behind a global service, which initTestCase sets before any grid is filled.
 */
#include "AdjustPrice.h"
#include "CalculateNewTotal.h"
#include "Currency.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "MakeAccord.h"
#include "MixFormulas.h"
#include "ModelTexts.h"
#include "RoundOff.h"
#include "RoundOffDecimal.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace GridCommandFixture;

namespace {

// Materials sorted by guid, the order in which the commands walk a column.
QList<RawMaterial> byGuid(QList<RawMaterial> materials)
{
    // The list arrives by value, so sorting it leaves the caller's list in its own order.
    std::sort(materials.begin(), materials.end(),
              [](const RawMaterial &a, const RawMaterial &b) { return a.guid < b.guid; });
    return materials;
}

} // namespace

class TestRescaleCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The same six materials are kept twice: m_materials in creation
    // order, for tests that pick a material by its role, and m_sorted by guid, for tests whose
    // expectations depend on the order of the walk.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setRmService(&m_store);
        FormulaGridModel::registerTypes();
        const char *codes[] = { "AB", "CA", "RA", "ZA", "MW", "BB" };
        for (int i = 0; i < 6; ++i) {
            RawMaterial m = odourMaterial(100 + i, QStringLiteral("Material %1").arg(i), QString::fromLatin1(codes[i]),
                                          50, 10);
            m_materials << m_store.put(m);
        }
        m_sorted = byGuid(m_materials);
    }
    // The service points at a member of this object, so it is cleared before that store goes away.
    void cleanupTestCase() { setRmService(nullptr); }

    void newTotalScalesEveryAmount_data()
    {
        QTest::addColumn<QVector<double>>("quantities");
        QTest::addColumn<double>("oldTotal");
        QTest::addColumn<double>("newTotal");
        QTest::addColumn<QVector<double>>("expected");
        // Each amount is multiplied by newTotal / oldTotal: 2 * 20 / 10 = 4 and 8 * 20 / 10 = 16.
        QTest::newRow("doubled") << QVector<double> { 2, 8 } << 10.0 << 20.0 << QVector<double> { 4, 16 };
        QTest::newRow("shrunk") << QVector<double> { 1.5, 3, 0.5 } << 5.0 << 1.0 << QVector<double> { 0.3, 0.6, 0.1 };
        // 0 keeps the proportions at a vanishing size instead of emptying the column.
        QTest::newRow("to zero") << QVector<double> { 2, 8 } << 10.0 << 0.0
                                 << QVector<double> { 2 * 0.00001 / 10, 8 * 0.00001 / 10 };
        // The factor is 1/3 and the results keep all their digits; RoundOff would give 0.33 and
        // 0.67 here.
        QTest::newRow("not rounded") << QVector<double> { 1, 2 } << 3.0 << 1.0 << QVector<double> { 1.0 / 3, 2.0 / 3 };
    }
    void newTotalScalesEveryAmount()
    {
        QFETCH(QVector<double>, quantities);
        QFETCH(double, oldTotal);
        QFETCH(double, newTotal);
        QFETCH(QVector<double>, expected);
        TempHistoryGrid grid;
        FormulaValues before, want;
        for (int i = 0; i < quantities.size(); ++i) {
            grid.setData(m_sorted.at(i).guid, 3, quantities.at(i), true, true);
            before[m_sorted.at(i)] = quantities.at(i);
            want[m_sorted.at(i)] = expected.at(i);
        }
        // The command is never pushed: its values are read straight from the constructed object,
        // so the old total must be in the grid before it is built.
        grid.setTotal(3, oldTotal);
        const CalculateNewTotal command(QStringLiteral("New total"), &grid, 3, newTotal);
        QCOMPARE(command.column(), 3);
        QCOMPARE(describe(command.oldData()), describe(before));
        QCOMPARE(describe(command.newData()), describe(want));
    }

    // Every amount is scaled and rounded to two places, and the gap between the rounded sum and
    // the new total goes to a single amount. If the sum falls short the smallest grows, if it is
    // too high the largest shrinks, and among equals the first in guid order is chosen.
    void roundOffPlacesTheRemainder_data()
    {
        // Amounts and expectations in the order the command walks the column.
        QTest::addColumn<QVector<double>>("quantities");
        QTest::addColumn<double>("newTotal");
        QTest::addColumn<QVector<double>>("expected");
        // Each 10 becomes 33.33, together 99.99; the missing 0.01 goes to the first.
        QTest::newRow("equal thirds: the first met takes it")
            << QVector<double> { 10, 10, 10 } << 100.0 << QVector<double> { 33.34, 33.33, 33.33 };
        // Scaling by 10 / 9 gives 3.33, 2.22 and 4.44, together 9.99, so 2.22 becomes 2.23.
        QTest::newRow("short: the smallest grows")
            << QVector<double> { 3, 2, 4 } << 10.0 << QVector<double> { 3.33, 2.23, 4.44 };
        // Scaling by 100 / 6 gives 16.67, 66.67 and 16.67, together 100.01, so 66.67 drops to
        // 66.66.
        QTest::newRow("over: the largest shrinks")
            << QVector<double> { 1, 4, 1 } << 100.0 << QVector<double> { 16.67, 66.66, 16.67 };
        QTest::newRow("over with equals: the first met shrinks")
            << QVector<double> { 1, 1, 1 } << 2.0 << QVector<double> { 0.66, 0.67, 0.67 };
        QTest::newRow("exact") << QVector<double> { 1, 3 } << 8.0 << QVector<double> { 2, 6 };
        // Rounded at a scale of 0.00001 everything is 0 and nothing remains to place.
        QTest::newRow("to zero") << QVector<double> { 5, 5 } << 0.0 << QVector<double> { 0, 0 };
    }
    void roundOffPlacesTheRemainder()
    {
        QFETCH(QVector<double>, quantities);
        QFETCH(double, newTotal);
        QFETCH(QVector<double>, expected);
        TempHistoryGrid grid;
        FormulaValues want;
        double total = 0;
        for (int i = 0; i < quantities.size(); ++i) {
            // Using m_sorted ties each expectation to its place in the walk; with m_materials the
            // correction could be expected on the wrong one of several equal amounts.
            grid.setData(m_sorted.at(i).guid, 1, quantities.at(i), true, true);
            want[m_sorted.at(i)] = expected.at(i);
            total += quantities.at(i);
        }
        grid.setTotal(1, total);
        RoundOff command(QStringLiteral("RoundOff for column 1"), &grid, 1, newTotal);
        QCOMPARE(describe(command.newData()), describe(want));
    }

    // Only column 2 holds an amount, so rounding column 1 has nothing to record. The empty command
    // must still be fit to push, and pushing it has to leave every cell text as it was.
    void roundOffOfAnEmptyColumnChangesNothing()
    {
        TempHistoryGrid grid;
        grid.setData(m_sorted.at(0).guid, 2, 4.0, true, true);
        const QStringList before = cellTexts(grid);
        auto *command = new RoundOff(QStringLiteral("RoundOff for column 1"), &grid, 1, 100.0);
        QVERIFY(command->oldData().isEmpty());
        QVERIFY(command->newData().isEmpty());
        grid.undoStack()->push(command);
        QCOMPARE(cellTexts(grid), before);
    }

    // The finest decimal place used anywhere in the column decides the step: that place is dropped
    // for the whole column, so amounts with fewer places stay as they are. An amount also stays
    // when rounding would change it out of proportion.
    void roundOffDecimalDropsOnePlace_data()
    {
        QTest::addColumn<QVector<double>>("quantities");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("fourth place used") << QVector<double> { 12.3456, 1.5 } << QVector<double> { 12.346, 1.5 };
        QTest::newRow("third place used") << QVector<double> { 12.346, 1.5 } << QVector<double> { 12.35, 1.5 };
        QTest::newRow("second place used") << QVector<double> { 0.12, 2.5 } << QVector<double> { 0.1, 2.5 };
        QTest::newRow("first place used") << QVector<double> { 7.2, 3 } << QVector<double> { 7, 3 };
        // 0.0004 would become 0: the ratio is infinite and it stays.
        QTest::newRow("tiny alone") << QVector<double> { 0.0004 } << QVector<double> { 0.0004 };
        // 0.05 would double: it stays, 0.14 is rounded.
        QTest::newRow("would grow by half") << QVector<double> { 0.05, 0.14 } << QVector<double> { 0.05, 0.1 };
        QTest::newRow("would lose a third") << QVector<double> { 0.14, 1.4 } << QVector<double> { 0.1, 1.4 };
        // With no decimals in use there is no place to drop, and the amounts are not rounded
        // further to tens.
        QTest::newRow("whole numbers") << QVector<double> { 3, 12, 100 } << QVector<double> { 3, 12, 100 };
    }
    void roundOffDecimalDropsOnePlace()
    {
        QFETCH(QVector<double>, quantities);
        QFETCH(QVector<double>, expected);
        TempHistoryGrid grid;
        FormulaValues want;
        for (int i = 0; i < quantities.size(); ++i) {
            grid.setData(m_sorted.at(i).guid, 4, quantities.at(i), true, true);
            want[m_sorted.at(i)] = expected.at(i);
        }
        const RoundOffDecimal command(QStringLiteral("Round off decimal in 4"), &grid, 4);
        QCOMPARE(describe(command.newData()), describe(want));
    }

    // Adds column 2 to column 1 at a scale of 4 / 8 = 0.5, where 8 is the total of column 2 (2 +
    // 6). The shared material goes from 10 to 10 + 2 * 0.5 = 11, the one only in the source from 0
    // to 3, and the other two keep their amounts.
    void mixAddsAShareOfTheSource()
    {
        TempHistoryGrid grid;
        const RawMaterial both = m_materials.at(0), targetOnly = m_materials.at(1), sourceOnly = m_materials.at(2),
                          neither = m_materials.at(3);
        grid.setData(both.guid, 1, 10.0, true, true);
        grid.setData(targetOnly.guid, 1, 5.0, true, true);
        grid.setData(both.guid, 2, 2.0, true, true);
        grid.setData(sourceOnly.guid, 2, 6.0, true, true);
        grid.setData(neither.guid, 3, 1.0, true, true);
        const QStringList before = cellTexts(grid);

        auto *command = new MixFormulas(QStringLiteral("Mix"), &grid, 2, 1, 4.0, 8.0);
        QCOMPARE(command->column(), 1);
        // Every material row is recorded, with 0 where the target holds nothing.
        QCOMPARE(describe(command->oldData()),
                 describe(amounts({ { both.guid, 10 }, { targetOnly.guid, 5 }, { sourceOnly.guid, 0 }, { neither.guid, 0 } })));
        QCOMPARE(describe(command->newData()),
                 describe(amounts({ { both.guid, 11 }, { targetOnly.guid, 5 }, { sourceOnly.guid, 3 }, { neither.guid, 0 } })));
        grid.undoStack()->push(command);
        QCOMPARE(cellText(grid, sourceOnly, 1), QStringLiteral("3.0000"));
        QCOMPARE(cellText(grid, both, 2), QStringLiteral("2.0000"));
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), before);
    }

    // Amounts are scaled by impact relative to 100. Linear gives 1 * 100 / 50 = 2 and 1 * 100 /
    // 200 = 0.5; inverse turns the factor over, giving 0.5 and 2. Materials with an impact of 0 or
    // below keep their amounts, 7 and 3, in both modes.
    void accordFollowsTheImpact_data()
    {
        QTest::addColumn<bool>("linear");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("linear") << true << QVector<double> { 2, 0.5, 7, 3 };
        QTest::newRow("inverse") << false << QVector<double> { 0.5, 2, 7, 3 };
    }
    void accordFollowsTheImpact()
    {
        QFETCH(bool, linear);
        QFETCH(QVector<double>, expected);
        FakeMaterialsStore store;
        // Locals are destroyed in reverse order: the grid first, then the scope, then the store.
        // Keep the declarations in this order so that the store outlives both.
        const StoreScope scope(&store);
        const double impacts[] = { 50, 200, 0, -5 };
        const double quantities[] = { 1, 1, 7, 3 };
        TempHistoryGrid grid;
        QList<RawMaterial> used;
        for (int i = 0; i < 4; ++i) {
            used << store.put(odourMaterial(200 + i, QStringLiteral("Accord %1").arg(i), QStringLiteral("AB"),
                                            impacts[i], 5));
            grid.setData(used.last().guid, 1, quantities[i], true, true);
        }
        // A material only in column 2 is not part of the accord.
        const RawMaterial other = store.put(odourMaterial(210, QStringLiteral("Elsewhere"), QStringLiteral("AB"), 20, 5));
        grid.setData(other.guid, 2, 4.0, true, true);
        const QStringList before = cellTexts(grid);

        auto *command = new MakeAccord(QStringLiteral("Make an accord"), &grid, linear);
        QCOMPARE(command->column(), 1);
        QCOMPARE(describe(command->oldData()),
                 describe(amounts({ { used[0].guid, 1 }, { used[1].guid, 1 }, { used[2].guid, 7 }, { used[3].guid, 3 } })));
        grid.undoStack()->push(command);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(grid.quantity(used.at(i), 1), expected.at(i));
        QCOMPARE(grid.quantity(other, 1), 0.0);
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), before);
    }

    // Amounts move in small passes until the average price is low enough. In these rows a material
    // priced at or below the target grows by 5% a pass, a dearer one shrinks by price / target
    // percent, at most 5%, and no more than 100 passes run.
    void adjustPriceMovesTowardsTheTarget_data()
    {
        // Per material: price, class code, quantity and the expected quantity.
        QTest::addColumn<QVector<double>>("prices");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QVector<double>>("quantities");
        QTest::addColumn<double>("pricePerUnit");
        QTest::addColumn<double>("target");
        // In the first row, with target 2, the material at 1 grows to 50 * 1.05 = 52.5, and the
        // one at 3 shrinks by 3 / 2 = 1.5 percent to 50 * 0.985 = 49.25.
        QTest::addColumn<QVector<double>>("expected");
        QTest::addColumn<double>("rate"); // of the shown currency
        // One pass brings the average (52.5 * 1 + 49.25 * 3) / 101.75 below 2.
        QTest::newRow("one pass") << QVector<double> { 1, 3 } << QStringList { "AB", "AB" } << QVector<double> { 50, 50 }
                                  << 2.5 << 2.0 << QVector<double> { 52.5, 49.25 } << 1.0;
        QTest::newRow("target reached already")
            << QVector<double> { 1, 30 } << QStringList { "AB", "AB" } << QVector<double> { 50, 50 } << 15.5 << 15.5
            << QVector<double> { 50, 50 } << 1.0;
        QTest::newRow("target above the price")
            << QVector<double> { 1, 30 } << QStringList { "AB", "AB" } << QVector<double> { 50, 50 } << 15.5 << 20.0
            << QVector<double> { 50, 50 } << 1.0;
        // The average stays at 100: the hundredth pass is the last.
        QTest::newRow("pass cap") << QVector<double> { 100 } << QStringList { "AB" } << QVector<double> { 1000 } << 100.0
                                  << 1.0 << QVector<double> { 1000 * std::pow(0.95, 100) } << 1.0;
        // A solvent keeps its amount whatever it costs; so does a tiny amount
        // of a dear material (price * amount / target <= 1).
        QTest::newRow("solvent and tiny amount")
            << QVector<double> { 100, 100, 100 } << QStringList { "ZA", "AB", "AB" } << QVector<double> { 10, 0.01, 1000 }
            << 100.0 << 1.0 << QVector<double> { 10, 0.01, 1000 * std::pow(0.95, 100) } << 1.0;
        // A price of 0 counts as the target: it grows, and the average it
        // keeps above the target runs every pass (taken as 0 it would stop
        // after one).
        QTest::newRow("no price") << QVector<double> { 0, 4.4 } << QStringList { "AB", "AB" } << QVector<double> { 10, 10 }
                                  << 6.0 << 4.0
                                  << QVector<double> { 10 * std::pow(1.05, 100), 10 * std::pow(1 - 4.4 / 400, 100) } << 1.0;
        // The grid's price per unit is in the shown currency, the target in
        // the stored one: at half the rate, 1.25 shown is 2.5 stored.
        QTest::newRow("another currency")
            << QVector<double> { 1, 3 } << QStringList { "AB", "AB" } << QVector<double> { 50, 50 } << 1.25 << 2.0
            << QVector<double> { 52.5, 49.25 } << 0.5;
    }
    void adjustPriceMovesTowardsTheTarget()
    {
        QFETCH(QVector<double>, prices);
        QFETCH(QStringList, codes);
        QFETCH(QVector<double>, quantities);
        QFETCH(double, pricePerUnit);
        QFETCH(double, target);
        QFETCH(QVector<double>, expected);
        QFETCH(double, rate);
        Currency *currency = Singleton<Currency>::instance();
        // The currency object is shared with the other tests, and a failing QCOMPARE returns
        // early, so a guard puts the rate back instead of a last statement.
        const auto restore = qScopeGuard([currency] { currency->setExchangeRate(1.0); });
        currency->setExchangeRate(rate);
        FakeMaterialsStore store;
        const StoreScope scope(&store);
        TempHistoryGrid grid;
        FormulaValues want;
        for (int i = 0; i < prices.size(); ++i) {
            RawMaterial m = odourMaterial(300 + i, QStringLiteral("Priced %1").arg(i), codes.at(i), 50, 5);
            m.ArtPrice = prices.at(i);
            store.put(m);
            grid.setData(m.guid, 1, quantities.at(i), true, true);
            want[m] = expected.at(i);
        }
        // The starting price is stated, not worked out from the amounts. In the first row 50 at 1
        // and 50 at 3 average 2.0, already the target; it is the 2.5 set here that makes the
        // command run a pass.
        grid.setPricePerUnit(1, pricePerUnit);
        const AdjustPrice command(QStringLiteral("Price changed to 1"), &grid, target);
        QCOMPARE(describe(command.newData()), describe(want));
    }

    // Each name serves as row title, file name and key for choosing the constructor. AdjustPrice
    // is reached through the final else, so a further command needs its own branch before that.
    void everyCommandSurvivesTheHistory_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *name : { "CalculateNewTotal", "RoundOff", "RoundOffDecimal", "MixFormulas", "MakeAccord",
                                  "AdjustPrice" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyCommandSurvivesTheHistory()
    {
        QFETCH(QString, command);
        const QString path = m_dir.filePath(command + QStringLiteral(".dat"));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(path);
        const double quantities[] = { 1.23456, 2.5, 7.25 };
        // Column 1 gets materials 0 to 2 and column 2 gets 2 to 4. They share one material, so the
        // mix meets all three cases: both columns, target only and source only.
        for (int i = 0; i < 3; ++i) {
            place(grid, m_materials.at(i).guid, 1, quantities[i]);
            place(grid, m_materials.at(i + 2).guid, 2, quantities[i] * 2);
        }
        grid.setTotal(1, 1.23456 + 2.5 + 7.25);
        grid.setPricePerUnit(1, 50);
        UndoCommand *made = nullptr;
        if (command == QLatin1String("CalculateNewTotal"))
            made = new CalculateNewTotal(QStringLiteral("New total"), &grid, 1, 30);
        else if (command == QLatin1String("RoundOff"))
            made = new RoundOff(QStringLiteral("RoundOff for column 1"), &grid, 1, 100);
        else if (command == QLatin1String("RoundOffDecimal"))
            made = new RoundOffDecimal(QStringLiteral("Round off decimal in 1"), &grid, 1);
        else if (command == QLatin1String("MixFormulas"))
            made = new MixFormulas(QStringLiteral("Mix"), &grid, 2, 1, 10, 21.96912);
        else if (command == QLatin1String("MakeAccord"))
            made = new MakeAccord(QStringLiteral("Make an linear accord"), &grid, true);
        else
            made = new AdjustPrice(QStringLiteral("Price changed to 1"), &grid, 1);
        // className() gives the nearest class that has Q_OBJECT, so a command without the macro
        // would report its base class and fail here.
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), command);
        const QStringList before = cellTexts(grid);
        grid.undoStack()->push(made);
        // A command that changed nothing would let the undo comparison below pass without proving
        // anything.
        QVERIFY(cellTexts(grid) != before);
        checkReplay(path, grid, 7);

        // The history file is checked a second time after the undo, so the undone state has to
        // survive as well as the applied one.
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), before);
        checkReplay(path, grid, 7);
    }

private:
    QTemporaryDir m_dir;
    FakeMaterialsStore m_store;
    QList<RawMaterial> m_materials;
    QList<RawMaterial> m_sorted;
};

// The class has Q_OBJECT but is defined in a .cpp, so its moc output is included after the
// definition; otherwise the meta-object code would be missing at link time.
BRELVIK_TEST_MAIN(TestRescaleCommands)
#include "tst_rescalecommands.moc"
