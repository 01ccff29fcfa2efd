/*
 * Runs the formula grid model, through TempHistoryGrid, against a small fake materials store. The
 * grid has four fixed columns (price, cost, code, name) and then ten formula columns, with one row
 * for a material. Setters and getters take a formula number from 1 to 10, while item indexes take
 * the grid column, which is that number plus 3. The tests build their own grids, but the store is
 * shared by the whole run and has to be installed as a service before materials are added. A
 * material added to a fresh grid lands in row 50, behind the blank rows.
 */
#include "FakeMaterialsStore.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "LogCapture.h"
#include "ModelTexts.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Does not fit a signed 32-bit int, and without its top bit it is 17, the sandalwood guid. A
// lookup that narrows or masks guids would lose rose or mix up the two materials.
constexpr RawMaterial::GUID RoseGuid = 0x80000011u;
constexpr RawMaterial::GUID SandalGuid = 17u;
// The store gets no material with this guid, so adding it to a grid by guid must fail.
constexpr RawMaterial::GUID UnknownGuid = 4242u;

// The repository is a singleton, so a Value outlives the grid that wrote it and may carry state
// from an earlier test. A test that depends on the start value has to set it first.
Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills a table,
// and the slot of the same name then runs once for each row, so the grid it builds is new for each
// row.
class TestFormulaGridModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setRmService(&m_store);
        // The fields set through this reference show up in the grids later: the class as the code
        // "Fr", the description as the tooltip of the code cell.
        RawMaterial &rose = m_store.add(RoseGuid, QStringLiteral("Rose absolute"), 12.5);
        rose.CLass2 = QStringLiteral("FrB");
        rose.odoset_description = QStringLiteral("Floral, rosy");
        // Added without a price, for the check that such a material gets an empty price cell.
        m_store.add(SandalGuid, QStringLiteral("Sandalwood"));
    }
    // The service points at a member of this object, so it is taken back before that member is
    // destroyed.
    void cleanupTestCase() { setRmService(nullptr); }

    void aFreshGridHasFiftyBlankRowsAndTenFreeColumns()
    {
        TempHistoryGrid grid;
        QCOMPARE(grid.columnCount(), 14);
        QStringList captions;
        for (int column = 0; column < grid.columnCount(); ++column)
            captions << grid.headerData(column, Qt::Horizontal).toString();
        QStringList expected { "Price/g", "Cost Ext.", "Stock Ref.", "Raw Material" };
        for (int c = 1; c <= 10; ++c)
            expected << QStringLiteral("Formula %1").arg(c);
        QCOMPARE(captions, expected);

        QCOMPARE(grid.rowCount(), 50);
        for (int row = 0; row < grid.rowCount(); ++row) {
            for (int column = 0; column < 10; ++column) {
                QVERIFY(grid.item(row, column));
                QVERIFY(grid.item(row, column)->text().isEmpty());
            }
            // In a blank row, grid columns 10 to 13 (formulas 7 to 10) have no item, so item()
            // returns null there. Code that walks over blank rows must check the pointer before
            // using it.
            for (int column = 10; column < 14; ++column)
                QVERIFY(!grid.item(row, column));
            QVERIFY(!grid.material(row).isValid());
        }
        for (int c = 1; c <= 10; ++c)
            QVERIFY(grid.isColumnFree(c));
        QVERIFY(!grid.isModified());
        QCOMPARE(grid.undoStack()->limit(), 10240);
        // The grid is the parent of its undo stack, so the stack is deleted together with the
        // grid.
        QCOMPARE(grid.undoStack()->parent(), &grid);
    }

    // A written quantity shows four decimals, rounded from its exact binary
    // value as QString::number rounds; a quantity that shows as 0 blanks the
    // cell. Chosen quantities, then thousands of random ones against
    // QString::number itself.
    void aWrittenQuantityShowsFourDecimals_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1.0000";
        QTest::newRow("half") << 12.5 << "12.5000";
        // The nearest double to 0.00005 lies slightly above it and rounds up to 0.0001. The one
        // nearest to 12.34565 lies slightly below and gives 12.3456. Rounding the decimal notation
        // half up would get the second one wrong.
        QTest::newRow("a half of the last decimal, just above") << 0.00005 << "0.0001";
        QTest::newRow("below half of the last decimal") << 0.00004999 << "";
        QTest::newRow("a half of the last decimal, just below") << 12.34565 << "12.3456";
        QTest::newRow("negative") << -3.25 << "-3.2500";
        // Formatting this gives "-0.0000", so the test for zero has to cover a zero with a minus
        // sign.
        QTest::newRow("negative, shows as 0") << -0.00001 << "";
        QTest::newRow("large") << 123456789.125 << "123456789.1250";
        // Times 10000 this is 1e19, more than a signed 64-bit integer holds (about 9.2e18).
        // Formatting by way of a scaled integer needs another path for such a quantity.
        QTest::newRow("larger than any formula") << 1e15 << "1000000000000000.0000";
    }
    void aWrittenQuantityShowsFourDecimals()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        TempHistoryGrid grid;
        FormulaValues values;
        values[RoseGuid] = quantity;
        // The grid has no rose row yet. The true lets the call create one, which the lookup in the
        // next line depends on.
        grid.setColumnValues(1, values, true);
        QCOMPARE(grid.index(grid.rowOfGuid(RoseGuid), 4).data().toString(), text);
    }
    void randomQuantitiesShowAsQStringNumberRoundsThem()
    {
        TempHistoryGrid grid;
        // The fixed seed gives the same sequence in each run, so a failure can be repeated.
        QRandomGenerator random(85);
        // The row is created and looked up once. It stays valid through the loop because nothing
        // there adds, removes or sorts rows.
        const int row = [&] {
            FormulaValues values;
            values[RoseGuid] = 1;
            grid.setColumnValues(1, values, true);
            return grid.rowOfGuid(RoseGuid);
        }();
        for (int i = 0; i < 5000; ++i) {
            // The upper bound is exclusive, so the exponent runs from -6 to 8. The small
            // magnitudes produce many quantities that show as 0.
            const double magnitude = std::pow(10.0, random.bounded(-6, 9));
            // generateDouble() lies in [0, 1), so the factor runs from -0.3 to just under 0.7 and
            // about three in ten quantities are negative.
            const double quantity = (random.generateDouble() - 0.3) * magnitude;
            FormulaValues values;
            values[RoseGuid] = quantity;
            grid.setColumnValues(1, values, false);
            const QString expected = QString::number(quantity, 'f', 4);
            // Zero is judged on the rounded text, not on the quantity: 0.00003 is not 0, but its
            // text "0.0000" is, and the cell must be blank.
            const bool zero = expected.toDouble() == 0;
            QCOMPARE(grid.index(row, 4).data().toString(), zero ? QString() : expected);
        }
    }

    // The factory finds the model by its class name as a string. The owner passed to create()
    // becomes the parent and deletes the model at the end of the test.
    void theItemModelFactoryCreatesTheGrid()
    {
        QObject owner;
        QAbstractItemModel *model
            = Singleton<Factory<QAbstractItemModel>>::instance()->create(QStringLiteral("FormulaGridModel"), &owner);
        QVERIFY(qobject_cast<FormulaGridModel *>(model));
        QCOMPARE(model->parent(), &owner);
    }

    void freeColumn_data()
    {
        // The search starts at column 2 and goes up. Column 1 is the last resort, returned when 2
        // to 10 are taken, and -1 means that no column is free.
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<int>("expected");
        QTest::newRow("none taken") << QList<int>() << 2;
        QTest::newRow("only column 1 taken") << QList<int> { 1 } << 2;
        QTest::newRow("2 and 3 taken") << QList<int> { 2, 3 } << 4;
        QTest::newRow("2 to 10 taken") << QList<int> { 2, 3, 4, 5, 6, 7, 8, 9, 10 } << 1;
        QTest::newRow("all taken") << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << -1;
        QTest::newRow("all but 7 taken") << QList<int> { 1, 2, 3, 4, 5, 6, 8, 9, 10 } << 7;
    }
    void freeColumn()
    {
        QFETCH(QList<int>, taken);
        QFETCH(int, expected);
        TempHistoryGrid grid;
        // Giving a column a name and code is enough to make it count as taken; it needs no
        // quantities.
        for (int c : taken)
            grid.setFormulaName(c, QStringLiteral("F%1").arg(c), QStringLiteral("F%1").arg(c), QString(), false);
        QCOMPARE(grid.freeColumn(), expected);
    }

    void storingRule_data()
    {
        // In the price and formula columns, a display or edit value that reads as the number 0 is
        // stored as an empty string. Other values are stored unchanged, with their type, and so
        // are zeros under other roles or in the code column.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("gridColumn");
        QTest::addColumn<QVariant>("stored");
        const QVariant empty = QString();
        QTest::newRow("int 0, display, formula") << QVariant(0) << int(Qt::DisplayRole) << 4 << empty;
        QTest::newRow("double 0, edit, formula") << QVariant(0.0) << int(Qt::EditRole) << 5 << empty;
        QTest::newRow("0.0000, display, formula") << QVariant("0.0000") << int(Qt::DisplayRole) << 13 << empty;
        QTest::newRow("0.0000, edit, formula") << QVariant("0.0000") << int(Qt::EditRole) << 4 << empty;
        QTest::newRow("empty, edit, formula") << QVariant("") << int(Qt::EditRole) << 4 << empty;
        // Text that is no number converts to 0, so it is blanked by the same rule as a real zero.
        QTest::newRow("text, display, formula") << QVariant("abc") << int(Qt::DisplayRole) << 4 << empty;
        QTest::newRow("int 0, role 300, formula") << QVariant(0) << 300 << 4 << QVariant(0);
        QTest::newRow("0.0000, tooltip, formula") << QVariant("0.0000") << int(Qt::ToolTipRole) << 4
                                                  << QVariant("0.0000");
        QTest::newRow("0.0000, display, code") << QVariant("0.0000") << int(Qt::DisplayRole) << 2
                                               << QVariant("0.0000");
        QTest::newRow("int 0, display, price") << QVariant(0) << int(Qt::DisplayRole) << 0 << empty;
        QTest::newRow("1.5000, edit, formula") << QVariant("1.5000") << int(Qt::EditRole) << 4
                                               << QVariant("1.5000");
        QTest::newRow("double 2.5, display, formula") << QVariant(2.5) << int(Qt::DisplayRole) << 6
                                                      << QVariant(2.5);
    }
    void storingRule()
    {
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(int, gridColumn);
        QFETCH(QVariant, stored);
        TempHistoryGrid grid;
        int row = -1;
        // setData() refuses a row without material, so the cell under test needs a real one. It
        // does not ask for the editable flag: no formula has a code here and the price and code
        // columns are written too, yet both writes must succeed.
        grid.addMaterial(RoseGuid, &row);
        QVERIFY(row >= 0);
        const QModelIndex cell = grid.index(row, gridColumn);
        // The cell is filled first, so a second write that is silently dropped would leave 7.0000
        // behind and fail the comparison.
        QVERIFY(grid.setData(cell, QStringLiteral("7.0000"), role));
        QVERIFY(grid.setData(cell, value, role));
        QCOMPARE(grid.data(cell, role), stored);
    }

    void anEditOfARowWithoutMaterialIsRefused()
    {
        TempHistoryGrid grid;
        // Column 1 gets a code, which leaves the missing material as the one reason for refusing
        // the edit.
        grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        const QModelIndex blank = grid.index(0, 4);
        QVERIFY(!(grid.flags(blank) & Qt::ItemIsEditable));
        QVERIFY(!grid.setData(blank, QStringLiteral("3.0000"), Qt::EditRole));
        QVERIFY(blank.data().toString().isEmpty());
        QVERIFY(grid.columnValues(1).isEmpty());

        int row = -1;
        grid.addMaterial(RoseGuid, &row);
        const QModelIndex cell = grid.index(row, 4);
        QVERIFY(grid.flags(cell) & Qt::ItemIsEditable);
        QVERIFY(grid.setData(cell, QStringLiteral("3.0000"), Qt::EditRole));
        QCOMPARE(cell.data().toString(), QStringLiteral("3.0000"));
    }

    void flags_data()
    {
        QTest::addColumn<int>("gridColumn");
        // A cell is editable when it lies in a formula column whose formula has a code and its row
        // holds a material. The fixed columns stay read-only even with a code set, but remain
        // selectable and enabled.
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<bool>("editable");
        QTest::newRow("formula 1 with code") << 4 << true << true;
        QTest::newRow("formula 1 free") << 4 << false << false;
        QTest::newRow("price") << 0 << true << false;
        QTest::newRow("cost") << 1 << true << false;
        QTest::newRow("code") << 2 << true << false;
        QTest::newRow("name") << 3 << true << false;
    }
    void flags()
    {
        QFETCH(int, gridColumn);
        QFETCH(bool, withCode);
        QFETCH(bool, editable);
        TempHistoryGrid grid;
        if (withCode)
            grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        int row = -1;
        grid.addMaterial(RoseGuid, &row);
        const Qt::ItemFlags flags = grid.flags(grid.index(row, gridColumn));
        QCOMPARE(bool(flags & Qt::ItemIsEditable), editable);
        QVERIFY(flags & Qt::ItemIsSelectable);
        QVERIFY(flags & Qt::ItemIsEnabled);
    }

    void alignment_data()
    {
        QTest::addColumn<int>("gridColumn");
        QTest::addColumn<int>("alignment");
        QTest::newRow("price") << 0 << int(Qt::AlignRight);
        QTest::newRow("cost") << 1 << int(Qt::AlignRight);
        QTest::newRow("code") << 2 << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("name") << 3 << int(Qt::AlignLeft);
        // Row 0 is blank and has no item in grid column 13, so this alignment has to come from the
        // model itself, not from data set on an item.
        QTest::newRow("formula 10") << 13 << int(Qt::AlignRight);
    }
    void alignment()
    {
        QFETCH(int, gridColumn);
        QFETCH(int, alignment);
        TempHistoryGrid grid;
        QCOMPARE(grid.index(0, gridColumn).data(Qt::TextAlignmentRole).toInt(), alignment);
    }

    // Name and code are trimmed when stored, the memo is not. The caption is built from the
    // untrimmed code, hence two spaces in "3 -  ROS00001": one from the separator, one from the
    // argument.
    void setFormulaNameTrimsTheRolesAndAnnouncesTheCaption()
    {
        TempHistoryGrid grid;
        Value *name = globalValue(QStringLiteral("FormulaName3"));
        // valueChanged is overloaded, so the spy has to name the variant that carries the text.
        QSignalSpy changes(name, qOverload<const QString &>(&Value::valueChanged));
        grid.setFormulaName(3, QStringLiteral(" Rose"), QStringLiteral(" ROS00001"), QStringLiteral(" memo"), true);
        QCOMPARE(grid.formulaName(3), QStringLiteral("Rose"));
        QCOMPARE(grid.formulaCode(3), QStringLiteral("ROS00001"));
        QCOMPARE(grid.formulaMemo(3), QStringLiteral(" memo"));
        QVERIFY(grid.isOpened(3));
        QCOMPARE(grid.headerData(6, Qt::Horizontal).toString(), QStringLiteral("3 -  ROS00001"));
        QCOMPARE(name->toString(), QStringLiteral("3 -  ROS00001"));
        QCOMPARE(changes.count(), 1);

        // Setting the same caption again still emits the signal. Listeners may be called without a
        // real change.
        grid.setFormulaName(3, QStringLiteral(" Rose"), QStringLiteral(" ROS00001"), QStringLiteral(" memo"), true);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.last().at(0).toString(), QStringLiteral("3 -  ROS00001"));
        QVERIFY(!grid.isColumnFree(3));
        QCOMPARE(grid.freeColumn(), 2);

        // updateHeaders() puts back the default caption but leaves the stored code alone, so the
        // caption cannot tell whether a column is free.
        grid.updateHeaders();
        QCOMPARE(grid.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Formula 3"));
        QCOMPARE(grid.formulaCode(3), QStringLiteral("ROS00001"));
    }

    void columnParamsRoundTripAndReset()
    {
        TempHistoryGrid grid;
        grid.setFormulaName(4, QStringLiteral("Chypre"), QStringLiteral("CHY00002"), QStringLiteral("memo"), true);
        grid.setTotal(4, 100.0);
        grid.setMaterialsCount(4, 3);
        grid.setPricePerUnit(4, 0.25);
        const ColumnParams params = grid.columnParams(4);
        // The order of the eight values matters to anyone who reads them by position: 0 is the
        // caption, 2 the code, 5 the total.
        QCOMPARE(params.size(), 8);
        QCOMPARE(params.at(0).toString(), QStringLiteral("4 - CHY00002"));
        QCOMPARE(params.at(2).toString(), QStringLiteral("CHY00002"));
        QCOMPARE(params.at(5).toDouble(), 100.0);

        // The parameters are copied as they are, caption included, so column 9 now shows "4 -
        // CHY00002" with the number of the column it came from.
        grid.setColumnParams(9, params);
        QCOMPARE(grid.columnParams(9), params);
        QCOMPARE(grid.formulaName(9), QStringLiteral("Chypre"));
        QCOMPARE(grid.materialsCount(9), 3);
        QCOMPARE(grid.pricePerUnit(9), 0.25);

        grid.resetColumnHeader(4);
        QCOMPARE(grid.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Formula 4"));
        QVERIFY(grid.isColumnFree(4));
        QVERIFY(!grid.isOpened(4));
        QCOMPARE(grid.total(4), 0.0);
        // The loop counts through the enum, so it depends on these roles having consecutive
        // values. After a reset each holds an empty string rather than an invalid variant, and the
        // total reads that as 0.
        for (int role = FormulaGridModel::FormulaNameRole; role <= FormulaGridModel::PricePerUnitRole; ++role)
            QCOMPARE(grid.headerData(7, Qt::Horizontal, role), QVariant(QString()));
    }

    void setQuantity_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("after");
        QTest::newRow("added") << "1.5000" << 5.0 << false << "6.5000";
        QTest::newRow("replaced") << "1.5000" << 5.0 << true << "5.0000";
        // An amount of 0 clears the cell even when adding: 1.5 plus 0 gives an empty cell, not
        // 1.5000. A sum that comes to 0, such as 1.5 - 1.5, is blanked as well.
        QTest::newRow("zero added") << "1.5000" << 0.0 << false << "";
        QTest::newRow("zero replaced") << "1.5000" << 0.0 << true << "";
        QTest::newRow("added to empty") << "" << 2.25 << false << "2.2500";
        QTest::newRow("sum of zero") << "1.5000" << -1.5 << false << "";
        QTest::newRow("rounded to 4 decimals") << "" << 1.23456 << true << "1.2346";
    }
    void setQuantity()
    {
        QFETCH(QString, before);
        QFETCH(double, amount);
        QFETCH(bool, replace);
        QFETCH(QString, after);
        TempHistoryGrid grid;
        int row = -1;
        grid.addMaterial(SandalGuid, &row);
        // Formula 2 is grid column 5. The start text goes in through the index, the amount under
        // test through the guid and the formula number.
        grid.setData(grid.index(row, 5), before, Qt::DisplayRole);
        // The last two arguments are whether to add a missing row and whether to replace the
        // quantity instead of adding to it.
        grid.setData(SandalGuid, 2, amount, false, replace);
        QCOMPARE(grid.index(row, 5).data().toString(), after);
    }

    void badColumnsAndUnknownMaterialsChangeNothing_data()
    {
        QTest::addColumn<uint>("guid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("logged");
        QTest::newRow("column 11") << uint(SandalGuid) << 11 << "FormulaGridModel::setData(17, 11, 5): invalid column number";
        QTest::newRow("column 0") << uint(SandalGuid) << 0 << "FormulaGridModel::setData(17, 0, 5): invalid column number";
        QTest::newRow("unknown guid") << uint(UnknownGuid) << 2 << "setData(4242, 2, 5): invalid row number";
    }
    void badColumnsAndUnknownMaterialsChangeNothing()
    {
        QFETCH(uint, guid);
        QFETCH(int, column);
        QFETCH(QString, logged);
        TempHistoryGrid grid;
        grid.addMaterial(SandalGuid);
        const QStringList before = cellTexts(grid);
        LogCapture log;
        // Adding missing rows is allowed here, so guid 4242 fails because the store does not know
        // it. The call must then log once and leave the cells as they were.
        grid.setData(guid, column, 5, true, false);
        QCOMPARE(log.containing(logged).size(), 1);
        QCOMPARE(cellTexts(grid), before);
    }

    void aMissingMaterialIsAddedOnlyWhenAsked()
    {
        TempHistoryGrid grid;
        LogCapture log;
        grid.setData(RoseGuid, 1, 2.0, false, true);
        QCOMPARE(grid.rowOfGuid(RoseGuid), -1);
        grid.setData(RoseGuid, 1, 2.0, true, true);
        const int row = grid.rowOfGuid(RoseGuid);
        QCOMPARE(row, 50);
        QCOMPARE(grid.quantityAt(row, 1), 2.0);
    }

    void addMaterialBuildsTheRowOnce()
    {
        TempHistoryGrid grid;
        // -7 is no possible row, so it shows whether addMaterial() wrote to the pointer. On a
        // duplicate or an unknown guid it leaves the variable alone, so callers must initialise it
        // themselves.
        int row = -7;
        grid.addMaterial(RoseGuid, &row);
        QCOMPARE(row, 50);
        QCOMPARE(grid.rowCount(), 51);
        // Unlike a blank row, a material row has an item in each of the 14 columns.
        for (int column = 0; column < 14; ++column)
            QVERIFY(grid.item(row, column));
        QCOMPARE(grid.index(row, 0).data().toString(), QStringLiteral("12.5000"));
        QCOMPARE(grid.material(row).Name.value(), QStringLiteral("Rose absolute"));
        QCOMPARE(grid.index(row, 2).data().toString(), QStringLiteral("S%1").arg(RoseGuid));
        QCOMPARE(grid.index(row, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Floral, rosy"));
        QCOMPARE(grid.index(row, 3).data().toString(), QStringLiteral("Rose absolute"));
        for (int column = 4; column < 14; ++column)
            QVERIFY(grid.index(row, column).data().toString().isEmpty());

        LogCapture log;
        int again = -7;
        grid.addMaterial(RoseGuid, &again);
        QCOMPARE(again, -7);
        QCOMPARE(grid.rowCount(), 51);
        QCOMPARE(log.containing("already exists").size(), 1);

        grid.addMaterial(UnknownGuid, &again);
        QCOMPARE(again, -7);
        QCOMPARE(grid.rowCount(), 51);

        // A material without a price shows an empty price cell.
        grid.addMaterial(SandalGuid, &row);
        QVERIFY(grid.index(row, 0).data().toString().isEmpty());
    }

    void rowAndColumnValues()
    {
        TempHistoryGrid grid;
        grid.addMaterial(RoseGuid);
        grid.addMaterial(SandalGuid);
        grid.setData(RoseGuid, 1, 2.5, false, true);
        grid.setData(RoseGuid, 4, 7.0, false, true);
        grid.setData(SandalGuid, 1, 1.0, false, true);

        // The same map type is used with two kinds of key: formula numbers in rowValues(), guids
        // in columnValues(). Empty cells are left out of both.
        const FormulaValues byColumn = grid.rowValues(RoseGuid);
        QList<FormulaValues::Key> keys = byColumn.keys();
        // Sorted first, so that the comparison does not depend on the order in which the map
        // returns its keys.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<FormulaValues::Key> { 1, 4 }));
        QCOMPARE(byColumn.value(4), 7.0);
        QVERIFY(grid.rowValues(UnknownGuid).isEmpty());

        const FormulaValues column1 = grid.columnValues(1);
        QCOMPARE(column1.count(), 2);
        QCOMPARE(column1.value(RoseGuid), 2.5);
        QCOMPARE(column1.value(SandalGuid), 1.0);

        QCOMPARE(grid.quantity(m_store.byGuid[RoseGuid], 4), 7.0);
        QCOMPARE(grid.quantity(m_store.byGuid[RoseGuid], 2), 0.0);
        LogCapture log;
        // An invalid column reads as 0.0, just like an empty cell; the log entry is what tells
        // them apart.
        QCOMPARE(grid.quantity(m_store.byGuid[RoseGuid], 11), 0.0);
        QCOMPARE(log.containing("FormulaGridModel::quantity(Rose absolute, 11): invalid column number").size(), 1);

        FormulaValues moved;
        moved[3] = 9.0;
        moved[1] = 0.0;
        // Columns named in the map are overwritten and the others keep their quantity. The row
        // goes from 2.5 in column 1 and 7 in column 4 to 9 in column 3 and 7 in column 4, because
        // the 0 clears column 1.
        grid.setRowValues(RoseGuid, moved, false);
        QCOMPARE(grid.quantityAt(grid.rowOfGuid(RoseGuid), 3), 9.0);
        QCOMPARE(grid.quantityAt(grid.rowOfGuid(RoseGuid), 1), 0.0);
        QCOMPARE(grid.quantityAt(grid.rowOfGuid(RoseGuid), 4), 7.0);

        grid.clearColumn(4);
        QVERIFY(grid.columnValues(4).isEmpty());
    }

    void rowOfGuidFollowsEveryChangeOfTheRows()
    {
        TempHistoryGrid grid;
        grid.addMaterial(RoseGuid);
        grid.addMaterial(SandalGuid);
        QCOMPARE(grid.rowOfGuid(RoseGuid), 50);
        // Blank rows answer to guid 0, so looking up 0 gives the first blank row.
        QCOMPARE(grid.rowOfGuid(0), 0);

        // Descending by name puts Sandalwood first, then Rose absolute, then the rows with empty
        // names. Sorting moves rows without adding or removing them, so the lookup has to follow
        // that too.
        grid.sort(FormulaGridModel::NameColumn, Qt::DescendingOrder);
        QCOMPARE(grid.rowOfGuid(SandalGuid), 0);
        QCOMPARE(grid.rowOfGuid(RoseGuid), 1);
        QCOMPARE(grid.rowOfGuid(0), 2);

        // The store cannot supply a material for this guid, so the row is made from a clone with
        // its guid changed. The model owns the items once they are inserted.
        RawMaterial vetiver = m_store.byGuid.value(SandalGuid).clone();
        vetiver.guid = UnknownGuid;
        grid.insertRow(0, grid.makeRow(vetiver, 1, 2.0));
        QCOMPARE(grid.rowOfGuid(UnknownGuid), 0);
        QCOMPARE(grid.rowOfGuid(SandalGuid), 1);
        grid.removeRow(0);
        QCOMPARE(grid.rowOfGuid(UnknownGuid), -1);
        QCOMPARE(grid.rowOfGuid(SandalGuid), 0);

        // A row given another material: the first row of a guid wins.
        grid.item(0, 0)->setData(QVariant::fromValue(m_store.byGuid.value(RoseGuid)), Qt::UserRole);
        // The material is kept in the item of column 0 under Qt::UserRole, and it was replaced
        // there without a call to a grid method. Rows 0 and 1 now both hold rose and none holds
        // sandalwood.
        QCOMPARE(grid.rowOfGuid(RoseGuid), 0);
        QCOMPARE(grid.rowOfGuid(SandalGuid), -1);

        // With the blank rows gone as well, even guid 0 is no longer found.
        grid.removeRows(0, grid.rowCount());
        QCOMPARE(grid.rowOfGuid(RoseGuid), -1);
        QCOMPARE(grid.rowOfGuid(0), -1);
    }

    void removeEmptyRows()
    {
        TempHistoryGrid grid;
        grid.removeEmptyRows();
        QCOMPARE(grid.rowCount(), 0);

        TempHistoryGrid filled;
        filled.addMaterial(SandalGuid);
        filled.addMaterial(RoseGuid);
        // Formula 10 is the last column, so the check for quantities must reach grid column 13 to
        // keep this row. Sandalwood has a material but no quantity, which counts as empty.
        filled.setData(RoseGuid, 10, 1.0, false, true);
        filled.removeEmptyRows();
        QCOMPARE(filled.rowCount(), 1);
        QCOMPARE(filled.rowOfGuid(RoseGuid), 0);

        filled.removeRowOfGuid(UnknownGuid);
        QCOMPARE(filled.rowCount(), 1);
        filled.removeRowOfGuid(RoseGuid);
        QCOMPARE(filled.rowCount(), 0);
    }

    void clearRowsIfEmpty()
    {
        TempHistoryGrid grid;
        // The decision rests on the column totals, not on the cells: this grid has no quantities,
        // yet a total of 1.0 in column 7 keeps its 50 rows. Totals must be up to date before the
        // call.
        grid.setTotal(7, 1.0);
        grid.clearRowsIfEmpty();
        QCOMPARE(grid.rowCount(), 50);
        grid.setTotal(7, 0.0);
        grid.clearRowsIfEmpty();
        QCOMPARE(grid.rowCount(), 0);
    }

    void modifiedOnlyWhileColumnOneHasACode()
    {
        TempHistoryGrid grid;
        // The presenter copies the signal into the global Value.
        Value *modified = globalValue(QStringLiteral("Modified"));
        *modified = 0;
        connect(&grid, &FormulaGridModel::modified, modified, &Value::setBoolValue);
        QSignalSpy spy(&grid, &FormulaGridModel::modified);

        // Column 1 has no code, so the request is turned down, but the signal is still emitted,
        // with false.
        grid.setModified(true);
        QVERIFY(!grid.isModified());
        QCOMPARE(spy.takeLast().at(0).toBool(), false);
        QVERIFY(!bool(*modified));

        grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        grid.setModified();
        QVERIFY(grid.isModified());
        QCOMPARE(spy.takeLast().at(0).toBool(), true);
        QVERIFY(bool(*modified));

        // Column 1 given up: nothing is left to save.
        grid.resetColumnHeader(1);
        // The reset alone must clear the flag and tell the listeners; setModified(false) is not
        // called here.
        QVERIFY(!grid.isModified());
        QVERIFY(!bool(*modified));

        grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        grid.setModified(true);
        grid.setModified(false);
        QVERIFY(!grid.isModified());
        QVERIFY(!bool(*modified));
    }

    void stockCodesOrClassCodes()
    {
        TempHistoryGrid grid;
        int row = -1;
        grid.addMaterial(RoseGuid, &row);
        QSignalSpy spy(&grid, &FormulaGridModel::stockCodesVisibleChanged);

        grid.setStockCodesVisible(false);
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        // The class is "FrB" but the cell shows its first two letters. The switch changes the text
        // and caption of the code column, while the tooltip keeps the description.
        QCOMPARE(grid.index(row, 2).data().toString(), QStringLiteral("Fr"));
        QCOMPARE(grid.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Odoset"));
        QVERIFY(grid.index(0, 2).data().toString().isEmpty());
        QCOMPARE(grid.index(row, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Floral, rosy"));

        grid.setStockCodesVisible();
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
        QCOMPARE(grid.index(row, 2).data().toString(), QStringLiteral("S%1").arg(RoseGuid));
        QCOMPARE(grid.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Stock Ref."));
    }

private:
    // Filled once in initTestCase() and shared by the tests, which count on these two materials
    // staying as they were added.
    FakeMaterialsStore m_store;
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
BRELVIK_TEST_MAIN(TestFormulaGridModel)
#include "tst_formulagridmodel.moc"
