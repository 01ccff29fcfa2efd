/*
 * Drives the presenter's quantity, total, rounding, price factor, code number and mixing actions
 * with scripted answers, then checks the questions asked, the grid and the global Values. One
 * started presenter serves the whole class. init() resets the grid, undo stack, messages and price
 * factor, but not the current material, round-off value, exchange rate, unit or code number, so
 * the tests that change the round-off value or the price terms put them back themselves.
 * startFormula() fills column 1 through the presenter's own new-formula action, while putFormula()
 * opens a ready formula in another column.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include "Currency.h"
#include "Holder.h"
#include "KVFileFormulasService.h"
#include "MeasureUnits.h"
#include "UndoStack.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

} // namespace

// Adding and editing quantities, new totals, rounding, the price factor, the
// formula code number and mixing into formula 1, as the main presenter asks
// for them; the test answers the questions.
class TestQuantities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Has to stay the first slot: Qt Test runs them in declared order, and init() leaves in
    // currentMaterialHolder what an earlier test put there.
    void addWithoutACurrentMaterialDoesNothing();
    void addToAMaterialAlreadyHeld();
    void addAMaterialWithoutQuantitySelectsAndEdits();
    void addAMaterialNotInTheGrid();
    void addWithoutAFormulaOffersANewOne();
    void editTheSelectedCell();
    void newTotal_data();
    void newTotal();
    void roundOff();
    void roundOffValue();
    void priceFactor();
    void savedMaterialReachesTheFigures();
    void savedMaterialKeepsTheHistory();
    void pricesInOtherTerms_data();
    void pricesInOtherTerms();
    void formulaCodeReset();
    void mixFromCurrent();
    void mixFromAColumnCommand();

private:
    BrelvikPresenter *presenter() const { return m_app.presenter(); }
    FormulaGridModel *grid() const { return m_app.grid(); }
    ScriptedRequests &asked() const { return *m_app.requests; }
    // Counts from 1 like the ids: 1 is the rose at 2.0, 2 the geranium at 0.5 and 3 the vanillin
    // at 0.25. Other numbers are outside the list.
    const RawMaterial &stored(int n) const { return m_app.stored.at(n - 1); }
    void select(int row, int column)
    {
        // Formula columns count from 1 while the grid has other columns before them; formula 1 is
        // grid column 4, as savedMaterialKeepsTheHistory() reads it.
        presenter()->onSelectedCell(grid()->index(row, column + FormulaGridModel::FormulaColumnOffset));
    }
    // Column 1 holds a new formula with the given quantities of the stored
    // materials 1, 2 ...; its first cell is selected.
    void startFormula(const QString &name, const QList<double> &quantities);
    // Column c (2 to 10) holds a formula with the given quantities.
    void putFormula(int c, const QString &name, const QList<double> &quantities);

    StartedPresenter m_app;
};

void TestQuantities::initTestCase()
{
    m_app.start();
    // These prices are built into the expected numbers below: 10 of the first and 30 of the second
    // cost 20 + 15 = 35, or 0.875 a unit.
    m_app.store({ pricedMaterial(1, "ROSE ABSOLUTE", 2.0), pricedMaterial(2, "GERANIUM OIL", 0.5),
                  pricedMaterial(3, "VANILLIN", 0.25) });
}

void TestQuantities::init()
{
    grid()->clearAll();
    grid()->undoStack()->clear();
    asked().reset();
    for (const char *name : { "ErrorCaption", "Error", "Message", "Status" })
        global(name) = QString();
    global("PriceFactor") = 1;
}

void TestQuantities::startFormula(const QString &name, const QList<double> &quantities)
{
    // onNewFile() asks for the formula name, so the answer has to be in place first.
    asked().answers = { name };
    presenter()->onNewFile();
    QVERIFY(!grid()->formulaCode(1).isEmpty());
    for (int i = 0; i < quantities.size(); ++i) {
        // The row is made before a quantity is put in it. Quantity i goes to stored material i +
        // 1, so the list may have at most three entries; an empty list makes a formula without
        // rows.
        grid()->addMaterial(stored(i + 1).guid);
        grid()->setData(stored(i + 1).guid, 1, quantities.at(i), true, true);
    }
    grid()->calculateParameters();
    select(0, 1);
    // Done last, so that the first caption a test sees is from its own question and not the one
    // for the name.
    asked().reset();
}

void TestQuantities::putFormula(int c, const QString &name, const QList<double> &quantities)
{
    auto *lines = new FormulaData(QString());
    for (int i = 0; i < quantities.size(); ++i)
        lines->lines << MaterialPair(stored(i + 1), quantities.at(i));
    Formula f(lines, Formular());
    f.Name = name;
    // The first three letters plus a fixed number: SEVEN gives SEV00001. The helper does not
    // select the column, so a test that needs it current calls select() afterwards.
    f.Code = name.left(3) + "00001";
    grid()->openFormula(f, c);
}

// Runs first: nothing has made a material current yet.
void TestQuantities::addWithoutACurrentMaterialDoesNothing()
{
    presenter()->onAddMaterial();
    QVERIFY(asked().captions.isEmpty());
    // Column 1 is empty here too, yet no new formula is offered as in
    // addWithoutAFormulaOffersANewOne(): the missing material is found first.
    QVERIFY(grid()->formulaCode(1).isEmpty());
}

void TestQuantities::addToAMaterialAlreadyHeld()
{
    startFormula("Held", { 2.5 });
    currentMaterialHolder.set(stored(1));

    // Refused: no amount is asked.
    asked().answers = { false };
    presenter()->onAddMaterial();
    QCOMPARE(asked().captions, QStringList { "Add material" });
    QCOMPARE(asked().texts.value(0),
             QString("You already have 2.5000\n of 'ROSE ABSOLUTE'\nDo you want to add new amount?"));
    QCOMPARE(grid()->quantity(stored(1), 1), 2.5);

    asked().reset();
    // Yes to the first question, then the amount: 2.5 + 1.5 = 4.0. The amount is text because the
    // box also takes letters such as Q.
    asked().answers = { true, QString("1.5") };
    presenter()->onAddMaterial();
    QCOMPARE(asked().captions, (QStringList { "Add material", "Add material" }));
    QCOMPARE(asked().texts.value(1),
             QString("ROSE ABSOLUTE\nPrice: 2/g\n\nEnter 'Q' for Quantity Sufficient to add enough to make "
                     "up to a total of 100\n\n"));
    QCOMPARE(asked().defaults.value(1).toString(), QString());
    QCOMPARE(grid()->quantity(stored(1), 1), 4.0);
}

void TestQuantities::addAMaterialWithoutQuantitySelectsAndEdits()
{
    startFormula("Select", { 3 });
    // The material gets a row but no quantity in column 1, the case between "already held" and
    // "not in the grid": the presenter selects that cell and opens the edit question instead of
    // the add question.
    grid()->addMaterial(stored(2).guid);
    const int row = grid()->findRow(stored(2));
    // Neither missing (-1) nor the first row, which startFormula() selected, so the selection
    // checked below must have moved.
    QVERIFY(row > 0);
    currentMaterialHolder.set(stored(2));

    asked().answers = { QString("7") };
    presenter()->onAddMaterial();
    const QModelIndex selected =
        presenter()->value("SelectedCell")->variant().value<QModelIndex>();
    QCOMPARE(selected.row(), row);
    QCOMPARE(selected.column(), 1 + FormulaGridModel::FormulaColumnOffset);
    QCOMPARE(asked().captions, QStringList { "Edit Quantity" });
    QVERIFY2(asked().texts.value(0).startsWith("GERANIUM OIL\nPrice: "), qPrintable(asked().texts.value(0)));
    QCOMPARE(grid()->quantity(stored(2), 1), 7.0);
}

void TestQuantities::addAMaterialNotInTheGrid()
{
    // With a price factor the asked price is the factored one.
    startFormula("Fresh", { 10 });
    // The factor changes only the price in the question, 0.25 x 2 = 0.5, while the quantities add
    // up as typed, 10 + 5 = 15.
    global("PriceFactor") = 2;
    currentMaterialHolder.set(stored(3));
    asked().answers = { QString("5") };
    presenter()->onAddMaterial();
    QCOMPARE(asked().captions, QStringList { "Add material" });
    QVERIFY2(asked().texts.value(0).startsWith("VANILLIN\nPrice: 0.5/g\n"), qPrintable(asked().texts.value(0)));
    QCOMPARE(grid()->quantity(stored(3), 1), 5.0);
    QCOMPARE(grid()->total(1), 15.0);
}

void TestQuantities::addWithoutAFormulaOffersANewOne()
{
    currentMaterialHolder.set(stored(3));
    asked().answers = { false };
    presenter()->onAddMaterial();
    QCOMPARE(asked().captions, QStringList { "Start New Formula?" });
    QCOMPARE(asked().texts.value(0),
             QString("Please make sure there is a formula in Column Formula '1' before trying to 'ADD' "
                     "Materials to it\n\nDo you want to start a New Formula Now?"));
    QVERIFY(grid()->formulaCode(1).isEmpty());

    asked().reset();
    asked().answers = { true, QString("Started") };
    presenter()->onAddMaterial();
    // Only the name is asked after the yes; no amount for the current material follows. The name
    // typed is stored in capitals.
    QCOMPARE(asked().captions, (QStringList { "Start New Formula?", "New formula name" }));
    QCOMPARE(grid()->formulaName(1), QString("STARTED"));
}

void TestQuantities::editTheSelectedCell()
{
    startFormula("Edit", { 10, 30 });
    select(1, 1);
    const QString price = grid()->index(1, FormulaGridModel::PriceColumn).data().toString();
    asked().answers = { QString("12") };
    presenter()->onEdit();
    QCOMPARE(asked().captions, QStringList { "Edit Quantity" });
    QCOMPARE(asked().defaults.value(0).toString(), QString("30.0000"));
    QCOMPARE(asked().texts.value(0),
             "GERANIUM OIL\nPrice: " + price
                 + "/g\n\nEnter New Quantity, or:\nQ - to add up to 100\nR - to remove the line\n"
                   "S - to suggest similar materials");
    QCOMPARE(grid()->quantity(stored(2), 1), 12.0);

    // "R" removes the line.
    asked().answers = { QString("R") };
    presenter()->onEdit();
    QCOMPARE(grid()->findRow(stored(2)), -1);

    // A column without a formula asks nothing.
    asked().reset();
    select(0, 6);
    presenter()->onEdit();
    QVERIFY(asked().captions.isEmpty());
}

void TestQuantities::newTotal_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("column");
    // An empty command means the presenter's own CalculateTotal, which takes the selected column.
    // Column 1 is selected in both rows, so in the second the 7 in the command name has to win.
    QTest::newRow("own command, current column") << "" << 1;
    QTest::newRow("column 7's command") << "CalculateTotal7" << 7;
}

void TestQuantities::newTotal()
{
    QFETCH(QString, command);
    QFETCH(int, column);
    startFormula("Total", { 10, 30 });
    putFormula(7, "SEVEN", { 2, 3 });
    select(0, 1);
    // Taken before the command, as the question proposes the old total: 10 + 30 = 40 in column 1,
    // 2 + 3 = 5 in column 7.
    const double before = grid()->total(column);
    const int other = column == 1 ? 7 : 1;
    const double otherTotal = grid()->total(other);

    asked().answers = { 80.0 };
    if (command.isEmpty())
        presenter()->command("CalculateTotal")->execute();
    else
        globalCommand(command)->execute();
    QCOMPARE(asked().captions, QStringList { QString("Calculate New Total Col: %1").arg(column) });
    QCOMPARE(asked().defaults.value(0).toDouble(), before);
    QCOMPARE(asked().minimums.value(0).toDouble(), 0.0);
    QCOMPARE(asked().maximums.value(0).toDouble(), 9000000.0);
    QCOMPARE(asked().texts.value(0),
             grid()->formulaName(column)
                 + "\n\nEnter a new total for Samples, Mixing or Printing.\n\n"
                   "Tip: <Calculate>/<Round Off> to 100 and <Save>\nbefore calculating smaller quantities.\n"
                   "'0' will set all materials to 0.0000.");
    QCOMPARE(grid()->total(column), 80.0);
    QCOMPARE(grid()->total(other), otherTotal);
}

void TestQuantities::roundOff()
{
    startFormula("Round", { 10, 30.5 });
    presenter()->onRoundOff();
    // The total of 10 + 30.5 = 40.5 is brought to the round-off value, which is 100 unless
    // setRoundOff() changed it.
    QCOMPARE(grid()->total(1), 100.0);

    // Decimals are rounded off in formula 1 only.
    putFormula(2, "TWO", { 1.25 });
    select(0, 2);
    // The step count shows whether the grid was edited. It is taken after the set-up, which may
    // push steps of its own.
    const int steps = grid()->undoStack()->count();
    presenter()->onRoundOffDecimal();
    QCOMPARE(grid()->undoStack()->count(), steps);
}

void TestQuantities::roundOffValue()
{
    MainForm &form = *m_app.form;
    const QString caption = form.caption("RoundOffValue");

    // Unchanged: only the notice.
    presenter()->setRoundOff(100);
    QCOMPARE(globalText("Message"), QString("No changes have been made"));
    QCOMPARE(form.caption("RoundOffValue"), caption);
    QCOMPARE(globalText("Status"), QString());

    // A new value changes the setting only: the selected formula keeps its
    // quantities, and no other column is asked to be rounded off.
    startFormula("Kept", { 10, 30 });
    putFormula(2, "TWO", { 1, 2 });
    select(0, 2);
    asked().reset();
    const int steps = grid()->undoStack()->count();
    asked().answers = { 50.0 };
    presenter()->onRoundOffValue();
    QCOMPARE(grid()->undoStack()->count(), steps);
    QCOMPARE(grid()->total(1), 40.0);
    QCOMPARE(globalText("ErrorCaption"), QString());
    QCOMPARE(asked().captions, QStringList { "Formula Round Off To Total" });
    QCOMPARE(asked().texts.value(0),
             QString("This is the value that a formula total is rounded off to,\n we suggest 100 or 101, 1000, "
                     "1010 etc\n"));
    QCOMPARE(asked().defaults.value(0).toDouble(), 100.0);
    QCOMPARE(asked().minimums.value(0).toDouble(), 0.0001);
    QCOMPARE(asked().maximums.value(0).toDouble(), 1000000.0);
    QCOMPARE(global("RoundOff").variant().toDouble(), 50.0);
    QCOMPARE(form.caption("RoundOffValue"), QString("Round off Formula '1' Value 50"));
    QCOMPARE(globalText("Status"), QString("Changed Round Off value to 50"));
    select(0, 1);
    // Even with formula 1 current, a new value leaves its total at 40; the quantities wait for
    // onRoundOff().
    presenter()->setRoundOff(60);
    QCOMPARE(grid()->total(1), 40.0);
    QCOMPARE(grid()->undoStack()->count(), steps);
    presenter()->setRoundOff(50);

    // "Q" now fills formula 1 up to 50.
    grid()->clearAll();
    startFormula("Fill", { 10, 30 });
    currentMaterialHolder.set(stored(3));
    asked().answers = { QString("Q") };
    presenter()->onAddMaterial();
    QVERIFY2(asked().texts.value(0).endsWith("make up to a total of 50\n\n"), qPrintable(asked().texts.value(0)));
    // Q takes what is missing up to the round-off value: 50 - (10 + 30) = 10.
    QCOMPARE(grid()->quantity(stored(3), 1), 10.0);
    QCOMPARE(grid()->total(1), 50.0);

    presenter()->setRoundOff(100);
    QCOMPARE(grid()->roundOffValue(), 100.0);
}

void TestQuantities::priceFactor()
{
    startFormula("Priced", { 10, 30 });
    Currency *currency = Singleton<Currency>::instance();
    const QString sign = currency->displayedSign();
    // The cost is (10 x 2 + 30 x 0.5) / 40 = 0.875 a unit, turned into the shown currency; the
    // factor of 1.1 makes it 0.9625 before that conversion.
    const double perUnit = currency->toDisplayedPrice(35.0 / 40);
    QCOMPARE(globalText("TotalPrice"), sign + QString::number(perUnit, 'f', 4) + "/g");

    asked().answers = { 1.1 };
    presenter()->onEditPriceFactor();
    QCOMPARE(asked().captions, QStringList { "Price Factor" });
    QCOMPARE(asked().texts.value(0),
             QString("The Price Factor to show.\n\n1 = Actual Raw Material Cost\n1.10 = Raw Material Cost plus "
                     "10%\n2 = Double the Raw Material Cost\n"));
    QCOMPARE(asked().minimums.value(0).toDouble(), 1.0);
    QCOMPARE(m_app.form->caption("EditPriceFactor"), QString("Price Factor (1.1)"));
    QCOMPARE(globalText("TotalPrice"), sign + QString::number(perUnit * 1.1, 'f', 4) + "/g");
    QCOMPARE(globalText("Status"), QString("Changed Price Factor value to 1.1"));

    presenter()->setPriceFactor(1.1);
    QCOMPARE(globalText("Message"), QString("No changes have been made"));
}

// A material saved in the service area with a new price: the rows of the
// formulas open in the grid show it and their figures follow, while the
// quantities stay and nothing counts as an edit of the formulas.
void TestQuantities::savedMaterialReachesTheFigures()
{
    startFormula("Resaved", { 10, 30 });
    putFormula(3, "Second", { 4 });
    select(0, 1);
    Currency *currency = Singleton<Currency>::instance();
    const auto shownPrice = [currency](double perUnit) {
        return currency->displayedSign()
               + QString::number(currency->toDisplayedPrice(perUnit), 'f', 4) + "/g";
    };
    const int row = grid()->findRow(stored(1));
    const auto quantities = [this, row] {
        // Grid columns 4 and 6 are formulas 1 and 3 with the offset of 3, read as the text shown.
        return QStringList { grid()->index(row, 4).data().toString(),
                             grid()->index(row, 6).data().toString() };
    };
    QCOMPARE(globalText("TotalPrice"), shownPrice(35.0 / 40));
    const bool modified = grid()->isModified();
    const int steps = grid()->undoStack()->count();
    const QStringList before = quantities();

    RawMaterial rose = rmService()->materialById(1);
    // Runs at any return, so a failed check does not leave the price at 4.0 for later tests that
    // count on 2.0. RMSaved is set again so that the restored price is announced as well.
    const auto restore = qScopeGuard([&rose] {
        rose.ArtPrice = 2.0;
        rmService()->saveMaterial(rose, true);
        global("RMSaved") = 1;
    });
    rose.ArtPrice = 4.0;
    QVERIFY(rmService()->saveMaterial(rose, true));
    // The save is announced through this Value, so it has to come after the save, when the service
    // already holds the new price.
    global("RMSaved") = 1;

    QCOMPARE(grid()->index(row, FormulaGridModel::PriceColumn).data().toString(),
             QString::number(currency->toDisplayedPrice(4.0), 'f', 4));
    // (10 x 4 + 30 x 0.5) / 40, and formula 3 of the material alone.
    QCOMPARE(grid()->pricePerUnit(1), 55.0 / 40);
    QCOMPARE(grid()->pricePerUnit(3), 4.0);
    QCOMPARE(globalText("TotalPrice"), shownPrice(55.0 / 40));
    QCOMPARE(quantities(), before);
    QCOMPARE(grid()->total(1), 40.0);
    QCOMPARE(grid()->undoStack()->count(), steps);
    QCOMPARE(grid()->isModified(), modified);
}

// A save in the service area may change what a material's guid is made of
// (here its stock reference): the steps of the history still find its row.
void TestQuantities::savedMaterialKeepsTheHistory()
{
    startFormula("Kept", { 10, 30 });
    const int row = grid()->findRow(stored(1));
    RawMaterial rose = rmService()->materialById(1);
    // Kept as a separate copy because rose itself is changed below, and the guard needs the text
    // from before.
    const QString reference = rose.StockRef6;
    const auto restore = qScopeGuard([&rose, reference] {
        rose.StockRef6 = reference;
        rmService()->saveMaterial(rose, false);
        global("RMSaved") = 1;
    });
    const auto saveWithReference = [&rose](const QString &text) {
        rose.StockRef6 = text;
        QVERIFY(rmService()->saveMaterial(rose, false));
        global("RMSaved") = 1;
    };

    // Makes a step from 10 to 12 while the old reference holds; the undo after the save has to
    // find the same row and bring back 10.
    grid()->editCell(stored(1), 1, "12");
    QCOMPARE(grid()->index(row, 4).data().toString(), QString("12.0000"));
    saveWithReference("NEW1");
    grid()->undoStack()->undo();
    QCOMPARE(grid()->index(row, 4).data().toString(), QString("10.0000"));
    QCOMPARE(grid()->total(1), 40.0);

    // Steps made after such a save find the row too.
    grid()->roundOff(1, 100);
    QCOMPARE(grid()->rowCount(), 2);
    QCOMPARE(grid()->total(1), 100.0);
    saveWithReference("NEW2");
    grid()->undoStack()->undo();
    // Still two rows: a step that looked for an outdated guid could add a row or miss one.
    QCOMPARE(grid()->rowCount(), 2);
    QCOMPARE(grid()->index(row, 4).data().toString(), QString("10.0000"));
    QCOMPARE(grid()->total(1), 40.0);
}

void TestQuantities::pricesInOtherTerms_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("perUnit"); // stored units in one shown unit
    QTest::newRow("dollars per gram") << 1.0 << "g" << 1.0;
    QTest::newRow("another currency") << 0.9 << "g" << 1.0;
    QTest::newRow("per kilogram") << 1.0 << "kg" << 1000.0;
    QTest::newRow("another currency per kilogram") << 0.9 << "kg" << 1000.0;
}

// The formula's price and the price asked about on adding a material are in
// the shown currency and per shown unit, each turned once; after a change of
// the rate they follow at once.
void TestQuantities::pricesInOtherTerms()
{
    QFETCH(double, rate);
    QFETCH(QString, unit);
    QFETCH(double, perUnit);
    Currency *currency = Singleton<Currency>::instance();
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    // Rate and unit belong to objects shared by the whole run, so they go back even when a check
    // fails. onCurrencyChanged() comes last, when both are set, so that the presenter works with
    // the final terms.
    const auto restore = qScopeGuard([this, currency, units] {
        currency->setExchangeRate(1.0);
        units->setDisplayedUnit("g");
        presenter()->onCurrencyChanged();
    });
    currency->setExchangeRate(rate);
    units->setDisplayedUnit(unit);
    presenter()->onCurrencyChanged();
    const QString sign = currency->displayedSign();

    startFormula("Terms", {});
    grid()->addMaterial(stored(1).guid);
    grid()->addMaterial(stored(2).guid);
    // Quantities are entered in the shown unit, so 10 g becomes 10 / 1000 = 0.01 under kg. In the
    // last data row the price is then 0.875 x 0.9 x 1000 = 787.5 per kg.
    grid()->setData(stored(1).guid, 1, 10 / perUnit, true, true);
    grid()->setData(stored(2).guid, 1, 30 / perUnit, true, true);
    grid()->calculateParameters();
    select(0, 1);
    // 10 g at 2 and 30 g at 0.5 a gram: 35 for 40 g.
    QCOMPARE(globalText("TotalPrice"),
             sign + QString::number(35.0 / 40 * rate * perUnit, 'f', 4) + "/" + unit);

    currentMaterialHolder.set(stored(3));
    // The amount is refused because only the text of the question matters here. In the last data
    // row it gives 0.25 x 0.9 x 1000 = 225 per kg.
    asked().answers = { false };
    presenter()->onAddMaterial();
    QVERIFY2(asked().texts.value(0).startsWith(
                 QString("VANILLIN\nPrice: %1/%2\n").arg(QString::number(0.25 * rate * perUnit, 'g'), unit)),
             qPrintable(asked().texts.value(0)));

    // The formula stays open while the rate doubles, so its price has to be worked out from the
    // stored one; converting the shown price again would apply the rate twice.
    currency->setExchangeRate(rate * 2);
    presenter()->onCurrencyChanged();
    QCOMPARE(globalText("TotalPrice"),
             sign + QString::number(35.0 / 40 * rate * 2 * perUnit, 'f', 4) + "/" + unit);
}

void TestQuantities::formulaCodeReset()
{
    // The spy has to listen before the command's title changes, or that change is missed.
    QSignalSpy titles(presenter()->command("FormulaCodeReset"), &Command::textChanged);
    asked().answers = { 500 };
    presenter()->onFormulaCodeReset();
    QCOMPARE(asked().captions, QStringList { "Reset Formula Code Number" });
    QCOMPARE(asked().maximums.value(0).toInt(), 99999);
    QCOMPARE(globalText("Status"), QString("Formula code reset to 500"));
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), QString("Formula Code Reset (500)"));

    startFormula("Rose", {});
    // The number set is the last one used: after 500 the next formula takes 501, behind the first
    // three letters of its name in capitals.
    QCOMPARE(grid()->formulaCode(1), QString("ROS00501"));
    // The store's new number came back: 501 is no change.
    presenter()->resetFormulaCode(501);
    QCOMPARE(globalText("Message"), QString("No changes have been made"));
    QCOMPARE(titles.last().at(0).toString(), QString("Formula Code Reset (501)"));
}

void TestQuantities::mixFromCurrent()
{
    // Column 1 current: nothing.
    startFormula("Base", { 10 });
    // Formula 1 is the target of mixing, so as the current column it is no source: neither a
    // question nor the help text appears.
    presenter()->onMixFromCurrent();
    QVERIFY(asked().captions.isEmpty());
    QCOMPARE(globalText("ErrorCaption"), QString());

    // Column 4 current with an empty column 1: the help text.
    grid()->clearAll();
    putFormula(4, "FOUR", { 1, 2 });
    select(0, 4);
    presenter()->onMixFromCurrent();
    QVERIFY(asked().captions.isEmpty());
    // The source in column 4 is filled but the target is empty, so the help text comes in place of
    // the amount question.
    QCOMPARE(globalText("ErrorCaption"), QString("Information!\tMix Compounds Into Column Formula '1'"));
    QVERIFY(globalText("Error").startsWith("'MIX' is to mix compounds from Columns '2'-'10'"));
    QVERIFY(!globalText("Error").contains("'5'"));
}

void TestQuantities::mixFromAColumnCommand()
{
    startFormula("Mixed", { 10 });
    putFormula(4, "FOUR", { 1, 3 });
    // The proposed amount is the source's total, 1 + 3 = 4. Answering 8 doubles its lines to 2 and
    // 6, so material 1 goes from 10 to 12 and material 2 comes in with 6, 18 in total.
    asked().answers = { 8.0 };
    // Column 1 is current at this point; the 4 in the command name picks the source.
    globalCommand("MixFrom4")->execute();
    QCOMPARE(asked().captions, QStringList { "Mix from Formula Column '4' into Formula '1'" });
    QCOMPARE(asked().texts.value(0),
             QString("You have chosen to mix the materials of the formula: - FOUR\ninto the formula in Column "
                     "Formula '1'\n\nEnter quantity: \n"));
    QCOMPARE(asked().defaults.value(0).toDouble(), 4.0);
    QCOMPARE(asked().maximums.value(0).toDouble(), 999999.9999);
    QCOMPARE(grid()->quantity(stored(1), 1), 12.0);
    QCOMPARE(grid()->quantity(stored(2), 1), 6.0);
    QCOMPARE(grid()->total(1), 18.0);
}

BRELVIK_TEST_MAIN(TestQuantities)
#include "tst_quantities.moc"
