/*
 * Checks the undo commands of the formula grid by pushing them on a grid's own stack and comparing
 * cells, headers, row order and command states after push, undo and redo. Each test starts from
 * new stores with three materials and two formulas, and many also read the shared command and
 * value repositories to see what a column change did outside the grid. Formula column c, counted
 * from 1, is grid column c + 3. Tests that replay a history give one grid a file name, call
 * restore() before the first push, and let a second grid restore from the same file.
 */
#include "AddMaterial.h"
#include "ClearAll.h"
#include "Command.h"
#include "CommandRepository.h"
#include "EditCell.h"
#include "FormulaGridModel.h"
#include "GridStores.h"
#include "LogCapture.h"
#include "ModelTexts.h"
#include "ModifyColumn.h"
#include "OpenFormulaFromDb.h"
#include "OpenFormulaFromKvo.h"
#include "RemoveColumn.h"
#include "RemoveRow.h"
#include "SaveColumnAs.h"
#include "Singleton.h"
#include "SortMaterials.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QFile>
#include <QtTest>

#include <stdexcept>

namespace {

// The %1 takes the column number, as in CalculateTotal3. The tests expect either seven or none of
// these to be enabled for a column, so a name added or taken away here changes those checks.
const char *const ColumnCommandNames[] = { "CalculateTotal%1",   "OrderSample%1",      "PdfFormulaMono%1",
                                           "ExportFormulaKVO%1", "ExportFormulaCSV%1", "PrintFormulaMono%1",
                                           "PreviewFormula%1" };

// Callers use the pointer at once without checking it, so the name must be one the repository
// knows.
Command *command(const QString &name)
{
    return Singleton<CommandRepository>::instance()->quietly(name);
}

// The text is the column's name and code with a space between, as in "Rose ROS00001", and empty
// while the column is free. It is kept outside the grid, so checking it shows that a command
// updated the shared value as well as the header.
QString formulaNameValue(int c)
{
    return Singleton<ValueRepository>::instance()->quietly(QStringLiteral("FormulaName%1").arg(c))->toString();
}

// How many of column c's seven commands are enabled.
int enabledColumnCommands(int c)
{
    int enabled = 0;
    for (const char *name : ColumnCommandNames)
        enabled += command(QString::fromLatin1(name).arg(c))->isEnabled() ? 1 : 0;
    return enabled;
}

QString cell(const FormulaGridModel &grid, int row, int gridColumn)
{
    return cellText(grid, row, gridColumn);
}

// The header of column c as texts (a free column's price per unit is not a
// number, which never equals itself).
QStringList headerTexts(const FormulaGridModel &grid, int c)
{
    QStringList texts;
    const ColumnParams params = grid.columnParams(c);
    for (const QVariant &value : params)
        texts << value.toString();
    return texts;
}

// Joins the headers of columns 1 to 10 into one list, so that a single comparison covers them all.
QStringList headerTexts(const FormulaGridModel &grid)
{
    QStringList texts;
    for (int c = 1; c <= 10; ++c)
        texts << headerTexts(grid, c);
    return texts;
}

} // namespace

