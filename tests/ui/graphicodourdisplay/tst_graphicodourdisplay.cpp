/*
 * Drives the odour page through its widgets and its presenter. A test adds materials to a Grid and
 * puts a column number into the global value CurrentFColumn; the presenter then fills the model
 * "Graph", the labels and the slider, which the test reads back. The Dock with its widgets lives
 * for the whole run, while init() and cleanup() give each case, and each data row, a Grid of its
 * own. Materials must be added before their column is shown, because setting the same column again
 * does not read the grid anew. One slider step is a tenth of an hour, and animation ticks are
 * fired by hand.
 */
#include "ChartView.h"
#include "Command.h"
#include "FireTimer.h"
#include "FormulaPanelsFixture.h"
#include "GraphicOdourDisplay.h"
#include "OdourPresenter.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using namespace FormulaPanelsFixture;

namespace {

// Serves both as the key for finding the page in the Dock and as the object name that the page
// must carry.
const QString Page = QStringLiteral("GraphicOdourDisplay");

} // namespace

class TestGraphicOdourDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formIsBound();
    void lifeDecidesTheChart_data();
    void lifeDecidesTheChart();
    void adjustedLifeUsesTheLifeSum();
    void lifeLabelAndRange_data();
    void lifeLabelAndRange();
    void emptyOrInvalidColumns_data();
    void emptyOrInvalidColumns();
    void timeField_data();
    void timeField();
    void autoElapse();
    void gridEditStopsTheAnimation();
    void sameColumnAndChanged();
    void equalSharesKeepLetterOrder();
    void pastItsLifeALineTakesAway();
    void pieAndBars();
    void screenshot();

private:
    // The chart's rows as "C - 30.0" texts, largest share first.
    QStringList chartRows() const;
    QStringList positiveChartRows() const;
    void showColumn(int c);

    // Made once in initTestCase(). The raw pointers further down are borrowed from the Dock and
    // the presenter and are not deleted here.
    std::unique_ptr<Dock> dock;
    // Replaced for every case and every data row.
    std::unique_ptr<Grid> grid;
    OdourPresenter *presenter = nullptr;
    QStandardItemModel *graph = nullptr;
    ChartView *chart = nullptr;
    QSlider *slider = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
    QLabel *life = nullptr;
    QLabel *impact = nullptr;
};

// Looks up once what the cases share. If a check in here fails, Qt Test runs none of them, so they
// can use the pointers without testing them again.
void TestGraphicOdourDisplay::initTestCase()
{
    dock = std::make_unique<Dock>();
    QVERIFY(qobject_cast<GraphicOdourDisplay *>(dock->page(Page)));
    presenter = FormulaPanelsFixture::presenter<OdourPresenter>("OdourPresenter");
    QVERIFY(presenter);
    // The presenter hands out its model under a general type; the tests need the standard item
    // model to read rows, colours and tool tips.
    graph = qobject_cast<QStandardItemModel *>(presenter->model("Graph"));
    QVERIFY(graph);
    chart = dock->child<ChartView>(Page, "piewView");
    slider = dock->child<QSlider>(Page, "verticalSlider");
    field = dock->child<QLineEdit>(Page, "lineEdit_2");
    button = dock->child<QPushButton>(Page, "pushButton_2");
    life = dock->child<QLabel>(Page, "label_6");
    impact = dock->child<QLabel>(Page, "label_5");
    QVERIFY(chart && slider && field && button && life && impact);
    // The cases send mouse clicks and keys, which need a page that is on screen.
    QVERIFY(dock->showExposed(Page));
}

// Runs before every data row too, so a row never sees the materials of the row before it.
void TestGraphicOdourDisplay::init()
{
    grid = std::make_unique<Grid>();
    grid->publish();
    grid->keepHistory();
}

void TestGraphicOdourDisplay::cleanup()
{
    // The presenter outlives the case: an animation left running would move the slider during the
    // next one.
    if (presenter->command("AutoElapse")->isChecked())
        presenter->command("AutoElapse")->setChecked(false);
    // Nothing the page does is an edit of the grid.
    if (grid)
        grid->checkUnedited();
    // Dropped here rather than in init(): assigning a new Grid there would build it while the old
    // one still existed.
    grid.reset();
}

