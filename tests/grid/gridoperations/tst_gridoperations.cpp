/*
 * Drives a formula worksheet through its column and cell operations and checks what each one
 * leaves behind: cell texts, undo stack, modified flag, message box text and reported status. The
 * materials sit in a fake store, and the shared fx keeps the stored copies whose guids address the
 * grid's rows. A typical test builds a local grid with fill() or by hand, attaches its signal
 * spies after that, runs one operation and compares. Message texts arrive through globally
 * registered values, so initTestCase() has to register them and init() has to blank them before an
 * operation runs.
 */
#include "Command.h"
#include "CommandRepository.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "GridStores.h"
#include "ModelTexts.h"
#include "ServicePointers.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoCommand.h"
#include "UndoStack.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <functional>

using namespace GridCommandFixture;

using Operation = std::function<void(FormulaGridModel &)>;
// QTest::addColumn and QFETCH move table entries by their meta type, so the std::function type has
// to be declared before a data table can hold one.
Q_DECLARE_METATYPE(Operation)

namespace {

// The materials of the worksheet. Formula 1 "Rose" holds Amber and Bergamot,
// formula 2 "Jasmine" Civet and Amber; Dill is in the store only.
struct Materials
{
    // Copies as returned by the store's put(). A later change in the store does not reach them, so
    // tests that alter a stored material go through its guid.
    RawMaterial amber, bergamot, civet, dill;
};
// The data tables are built before init() runs for their rows, so at that moment these entries are
// unset or left over from an earlier test. Operations must therefore read fx when they run, inside
// the lambda or through a pointer, and not copy a material while the table is built.
Materials fx;

// Closes both the "Calculate New Total" and the "Round off" refusals, which differ only in caption
// and first sentence.
const QString Explanation = QStringLiteral(
    "'Calculate' calculates the materials to a new total for mixing, printing and making samples etc.");
// Has to stand above QsSame and QsExceeds: these constants are initialised in the order of their
// definition, and both append to this one. The part before the bar is the caption, as message()
// joins it.
const QString QsHead = QStringLiteral("The Brelvik|No changes made\nQS - 'Quantity Sufficient' selected\n");
const QString QsSame = QsHead + QStringLiteral("New quantity would be the same as the old quantity");
const QString QsExceeds = QsHead
                          + QStringLiteral("The new total would exceed the Round Off value\n"
                                           "The Round Off value is set in the <Configuration> menu");

// Reads a global value as text. The name must be one that initTestCase() registered, since the
// result is dereferenced at once.
QString text(const char *name)
{
    return QString(*globalValue(QLatin1String(name)));
}

// The error or information box last asked for, as "caption|text"; empty when none.
QString message()
{
    // The error is looked at first, so if both were set only the error would be returned. The text
    // decides, not the caption: a caption left without a text counts as no message.
    if (!text("Error").isEmpty())
        return text("ErrorCaption") + QLatin1Char('|') + text("Error");
    if (!text("Info").isEmpty())
        return text("InfoCaption") + QLatin1Char('|') + text("Info");
    return QString();
}

// Every header fact of every formula column, as texts.
QStringList headerTexts(const FormulaGridModel &grid)
{
    QStringList texts;
    // Formula columns count from 1, so the loop runs up to and including FormulaColumns.
    for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c) {
        for (const QVariant &value : grid.columnParams(c))
            texts << value.toString();
    }
    return texts;
}

// The worksheet: formula 1 at amber + bergamot, formula 2 at 20 civet and 10
// amber, the Round Off value 100, not modified.
void fill(FormulaGridModel &grid, double amber = 30, double bergamot = 50)
{
    // With the default amounts formula 1 totals 30 + 50 = 80 and formula 2 totals 20 + 10 = 30.
    // The data tables build on these sums, for example when they ask for "the same total", so a
    // change here has to be carried over to them.
    grid.removeEmptyRows();
    grid.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
    grid.setFormulaName(2, QStringLiteral("Jasmine"), QStringLiteral("JAS00002"), QString(), false);
    // Amber goes in first and so stands in row 1, the number expected in "Remove Row 1 (Amber)".
    // It is also the only material used by both formulas.
    grid.setData(fx.amber.guid, 1, amber, true, true);
    grid.setData(fx.bergamot.guid, 1, bergamot, true, true);
    grid.setData(fx.civet.guid, 2, 20, true, true);
    grid.setData(fx.amber.guid, 2, 10, true, true);
    grid.calculateParameters();
    // Leaves 100 - 80 = 20 for Q and QS to fill up at the default amounts.
    grid.setRoundOff(100);
    // Comes last, so that whatever the filling did to the flag is wiped and a later isModified()
    // speaks only of the operation under test.
    grid.setModified(false);
}