// QtTest runs init() before and cleanup() after each test slot, and again for each row of a
// _data() slot, so no test may count on rows or formulas that another one left.
class TestGridCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // cleanup() has emptied the pointer by now, so the old stores are gone before the new ones
        // are built; reset() alone would build the new ones first.
        m_stores.reset(new GridStores);
        m_a = m_stores->add(1, QStringLiteral("Phenyl ethyl alcohol"), 10);
        m_b = m_stores->add(2, QStringLiteral("Geraniol"), 20);
        m_c = m_stores->add(3, QStringLiteral("Hedione"), 5);
        // The total of Rose is 500 + 0.1234 = 500.1234. The small amount uses all four decimals
        // and needs seven once it is shown in kilograms.
        saveFormula(QStringLiteral("ROS00001"), QStringLiteral("Rose"), { { m_a, 500 }, { m_b, 0.1234 } });
        saveFormula(QStringLiteral("JAS00002"), QStringLiteral("Jasmine"), { { m_c, 20 } });
        // Called after the saves and before a formula is looked up; a test that saves one more
        // formula calls it again.
        m_stores->formulas->formulas();
        // The commands belong to a singleton that outlives the test. Without this reset, a count
        // of 0 or a disabled ClearScreen would depend on which test ran before.
        for (int c = 1; c <= 10; ++c) {
            for (const char *name : ColumnCommandNames)
                command(QString::fromLatin1(name).arg(c))->setEnabled(false);
        }
        command(QStringLiteral("ClearScreen"))->setEnabled(false);
    }
    // The grids are local to the tests, so they are destroyed before the stores go.
    void cleanup() { m_stores.reset(); }

    // Zero and negative quantities, given as a number or as text, must leave the cell empty; a
    // positive text must be shown as it was given.
    void editCellBlanksAndRestoresTheExactText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << QVariant(0.0) << QString();
        QTest::newRow("negative") << QVariant(-1.0) << QString();
        QTest::newRow("negative text") << QVariant(QStringLiteral("-1")) << QString();
        QTest::newRow("positive") << QVariant(QStringLiteral("7.2500")) << QStringLiteral("7.2500");
    }
    void editCellBlanksAndRestoresTheExactText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        TempHistoryGrid grid;
        grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        // The grid starts with blank rows and the material lands below them, so row is greater
        // than 0. The removal further down relies on that.
        grid.setData(m_a.guid, 1, 12.5, true, true);
        const int row = grid.rowOfGuid(m_a.guid);
        // push() runs the command at once, so its effect can be checked without a call of redo().
        grid.undoStack()->push(new EditCell(QStringLiteral("edit"), &grid, grid.index(row, 4), value));
        QCOMPARE(cell(grid, row, 4), shown);
        grid.undoStack()->undo();
        QCOMPARE(cell(grid, row, 4), QStringLiteral("12.5000"));
        // Found again by its material after the rows moved.
        grid.removeRows(0, row);
        // The removal moved the material to row 0 without the stack taking part. A command that
        // kept only the row number would now write to a row that is gone.
        grid.undoStack()->redo();
        QCOMPARE(cell(grid, 0, 4), shown);
    }

    void removeRowComesBackAtTheEndWithAllItsQuantities()
    {
        TempHistoryGrid grid;
        // Column 3 gets 3 x 1.5 = 4.5, shown as 4.5000 in grid column 6. Ten different values
        // reveal a quantity put back in the wrong column.
        for (int c = 1; c <= 10; ++c)
            grid.setData(m_a.guid, c, c * 1.5, true, true);
        grid.setData(m_b.guid, 1, 4, true, true);
        // Without the blank rows m_a is row 0 and m_b row 1, which makes the row numbers below
        // exact.
        grid.removeEmptyRows();
        QCOMPARE(grid.rowOfGuid(m_a.guid), 0);
        grid.undoStack()->push(new RemoveRow(QStringLiteral("remove"), &grid, m_a.guid));
        QCOMPARE(grid.rowOfGuid(m_a.guid), -1);
        QCOMPARE(grid.rowCount(), 1);
        grid.undoStack()->undo();
        // m_b moved up to row 0 on the removal, and undo appends rather than inserts, so m_a
        // returns as row 1.
        QCOMPARE(grid.rowOfGuid(m_a.guid), 1);
        for (int c = 1; c <= 10; ++c)
            QCOMPARE(cell(grid, 1, c + 3), QString::number(c * 1.5, 'f', 4));
    }

    void addMaterialUndoRemovesItsRow()
    {
        TempHistoryGrid grid;
        const int rows = grid.rowCount();
        // The command is given no column: the quantity goes to formula column 1, in a new row
        // below the existing ones.
        grid.undoStack()->push(new AddMaterial(QStringLiteral("add"), &grid, m_a.guid, 2.5));
        QCOMPARE(grid.rowCount(), rows + 1);
        QCOMPARE(cell(grid, rows, 4), QStringLiteral("2.5000"));
        grid.undoStack()->undo();
        QCOMPARE(grid.rowCount(), rows);
        QCOMPARE(grid.rowOfGuid(m_a.guid), -1);

        // A row that was there already stays, used elsewhere or not.
        grid.setData(m_b.guid, 3, 1, true, true);
        // m_b has its row through column 3 and the command adds a quantity in column 1, so the
        // undo must leave the row that column 3 still uses.
        grid.undoStack()->push(new AddMaterial(QStringLiteral("add"), &grid, m_b.guid, 4));
        grid.undoStack()->undo();
        QVERIFY(grid.rowOfGuid(m_b.guid) >= 0);
    }

    void sortAndUndoRestoresTheExactOrder()
    {
        TempHistoryGrid grid;
        grid.setData(m_a.guid, 1, 3, true, true);
        grid.setData(m_b.guid, 1, 1, true, true);
        grid.setData(m_c.guid, 1, 2, true, true);
        // The materials sit below 50 blank rows, at 50, 51 and 52. Taking 45 rows from row 3 on
        // leaves five blank rows, then m_a, m_b and m_c at 5, 6 and 7.
        grid.removeRows(3, 45);
        // order() covers the blank rows too, so comparing it also checks where the gaps are.
        const RawMaterial::Order before = grid.order();
        grid.undoStack()->push(new SortMaterials(QStringLiteral("sort"), &grid, 4));
        QStringList names;
        for (int row = 0; row < grid.rowCount(); ++row)
            names << cell(grid, row, 3);
        // An empty quantity sorts before any number, so the five blank rows come first, then the
        // quantities 1, 2 and 3.
        QCOMPARE(names, QStringList({ "", "", "", "", "", "Geraniol", "Hedione", "Phenyl ethyl alcohol" }));
        const RawMaterial::Order sorted = grid.order();
        grid.undoStack()->undo();
        QCOMPARE(grid.order(), before);
        grid.undoStack()->redo();
        QCOMPARE(grid.order(), sorted);
    }

    void openIntoColumnThreeAndUndo()
    {
        TempHistoryGrid grid;
        // This open replaces the 50 blank rows with the one row of Hedione. It also keeps column
        // 10 in use while column 3 is filled and emptied, which is why ClearScreen stays enabled
        // after the first undo.
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 10,
                                                     QStringLiteral("JAS00002"), QStringLiteral("Jasmine")));
        // Taken while column 3 is still free, as the undo has to bring back exactly this empty
        // header.
        const QStringList before = headerTexts(grid, 3);
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 3,
                                                     QStringLiteral("ROS00001"), QStringLiteral("Rose")));
        QCOMPARE(grid.formulaCode(3), QStringLiteral("ROS00001"));
        QCOMPARE(grid.total(3), 500.1234);
        QCOMPARE(enabledColumnCommands(3), 7);
        QCOMPARE(formulaNameValue(3), QStringLiteral("Rose ROS00001"));
        QVERIFY(command(QStringLiteral("ClearScreen"))->isEnabled());
        // Hedione from column 10 and the two materials of Rose.
        QCOMPARE(grid.rowCount(), 3);

        grid.undoStack()->undo();
        QVERIFY(grid.columnValues(3).isEmpty());
        QCOMPARE(headerTexts(grid, 3), before);
        QCOMPARE(enabledColumnCommands(3), 0);
        QCOMPARE(enabledColumnCommands(10), 7);
        QVERIFY(formulaNameValue(3).isEmpty());
        QVERIFY(command(QStringLiteral("ClearScreen"))->isEnabled());
        // The two rows that the second open added are gone again; the row of column 10 stays.
        QCOMPARE(grid.rowCount(), 1);

        grid.undoStack()->undo();
        // With no column in use the grid is back at its start: 50 rows without a material and
        // ClearScreen off.
        QVERIFY(!command(QStringLiteral("ClearScreen"))->isEnabled());
        QCOMPARE(grid.rowCount(), 50);
        QVERIFY(!grid.material(0).isValid());
        QCOMPARE(grid.total(10), 0.0);
    }

    void aCreateOpenNamesColumnOneFromTheCommand()
    {
        TempHistoryGrid grid;
        grid.setFormulaMemo(1, QStringLiteral("kept memo"));
        // The stored name is Rose, but the command carries New rose and the column must take the
        // command's. The other difference from the plain opens is the text "Create formula"; here
        // the column does not count as opened.
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("Create formula"), &grid, 1,
                                                     QStringLiteral("ROS00001"), QStringLiteral("New rose")));
        QCOMPARE(grid.formulaName(1), QStringLiteral("New rose"));
        QCOMPARE(grid.formulaCode(1), QStringLiteral("ROS00001"));
        QVERIFY(!grid.isOpened(1));
        QVERIFY(!grid.isModified());
        QCOMPARE(formulaNameValue(1), QStringLiteral("New rose ROS00001"));
    }

    void aKvoFileOpensAndAMissingOneAbandonsTheReplay()
    {
        const QString kvo = m_stores->path(QStringLiteral("jasmine.kvo"));
        QVERIFY(m_stores->formulas->writeKvoFile(
            m_stores->formulas->formula(QStringLiteral("JAS00002"), QStringLiteral("Jasmine")), kvo));
        const QString history = m_stores->path(QStringLiteral("HISTORY.DAT"));
        {
            FormulaGridModel grid;
            grid.undoStack()->setFileName(history);
            grid.undoStack()->restore();
            grid.undoStack()->push(new OpenFormulaFromKvo(QStringLiteral("import"), &grid, 2, kvo));
            QCOMPARE(grid.formulaCode(2), QStringLiteral("JAS00002"));
            QCOMPARE(cell(grid, 0, 5), QStringLiteral("20.0000"));
            QCOMPARE(formulaNameValue(2), QStringLiteral("Jasmine JAS00002"));
            // A second step after the import, so that the replay has something left to abandon
            // when the first step fails.
            grid.undoStack()->push(new AddMaterial(QStringLiteral("add"), &grid, m_a.guid, 1));
        }
        // The history refers to the KVO file and does not replace it, so without the file the
        // import cannot be repeated.
        QVERIFY(QFile::remove(kvo));
        TempHistoryGrid replay;
        LogCapture log;
        replay.undoStack()->setFileName(history);
        replay.undoStack()->restore();
        // restore() does not let the failure out: it logs it once, and column 2 stays empty.
        QCOMPARE(log.containing(QStringLiteral("UndoStack::restore: ")).size(), 1);
        QVERIFY(replay.columnValues(2).isEmpty());

        // Outside a replay the same failure reaches the caller as an exception. The command is a
        // local object here and is not pushed on a stack.
        OpenFormulaFromKvo direct(QStringLiteral("import"), &replay, 3, kvo);
        QVERIFY_EXCEPTION_THROWN(direct.redo(), std::runtime_error);
    }

    void removeColumnUndoBringsEverythingBack()
    {
        TempHistoryGrid grid;
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 4,
                                                     QStringLiteral("ROS00001"), QStringLiteral("Rose")));
        const QStringList params = headerTexts(grid, 4);
        const FormulaValues values = grid.columnValues(4);
        const RawMaterial::Order rows = grid.order();
        // Pushed directly, the command clears only the column; deleteColumn(), used in the next
        // test, also takes the rows left empty.
        grid.undoStack()->push(new RemoveColumn(QStringLiteral("remove"), &grid, 4));
        QVERIFY(grid.columnValues(4).isEmpty());
        // The step as histories written before hold it: the rows stay.
        QCOMPARE(grid.order(), rows);
        QVERIFY(grid.isColumnFree(4));
        // Grid column 7 is formula column 4. Its header falls back to the bare number once the
        // column is free.
        QCOMPARE(grid.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Formula 4"));
        QVERIFY(formulaNameValue(4).isEmpty());
        QCOMPARE(enabledColumnCommands(4), 0);
        QVERIFY(!command(QStringLiteral("ClearScreen"))->isEnabled());

        // A row that went meanwhile comes back.
        grid.removeRowOfGuid(m_b.guid);
        // Geraniol's row was taken away outside the stack, so undo has to create it again before
        // it can put back 0.1234.
        grid.undoStack()->undo();
        QCOMPARE(grid.columnValues(4), values);
        QCOMPARE(headerTexts(grid, 4), params);
        QCOMPARE(formulaNameValue(4), QStringLiteral("Rose ROS00001"));
        QCOMPARE(enabledColumnCommands(4), 7);
        QVERIFY(command(QStringLiteral("ClearScreen"))->isEnabled());
    }

    // The rows of materials that were only in the cleared column go with it;
    // the others stay. Undo puts them back in their places, also after a
    // replay of the history.
    void removeColumnTakesTheRowsItLeavesEmpty()
    {
        // Mix shares Phenyl ethyl alcohol with Rose, so of Rose's two rows only Geraniol's is left
        // without a quantity when Rose goes.
        saveFormula(QStringLiteral("MIX00003"), QStringLiteral("Mix"), { { m_a, 3 }, { m_c, 1 } });
        m_stores->formulas->formulas();
        const QString history = m_stores->path(QStringLiteral("HISTORY.DAT"));
        RawMaterial::Order before;
        {
            FormulaGridModel grid;
            grid.undoStack()->setFileName(history);
            grid.undoStack()->restore();
            grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 1,
                                                         QStringLiteral("MIX00003"), QStringLiteral("Mix")));
            grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 2,
                                                         QStringLiteral("ROS00001"), QStringLiteral("Rose")));
            before = grid.order();
            QCOMPARE(before.size(), 3);
            // The deletion becomes part of the history: the replay below repeats it, and one
            // undo() brings back both the column and the row.
            grid.deleteColumn(2);
            // Geraniol was in Rose alone; the other two are in Mix.
            RawMaterial::Order left = before;
            left.removeAll(m_b.guid);
            QCOMPARE(grid.order(), left);
            QCOMPARE(grid.columnValues(1).keys().size(), 2);
        }
        TempHistoryGrid replay;
        replay.undoStack()->setFileName(history);
        replay.undoStack()->restore();
        QCOMPARE(replay.rowCount(), 2);
        QCOMPARE(replay.rowOfGuid(m_b.guid), -1);
        replay.undoStack()->undo();
        QCOMPARE(replay.order(), before);
        QCOMPARE(replay.quantityAt(replay.rowOfGuid(m_b.guid), 2), 0.1234);
    }

    // Saved under a new name, the column keeps its quantities and names the
    // stored copy, also for a grid that replays the history; undo names the
    // original again.
    void saveAsNamesTheCopyInAReplayToo()
    {
        const QString history = m_stores->path(QStringLiteral("HISTORY.DAT"));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(history);
        grid.undoStack()->restore();
        UndoStack *stack = grid.undoStack();
        stack->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 1, QStringLiteral("ROS00001"),
                                          QStringLiteral("Rose")));
        QVERIFY(grid.isOpened(1));
        const QStringList original = headerTexts(grid, 1);
        // The quantities are the same before and after the save and its undo, so this one snapshot
        // serves all the comparisons below.
        const FormulaValues values = grid.columnValues(1);
        const qint64 originalId = grid.formula(1).Id;

        // The copy as the store holds it once saved.
        saveFormula(QStringLiteral("ROS00003"), QStringLiteral("Rose copy"), { { m_a, 500 }, { m_b, 0.1234 } });
        m_stores->formulas->formulas();
        // Saved as "Rose copy" and asked for as "ROSE COPY": the column has to show the spelling
        // asked for.
        Formula copy = m_stores->formulas->formula(QStringLiteral("ROS00003"), QStringLiteral("ROSE COPY"));
        // Set after the formula was read from the store, so the column can have this memo only
        // from the object given to the command.
        copy.Memo = QStringLiteral("Saved from Rose (ROS00001)");
        const qint64 copyId = copy.Id;
        QVERIFY(copyId != originalId);
        stack->push(new SaveColumnAs(QStringLiteral("save as"), &grid, 1, copy));
        QCOMPARE(grid.formulaCode(1), QStringLiteral("ROS00003"));
        QCOMPARE(grid.formulaName(1), QStringLiteral("ROSE COPY"));
        QCOMPARE(grid.formulaMemo(1), QStringLiteral("Saved from Rose (ROS00001)"));
        // The column counted as opened before; under its new name it no longer does.
        QVERIFY(!grid.isOpened(1));
        QCOMPARE(grid.headerData(4, Qt::Horizontal).toString(), QStringLiteral("1 - ROS00003"));
        QCOMPARE(grid.formula(1).Code.value(), QStringLiteral("ROS00003"));
        // Code and name alone could be right while the column still referred to the original
        // record; the Id rules that out.
        QCOMPARE(qint64(grid.formula(1).Id), copyId);
        QCOMPARE(grid.columnValues(1), values);
        QCOMPARE(grid.total(1), 500.1234);
        QCOMPARE(formulaNameValue(1), QStringLiteral("ROSE COPY ROS00003"));
        QCOMPARE(enabledColumnCommands(1), 7);

        {
            FormulaGridModel fresh;
            fresh.undoStack()->setFileName(history);
            fresh.undoStack()->restore();
            // Both steps are replayed, yet the index is 1: it is the position of the last step
            // done, counted from 0.
            QCOMPARE(fresh.undoStack()->index(), 1);
            QCOMPARE(headerTexts(fresh, 1), headerTexts(grid, 1));
            QCOMPARE(fresh.columnValues(1), values);
            QCOMPARE(fresh.formula(1).Code.value(), QStringLiteral("ROS00003"));
            QCOMPARE(qint64(fresh.formula(1).Id), copyId);
            // This undo runs on the replaying grid; the first grid still shows the copy and undoes
            // its own step below.
            fresh.undoStack()->undo();
            QCOMPARE(headerTexts(fresh, 1), original);
            QCOMPARE(qint64(fresh.formula(1).Id), originalId);
        }

        stack->undo();
        QCOMPARE(headerTexts(grid, 1), original);
        QCOMPARE(grid.formula(1).Code.value(), QStringLiteral("ROS00001"));
        QCOMPARE(qint64(grid.formula(1).Id), originalId);
        QCOMPARE(grid.columnValues(1), values);
        QCOMPARE(formulaNameValue(1), QStringLiteral("Rose ROS00001"));
        stack->redo();
        QCOMPARE(grid.formulaCode(1), QStringLiteral("ROS00003"));
        QCOMPARE(qint64(grid.formula(1).Id), copyId);
    }

    void clearAllUndoRestoresRowsAndHeaders()
    {
        TempHistoryGrid grid;
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 1,
                                                     QStringLiteral("ROS00001"), QStringLiteral("Rose")));
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 7,
                                                     QStringLiteral("JAS00002"), QStringLiteral("Jasmine")));
        // Sorting by name gives Geraniol, Hedione, Phenyl ethyl alcohol, which differs from the
        // order in which the opens added the rows. An undo that just opened the formulas again
        // would be noticed.
        grid.undoStack()->push(new SortMaterials(QStringLiteral("sort"), &grid, 3));
        // Adds 50 blank rows below the three materials. They are cleared too but do not come back,
        // so only the first three rows, 3 x 14 cells, are kept for comparison.
        grid.appendEmptyRows();
        const RawMaterial::Order order = grid.order().mid(0, 3);
        const QStringList headers = headerTexts(grid);
        const QStringList cells = cellTexts(grid).mid(0, 3 * 14);

        // The stack owns the command after the push. The pointer stays usable because the step
        // remains on the stack through undo and redo.
        auto *clear = new ClearAll(QStringLiteral("clear"), &grid);
        grid.undoStack()->push(clear);
        QCOMPARE(grid.rowCount(), 50);
        QVERIFY(grid.columnValues(1).isEmpty() && grid.columnValues(7).isEmpty());
        QVERIFY(grid.isColumnFree(1) && grid.isColumnFree(7));
        QVERIFY(!command(QStringLiteral("ClearScreen"))->isEnabled());
        // One child for each of the 10 columns and each of the 53 rows, 3 with a material and 50
        // blank.
        QCOMPARE(clear->children().size(), 10 + 53);

        grid.undoStack()->undo();
        // The undo uses up the children, so that a redo starts with none.
        QVERIFY(clear->children().isEmpty());
        QCOMPARE(grid.order(), order);
        QCOMPARE(headerTexts(grid), headers);
        QCOMPARE(cellTexts(grid), cells);
        QVERIFY(command(QStringLiteral("ClearScreen"))->isEnabled());
        grid.undoStack()->redo();
        QCOMPARE(grid.rowCount(), 50);
    }

    void aUnitChangeRescalesTheHistory()
    {
        const QString history = m_stores->path(QStringLiteral("HISTORY.DAT"));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(history);
        grid.undoStack()->restore();
        UndoStack *stack = grid.undoStack();
        stack->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 2, QStringLiteral("ROS00001"),
                                          QStringLiteral("Rose")));
        stack->push(new AddMaterial(QStringLiteral("add"), &grid, m_c.guid, 1.5));
        const int rowA = grid.rowOfGuid(m_a.guid);
        const int rowB = grid.rowOfGuid(m_b.guid);
        // Grid column 5 is formula column 2, so Phenyl ethyl alcohol goes from 500 to 250 here.
        stack->push(new EditCell(QStringLiteral("edit"), &grid, grid.index(rowA, 5), QStringLiteral("250.0000")));
        FormulaValues next;
        next[FormulaValues::Key(m_a.guid)] = 300;
        next[FormulaValues::Key(m_b.guid)] = 2;
        stack->push(new ModifyColumn(QStringLiteral("modify"), &grid, 2, next));
        // Leaves three steps done and one to redo, so that the unit change meets both kinds.
        stack->undo();
        // Read after the last step, so a difference found below comes from the unit change.
        const QByteArray grams = fileBytes(history);

        // Nothing is called on the grid: changing the units is enough to convert its cells, its
        // steps and the history file.
        GridStores::useUnits(QStringLiteral("kg"), QStringLiteral("g"));
        QVERIFY(fileBytes(history) != grams);
        const QStringList converted = cellTexts(grid);
        {
            // The file now holds kilograms: a fresh grid replays it to the same cells.
            FormulaGridModel fresh;
            fresh.undoStack()->setFileName(history);
            fresh.undoStack()->restore();
            QCOMPARE(cellTexts(fresh), converted);
        }
        // The redo tail was converted too.
        stack->redo();
        // 300 g and 2 g from the modify step, divided by 1000.
        QCOMPARE(cell(grid, rowA, 5), QStringLiteral("0.3000"));
        QCOMPARE(cell(grid, rowB, 5), QStringLiteral("0.0020"));
        stack->undo();
        // Back to the edited 250 g and the opened 0.1234 g, which keeps all its digits.
        QCOMPARE(cell(grid, rowA, 5), QStringLiteral("0.2500"));
        QCOMPARE(cell(grid, rowB, 5), QStringLiteral("0.0001234"));
        stack->undo();
        // The edit is undone too, so its old value, 500 g, must have been converted as well as its
        // new one.
        QCOMPARE(cell(grid, rowA, 5), QStringLiteral("0.5000"));
        stack->undo();
        QCOMPARE(grid.rowOfGuid(m_c.guid), -1);
        stack->redo();
        // The add was converted while it was done, then undone and repeated: 1.5 / 1000 = 0.0015.
        QCOMPARE(cell(grid, grid.rowOfGuid(m_c.guid), 4), QStringLiteral("0.0015"));
        // Undoes the add and then the open, which leaves the grid as it started.
        stack->undo();
        stack->undo();
        QVERIFY(grid.isColumnFree(2));
        QCOMPARE(grid.rowCount(), 50);
    }

    void aUnitChangeRescalesWhatAClearHolds()
    {
        TempHistoryGrid grid;
        grid.undoStack()->push(new OpenFormulaFromDb(QStringLiteral("open"), &grid, 5,
                                                     QStringLiteral("ROS00001"), QStringLiteral("Rose")));
        const double pricePerGram = grid.pricePerUnit(5);
        // From here on the quantities exist only in the command. If just the cells were converted,
        // the undo would bring back 500 instead of 0.5.
        grid.undoStack()->push(new ClearAll(QStringLiteral("clear"), &grid));

        // The rows and the column come back from the clear's children.
        GridStores::useUnits(QStringLiteral("kg"), QStringLiteral("g"));
        grid.undoStack()->undo();
        QCOMPARE(cell(grid, grid.rowOfGuid(m_a.guid), 8), QStringLiteral("0.5000"));
        QCOMPARE(cell(grid, grid.rowOfGuid(m_b.guid), 8), QStringLiteral("0.0001234"));
        const ColumnParams params = grid.columnParams(5);
        // Index 5 is the total and index 7 the price per unit. The total goes from 500.1234 to
        // 0.5001234, while the price is per gram, the stored unit, and stays as it was.
        QVERIFY(qAbs(params.at(5).toDouble() - 0.5001234) < 1e-12);
        QVERIFY(qAbs(params.at(7).toDouble() - pricePerGram) < 1e-9);
        QCOMPARE(grid.formulaCode(5), QStringLiteral("ROS00001"));
    }

private:
    // A failed QVERIFY returns only from this helper. The test is marked as failed, but the code
    // that called the helper goes on.
    void saveFormula(const QString &code, const QString &name, const QList<QPair<RawMaterial, double>> &lines)
    {
        Formula f(name, code);
        QList<MaterialPair> pairs;
        for (const auto &line : lines)
            pairs << MaterialPair(line.first, line.second);
        f.Data = pairs;
        QVERIFY(m_stores->formulas->saveFormula(f));
    }

    std::unique_ptr<GridStores> m_stores;
    RawMaterial m_a, m_b, m_c;
};

// The class has Q_OBJECT and is declared in a source file rather than a header, so its moc output
// is included at the end.
BRELVIK_TEST_MAIN(TestGridCommands)
#include "tst_gridcommands.moc"