// Column 0 holds the label of a row. When the column on display has lines that take part, there
// are 26 rows, one for each letter, including those at 0 %; otherwise there are none.
QStringList TestGraphicOdourDisplay::chartRows() const
{
    QStringList rows;
    for (int row = 0; row < graph->rowCount(); ++row)
        rows << graph->index(row, 0).data().toString();
    return rows;
}

QStringList TestGraphicOdourDisplay::positiveChartRows() const
{
    QStringList rows;
    for (int row = 0; row < graph->rowCount(); ++row) {
        // Decided by the number in column 1, not by the label: a share of 0.04 would count
        // although its label reads 0.0.
        if (graph->index(row, 1).data().toDouble() > 0)
            rows << graph->index(row, 0).data().toString();
    }
    return rows;
}

// The presenter follows the global value at once, so callers can compare straight after the call.
// Setting the number already shown leaves the page alone, see sameColumnAndChanged().
void TestGraphicOdourDisplay::showColumn(int c)
{
    *global("CurrentFColumn") = c;
}

void TestGraphicOdourDisplay::formIsBound()
{
    QCOMPARE(dock->page(Page)->objectName(), Page);
    QCOMPARE(chart->model(), static_cast<QAbstractItemModel *>(graph));
    QCOMPARE(chart->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(button->isCheckable());
    QCOMPARE(presenter->animationTimer()->objectName(), QString("autoElapseTimer"));
    // The timer exists from the start but must rest until the button is pressed. It is a repeating
    // one, as a single press has to drive many ticks.
    QVERIFY(!presenter->animationTimer()->isActive());
    QVERIFY(!presenter->animationTimer()->isSingleShot());
    // The page starts as a pie.
    QVERIFY(dock->child<QRadioButton>(Page, "rbPie")->isChecked());
    QCOMPARE(chart->chartType(), 0);
}

void TestGraphicOdourDisplay::lifeDecidesTheChart_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("hours");
    QTest::addColumn<QStringList>("rows");

    // Ordered as the chart orders its rows, the largest share first, not in the order in which the
    // material lists its letters.
    const QStringList own { "F - 70.0", "C - 30.0" };
    // One material of 10 h life: at quantity 1 its adjusted life is 10 h.
    QTest::newRow("1 g at the start") << 1.0 << 0.0 << own;
    QTest::newRow("1 g mid-way") << 1.0 << 5.0 << own;
    QTest::newRow("1 g just before its life") << 1.0 << 9.9 << own;
    // When the elapsed time reaches the adjusted life, nothing of the line is left: (10 - 10) / 10
    // = 0, so no row has a positive share.
    QTest::newRow("1 g at its life") << 1.0 << 10.0 << QStringList();
    // At 100 g the sum of the lives is 1000 and the adjusted life about
    // 19.8 h, beyond the slider's end.
    QTest::newRow("100 g at the slider's end") << 100.0 << 10.0 << own;
}

void TestGraphicOdourDisplay::lifeDecidesTheChart()
{
    QFETCH(double, quantity);
    QFETCH(double, hours);
    QFETCH(QStringList, rows);

    // The arguments of odourMaterial() are followed here by the quantity, which goes into column 1
    // and must be in place before that column is shown.
    grid->add(odourMaterial(1, 10, 1, { { 'C', 30 }, { 'F', 70 } }), quantity);
    showColumn(1);
    QCOMPARE(life->text(), QString("10Hours"));
    QCOMPARE(slider->maximum(), 100);

    // 9.9 h is slider position 99, which elapsedHours() turns back into 9.9.
    slider->setValue(int(hours * 10));
    QCOMPARE(presenter->elapsedHours(), hours);
    QCOMPARE(positiveChartRows(), rows);
    QCOMPARE(chart->positiveRowCount(), rows.size());
    // At the end of the life there is no leading row, so the details of row 0 are compared just
    // for the rows that expect shares.
    if (!rows.isEmpty()) {
        // The model keeps a row for each letter although two of them have a share here. F leads
        // with 70, so row 0 must carry the colour at index 'F' - 'A' = 5 and the name of category
        // F.
        QCOMPARE(graph->rowCount(), 26);
        QCOMPARE(graph->index(0, 0).data(Qt::DecorationRole).value<QColor>(),
                 Odosets::colors.at('F' - 'A'));
        QCOMPARE(graph->index(0, 0).data(Qt::ToolTipRole).toString(),
                 Odosets::categoryName('F'));
        // Column 1 holds the bare number, "70", while the label in column 0 has one decimal,
        // "70.0".
        QCOMPARE(graph->index(0, 1).data().toString(), QString("70"));
    }
}