// The last status text the grid reported; empty when it reported none.
QString lastStatus(const QSignalSpy &spy)
{
    // An empty result can also mean that an empty text was reported; tests that need to tell the
    // two apart compare the spy's count as well.
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

// Gives a lambda the exact type of the "operation" column. Streamed directly it would reach the
// table with its own closure type, which is not the type the column was declared with.
Operation op(const Operation &operation)
{
    return operation;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which QtTest then runs
// once per row, with init() before each run. Grids are local to a run, while the store and the
// global values outlive it and are what init() resets.
class TestGridOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Put in place before the first grid is built; cleanupTestCase() takes it out again.
        setRmService(&m_store);
        FormulaGridModel::registerTypes();
        GridStores::useUnits(QStringLiteral("g"), QStringLiteral("g"));
        // The Values these operations read, with the program's defaults.
        for (const char *name : { "Error", "ErrorCaption", "Info", "InfoCaption", "StockRefInGrid", "TextColor" })
            registerValue(QLatin1String(name), QLatin1String(name));
        // The same 100 that fill() hands to the grid itself.
        registerValue(QStringLiteral("RoundOff"), 100);
        registerValue(QStringLiteral("ClassicSynthesis"), false);
        registerValue(QStringLiteral("GrayZeroes"), false);
        // And the per-column Commands that the column commands switch.
        CommandRepository *commands = Singleton<CommandRepository>::instance();
        commands->quietly(QStringLiteral("ClearScreen"));
        // Names are completed with the column number, as in FormulaName3 or CalculateTotal3, and
        // the numbers start at 1 like the formula columns.
        for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c) {
            registerValue(QStringLiteral("FormulaName%1").arg(c), QString());
            for (const char *name : { "CalculateTotal%1", "OrderSample%1", "PdfFormulaMono%1", "ExportFormulaKVO%1",
                                      "ExportFormulaCSV%1", "PrintFormulaMono%1", "PreviewFormula%1" })
                commands->quietly(QString::fromLatin1(name).arg(c));
        }
    }
    void init()
    {
        // Tests alter stored materials in place, such as their prices and scores, and put in more
        // of their own, so each run starts from an empty store with just the four below.
        m_store.clear();
        // The number before the profile is the one noteAxesNeedAnOdourLife() sets to 0 for a
        // missing odour life. It is above 0 for all four materials here, so the note axes can sort
        // formula 1.
        fx.amber = m_store.put(odourMaterial(1, QStringLiteral("Amber"), QStringLiteral("AB"), 100, 200, { { 'A', 100 } }));
        // The only one of the four with a share of R in its profile. The rows that raise the note
        // R rely on that: Bergamot must change and Amber must not.
        fx.bergamot = m_store.put(
            odourMaterial(2, QStringLiteral("Bergamot"), QStringLiteral("CA"), 100, 5, { { 'C', 80 }, { 'R', 20 } }));
        fx.civet = m_store.put(odourMaterial(3, QStringLiteral("Civet"), QStringLiteral("AN"), 300, 300, { { 'A', 100 } }));
        // fill() leaves Dill out, which makes it the material to use wherever an operation has to
        // bring in a new row.
        fx.dill = m_store.put(odourMaterial(4, QStringLiteral("Dill"), QStringLiteral("GA"), 50, 10, { { 'G', 100 } }));
        // A text stays in these values until something overwrites it. Without the blanking,
        // message() would return the box of an earlier run and a silent operation would seem to
        // have spoken.
        for (const char *name : { "Error", "ErrorCaption", "Info", "InfoCaption" })
            globalValue(QLatin1String(name))->setVarValue(Value(QString()));
        globalValue(QStringLiteral("ClassicSynthesis"))->setVarValue(Value(false));
    }
    // The service pointer must not go on pointing at m_store once the test object that owns it is
    // gone.
    void cleanupTestCase() { setRmService(nullptr); }

    // Rows of operations that must be turned down. A refusal speaks through a message box or
    // through the status text, never both in these rows, and some refusals are silent: mixing an
    // amount of 0, a wizard result for column 0, and column 11 for removing or mixing.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("emptyFormulaOne");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        const QString totalError = QStringLiteral("Calculate New Total|Click on the Column Formula '1'-'10' to calculate!\n")
                                   + Explanation;
        const QString roundError = QStringLiteral("Round off|Click on the Column Formula '1'\n") + Explanation;
        const QString noData = QStringLiteral("Error|No data to modify!");
        QTest::newRow("total of column 11") << op([](FormulaGridModel &g) { g.calculateTotal(11, 50); }) << false
                                            << totalError << QString();
        QTest::newRow("total of column 0") << op([](FormulaGridModel &g) { g.calculateTotal(0, 50); }) << false
                                           << totalError << QString();
        // Formula 2 already totals 20 + 10 = 30, so there is nothing to do. That is told by the
        // status text alone, without a box.
        QTest::newRow("the same total") << op([](FormulaGridModel &g) { g.calculateTotal(2, 30); }) << false
                                        << QString() << "No changes have been made";
        // Column 3 is a formula column, but rounding off to a total is offered for formula 1
        // alone, hence the message that names only '1'.
        QTest::newRow("round off column 3") << op([](FormulaGridModel &g) { g.roundOff(3, 50); }) << false
                                            << roundError << QString();
        QTest::newRow("round off column 0") << op([](FormulaGridModel &g) { g.roundOff(0, 50); }) << false
                                            << roundError << QString();
        // 80 is the present total, 30 + 50.
        QTest::newRow("round off to the same total") << op([](FormulaGridModel &g) { g.roundOff(1, 80); })
                                                     << false << QString() << "No changes have been made";
        QTest::newRow("round off decimal of column 11")
            << op([](FormulaGridModel &g) { g.roundOffDecimal(11); }) << false
            << "Round Off Decimal|Invalid column parameter: 11" << QString();
        QTest::newRow("mix nothing") << op([](FormulaGridModel &g) { g.mixFormulas(2, 0); }) << false << QString()
                                     << QString();
        QTest::newRow("target price 0") << op([](FormulaGridModel &g) { g.adjustPrice(0); }) << false
                                        << "Error|No Target Price set to work with" << QString();
        QTest::newRow("target price below 0") << op([](FormulaGridModel &g) { g.adjustPrice(-2); }) << false
                                              << "Error|No Target Price set to work with" << QString();
        // The true in these rows makes the test fill formula 1 with 0 of both materials. It still
        // has its name, but counts as having no data.
        QTest::newRow("tone of an empty formula") << op([](FormulaGridModel &g) { g.modifyTone(0, 10); }) << true
                                                  << noData << QString();
        QTest::newRow("accord of an empty formula") << op([](FormulaGridModel &g) { g.makeAccord(true); })
                                                    << true << noData << QString();
        QTest::newRow("application of an empty formula")
            << op([](FormulaGridModel &g) { g.modifyForApplication(true, 0); }) << true << noData << QString();
        QTest::newRow("note of an empty formula")
            << op([](FormulaGridModel &g) { g.modifySpecificNote(QStringLiteral("a"), 10); }) << true << noData
            << QString();
        // The box says "Warning" and not "Error" here: formula 1 does have data, but the note
        // selects none of its materials. A digit is no class letter, so "7" cannot match.
        QTest::newRow("a digit as note")
            << op([](FormulaGridModel &g) { g.modifySpecificNote(QStringLiteral("7"), 10); }) << false
            << "Warning|No data to modify" << QString();
        QTest::newRow("a word no material carries")
            << op([](FormulaGridModel &g) { g.modifySpecificNote(QStringLiteral("vanilla"), 10); }) << false
            << "Warning|No data to modify" << QString();
        // An empty set of values stands for a wizard that found nothing. Column 1 is valid, so it
        // is the missing result that is refused.
        QTest::newRow("a wizard without result")
            << op([](FormulaGridModel &g) { g.setWizardFormula(FormulaValues(), 1); }) << false << QString()
            << "The Wizard couldn't create formula";
        // The opposite case: a usable result of 5 Dill, but no formula column 0 to put it in.
        QTest::newRow("a wizard for column 0") << op([](FormulaGridModel &g) {
            g.setWizardFormula(amounts({ { fx.dill.guid, 5 } }), 0);
        }) << false << QString() << QString();
        QTest::newRow("removing column 11") << op([](FormulaGridModel &g) { g.deleteColumn(11); }) << false
                                            << QString() << QString();
        QTest::newRow("mixing from column 11") << op([](FormulaGridModel &g) { g.mixFormulas(11, 5); }) << false
                                               << QString() << QString();
    }
    void refusalsChangeNothing()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, emptyFormulaOne);
        QFETCH(QString, message);
        QFETCH(QString, status);
        TempHistoryGrid grid;
        // Only formula 1 is emptied; formula 2 keeps its 20 and 10, so the grid as a whole still
        // holds quantities.
        fill(grid, emptyFormulaOne ? 0 : 30, emptyFormulaOne ? 0 : 50);
        const QStringList cells = cellTexts(grid);
        // Taken besides the cells, because an operation could leave the quantities alone and still
        // change a fact in a column header.
        const QStringList headers = headerTexts(grid);
        // Attached after fill(), so a status reported while filling is not counted.
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        operation(grid);
        // The fetched column "message" hides the helper of that name inside this function, hence
        // the leading colons.
        QCOMPARE(::message(), message);
        QCOMPARE(lastStatus(reported), status);
        // lastStatus() gives an empty text for no report and for an empty one; the count proves
        // that a silent refusal reported nothing at all.
        QCOMPARE(reported.count(), status.isEmpty() ? 0 : 1);
        QCOMPARE(grid.undoStack()->count(), 0);
        QCOMPARE(cellTexts(grid), cells);
        QCOMPARE(headerTexts(grid), headers);
        QVERIFY(!grid.isModified());
    }

    // Rows of operations that must go through. modifiedBefore is the flag set ahead of the
    // operation, modified the one expected after it. Together the rows show the rule: a change to
    // formula 1 raises the flag, a change to formula 2 alone leaves it as it was, and clearing all
    // takes it down.
    void acceptedOperationsRecordOneCommand_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("modifiedBefore");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("modified");
        QTest::newRow("total of column 1") << op([](FormulaGridModel &g) { g.calculateTotal(1, 160); }) << false
                                           << "New total (160) for column 1 (Rose)"
                                           << "Total for column 1 changed to 160" << true;
        QTest::newRow("total of column 2") << op([](FormulaGridModel &g) { g.calculateTotal(2, 60); }) << false
                                           << "New total (60) for column 2 (Jasmine)"
                                           << "Total for column 2 changed to 60" << false;
        // Formula 1 goes from 80 to 100. The status reads the same as for a new total; only the
        // undo caption tells the two operations apart.
        QTest::newRow("round off") << op([](FormulaGridModel &g) { g.roundOff(1, 100); }) << false
                                   << "RoundOff for column 1" << "Total for column 1 changed to 100" << true;
        QTest::newRow("round off decimal of column 1") << op([](FormulaGridModel &g) { g.roundOffDecimal(1); })
                                                       << false << "Round off decimal in Rose"
                                                       << "Rounded Off Decimal in formula Rose" << true;
        QTest::newRow("round off decimal of column 2") << op([](FormulaGridModel &g) { g.roundOffDecimal(2); })
                                                       << false << "Round off decimal in Jasmine"
                                                       << "Rounded Off Decimal in formula Jasmine" << false;
        // The arguments are the source column and the amount; the target is formula 1. Taking 15
        // of the 30 in formula 2 raises the flag because formula 1 changes too.
        QTest::newRow("mix") << op([](FormulaGridModel &g) { g.mixFormulas(2, 15); }) << false
                             << "Mix 15 from formula 2 (Jasmine) to formula 1 (Rose)"
                             << "Mixed 15 from formula Jasmine to formula Rose" << true;
        QTest::newRow("target price") << op([](FormulaGridModel &g) { g.adjustPrice(2.5); }) << false
                                      << "Price changed to 2.5" << "Formula 'Rose' price changed to 2.5" << true;
        // The first argument picks the axis: 0 is the top note, 1 and 2 the middle and bottom
        // notes, 3 the strength. The sign of the second picks the wording.
        QTest::newRow("raise a tone") << op([](FormulaGridModel &g) { g.modifyTone(0, 20); }) << false
                                      << "Increase top note by 20 %" << "Increased top note by 20% in formula Rose"
                                      << true;
        // The minus sign turns into the word "Reduce", and the number is shown without it: -15
        // reads as 15.
        QTest::newRow("lower a tone") << op([](FormulaGridModel &g) { g.modifyTone(3, -15); }) << false
                                      << "Reduce strength by 15 %" << "Reduced strength by 15 in formula Rose"
                                      << true;
        // Only a percentage above 0 is worded as an increase, so 0 takes the reducing form. It is
        // still recorded as a command and raises the flag.
        QTest::newRow("a tone by 0 %") << op([](FormulaGridModel &g) { g.modifyTone(1, 0); }) << false
                                       << "Reduce tiddle note by 0 %" << "Reduced tiddle note by 0 in formula Rose"
                                       << true;
        QTest::newRow("linear accord") << op([](FormulaGridModel &g) { g.makeAccord(true); }) << false
                                       << "Make an linear accord" << "Produced an linear accord for Rose" << true;
        QTest::newRow("inverse accord") << op([](FormulaGridModel &g) { g.makeAccord(false); }) << false
                                        << "Make an inverse accord" << "Produced an inverse accord for Rose" << true;
        // The note appears in the texts as it was typed, here in lower case, although the profile
        // of Bergamot holds an upper-case R.
        QTest::newRow("raise a class note")
            << op([](FormulaGridModel &g) { g.modifySpecificNote(QStringLiteral("r"), 10); }) << false
            << "Increase r note by 10 %" << "Note r increased by 10 %" << true;
        // More than one letter is looked for as a word, and "amber" matches the material's name
        // whatever the case.
        QTest::newRow("lower a word note")
            << op([](FormulaGridModel &g) { g.modifySpecificNote(QStringLiteral("amber"), -12.5); }) << false
            << "Reduce amber note by 12.5 %" << "Note amber reduced by 12.5 %" << true;
        QTest::newRow("remove a row") << op([](FormulaGridModel &g) { g.deleteRow(fx.amber); }) << false
                                      << "Remove Row 1 (Amber)" << "Removed line 1 (Amber)" << true;
        // Starts with the flag up, so the row can tell an operation that leaves the flag alone
        // from one that clears it. Formula 2 alone would not raise it.
        QTest::newRow("remove a column") << op([](FormulaGridModel &g) { g.deleteColumn(2); }) << true
                                         << "Clear Formula 2 (Jasmine)" << "Removed Formula 2 column (Jasmine)"
                                         << true;
        // The flag is up beforehand, so finding it down afterwards is the work of clearAll().
        QTest::newRow("clear all") << op([](FormulaGridModel &g) { g.clearAll(); }) << true << "Clear all"
                                   << "Clear all" << false;
        QTest::newRow("wizard formula") << op([](FormulaGridModel &g) {
            g.setWizardFormula(amounts({ { fx.dill.guid, 5 } }), 1);
        }) << true << "Wizard created formula"
           << "The Wizard has completed it's calculations." << true;
        QTest::newRow("add a new material") << op([](FormulaGridModel &g) {
            g.addMaterial(fx.dill, QStringLiteral("12"));
        }) << false << "Add 12 of Dill to Formula Rose"
           << "Added material: Dill" << true;
        // Adding to a material that already has a quantity sums up, 30 + 5 = 35, and is recorded
        // as a change of quantity and not as an added material.
        QTest::newRow("add to a material in the grid") << op([](FormulaGridModel &g) {
            g.addMaterial(fx.amber, QStringLiteral("5"));
        }) << false << "Changed 'Amber' quantity in formula 1 from 30 to 35"
           << "Changed 'Amber' quantity in Rose from 30 to 35" << true;
        // Unlike adding, editing replaces: 25 is the new quantity and not 20 + 25.
        QTest::newRow("edit a cell of column 2") << op([](FormulaGridModel &g) {
            g.editCell(fx.civet, 2, QStringLiteral("25"));
        }) << false << "Changed 'Civet' quantity in formula 2 from 20 to 25"
           << "Changed 'Civet' quantity in Jasmine from 20 to 25" << false;
        // Typed into a cell, R takes the whole row away, with Amber's 10 in formula 2 as well.
        // Caption and status are those of deleteRow().
        QTest::newRow("R removes the row") << op([](FormulaGridModel &g) {
            g.editCell(fx.amber, 1, QStringLiteral("r"));
        }) << false << "Remove Row 1 (Amber)"
           << "Removed line 1 (Amber)" << true;
    }
    void acceptedOperationsRecordOneCommand()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, modifiedBefore);
        QFETCH(QString, caption);
        QFETCH(QString, status);
        QFETCH(bool, modified);
        TempHistoryGrid grid;
        fill(grid);
        // Must follow fill(), which clears the flag at its end.
        grid.setModified(modifiedBefore);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        operation(grid);
        QCOMPARE(::message(), QString());
        // One command for the whole operation, so that a single undo step covers it, however many
        // cells it touched.
        QCOMPARE(grid.undoStack()->count(), 1);
        QCOMPARE(grid.undoStack()->command(0)->text(), caption);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(lastStatus(reported), status);
        QCOMPARE(grid.isModified(), modified);
    }

    void theWizardsFormulaIsNoLongerTheOpenedOne()
    {
        TempHistoryGrid grid;
        fill(grid);
        // Marked as opened first, as otherwise the check below would hold even if the wizard never
        // touched the mark.
        grid.setOpened(1, true);
        grid.setWizardFormula(amounts({ { fx.dill.guid, 5 } }), 1);
        QVERIFY(!grid.isOpened(1));
        QCOMPARE(cellText(grid, fx.dill, 1), QStringLiteral("5.0000"));
    }

    // Without any odour life in formula 1 the note axes cannot sort its
    // materials: nothing changes, nothing is recorded, and the message names
    // the materials that lack a life. The other axes still work.
    void noteAxesNeedAnOdourLife_data()
    {
        // tone is the axis handed to modifyTone(), materials the number put into formula 1, and
        // missing the list of names expected in the message. An empty missing marks the axis that
        // must work without a life.
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("materials");
        QTest::addColumn<QString>("missing");
        // The message spells out at most ten names and counts the rest: 12 materials give M1 to
        // M10 "and 2 more".
        const QString ten = QStringLiteral("M1, M2, M3, M4, M5, M6, M7, M8, M9, M10");
        QTest::newRow("top note") << 0 << 2 << "M1, M2";
        QTest::newRow("middle note") << 1 << 2 << "M1, M2";
        QTest::newRow("bottom note") << 2 << 2 << "M1, M2";
        QTest::newRow("many materials") << 0 << 12 << ten + " and 2 more";
        QTest::newRow("strength") << 3 << 2 << QString();
    }
    void noteAxesNeedAnOdourLife()
    {
        QFETCH(int, tone);
        QFETCH(int, materials);
        QFETCH(QString, missing);
        TempHistoryGrid grid;
        grid.removeEmptyRows();
        grid.setFormulaName(1, QStringLiteral("Cologne"), QStringLiteral("COL00001"), QString(), false);
        for (int n = 1; n <= materials; ++n) {
            // The 0 is the missing odour life. Ids start at 101, clear of those that init() uses
            // and of the 99 below.
            const RawMaterial m = m_store.put(odourMaterial(100 + n, QStringLiteral("M%1").arg(n),
                                                            n == 1 ? "CA" : "SM", 100, 0, { { 'C', 100 } }));
            grid.setData(m.guid, 1, 10 * n, true, true);
        }
        // A row of no quantity is not named.
        const RawMaterial spare = m_store.put(odourMaterial(99, QStringLiteral("Spare"), "CA", 100, 0));
        // Spare gets its 5 in formula 2, so it has a row but no quantity in formula 1, the formula
        // that modifyTone() works on. It lacks a life as well, and would turn up in the message if
        // rows were taken without a look at the quantity.
        grid.setData(spare.guid, 2, 5, true, true);
        grid.calculateParameters();
        grid.setModified(false);
        const QStringList cells = cellTexts(grid);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);

        grid.modifyTone(tone, 25);
        // The strength axis ends here, with a recorded change. What follows holds for refusals
        // only.
        if (missing.isEmpty()) {
            QCOMPARE(::message(), QString());
            QCOMPARE(grid.undoStack()->count(), 1);
            QVERIFY(grid.isModified());
            return;
        }
        QCOMPARE(::message(),
                 QStringLiteral("Note balance|Nothing was changed: no material of formula 'Cologne' has an "
                                "odour life, so its top, middle and bottom notes cannot be told apart.\n"
                                "Enter the odour life (hours on a smelling strip) of: ")
                     + missing);
        QCOMPARE(grid.undoStack()->count(), 0);
        QCOMPARE(cellTexts(grid), cells);
        // The box is the only word given; a status text would suggest that something had been
        // done.
        QCOMPARE(reported.count(), 0);
        QVERIFY(!grid.isModified());
    }

    // A formula whose materials carry no scores of the kind is not modified
    // for an application of it: nothing is known to be unsuitable.
    void applicationNeedsScores()
    {
        TempHistoryGrid grid;
        grid.removeEmptyRows();
        grid.setFormulaName(1, QStringLiteral("Cologne"), QStringLiteral("COL00001"), QString(), false);
        RawMaterial flavourScored = odourMaterial(11, QStringLiteral("Lemon"), "CA", 100, 2, { { 'C', 100 } });
        // One score per application number, set before put() so that the stored copy carries them.
        // No perfume scores are given, which is what the first call below has to notice.
        flavourScored.Flavour = QVector<short>(21, 3);
        flavourScored = m_store.put(flavourScored);
        grid.setData(flavourScored.guid, 1, 10, true, true);
        grid.calculateParameters();
        grid.setModified(false);
        const QStringList cells = cellTexts(grid);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);

        grid.modifyForApplication(true, 0);
        QCOMPARE(::message(),
                 QStringLiteral("Modify for alcoholic perfumes & colognes|Nothing was changed: no material of "
                                "formula 'Cologne' has application scores for perfumes."));
        QCOMPARE(grid.undoStack()->count(), 0);
        QCOMPARE(cellTexts(grid), cells);
        QCOMPARE(reported.count(), 0);
        QVERIFY(!grid.isModified());

        // Scored as a flavour, it is modified for a flavour application.
        globalValue(QStringLiteral("Info"))->setVarValue(Value(QString()));
        // The Info text is blanked first because it still holds the refusal from the call above,
        // and message() would return it again. Its caption may stay, as message() goes by the
        // text.
        grid.modifyForApplication(false, 0);
        QCOMPARE(::message(), QString());
        QCOMPARE(grid.undoStack()->count(), 1);
    }

    void aNoteChangesOnlyTheMaterialsThatCarryIt()
    {
        TempHistoryGrid grid;
        fill(grid);
        // Bergamot has only 20 of R in its profile, yet its whole quantity is raised by the full
        // 50 %, from 50 to 75. Amber has no R and keeps its 30.
        grid.modifySpecificNote(QStringLiteral("R"), 50);
        QCOMPARE(cellText(grid, fx.amber, 1), QStringLiteral("30.0000"));
        QCOMPARE(cellText(grid, fx.bergamot, 1), QStringLiteral("75.0000"));
    }

    // Rows of typed quantities for formula 1. The two numbers are the amounts of Amber and
    // Bergamot beforehand, then come the cell texts of Amber and Dill afterwards, the commands
    // recorded, the message and the status. The Round Off value is 100 throughout.
    void quantityInput_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<double>("amber");
        QTest::addColumn<double>("bergamot");
        QTest::addColumn<QString>("amberAfter");
        QTest::addColumn<QString>("dillAfter");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        // What cellText() gives for a material that has no row. It differs from an empty text,
        // which means a row whose cell is blank.
        const QString noRow = QStringLiteral("<no row>");
        // Takes a pointer into fx and not a material, because init() assigns the materials only
        // after this table is built. fx is global, so the address stays valid until the operation
        // runs.
        const auto add = [](const RawMaterial *m, const char *typed) {
            const QString text = QLatin1String(typed);
            return op([m, text](FormulaGridModel &g) { g.addMaterial(*m, text); });
        };
        const auto edit = [](const RawMaterial *m, const char *typed) {
            const QString text = QLatin1String(typed);
            return op([m, text](FormulaGridModel &g) { g.editCell(*m, 1, text); });
        };
        // The present total is 30 + 50 = 80, so 100 - 80 = 20 of Dill fills the formula up.
        QTest::newRow("Q fills up with a new material") << add(&fx.dill, "Q") << 30.0 << 50.0 << "30.0000"
                                                        << "20.0000" << 1 << QString() << "Added material: Dill";
        QTest::newRow("qS in any case") << add(&fx.dill, "qS") << 30.0 << 50.0 << "30.0000" << "20.0000" << 1
                                        << QString() << "Added material: Dill";
        // The missing 20 goes on top of the 30 already there, giving 50.
        QTest::newRow("QS adds to the present quantity")
            << add(&fx.amber, "QS") << 30.0 << 50.0 << "50.0000" << noRow << 1 << QString()
            << "Changed 'Amber' quantity in Rose from 30 to 50";
        // 30 + 70 = 100 leaves nothing to fill, so the new quantity would equal the old one.
        QTest::newRow("Q at the Round Off value") << add(&fx.dill, "Q") << 30.0 << 70.0 << "30.0000" << noRow << 0
                                                  << QsSame << QString();
        // The total is 130, which is 30 too much, and Dill has no quantity of its own that could
        // be lowered to make up for it.
        QTest::newRow("Q above the Round Off value") << add(&fx.dill, "Q") << 30.0 << 100.0 << "30.0000" << noRow
                                                     << 0 << QsExceeds << QString();
        // A total above 100 is no refusal in itself: 40 + 80 is 20 too much, and Amber can give
        // that up, going from 40 to 20.
        QTest::newRow("QS bringing the total down") << add(&fx.amber, "QS") << 40.0 << 80.0 << "20.0000" << noRow
                                                    << 1 << QString()
                                                    << "Changed 'Amber' quantity in Rose from 40 to 20";
        // Here the total is 40 too much while Amber has only 10; it would end at -30, so nothing
        // is changed.
        QTest::newRow("QS that would go below 0") << add(&fx.amber, "QS") << 10.0 << 130.0 << "10.0000" << noRow
                                                  << 0 << QsExceeds << QString();
        QTest::newRow("add a negative number") << add(&fx.dill, "-5") << 30.0 << 50.0 << "30.0000" << noRow << 0
                                               << "Error converting to number|Invalid quantity: -5" << QString();
        QTest::newRow("add a negative number to a row")
            << add(&fx.amber, "-5") << 30.0 << 50.0 << "30.0000" << noRow << 0
            << "Error converting to number|Invalid quantity: -5" << QString();
        QTest::newRow("add a text") << add(&fx.dill, "abc") << 30.0 << 50.0 << "30.0000" << noRow << 0
                                    << "Error converting to number|Invalid quantity: abc" << QString();
        // R is a command only when typed into a cell. When adding, it is just a text that is no
        // number.
        QTest::newRow("add R") << add(&fx.amber, "R") << 30.0 << 50.0 << "30.0000" << noRow << 0
                               << "Error converting to number|Invalid quantity: R" << QString();
        // 5 + 125 is 30 too much and Amber has only 5, so editing is refused with the same box as
        // adding.
        QTest::newRow("edit: QS over the Round Off value")
            << edit(&fx.amber, "QS") << 5.0 << 125.0 << "5.0000" << noRow << 0 << QsExceeds << QString();
        QTest::newRow("edit: Q at the Round Off value")
            << edit(&fx.amber, "Q") << 30.0 << 70.0 << "30.0000" << noRow << 0 << QsSame << QString();
        QTest::newRow("edit: qs fills up") << edit(&fx.amber, "qs") << 30.0 << 50.0 << "50.0000" << noRow << 1
                                           << QString() << "Changed 'Amber' quantity in Rose from 30 to 50";
        QTest::newRow("edit: QS bringing the total down")
            << edit(&fx.amber, "QS") << 40.0 << 80.0 << "20.0000" << noRow << 1 << QString()
            << "Changed 'Amber' quantity in Rose from 40 to 20";
        // The row itself is gone, not only its quantity.
        QTest::newRow("edit: R") << edit(&fx.amber, "R") << 30.0 << 50.0 << noRow << noRow << 1 << QString()
                                 << "Removed line 1 (Amber)";
        QTest::newRow("edit: a number") << edit(&fx.amber, "12.5") << 30.0 << 50.0 << "12.5000" << noRow << 1
                                        << QString() << "Changed 'Amber' quantity in Rose from 30 to 12.5";
        // Compare with R: the cell goes blank but the row stays, hence the empty text and not the
        // mark for a missing row.
        QTest::newRow("edit: 0 empties the cell") << edit(&fx.amber, "0") << 30.0 << 50.0 << "" << noRow << 1
                                                  << QString() << "Changed 'Amber' quantity in Rose from 30 to 0";
        // Editing needs a row to work on and does not create one. Nothing is reported either,
        // whereas addMaterial() would bring in a row for Dill.
        QTest::newRow("edit: a material without a row") << edit(&fx.dill, "5") << 30.0 << 50.0 << "30.0000"
                                                        << noRow << 0 << QString() << QString();
        // editCell() turns down bad input through the status text, where addMaterial() puts up a
        // box.
        QTest::newRow("edit: a negative number") << edit(&fx.amber, "-3") << 30.0 << 50.0 << "30.0000" << noRow
                                                 << 0 << QString() << "Incorrect input: -3";
        QTest::newRow("edit: a text") << edit(&fx.amber, "x") << 30.0 << 50.0 << "30.0000" << noRow << 0
                                      << QString() << "Incorrect input: x";
    }
    void quantityInput()
    {
        QFETCH(Operation, operation);
        QFETCH(double, amber);
        QFETCH(double, bergamot);
        QFETCH(QString, amberAfter);
        QFETCH(QString, dillAfter);
        QFETCH(int, pushed);
        QFETCH(QString, message);
        QFETCH(QString, status);
        TempHistoryGrid grid;
        fill(grid, amber, bergamot);
        const QStringList cells = cellTexts(grid);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        QSignalSpy similar(&grid, &FormulaGridModel::loadSimilar);
        operation(grid);
        QCOMPARE(::message(), message);
        QCOMPARE(lastStatus(reported), status);
        QCOMPARE(grid.undoStack()->count(), pushed);
        QCOMPARE(cellText(grid, fx.amber, 1), amberAfter);
        QCOMPARE(cellText(grid, fx.dill, 1), dillAfter);
        // None of these inputs may be taken for the S that asks for similar materials.
        QCOMPARE(similar.count(), 0);
        // Without a recorded command the whole grid must be as before, not just the two cells
        // compared above.
        if (pushed == 0)
            QCOMPARE(cellTexts(grid), cells);
    }

    // S, in either case, is a request and not a quantity, whether it is typed when adding or into
    // a cell, and whether or not the material has a row. It works from formula 2 as well.
    void sOnlyAsksForSimilarMaterials_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("add s") << op([](FormulaGridModel &g) { g.addMaterial(fx.dill, QStringLiteral("s")); });
        QTest::newRow("add S to a row") << op([](FormulaGridModel &g) { g.addMaterial(fx.amber, QStringLiteral("S")); });
        QTest::newRow("edit s") << op([](FormulaGridModel &g) { g.editCell(fx.amber, 1, QStringLiteral("s")); });
        QTest::newRow("edit S") << op([](FormulaGridModel &g) { g.editCell(fx.civet, 2, QStringLiteral("S")); });
    }
    void sOnlyAsksForSimilarMaterials()
    {
        QFETCH(Operation, operation);
        TempHistoryGrid grid;
        fill(grid);
        const QStringList cells = cellTexts(grid);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        QSignalSpy similar(&grid, &FormulaGridModel::loadSimilar);
        QSignalSpy added(&grid, &FormulaGridModel::addedMaterial);
        operation(grid);
        QCOMPARE(similar.count(), 1);
        // The signal must carry true as its first argument; the count alone would not show that.
        QCOMPARE(similar.at(0).at(0).toBool(), true);
        QCOMPARE(reported.count(), 0);
        QCOMPARE(added.count(), 0);
        QCOMPARE(::message(), QString());
        QCOMPARE(grid.undoStack()->count(), 0);
        QCOMPARE(cellTexts(grid), cells);
    }

    void aNewMaterialIsAnnounced()
    {
        TempHistoryGrid grid;
        fill(grid);
        QSignalSpy added(&grid, &FormulaGridModel::addedMaterial);
        grid.addMaterial(fx.dill, QStringLiteral("12"));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<RawMaterial>().guid, fx.dill.guid);
        QCOMPARE(cellText(grid, fx.dill, 1), QStringLiteral("12.0000"));
        // Dill has a row by now, so the second call sums up to 12 + 3 = 15 and is not announced
        // again. It is still a command of its own, which makes two on the undo stack.
        grid.addMaterial(fx.dill, QStringLiteral("3"));
        QCOMPARE(added.count(), 1);
        QCOMPARE(cellText(grid, fx.dill, 1), QStringLiteral("15.0000"));
        QCOMPARE(grid.undoStack()->count(), 2);
    }

    // Each row edits a cell that holds 1.5. An empty caption marks an edit that must not be
    // recorded, and shown is the text of the cell both right after the edit and after undo and
    // redo.
    void editingACellRecordsAChangeAtSixDigits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("modified");
        // The typed value differs from 1.5 only in the seventh decimal, which six digits do not
        // show. It is taken as no change, and the cell keeps its old text.
        QTest::newRow("the same at six digits") << 1 << QVariant(QStringLiteral("1.5000001")) << QString()
                                                << "1.5000" << false;
        QTest::newRow("a new quantity") << 1 << QVariant(QStringLiteral("2.0000"))
                                        << "Changed 'Amber' quantity in formula 1 from 1.5 to 2" << "2.0000" << true;
        // The kind of value decides how it is shown: a typed "2.0000" stays as typed, while the
        // number 2.0 appears as "2".
        QTest::newRow("from the spin box") << 1 << QVariant(2.0)
                                           << "Changed 'Amber' quantity in formula 1 from 1.5 to 2" << "2" << true;
        QTest::newRow("zero") << 1 << QVariant(0.0) << "Changed 'Amber' quantity in formula 1 from 1.5 to 0" << ""
                              << true;
        // Blank on redo, so blank at once.
        QTest::newRow("below zero") << 1 << QVariant(-4.0)
                                    << "Changed 'Amber' quantity in formula 1 from 1.5 to -4" << "" << true;
        QTest::newRow("column 2") << 2 << QVariant(QStringLiteral("7.25"))
                                  << "Changed 'Amber' quantity in formula 2 from 1.5 to 7.25" << "7.25" << false;
    }
    void editingACellRecordsAChangeAtSixDigits()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(bool, modified);
        TempHistoryGrid grid;
        fill(grid);
        // Replaces the 30 or 10 from fill() by 1.5, so both columns start from the same quantity.
        // It must leave the flag down, since two rows expect it still down at the end.
        grid.setData(fx.amber.guid, column, 1.5, false, true);
        const int row = grid.rowOfGuid(fx.amber.guid);
        // Formula numbers count from 1, so the offset is needed to reach the model column. The
        // index can be used throughout because the edit, its undo and its redo leave the rows
        // alone.
        const QModelIndex cell = grid.index(row, column + FormulaGridModel::FormulaColumnOffset);
        // The result is true even when the value counts as unchanged and no command is recorded.
        QVERIFY(grid.setData(cell, value, Qt::EditRole));
        QCOMPARE(grid.undoStack()->count(), caption.isEmpty() ? 0 : 1);
        QCOMPARE(cell.data().toString(), shown);
        QCOMPARE(grid.isModified(), modified);
        if (caption.isEmpty())
            return;
        QCOMPARE(grid.undoStack()->command(0)->text(), caption);
        // The edit and its redo must end in the same text, and undo must bring back the old one
        // with its four decimals.
        grid.undoStack()->undo();
        QCOMPARE(cell.data().toString(), QStringLiteral("1.5000"));
        grid.undoStack()->redo();
        QCOMPARE(cell.data().toString(), shown);
    }

    void anEditOutsideTheFormulaColumnsIsStoredAsItIs()
    {
        TempHistoryGrid grid;
        fill(grid);
        // The name column stands for the columns that hold no formula quantities: the text is
        // taken over directly and leaves nothing to undo.
        const QModelIndex name = grid.index(grid.rowOfGuid(fx.amber.guid), FormulaGridModel::NameColumn);
        QVERIFY(grid.setData(name, QStringLiteral("Amber absolute"), Qt::EditRole));
        QCOMPARE(name.data().toString(), QStringLiteral("Amber absolute"));
        QCOMPARE(grid.undoStack()->count(), 0);
    }

    // A single letter is matched against the odour profile alone; a longer note is looked for in
    // the name, the synonyms and the leading part of the description. The rows show where that
    // leading part ends.
    void materialsWithANote_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("selected");
        const auto names = [](const char *text) {
            return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
        };
        // Amber and Vetiver also have an "r" in their names but no R in their profiles, so they
        // must not be found.
        QTest::newRow("a class letter") << "r" << names("Rose oxide,Geraniol");
        QTest::newRow("an upper-case letter") << "V" << names("Vetiver");
        QTest::newRow("a digit") << "7" << names("");
        QTest::newRow("a sign") << "%" << names("");
        QTest::newRow("in the name") << "oxide" << names("Rose oxide");
        // The stored synonym is "Zibeth"; case does not matter.
        QTest::newRow("in the synonyms") << "zibeth" << names("Civet");
        // Geraniol's description has a "<" before the word and P== after it. The word is still
        // found, so P== sets the end here although "<" stands earlier.
        QTest::newRow("after < and before P==") << "rosy" << names("Geraniol");
        QTest::newRow("after P==") << "woody" << names("");
        QTest::newRow("before PERFUME") << "warm" << names("Amber");
        QTest::newRow("after PERFUME") << "balsamic" << names("");
        QTest::newRow("before a line break") << "earthy" << names("Vetiver");
        QTest::newRow("after a line break") << "smoky" << names("");
        // The description has no marker, so only the length limit ends it. The first 100
        // characters are all x, and "powdery" begins after them.
        QTest::newRow("within 100 characters") << "xxxx" << names("Musk");
        QTest::newRow("past 100 characters") << "powdery" << names("");
        // "<" is tried before ">", so it cuts there though ">" stands earlier.
        QTest::newRow("between > and <") << "leathery" << names("Civet");
        QTest::newRow("after <") << "fecal" << names("");
    }
    void materialsWithANote()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, selected);
        // Fills the two texts that the search reads and returns the stored copy. Descriptions are
        // handed over as plain characters and copied into the material before the call ends.
        const auto material = [this](qint64 id, const char *name, std::initializer_list<std::pair<char, double>> profile,
                                     const char *description, const char *synonyms = "") {
            RawMaterial m = odourMaterial(id, QLatin1String(name), QStringLiteral("AA"), 100, 10, profile);
            m.OdourDescription = QString::fromLatin1(description);
            m.Synonyms = QString::fromLatin1(synonyms);
            return m_store.put(m);
        };
        const QList<RawMaterial> materials {
            material(11, "Rose oxide", { { 'R', 90 }, { 'A', 10 } }, ""),
            material(12, "Geraniol", { { 'R', 50 } }, "Sweet <rosy> P== woody"),
            material(13, "Amber", { { 'A', 100 } }, "warm PERFUME balsamic"),
            material(14, "Vetiver", { { 'V', 100 } }, "earthy\nsmoky"),
            material(15, "Musk", { { 'M', 100 } }, qPrintable(QString(100, QLatin1Char('x')) + " powdery")),
            material(16, "Civet", { { 'A', 100 } }, "animalic > leathery < fecal", "Zibeth"),
        };
        TempHistoryGrid grid;
        grid.removeEmptyRows();
        // The quantities go into formula 2, so a search restricted to formula 1 would find
        // nothing.
        for (const RawMaterial &m : materials)
            grid.setData(m.guid, 2, 1, true, true);
        // Adds rows without a material, which the search has to pass over.
        grid.appendEmptyRows();
        QStringList found;
        for (const RawMaterial &m : grid.materialsWithNote(note))
            found << m.Name;
        // Compared as an ordered list: materials come back in the order of their rows.
        QCOMPARE(found, selected);
    }

    // The name of the triggering Command decides the sort column. Formula n lies at grid column 3
    // + n, so SortFormula1 gives 4 and SortFormula10 gives 13. A gridColumn of -1 marks a name
    // that must be ignored.
    void sortTakesItsColumnFromTheSender_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("gridColumn");
        QTest::addColumn<QString>("caption");
        QTest::newRow("price") << "SortPrice" << 0 << "Sort raw materials by Price";
        QTest::newRow("cost") << "SortCostExt" << 1 << "Sort raw materials by Cost Ext";
        QTest::newRow("odoset") << "SortOdosets" << 2 << "Sort raw materials by Odoset";
        QTest::newRow("name") << "SortName" << 3 << "Sort raw materials by Name";
        QTest::newRow("formula 1") << "SortFormula1" << 4 << "Sort raw materials by Formula1";
        QTest::newRow("formula 10") << "SortFormula10" << 13 << "Sort raw materials by Formula10";
        QTest::newRow("formula 11") << "SortFormula11" << -1 << QString();
        QTest::newRow("formula 0") << "SortFormula0" << -1 << QString();
        // The number has to be written exactly as in the Command names; a leading zero is not read
        // as formula 1.
        QTest::newRow("formula 01") << "SortFormula01" << -1 << QString();
        QTest::newRow("formula") << "SortFormula" << -1 << QString();
        QTest::newRow("another case") << "sortname" << -1 << QString();
        QTest::newRow("unknown") << "SortColour" << -1 << QString();
    }
    void sortTakesItsColumnFromTheSender()
    {
        QFETCH(QString, name);
        QFETCH(int, gridColumn);
        QFETCH(QString, caption);
        // Four rows (Civet, Amber, Bergamot, Dill) that every key puts in
        // another order.
        const QList<std::pair<RawMaterial *, double>> prices { { &fx.civet, 4 }, { &fx.amber, 2 },
                                                                { &fx.bergamot, 1 }, { &fx.dill, 3 } };
        const char *const stockRefs[] = { "S2", "S4", "S3", "S1" };
        for (int i = 0; i < prices.size(); ++i) {
            // Changed in the store and not in fx, whose entries are only copies. This has to be
            // done before build(), so that both grids start from the altered materials.
            RawMaterial &stored = m_store.byGuid[prices[i].first->guid];
            stored.ArtPrice = prices[i].second;
            stored.StockRef6 = QLatin1String(stockRefs[i]);
        }
        // Run on two grids so that they start out identical. Civet is set first and only in
        // formula 10, which puts it in the top row while it has no quantity in formula 1.
        const auto build = [](FormulaGridModel &g) {
            g.removeEmptyRows();
            g.setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
            g.setFormulaName(2, QStringLiteral("Jasmine"), QStringLiteral("JAS00002"), QString(), false);
            g.setFormulaName(10, QStringLiteral("Iris"), QStringLiteral("IRI00010"), QString(), false);
            g.setData(fx.civet.guid, 10, 1, true, true);
            g.setData(fx.amber.guid, 1, 30, true, true);
            g.setData(fx.bergamot.guid, 1, 50, true, true);
            g.setData(fx.dill.guid, 1, 10, true, true);
            g.setData(fx.bergamot.guid, 10, 4, true, true);
            g.setData(fx.dill.guid, 10, 2, true, true);
            g.calculateParameters();
            g.updateCostExt(1);
            // Raised on purpose: the last check then proves that sorting does not clear the flag.
            g.setModified(true);
        };
        TempHistoryGrid grid;
        build(grid);
        // Sorted directly by the expected column. Comparing the two grids tests which column was
        // chosen, not how sorting itself works. For an ignored name it stays unsorted, so the
        // other grid must too.
        TempHistoryGrid expected;
        build(expected);
        if (gridColumn >= 0)
            expected.sortRows(gridColumn);
        Command command(name);
        // Picks the overload of sort() without arguments. It learns its column from the Command
        // that triggers it, so it has to be reached through this connection and not by a direct
        // call.
        connect(&command, &Command::triggered, &grid, qOverload<>(&FormulaGridModel::sort));
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        command.execute();
        QCOMPARE(grid.undoStack()->count(), gridColumn >= 0 ? 1 : 0);
        if (gridColumn >= 0)
            QCOMPARE(grid.undoStack()->command(0)->text(), caption);
        QCOMPARE(grid.order(), expected.order());
        QCOMPARE(reported.count(), 0);
        QVERIFY(grid.isModified());
    }

    // A score of 9 keeps a material, while 2 and 3 get it removed and named in the status. The
    // untranslated text says "material(s)"; the rows marked as translated load a catalogue that
    // gives proper singular and plural forms.
    void theApplicationReportNamesWhatWasRemoved_data()
    {
        QTest::addColumn<bool>("perfume");
        QTest::addColumn<int>("application");
        QTest::addColumn<int>("amberScore");
        QTest::addColumn<int>("bergamotScore");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("status");
        const QString perfume = QStringLiteral("alcoholic perfumes & colognes");
        QTest::newRow("nothing removed") << true << 0 << 9 << 9 << false << "Modified for " + perfume;
        QTest::newRow("one removed") << true << 0 << 2 << 9 << false
                                     << "Modified for " + perfume
                                            + QStringLiteral(" — removed 1 unsuitable material(s) with no "
                                                             "substitute: Amber");
        QTest::newRow("two removed") << true << 0 << 2 << 3 << false
                                     << "Modified for " + perfume
                                            + QStringLiteral(" — removed 2 unsuitable material(s) with no "
                                                             "substitute: Amber, Bergamot");
        QTest::newRow("one removed, in English") << true << 0 << 2 << 9 << true
                                                 << "Modified for " + perfume
                                                        + QStringLiteral(" — removed 1 unsuitable material with no "
                                                                         "substitute: Amber");
        QTest::newRow("two removed, in English") << true << 0 << 2 << 3 << true
                                                 << "Modified for " + perfume
                                                        + QStringLiteral(" — removed 2 unsuitable materials with no "
                                                                         "substitute: Amber, Bergamot");
        // The only row that reads the flavour scores, at an application number other than 0.
        QTest::newRow("a flavour application") << false << 13 << 9 << 9 << false
                                               << QStringLiteral("Modified for tobacco and snuff");
    }
    void theApplicationReportNamesWhatWasRemoved()
    {
        QFETCH(bool, perfume);
        QFETCH(int, application);
        QFETCH(int, amberScore);
        QFETCH(int, bergamotScore);
        QFETCH(bool, translated);
        QFETCH(QString, status);
        const auto score = [this, perfume, application](const RawMaterial &m, int value) {
            // All other applications get 7, so a lookup at a wrong number would meet 7 and not the
            // score under test.
            QVector<short> scores(21, 7);
            scores[application] = short(value);
            // Written to the stored material, and before fill() puts it into the grid. Only the
            // kind of scores asked for is set.
            RawMaterial &stored = m_store.byGuid[m.guid];
            if (perfume)
                stored.Perfume = scores;
            else
                stored.Flavour = scores;
        };
        score(fx.amber, amberScore);
        score(fx.bergamot, bergamotScore);
        QTranslator english;
        // Installed before the operation, because the status text is put together while it runs.
        if (translated) {
            QVERIFY(english.load(QStringLiteral(BRELVIK_TEST_PLURAL_CATALOGUE)));
            QCoreApplication::installTranslator(&english);
        }
        TempHistoryGrid grid;
        fill(grid);
        QSignalSpy reported(&grid, &FormulaGridModel::lastAction);
        grid.modifyForApplication(perfume, application);
        // Taken out as soon as the operation has produced its texts, so the comparisons and later
        // rows run without it. When none was installed the call has nothing to remove.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(grid.undoStack()->count(), 1);
        QCOMPARE(grid.undoStack()->command(0)->text(),
                 QStringLiteral("Modify for ") + (perfume ? QStringLiteral("alcoholic perfumes & colognes")
                                                          : QStringLiteral("tobacco and snuff")));
        QCOMPARE(lastStatus(reported), status);
        QVERIFY(grid.isModified());
    }

private:
    // Shared by all tests and refilled by init(). Tests reach into it through byGuid to alter a
    // material already stored.
    FakeMaterialsStore m_store;
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file has
// no header from which it could be built in separately.
BRELVIK_TEST_MAIN(TestGridOperations)
#include "tst_gridoperations.moc"
