/*
 * Checks what a formula grid derives from its rows: totals, material counts, prices, costs, and
 * the texts shown after a change of unit, currency, material or row order. The tests fill a grid
 * through openFormula() or setData() and read it by grid column: 0 price, 1 cost, 2 stock
 * reference, 3 name, and 4 to 13 the quantities of formula columns 1 to 10. Units, exchange rate
 * and settings are shared singletons that the grid reads for itself, so a test sets them either
 * before it builds the grid or while the grid lives.
 */
#include "Currency.h"
#include "FormulaGridModel.h"
#include "GridStores.h"
#include "LogCapture.h"
#include "ModelTexts.h"
#include "Value.h"
#include "ValueRepository.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

class TestGridFigures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_stores.reset(new GridStores);
        m_a = m_stores->add(1, QStringLiteral("Phenyl ethyl alcohol"), 10);
        m_b = m_stores->add(2, QStringLiteral("Geraniol"), 20);
        // With a price of 0 in the record, Hedione's price cell is left empty when prices are
        // updated.
        m_c = m_stores->add(3, QStringLiteral("Hedione"), 0);
        Singleton<Currency>::instance()->setExchangeRate(1);
    }
    void cleanup()
    {
        // Also set back here because cleanup() runs even when a test stops at a failed check, and
        // the rate is shared by the whole process.
        Singleton<Currency>::instance()->setExchangeRate(1);
        m_stores.reset();
    }

    void columnFigures_data()
    {
        QTest::addColumn<QString>("displayed");
        QTest::newRow("grams") << QStringLiteral("g");
        QTest::newRow("kilograms shown") << QStringLiteral("kg");
    }
    void columnFigures()
    {
        QFETCH(QString, displayed);
        // Set before the grid is filled, so the quantities below count as displayed units.
        GridStores::useUnits(displayed, QStringLiteral("g"));
        FormulaGridModel grid;
        grid.setFormulaName(2, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        int rowA = -1, rowB = -1;
        grid.addMaterial(m_a.guid, &rowA);
        grid.addMaterial(m_b.guid, &rowB);
        // Both runs get 10 and 20 per displayed unit. Left alone, the price cells of the kilogram
        // run would be a thousand times higher.
        grid.setData(grid.index(rowA, 0), QStringLiteral("10.0000"), Qt::DisplayRole);
        grid.setData(grid.index(rowB, 0), QStringLiteral("20.0000"), Qt::DisplayRole);
        grid.setData(m_a.guid, 2, 60, false, true);
        grid.setData(m_b.guid, 2, 40, false, true);
        // A free column is not counted even with quantities in it.
        grid.setData(m_a.guid, 5, 7, false, true);
        grid.calculateParameters();

        QCOMPARE(grid.total(2), 100.0);
        QCOMPARE(grid.materialsCount(2), 2);
        // 60 x 10 + 40 x 20 = 1400, divided by 100 is 14 per displayed unit. The grid gives the
        // price per stored unit, so with kilograms shown it is 14 x 0.001 = 0.014 per gram.
        const double perUnit = Singleton<MeasureUnits>::instance()->toDisplayed(1);
        QVERIFY(qAbs(grid.pricePerUnit(2) - 14 * perUnit) < 1e-9);
        QCOMPARE(grid.total(5), 0.0);
        QCOMPARE(grid.materialsCount(5), 0);
        // NaN compares unequal to itself, so QCOMPARE with an expected value would not do here.
        QVERIFY(std::isnan(grid.pricePerUnit(5)));

        grid.updateCostExt(2);
        // A row's cost is its share of the price per displayed unit: 60 x 10 / 100 = 6 and 40 x 20
        // / 100 = 8, which add up to 14.
        QCOMPARE(cellText(grid, rowA, 1), QStringLiteral("6.0000"));
        QCOMPARE(cellText(grid, rowB, 1), QStringLiteral("8.0000"));
        // Row 0 is one of the blank rows above the materials.
        QVERIFY(cellText(grid, 0, 1).isEmpty());
        // A column without quantities gives no cost (0 / 0) rather than "nan".
        grid.updateCostExt(5);
        QVERIFY(cellText(grid, rowA, 1).isEmpty());
        // Valid columns are 1 to 10. The costs of column 2 are filled in before each try, so that
        // the number outside the range has something to clear.
        for (int outside : { 0, 11, -1 }) {
            grid.updateCostExt(2);
            grid.updateCostExt(outside);
            for (int row = 0; row < grid.rowCount(); ++row)
                QVERIFY(cellText(grid, row, 1).isEmpty());
        }
    }

    void figuresFollowEveryCommand()
    {
        FormulaGridModel grid;
        grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        Formula f = makeFormula({ { m_a, 30 }, { m_b, 10 } });
        // openFormula() brings the figures up to date itself, without a call of
        // calculateParameters(): (30 x 10 + 10 x 20) / 40 = 12.5.
        grid.openFormula(f, 1);
        QCOMPARE(grid.total(1), 40.0);
        QCOMPARE(grid.materialsCount(1), 2);
        QCOMPARE(grid.pricePerUnit(1), 12.5);
    }

    void pricesFollowTheCurrency()
    {
        FormulaGridModel grid;
        int rowA = -1, rowC = -1;
        grid.addMaterial(m_a.guid, &rowA);
        grid.addMaterial(m_c.guid, &rowC);
        QCOMPARE(cellText(grid, rowA, 0), QStringLiteral("10.0000"));
        // Hedione's record has no price, so this one exists only in the cell.
        grid.setData(grid.index(rowC, 0), QStringLiteral("3.0000"), Qt::DisplayRole);
        Singleton<Currency>::instance()->setExchangeRate(2.5);
        // Writes the price cells again from the records: 10 x 2.5 = 25, while the 3.0000 set by
        // hand is replaced by nothing.
        grid.updatePrices();
        QCOMPARE(cellText(grid, rowA, 0), QStringLiteral("25.0000"));
        QVERIFY(cellText(grid, rowC, 0).isEmpty());
        QVERIFY(cellText(grid, 0, 0).isEmpty());
        // Going over the blank rows must not give them a material.
        QVERIFY(!grid.material(0).isValid());
    }

    // A material saved elsewhere (the service area) with a new price, stock
    // reference or name: the rows holding it show the saved record and the
    // figures of every formula holding it follow, while the quantities, the
    // modified flag and the undo history stay as they were.
    void savedMaterialRefreshesItsRows_data()
    {
        // sameRecord picks the record to refresh from: the store's own, or one filled by hand for
        // the same material. modified sets the grid's flag beforehand, as the refresh has to keep
        // either state.
        QTest::addColumn<bool>("sameRecord");
        QTest::addColumn<bool>("modified");
        QTest::newRow("store's record changed and saved") << true << false;
        QTest::newRow("separate record, formula modified") << false << true;
    }
    void savedMaterialRefreshesItsRows()
    {
        QFETCH(bool, sameRecord);
        QFETCH(bool, modified);
        FormulaGridModel grid;
        grid.openFormula(makeFormula({ { m_a, 30 }, { m_b, 10 } }), 1);
        Formula second = makeFormula({ { m_a, 5 } });
        // makeFormula() gives the same code each time, so the second formula needs one of its own.
        second.Code = QStringLiteral("GER00007");
        grid.openFormula(second, 3);
        grid.setModified(modified);
        const int rowA = grid.rowOfGuid(m_a.guid);
        const int rowB = grid.rowOfGuid(m_b.guid);
        QCOMPARE(grid.pricePerUnit(1), 12.5);
        const int undoSteps = grid.undoStack()->count();
        // Row B holds another material; its price and name must come through unchanged.
        const QString before = cellText(grid, rowB, 0) + cellText(grid, rowB, 3);

        RawMaterial saved;
        // The first case changes the record the store hands out and saves it. The second fills a
        // new one and computes its guid last, once the fields are in place.
        if (sameRecord) {
            saved = m_stores->materials->materialById(1);
        } else {
            saved.Id = 1;
            saved.Name = QStringLiteral("Phenyl ethyl alcohol");
            saved.CLass2 = QStringLiteral("FA");
        }
        saved.ArtPrice = 30;
        saved.StockRef6 = QStringLiteral("PEA-2");
        saved.odoset_description = QStringLiteral("Floral rose");
        if (sameRecord)
            QVERIFY(m_stores->materials->saveMaterial(saved, false));
        else
            saved.calculateGuid();

        // The signal is overloaded, so the bool version has to be named. The spy is made after
        // setModified(), so nothing that call emits is counted.
        QSignalSpy modifiedSignals(&grid, qOverload<bool>(&FormulaGridModel::modified));
        QVERIFY(grid.refreshMaterial(saved));
        QCOMPARE(cellText(grid, rowA, 0), QStringLiteral("30.0000"));
        QCOMPARE(cellText(grid, rowA, 2), QStringLiteral("PEA-2"));
        QCOMPARE(grid.index(rowA, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Floral rose"));
        if (sameRecord) {
            // The row's record shares the store's values.
            QCOMPARE(double(grid.material(rowA).ArtPrice), 30.0);
            QCOMPARE(QString(grid.material(rowA).StockRef6), QStringLiteral("PEA-2"));
        } else {
            // The row keeps its own record, found by its guid as before.
            QCOMPARE(double(grid.material(rowA).ArtPrice), 10.0);
            QCOMPARE(grid.rowOfGuid(m_a.guid), rowA);
        }
        // (30 x 30 + 10 x 20) / 40 and 5 x 30 / 5.
        QCOMPARE(grid.pricePerUnit(1), 27.5);
        // Column 3 holds only this material, so its price per unit is the new price itself.
        QCOMPARE(grid.pricePerUnit(3), 30.0);
        QCOMPARE(grid.total(1), 40.0);
        QCOMPARE(cellText(grid, rowA, 4), QStringLiteral("30.0000"));
        QCOMPARE(cellText(grid, rowA, 6), QStringLiteral("5.0000"));
        QCOMPARE(cellText(grid, rowB, 0) + cellText(grid, rowB, 3), before);
        // A refresh is not an undo step, so undoing later must not be able to bring the old price
        // back.
        QCOMPARE(grid.undoStack()->count(), undoSteps);
        QCOMPARE(grid.isModified(), modified);
        QCOMPARE(modifiedSignals.count(), 0);

        // A material no row holds changes nothing.
        const QStringList texts = cellTexts(grid);
        QVERIFY(!grid.refreshMaterial(m_c));
        QVERIFY(!grid.refreshMaterial(RawMaterial()));
        QCOMPARE(cellTexts(grid), texts);
    }

    void formulaTakesThePositiveQuantitiesInTheStoredUnit_data()
    {
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<double>("stored");
        QTest::newRow("grams") << QStringLiteral("g") << 3.0;
        QTest::newRow("kilograms shown") << QStringLiteral("kg") << 3000.0;
    }
    void formulaTakesThePositiveQuantitiesInTheStoredUnit()
    {
        QFETCH(QString, displayed);
        QFETCH(double, stored);
        GridStores::useUnits(displayed, QStringLiteral("g"));
        FormulaGridModel grid;
        grid.openFormula(makeFormula({ { m_a, 1 } }, QStringLiteral("Memo of the store")), 4);
        // Of the three lines only Hedione's 3 is above zero: Phenyl ethyl alcohol has its opened 1
        // replaced by -5, and Geraniol's quantity is 0.
        grid.setData(m_a.guid, 4, -5, false, true);
        grid.setData(m_b.guid, 4, 0, true, true);
        grid.setData(m_c.guid, 4, 3, true, true);
        // Text under the tooltip role of Geraniol's quantity cell; it must not turn into a line of
        // the formula.
        grid.setData(grid.index(grid.rowOfGuid(m_b.guid), 7), QStringLiteral("abc"), Qt::ToolTipRole);
        grid.setFormulaMemo(4, QStringLiteral("Column memo"));

        const Formula f = grid.formula(4);
        const QList<MaterialPair> lines = f.Data;
        QCOMPARE(lines.size(), 1);
        QCOMPARE(qint64(lines.at(0).material.Id), qint64(3));
        // 3 kg shown becomes 3000 in the stored gram; with grams shown it stays 3.
        QCOMPARE(lines.at(0).amount, stored);
        // The column's memo wins over the one the formula was opened with, while code and name are
        // still those of the opened formula.
        QCOMPARE(QString(f.Memo), QStringLiteral("Column memo"));
        QCOMPARE(QString(f.Code), QStringLiteral("ROS00042"));
        QCOMPARE(QString(f.Name), QStringLiteral("ROSE"));
        // A free column gives a formula without lines.
        QVERIFY(QList<MaterialPair>(grid.formula(5).Data).isEmpty());
    }

    void openingReplacesTheBlankRowsAndAddsOnlyMissingRows()
    {
        FormulaGridModel grid;
        QCOMPARE(grid.rowCount(), 50);
        QSignalSpy opened(&grid, &FormulaGridModel::formulaOpened);
        QSignalSpy actions(&grid, &FormulaGridModel::lastAction);
        grid.openFormula(makeFormula({ { m_a, 60 }, { m_b, 40 } }), 1);
        // The first formula takes the place of all 50 blank rows instead of going below them.
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(cellText(grid, 0, 3), QStringLiteral("Phenyl ethyl alcohol"));
        QCOMPARE(cellText(grid, 0, 4), QStringLiteral("60.0000"));
        QCOMPARE(cellText(grid, 1, 4), QStringLiteral("40.0000"));
        QCOMPARE(grid.formulaCode(1), QStringLiteral("ROS00042"));
        QVERIFY(grid.isOpened(1));
        // The signal's first argument is the formula column, not the grid column.
        QCOMPARE(opened.takeFirst().at(0).toInt(), 1);
        QCOMPARE(actions.takeFirst().at(0).toString(), QStringLiteral("Opened formula ROSE in column 1"));

        Formula second = makeFormula({ { m_b, 5 }, { m_c, 2.5 } });
        second.Code = QStringLiteral("GER00007");
        grid.openFormula(second, 3);
        // Geraniol already has row 1 and gets its 5 there, in grid column 6. Hedione alone needs a
        // new row, which is row 2.
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(cellText(grid, 1, 6), QStringLiteral("5.0000"));
        QCOMPARE(cellText(grid, 2, 6), QStringLiteral("2.5000"));
        QCOMPARE(cellText(grid, 2, 3), QStringLiteral("Hedione"));
        QVERIFY(cellText(grid, 0, 6).isEmpty());
        QCOMPARE(cellText(grid, 1, 4), QStringLiteral("40.0000"));
    }

    void anUnknownMaterialIsLoggedAndSkipped()
    {
        FormulaGridModel grid;
        RawMaterial unknown;
        // init() adds materials 1 to 3, so the store has nothing for this Id.
        unknown.Id = 777;
        LogCapture log;
        // The unknown material comes first, which shows that its failure does not stop the line
        // after it.
        grid.openFormula(makeFormula({ { unknown, 5 }, { m_a, 1 } }), 1);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(cellText(grid, 0, 4), QStringLiteral("1.0000"));
        QCOMPARE(log.containing(QStringLiteral(
                     "Error opening file ROS00042.KVF: material with code 777 not found in database"))
                     .size(),
                 1);
    }

    void aSavedFormulaReopensWithItsQuantities_data()
    {
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("g shown, kg stored") << QStringLiteral("g") << QStringLiteral("kg");
        QTest::newRow("kg shown, g stored") << QStringLiteral("kg") << QStringLiteral("g");
        QTest::newRow("grams") << QStringLiteral("g") << QStringLiteral("g");
    }
    void aSavedFormulaReopensWithItsQuantities()
    {
        QFETCH(QString, displayed);
        QFETCH(QString, stored);
        GridStores::useUnits(displayed, stored);
        FormulaGridModel grid;
        // Opened without lines, which gives column 1 its name and code; the quantities are then
        // set in the displayed unit.
        grid.openFormula(makeFormula({}), 1);
        grid.setData(m_a.guid, 1, 0.5, true, true);
        grid.setData(m_b.guid, 1, 12.25, true, true);
        const QString kvo = m_stores->path(QStringLiteral("rose.kvo"));
        // formula() converts to the stored unit and openFormula() converts back. With grams shown
        // and kilograms stored, 12.25 becomes 0.01225, so a file that kept four decimals would
        // bring back another quantity.
        QVERIFY(m_stores->formulas->writeKvoFile(grid.formula(1), kvo));

        FormulaGridModel reopened;
        reopened.openFormula(m_stores->formulas->readKvoFile(kvo), 1);
        QCOMPARE(reopened.rowCount(), 2);
        QCOMPARE(cellText(reopened, 0, 4), QStringLiteral("0.5000"));
        QCOMPARE(cellText(reopened, 1, 4), QStringLiteral("12.2500"));
    }

    void formulaDateComesFromTheIndex()
    {
        Formula f = makeFormula({ { m_a, 1 } });
        QVERIFY(m_stores->formulas->saveFormula(f));
        m_stores->formulas->formulas();
        FormulaGridModel grid;
        // Saved with the name ROSE and asked for as Rose, under the same code. The date expected
        // is that of the save above.
        grid.openFormula(m_stores->formulas->formula(QStringLiteral("ROS00042"), QStringLiteral("Rose")), 2);
        QCOMPARE(grid.formulaDate(2), QDate::currentDate());
        QVERIFY(!grid.formulaDate(1).isValid());
        // A column whose code the store does not know has no date, just like the free column 1.
        grid.setFormulaName(3, QStringLiteral("Unknown"), QStringLiteral("UNK00001"), QString(), false);
        QVERIFY(!grid.formulaDate(3).isValid());
    }

    // Quantities show at least four decimals, and more where the value needs them: 0.1234 g is
    // 0.0001234 kg, while 500 g is 0.5000 kg.
    void unitChangesKeepEveryDigit_data()
    {
        QTest::addColumn<double>("grams");
        QTest::addColumn<QString>("inGrams");
        QTest::addColumn<QString>("inKilograms");
        QTest::newRow("0.1234") << 0.1234 << QStringLiteral("0.1234") << QStringLiteral("0.0001234");
        QTest::newRow("500") << 500.0 << QStringLiteral("500.0000") << QStringLiteral("0.5000");
        QTest::newRow("1.5") << 1.5 << QStringLiteral("1.5000") << QStringLiteral("0.0015");
        QTest::newRow("1234.5678") << 1234.5678 << QStringLiteral("1234.5678") << QStringLiteral("1.2345678");
    }
    void unitChangesKeepEveryDigit()
    {
        QFETCH(double, grams);
        QFETCH(QString, inGrams);
        QFETCH(QString, inKilograms);
        FormulaGridModel grid;
        grid.setFormulaName(3, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        grid.setData(m_a.guid, 3, grams, true, true);
        // Column 10 gets a quantity but no name. The unit change has to convert it as well: 2 g
        // becomes 0.0020 in grid column 13.
        grid.setData(m_b.guid, 10, 2, true, true);
        const int row = grid.rowOfGuid(m_a.guid);
        QCOMPARE(cellText(grid, row, 6), inGrams);

        // The grid is already filled and nothing is called on it; it follows the shared units by
        // itself.
        GridStores::useUnits(QStringLiteral("kg"), QStringLiteral("g"));
        QCOMPARE(cellText(grid, row, 6), inKilograms);
        QCOMPARE(cellText(grid, grid.rowOfGuid(m_b.guid), 13), QStringLiteral("0.0020"));
        QCOMPARE(grid.weightUnit(), QStringLiteral("kg"));
        QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Price/kg"));
        const Currency *currency = Singleton<Currency>::instance();
        // Prices go the other way from quantities: 10 per gram is 10 x 1000 per kilogram.
        QCOMPARE(cellText(grid, row, 0), QString::number(currency->toDisplayedPrice(10), 'f', 4));
        QCOMPARE(cellText(grid, row, 0), QStringLiteral("10000.0000"));
        QVERIFY(qAbs(grid.total(3) - grams / 1000) < 1e-12);

        // Going back must give the first text again, so no digit may be lost on the way through
        // kilograms.
        GridStores::useUnits(QStringLiteral("g"), QStringLiteral("g"));
        QCOMPARE(cellText(grid, row, 6), inGrams);
        QCOMPARE(cellText(grid, row, 0), QStringLiteral("10.0000"));
        QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Price/g"));
    }

    void aUnitWithoutSizeConvertsNothing()
    {
        FormulaGridModel grid;
        grid.setData(m_a.guid, 1, 0.1234, true, true);
        const int row = grid.rowOfGuid(m_a.guid);
        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        // A unit of size 0 gives no factor to convert by, so quantities and prices keep their
        // values and the labels alone change to zz.
        units->setDisplayedUnit(MeasureUnit(QStringLiteral("zz"), QStringLiteral("broken"), 0, 99,
                                            QStringLiteral("weight")));
        QCOMPARE(cellText(grid, row, 4), QStringLiteral("0.1234"));
        QCOMPARE(cellText(grid, row, 0), QStringLiteral("10.0000"));
        QCOMPARE(grid.weightUnit(), QStringLiteral("zz"));
        QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Price/zz"));
    }

    // By quantity, S and the blank row both count as empty and keep their order, then comes Q with
    // 1, and P stays before R because both have 3. An unstable sort could swap either pair.
    void sortingIsAscendingAndStable_data()
    {
        QTest::addColumn<int>("gridColumn");
        QTest::addColumn<bool>("stockRefInGrid");
        QTest::addColumn<QStringList>("names");
        // Rows: P code A12B quantity 3, Q code X12A quantity 1, R code B05C
        // quantity 3, S code a00A (no quantity), then the blank row.
        QTest::newRow("formula 1") << 4 << false << QStringList { "S", "", "Q", "P", "R" };
        QTest::newRow("names, case matters") << 3 << false << QStringList { "", "P", "Q", "R", "S" };
        // Capital letters sort before small ones, so a00A comes last.
        QTest::newRow("whole codes") << 2 << false << QStringList { "", "P", "R", "Q", "S" };
        // The letters at both ends do not count here: S is 00, R is 05, and P and Q are both 12
        // and keep their order.
        QTest::newRow("codes without class") << 2 << true << QStringList { "", "S", "R", "P", "Q" };
        // The grid columns end at 13, so column 15 gives nothing to compare and the rows stay
        // where they are.
        QTest::newRow("no key") << 15 << false << QStringList { "P", "Q", "R", "S", "" };
    }
    void sortingIsAscendingAndStable()
    {
        QFETCH(int, gridColumn);
        QFETCH(bool, stockRefInGrid);
        QFETCH(QStringList, names);
        // The setting is shared, so it is assigned before the grid is built and put back to false
        // at the end of the test.
        Value *setting = (*Singleton<ValueRepository>::instance())[QStringLiteral("StockRefInGrid")];
        *setting = stockRefInGrid;
        FormulaGridModel grid;
        grid.openFormula(makeFormula({ { material(11, "P", "A12B"), 3 }, { material(12, "Q", "X12A"), 1 },
                                       { material(13, "R", "B05C"), 3 }, { material(14, "S", "a00A"), 0 } }),
                         1);
        // The model takes ownership of the item. Opening the formula removed the blank rows, so
        // this is the only one and it starts at the bottom.
        grid.appendRow(new QStandardItem());
        // Rows 0 and 1 are A12B and X12A: equal when just the 12 counts, otherwise A before X
        // gives -1.
        QCOMPARE(grid.compareRows(0, 1, 2), stockRefInGrid ? 0 : -1);

        // Both sorts must give the same result. The order is put back after each, because sorting
        // rows that are already sorted would prove nothing about the second one.
        for (bool bubble : { false, true }) {
            const RawMaterial::Order before = grid.order();
            if (bubble)
                grid.bubbleSortRows(gridColumn);
            else
                grid.sortRows(gridColumn);
            QStringList sorted;
            for (int row = 0; row < grid.rowCount(); ++row)
                sorted << cellText(grid, row, 3);
            QCOMPARE(sorted, names);
            grid.applyOrder(before);
            QCOMPARE(grid.order(), before);
        }
        *setting = false;
    }

    void applyOrderRestoresAnyArrangement()
    {
        FormulaGridModel grid;
        grid.setData(m_a.guid, 1, 1, true, true);
        grid.setData(m_b.guid, 1, 2, true, true);
        grid.setData(m_c.guid, 2, 3, true, true);
        // Blank rows before, between and after the materials.
        grid.removeRows(3, 45);
        // 53 rows less 45 leaves five blank rows at 0 to 4, then m_a, m_b and m_c at 5, 6 and 7.
        QCOMPARE(grid.rowCount(), 8);
        const RawMaterial::Order first = grid.order();
        const QStringList texts = cellTexts(grid);
        // Brings m_b to row 0; the next swap brings m_c to row 1.
        grid.swapRows(0, 6);
        grid.swapRows(1, 7);
        // Hedione has no quantity in formula column 1, so it sorts with the blank rows and comes
        // to row 0, while m_a and m_b end at 6 and 7.
        grid.sortRows(4);
        grid.swapRows(2, 3);
        QVERIFY(grid.order() != first);
        // One call has to undo the swaps and the sort together, working only from the saved order.
        grid.applyOrder(first);
        QCOMPARE(grid.order(), first);
        QCOMPARE(cellTexts(grid), texts);
        // The lookup by guid has to follow the move as well; Hedione was the last of the eight
        // rows.
        QCOMPARE(grid.rowOfGuid(m_c.guid), 7);
    }

private:
    // The price is 0, as the sort test compares names, codes and quantities only.
    RawMaterial material(qint64 id, const char *name, const char *code)
    {
        return m_stores->add(id, QString::fromLatin1(name), 0, QString::fromLatin1(code));
    }

    // Builds the formula in memory and saves nothing. The amounts are taken in the stored unit,
    // and an empty list gives a formula that has just a name and a code.
    static Formula makeFormula(const QList<QPair<RawMaterial, double>> &lines,
                               const QString &memo = QString())
    {
        Formula f(QStringLiteral("ROSE"), QStringLiteral("ROS00042"));
        QList<MaterialPair> pairs;
        for (const auto &line : lines)
            pairs << MaterialPair(line.first, line.second);
        f.Data = pairs;
        f.Memo = memo;
        return f;
    }

    // Built again for each test and each data row; m_a, m_b and m_c are the records it returned
    // for Ids 1 to 3.
    std::unique_ptr<GridStores> m_stores;
    RawMaterial m_a, m_b, m_c;
};

BRELVIK_TEST_MAIN(TestGridFigures)
#include "tst_gridfigures.moc"