void TestGraphicOdourDisplay::adjustedLifeUsesTheLifeSum()
{
    // The expected results fit 2 * L * S / (L + S), where L is the material's life and S the sum
    // of quantity times life. With L = S = 10 that is 200 / 20 = 10; with S = 1000 it is 20000 /
    // 1010, about 19.8. The larger S is, the closer the result comes to twice the life.
    QCOMPARE(OdourPresenter::adjustedLife(10, 10), 10.0);
    QVERIFY(qFuzzyCompare(OdourPresenter::adjustedLife(10, 1000), 20000.0 / 1010));
    // A formula without life has no line that takes part.
    QVERIFY(!(OdourPresenter::adjustedLife(0, 0) > 0));
}

void TestGraphicOdourDisplay::lifeLabelAndRange_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("impactValue");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("impactText");

    // The life itself, not its rounded text, decides the format: 9.96 is below 10, so it keeps one
    // decimal and reads 10.0. The impact loses its decimals without rounding, 2.7 to 2.
    QTest::newRow("below 10 rounds up to 10.0") << 9.96 << 2.7 << "10.0Hours" << 100 << "2";
    QTest::newRow("below 10, one decimal") << 7.5 << 1.0 << "7.5Hours" << 75 << "1";
    QTest::newRow("10 has no decimals") << 10.0 << 3.0 << "10Hours" << 100 << "3";
    // The slider's end follows the label, not the exact life: 12.4 h is shown as 12, so the range
    // is 120 and not 124.
    QTest::newRow("above 10 rounded") << 12.4 << 0.5 << "12Hours" << 120 << "0";
    // A life of 0 still counts as a filled column, with a label, an impact and an enabled button,
    // but its slider has no way to go.
    QTest::newRow("no life") << 0.0 << 1.0 << "0.0Hours" << 0 << "1";
}

void TestGraphicOdourDisplay::lifeLabelAndRange()
{
    QFETCH(double, hours);
    QFETCH(double, impactValue);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    QFETCH(QString, impactText);

    grid->add(odourMaterial(1, hours, impactValue, { { 'C', 100 } }), 4);
    showColumn(1);
    QCOMPARE(life->text(), label);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(impact->text(), impactText);
    // The button depends on the column having quantities, not on the life, so it is enabled even
    // in the row without life.
    QVERIFY(button->isEnabled());
    QCOMPARE(field->text(), QString("0"));
    QCOMPARE(slider->value(), 0);

    if (hours == 0) {
        // Without life no line takes part, and the animation has no room.
        QVERIFY(chartRows().isEmpty());
        // The click does start the timer, though the slider runs from 0 to 0. The first tick finds
        // no room and must put back all three: the button, the command and the timer.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(presenter->animationTimer()->isActive());
        fireTimer(presenter->animationTimer());
        QVERIFY(!button->isChecked());
        QVERIFY(!presenter->command("AutoElapse")->isChecked());
        QVERIFY(!presenter->animationTimer()->isActive());
        QCOMPARE(slider->value(), 0);
    } else {
        QCOMPARE(positiveChartRows(), QStringList { "C - 100.0" });
    }
}

// Besides a column that has no quantities, the rows try numbers outside the formula columns, one
// on either side and a negative one.
void TestGraphicOdourDisplay::emptyOrInvalidColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("column without quantities") << 2;
    QTest::newRow("column 0") << 0;
    QTest::newRow("column 11") << 11;
    QTest::newRow("negative column") << -3;
}

void TestGraphicOdourDisplay::emptyOrInvalidColumns()
{
    QFETCH(int, column);
    grid->add(odourMaterial(1, 10, 1, { { 'C', 100 } }), 4);
    // A filled column is shown first and the slider moved to 3 h, so that the checks below see
    // these being cleared and not merely a page that was empty all along.
    showColumn(1);
    QVERIFY(!chartRows().isEmpty());
    slider->setValue(30);

    showColumn(column);
    QVERIFY(chartRows().isEmpty());
    QCOMPARE(chart->positiveRowCount(), 0);
    QVERIFY(!button->isEnabled());
    QCOMPARE(field->text(), QString("0"));
    QCOMPARE(slider->value(), 0);
    // Both labels are blank here, unlike the column without life in lifeLabelAndRange(), which
    // shows "0.0Hours".
    QCOMPARE(life->text(), QString());
    QCOMPARE(impact->text(), QString());
}

void TestGraphicOdourDisplay::timeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("hours");

    // A text that is accepted stays as typed, "2.5". One that is refused is replaced by the time
    // at the slider in two decimals, "2.50", which is how the table tells the two apart.
    QTest::newRow("within the life") << "2.5" << "2.5" << 25 << 2.5;
    QTest::newRow("the end itself") << "7.5" << "7.5" << 75 << 7.5;
    // 8 h lies past the end of 7.5, so the time stays at 2.5; it is not moved to the end.
    QTest::newRow("beyond the life") << "8" << "2.50" << 25 << 2.5;
    QTest::newRow("a letter") << "x" << "2.50" << 25 << 2.5;
    QTest::newRow("negative") << "-1" << "2.50" << 25 << 2.5;
    QTest::newRow("empty") << "" << "2.50" << 25 << 2.5;
}

void TestGraphicOdourDisplay::timeField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, position);
    QFETCH(double, hours);

    // A life of 7.5 h: the slider runs to 75.
    grid->add(odourMaterial(1, 7.5, 1, { { 'C', 40 }, { 'W', 60 } }), 2);
    showColumn(1);
    QCOMPARE(slider->maximum(), 75);

    field->setFocus();
    field->selectAll();
    // Sets a valid time first: it is the state that a refused text has to fall back to, position
    // 25 for 2.5 h.
    QTest::keyClicks(field, "2.5");
    QCOMPARE(slider->value(), 25);
    QCOMPARE(presenter->elapsedHours(), 2.5);

    // With the old text selected, the keys that follow replace it rather than add to it.
    field->selectAll();
    // Typing an empty string would send no key at all, so the selection is deleted instead.
    if (typed.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, typed);
    // Keeps the event loop running until the field has settled on its text; the comparisons below
    // count on that.
    QTRY_COMPARE(field->text(), shown);
    QCOMPARE(presenter->value("Time")->toString(), shown);
    QCOMPARE(slider->value(), position);
    QCOMPARE(presenter->elapsedHours(), hours);
    // At 2.5 h both letters have lost alike, since they come from the same material, so their
    // shares stay at 60 and 40.
    QCOMPARE(positiveChartRows(), (QStringList { "W - 60.0", "C - 40.0" }));
}

void TestGraphicOdourDisplay::autoElapse()
{
    grid->add(odourMaterial(1, 7.5, 1, { { 'C', 100 } }), 2);
    showColumn(1);
    QTimer *timer = presenter->animationTimer();

    // From the end it starts again at 0.
    slider->setValue(75);
    // A time set by the slider is written in two decimals, whereas a newly shown column starts
    // with a plain "0".
    QCOMPARE(field->text(), QString("7.50"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(button->text(), QString("S&top"));
    QVERIFY(timer->isActive());
    // A tick every 100 ms moves the slider one step, a tenth of an hour, so an hour of the formula
    // passes in about a second.
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(presenter->elapsedHours(), 0.0);
    // Fires the tick by hand, so the test does not wait and knows the number of steps exactly.
    fireTimer(timer);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(field->text(), QString("0.10"));
    QCOMPARE(presenter->elapsedHours(), 0.1);

    // The button is a toggle: the same click that started the run ends it and brings the first
    // caption back.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(button->text(), QString("Au&to Elapse"));

    // From mid-way it goes on, and stops at the end.
    slider->setValue(73);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(slider->value(), 73);
    // Two ticks lead from 73 over 74 to 75, the end for a life of 7.5 h. After the one fired
    // there, the run must be over and the slider still at 75.
    fireTimer(timer);
    fireTimer(timer);
    QCOMPARE(slider->value(), 75);
    QCOMPARE(field->text(), QString("7.50"));
    fireTimer(timer);
    QVERIFY(!button->isChecked());
    QVERIFY(!timer->isActive());
    QCOMPARE(slider->value(), 75);
}

// A change of the formula makes the times shown stale, so the page has to stop the run, go back to
// 0 and work out the shares anew.
void TestGraphicOdourDisplay::gridEditStopsTheAnimation()
{
    const RawMaterial rose = grid->add(odourMaterial(1, 7.5, 1, { { 'R', 100 } }), 2);
    const RawMaterial citrus = grid->add(odourMaterial(2, 7.5, 1, { { 'C', 100 } }), 2);
    showColumn(1);
    slider->setValue(20);
    QTest::mouseClick(button, Qt::LeftButton);
    fireTimer(presenter->animationTimer());
    QCOMPARE(slider->value(), 21);

    // An edit of a quantity, recorded as the user's edits are.
    const int row = grid->grid->rowOfGuid(citrus.guid);
    // Model column 4 holds the quantity of formula column 1. It rises from 2 to 6 against 2 of the
    // other material, so C has 6 / 8 = 75 %.
    QVERIFY(grid->grid->setData(grid->grid->index(row, 4), QStringLiteral("6"), Qt::EditRole));
    QVERIFY(!button->isChecked());
    QVERIFY(!presenter->animationTimer()->isActive());
    QCOMPARE(slider->value(), 0);
    QCOMPARE(field->text(), QString("0"));
    QCOMPARE(positiveChartRows(), (QStringList { "C - 75.0", "R - 25.0" }));

    // Undo and redo are followed as well.
    grid->grid->undoStack()->undo();
    QCOMPARE(positiveChartRows(), (QStringList { "C - 50.0", "R - 50.0" }));
    grid->grid->undoStack()->redo();
    QCOMPARE(positiveChartRows(), (QStringList { "C - 75.0", "R - 25.0" }));
    Q_UNUSED(rose);
    // This test made the edit itself.
    grid->keepHistory();
    // Goes with the new history mark above, as cleanup() calls checkUnedited() after this case
    // too.
    grid->grid->setModified(false);
}

// Showing the column already on display keeps time and chart, while changed() reads the grid again
// and starts at 0.
void TestGraphicOdourDisplay::sameColumnAndChanged()
{
    const RawMaterial citrus = grid->add(odourMaterial(1, 10, 1, { { 'C', 100 } }), 1);
    grid->add(odourMaterial(2, 10, 1, { { 'R', 100 } }), 1);
    showColumn(1);
    slider->setValue(30);
    QCOMPARE(positiveChartRows(), (QStringList { "C - 50.0", "R - 50.0" }));

    // A change the page is not told of, then the column already shown.
    grid->setQuantity(citrus, 1, 3);
    // The grid now holds 3 against 1, but the chart must go on showing 50 and 50, with the slider
    // left at 3 h.
    showColumn(1);
    QCOMPARE(slider->value(), 30);
    QCOMPARE(presenter->elapsedHours(), 3.0);
    QCOMPARE(positiveChartRows(), (QStringList { "C - 50.0", "R - 50.0" }));

    presenter->changed();
    // The column stays and its figures are new: 3 of 4 parts make 75 %.
    QCOMPARE(presenter->shownColumn(), 1);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(positiveChartRows(), (QStringList { "C - 75.0", "R - 25.0" }));
}

void TestGraphicOdourDisplay::equalSharesKeepLetterOrder()
{
    // W is given before C, so the expected order cannot come from the material. Among equal shares
    // the letters decide, and this goes for the zeros too: A and B follow directly after the two
    // filled letters.
    grid->add(odourMaterial(1, 10, 1, { { 'W', 50 }, { 'C', 50 } }), 1);
    showColumn(1);
    const QStringList rows = chartRows();
    QCOMPARE(rows.size(), 26);
    QCOMPARE(rows.mid(0, 4), (QStringList { "C - 50.0", "W - 50.0", "A - 0.0", "B - 0.0" }));
    QCOMPARE(rows.last(), QString("Z - 0.0"));
}

// A line whose adjusted life has passed counts with a negative factor, (life - time) / life, so it
// lowers the sum of its letters instead of dropping out.
void TestGraphicOdourDisplay::pastItsLifeALineTakesAway()
{
    // Lives 2 h and 18 h, 1 g each: S = 20, adjusted lives 40/11 and 360/19.
    grid->add(odourMaterial(1, 2, 1, { { 'C', 100 } }), 1);
    grid->add(odourMaterial(2, 18, 1, { { 'C', 50 }, { 'W', 50 } }), 1);
    showColumn(1);
    // At 0 h both factors are 1: C has 100 + 50 and W has 50 of 200 in all.
    QCOMPARE(positiveChartRows(), (QStringList { "C - 75.0", "W - 25.0" }));

    // At 4 h the short-lived line takes away from C...
    slider->setValue(40);
    // The first life is 40/11 h, about 3.64, so at 4 h the factor is -0.1 and the part -10. The
    // second line gives 0.789 * 50 = 39.4 to each of its letters. C is left with 29.4 against 39.4
    // for W, which makes 42.7 % and 57.3 %.
    const double first = (40.0 / 11 - 4) / (40.0 / 11) * 100;
    const double second = (360.0 / 19 - 4) / (360.0 / 19) * 50;
    const double c = first + second;
    const double w = second;
    // W has overtaken C, so the rows change places.
    QCOMPARE(positiveChartRows(),
             (QStringList { QString("W - %1").arg(100 / (c + w) * w, 0, 'f', 1),
                            QString("C - %1").arg(100 / (c + w) * c, 0, 'f', 1) }));

    // ...and at 5 h more than C holds: C shows 0 %.
    slider->setValue(50);
    // At 5 h the first line takes 37.5 from C and the second gives 36.8. The sum is below 0, is
    // held at 0 and does not enter the total, so W has the full 100 %.
    QCOMPARE(positiveChartRows(), QStringList { "W - 100.0" });
    QVERIFY(chartRows().contains("C - 0.0"));
}

// The chart type is 2 for bars and 0 for the pie. The test ends on the pie, with which the page
// started, since the Dock is shared by all cases.
void TestGraphicOdourDisplay::pieAndBars()
{
    auto *pie = dock->child<QRadioButton>(Page, "rbPie");
    auto *bars = dock->child<QRadioButton>(Page, "rbBar");
    QTest::mouseClick(bars, Qt::LeftButton);
    QCOMPARE(chart->chartType(), 2);
    QTest::mouseClick(pie, Qt::LeftButton);
    QCOMPARE(chart->chartType(), 0);
}

void TestGraphicOdourDisplay::screenshot()
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        QSKIP("BRELVIK_SCREENSHOTS names no folder");
    grid->add(odourMaterial(1, 8, 1.4, { { 'C', 30 }, { 'F', 20 }, { 'R', 30 }, { 'W', 20 } }), 3);
    grid->add(odourMaterial(2, 30, 1, { { 'B', 40 }, { 'V', 40 }, { 'X', 20 } }), 2);
    showColumn(1);
    // Position 40 is 4 h, half the life of the first material, so the pictures show shares that
    // have already shifted.
    slider->setValue(40);
    // Lets the event loop run for a moment, so that the page has settled before the window is
    // grabbed.
    QTest::qWait(300);
    dock->window->grab().save(folder + "/odour-pie.png");
    QTest::mouseClick(dock->child<QRadioButton>(Page, "rbBar"), Qt::LeftButton);
    QTest::qWait(300);
    dock->window->grab().save(folder + "/odour-bars.png");
    QTest::mouseClick(dock->child<QRadioButton>(Page, "rbPie"), Qt::LeftButton);
    holdForALook();
}

BRELVIK_TEST_MAIN(TestGraphicOdourDisplay)
#include "tst_graphicodourdisplay.moc"
