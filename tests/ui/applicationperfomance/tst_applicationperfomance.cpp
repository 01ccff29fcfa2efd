/*
 * Tests the page that lists, for each application of a perfume or flavour, the grid lines whose
 * material scores 4 or less there, and that paints those lines red in the formula grid. A test
 * fills a grid, checks one of the two list actions and sets the current column, which fills the
 * lists. A click on an application then selects it and paints its lines, and the button puts the
 * scores into the row headers. The dock and the presenter serve the whole run, while each test
 * gets a new grid.
 */
#include "ApplicationPerfomance.h"
#include "Command.h"
#include "FormulaAnalysis.h"
#include "FormulaPanelsFixture.h"
#include "OdourPresenter.h"
#include "PerfPresenter.h"
#include "TestEnvironment.h"

#include <QBrush>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace FormulaPanelsFixture;

namespace {

const QString Page = QStringLiteral("ApplicationPerfomance");
// "liquid soap" and "alcoholic perfumes & colognes".
constexpr int Soap = 6;
// The numbers are both rows of the perfume list and indexes into a material's scores, so the order
// of the names below matters.
constexpr int Colognes = 0;

// The names of the two lists, as the program shows them.
const QStringList perfumeApplications {
    "alcoholic perfumes & colognes", "deodorant & anti-perspirant", "creams and lotions", "lipsticks",
    "talcum powder", "tablet soap", "liquid soap", "hair shampoo", "hair conditioner",
    "bath foam and shower gel", "cold wave", "acid cleaner", "ammonia cleaners", "bleach (chlorine)",
    "detergent powders", "liquid detergents", "fabric conditioners", "candles", "pot pourri",
    "incense & joss sticks"
};
const QStringList flavourApplications {
    "baked food flavours", "hard candy", "chewing gum", "soft drinks", "alcoholic drinks",
    "dairy products", "ice cream", "snacks", "spray dried products", "canned foods", "toothpaste",
    "pharmaceuticals", "animal feed", "tobacco and snuff"
};

// Keeps the order of the rows, so a comparison with the name lists checks each application's index
// too.
QStringList firstColumn(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

Command *action(const char *name)
{
    return TestGlobals::command(QString::fromLatin1(name));
}

// Unchecks both list actions without running anything.
void releaseActions()
{
    // The lists, the selection and the red lines stay as they are until the presenter is next
    // asked to act, by a click or by onPerformance.
    action("PerfumePerf")->setCheckedSilently(false);
    action("FlavourPerf")->setCheckedSilently(false);
}

} // namespace

class TestApplicationPerfomance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formIsBound();
    void problemLinesAreListed();
    void emptyColumnKeepsTheLists_data();
    void emptyColumnKeepsTheLists();
    void selectionPaintsTheProblemLines();
    void rowHeadersShowTheApplication();
    void switchingToFlavourDropsTheSelection();
    void neitherActionKeepsTheGridPlain();
    void emptyProblemTextSelectsNoLine();
    void shortScoreListsReadAsZero_data();
    void shortScoreListsReadAsZero();
    void sortingTheGridRefreshesTheLists();
    void removedRowsRenumberTheLines_data();
    void removedRowsRenumberTheLines();
    void unscoredMaterialsShowNoGrade();
    void screenshot();

private:
    // The standard fixture: lines 2, 5 and 11 may give problems in liquid
    // soap (scores 4, 0 and 3), line 8 scores 5 there, line 3 is a row
    // without a material; line 2 has a remark for soap and scores 2 for
    // colognes.
    void fillStandardGrid();
    // From here on the grid must see no edit, no change of its modified
    // mark and no new layout (checked at cleanup).
    void watchGrid();
    // The problem lines of one perfume or flavour application as the page shows them, such as "2,
    // 5, 11".
    QString listed(int application) const;
    QStringList rowHeaders() const;
    // The line numbers of the rows painted red in every column.
    QList<int> redLines() const;
    // True when each cell has either no background of its own or the palette's base colour.
    bool plainBackgrounds() const;
    void clickApplication(int row);
    void choosePerfume();

    std::unique_ptr<Dock> dock;
    std::unique_ptr<Grid> grid;
    // This pointer and the next three are found once in initTestCase and are not deleted here.
    PerfPresenter *presenter = nullptr;
    QStandardItemModel *perfGrid = nullptr;
    QTableView *table = nullptr;
    QPushButton *button = nullptr;
    // The materials in the order they were added, so line n starts at index n - 1.
    QList<RawMaterial> lines;
    // Null while the grid is not watched, which tells cleanup to skip its checks.
    std::unique_ptr<QSignalSpy> modifiedSpy;
    std::unique_ptr<QSignalSpy> layoutSpy;
};

void TestApplicationPerfomance::initTestCase()
{
    dock = std::make_unique<Dock>();
    QVERIFY(qobject_cast<ApplicationPerfomance *>(dock->page(Page)));
    presenter = FormulaPanelsFixture::presenter<PerfPresenter>("PerfPresenter");
    QVERIFY(presenter);
    // The tests keep this pointer for the whole run, so the presenter has to refill this model and
    // not put another in its place.
    perfGrid = qobject_cast<QStandardItemModel *>(presenter->model("PerfGrid"));
    QVERIFY(perfGrid);
    table = dock->child<QTableView>(Page, "tableView");
    button = dock->child<QPushButton>(Page, "pushButton");
    QVERIFY(table && button);
    // The page must be on screen before the tests can click on its rows and its button.
    QVERIFY(dock->showExposed(Page));
}

void TestApplicationPerfomance::init()
{
    // Released before the new grid is published, so that the grid arrives with neither list
    // chosen.
    releaseActions();
    grid = std::make_unique<Grid>();
    lines.clear();
    grid->publish();
}

void TestApplicationPerfomance::cleanup()
{
    // Tests that never called watchGrid, or dropped the spies for edits of their own, are not
    // checked.
    if (grid && modifiedSpy) {
        // The marks are no edits of the grid.
        grid->checkUnedited();
        QCOMPARE(modifiedSpy->count(), 0);
        QCOMPARE(layoutSpy->count(), 0);
    }
    modifiedSpy.reset();
    layoutSpy.reset();
    if (action("PerfumePerf")->isChecked() || action("FlavourPerf")->isChecked()) {
        releaseActions();
        // The silent release alone would leave the presenter with its old marks. It is told while
        // the grid still exists, as the marks are on that grid.
        presenter->onPerformance();
    }
    grid.reset();
}

void TestApplicationPerfomance::fillStandardGrid()
{
    for (int n = 1; n <= 11; ++n) {
        if (n == 3) {
            grid->addBlankRow();
            // An empty material holds the place of the blank row; without it each later index in
            // lines would be one too low.
            lines << RawMaterial();
            continue;
        }
        RawMaterial m;
        switch (n) {
        case 2:
            // The score 4 is the highest that still counts as a problem. The 2 for colognes puts
            // the same line into a second list.
            m = scoredMaterial(n, { { Soap, 4 }, { Colognes, 2 } });
            m.RemarkFra = [] {
                QVector<QString> remarks(21);
                remarks[Soap] = QStringLiteral("Clouds in a soap base");
                return remarks;
            }();
            break;
        case 5:
            m = scoredMaterial(n, { { Soap, 0 } });
            break;
        case 8:
            // One above the limit, so this line has a middling score but must stay out of the
            // list.
            m = scoredMaterial(n, { { Soap, 5 } });
            break;
        case 11:
            // The second list holds flavour scores: a 1 at index 2, "chewing gum", is the one low
            // flavour score in the grid.
            m = scoredMaterial(n, { { Soap, 3 } }, { { 2, 1 } });
            break;
        default:
            // With no score named, the material reads as 9, "Very Good Performance", for the
            // applications checked here.
            m = scoredMaterial(n, {});
        }
        lines << grid->add(m, 10);
    }
    // Comes last, because adding the rows is itself an edit of the grid.
    watchGrid();
}

// Call it once the rows are in. A test that then changes the grid on purpose has to clear or drop
// the spies, or cleanup fails.
void TestApplicationPerfomance::watchGrid()
{
    grid->keepHistory();
    modifiedSpy = std::make_unique<QSignalSpy>(grid->grid.get(), &FormulaGridModel::modified);
    layoutSpy = std::make_unique<QSignalSpy>(grid->grid.get(), &QAbstractItemModel::layoutChanged);
}

QString TestApplicationPerfomance::listed(int application) const
{
    // Column 1 holds the line numbers; column 0 holds the application's name.
    return perfGrid->index(application, 1).data().toString();
}

QStringList TestApplicationPerfomance::rowHeaders() const
{
    QStringList headers;
    for (int row = 0; row < grid->grid->rowCount(); ++row)
        headers << grid->grid->headerData(row, Qt::Vertical).toString();
    return headers;
}

// A row painted in only some of its cells is given as a negative number: row index 4, half
// painted, yields -5. It can then never match an expected list, so a partly painted row fails the
// test and shows up in the message.
QList<int> TestApplicationPerfomance::redLines() const
{
    QList<int> red;
    const FormulaGridModel *g = grid->grid.get();
    for (int row = 0; row < g->rowCount(); ++row) {
        int cells = 0;
        for (int c = 0; c < g->columnCount(); ++c) {
            if (g->index(row, c).data(Qt::BackgroundRole).value<QBrush>().color() == QColor("red"))
                ++cells;
        }
        if (cells == g->columnCount())
            red << row + 1;
        else if (cells > 0)
            red << -(row + 1);
    }
    return red;
}

bool TestApplicationPerfomance::plainBackgrounds() const
{
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    const FormulaGridModel *g = grid->grid.get();
    for (int row = 0; row < g->rowCount(); ++row) {
        for (int c = 0; c < g->columnCount(); ++c) {
            const QVariant background = g->index(row, c).data(Qt::BackgroundRole);
            // A cell set back to the base colour looks the same as one never painted, so both
            // pass.
            if (background.isValid() && background.value<QBrush>().color() != base)
                return false;
        }
    }
    return true;
}

void TestApplicationPerfomance::clickApplication(int row)
{
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the table.
    const QRect cell = table->visualRect(perfGrid->index(row, 1));
    QVERIFY(cell.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestApplicationPerfomance::choosePerfume()
{
    // Checked with its signal, unlike releaseActions, so that the presenter takes notice. Column 1
    // is the one that holds the quantities of the fixture.
    action("PerfumePerf")->setChecked(true);
    *global("CurrentFColumn") = 1;
}

void TestApplicationPerfomance::formIsBound()
{
    QCOMPARE(dock->page(Page)->objectName(), Page);
    QCOMPARE(table->model(), static_cast<QAbstractItemModel *>(perfGrid));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->font().pointSize(), 8);
    QVERIFY(button->isCheckable());
    QCOMPARE(perfGrid->columnCount(), 2);
    QCOMPARE(perfGrid->headerData(0, Qt::Horizontal).toString(), QString("Click Product"));
    QCOMPARE(perfGrid->headerData(1, Qt::Horizontal).toString(),
             QString("Possible problems with material in line No."));
    // Nothing selected: the button cannot be pressed.
    QVERIFY(!button->isEnabled());
    QVERIFY(!button->isChecked());
}

void TestApplicationPerfomance::problemLinesAreListed()
{
    fillStandardGrid();
    choosePerfume();
    // The order is part of the check, since a row's index is used as the application's index into
    // the scores.
    QCOMPARE(firstColumn(perfGrid), perfumeApplications);
    // 4 is listed, 5 is not; increasing, each line once; the row without a
    // material never.
    QCOMPARE(listed(Soap), QString("2, 5, 11"));
    QCOMPARE(listed(Colognes), QString("2"));
    QCOMPARE(listed(1), QString());
    // The quantity in the column does not matter, only the row.
    grid->setQuantity(lines.at(4), 1, 0);
    presenter->onCurrentFColumn(2);
    *global("CurrentFColumn") = 1;
    QCOMPARE(listed(Soap), QString("2, 5, 11"));
}

void TestApplicationPerfomance::emptyColumnKeepsTheLists_data()
{
    QTest::addColumn<int>("column");
    // No quantities are entered in column 2.
    QTest::newRow("empty column") << 2;
    QTest::newRow("column 0") << 0;
    QTest::newRow("column 11") << 11;
}

void TestApplicationPerfomance::emptyColumnKeepsTheLists()
{
    QFETCH(int, column);
    fillStandardGrid();
    choosePerfume();
    QCOMPARE(listed(Soap), QString("2, 5, 11"));
    *global("CurrentFColumn") = column;
    // The lists made for column 1 stay in place and are not emptied. That holds only while the
    // kind of list stays the same; the flavour test shows a new kind starting empty in such a
    // column.
    QCOMPARE(listed(Soap), QString("2, 5, 11"));
    QCOMPARE(listed(Colognes), QString("2"));
    QCOMPARE(perfGrid->rowCount(), 20);
}

void TestApplicationPerfomance::selectionPaintsTheProblemLines()
{
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    QCOMPARE(presenter->selectedApplication(), Soap);
    QVERIFY(button->isEnabled());
    QCOMPARE(redLines(), (QList<int> { 2, 5, 11 }));
    // The headers stay plain numbers while the button is up; the corner is empty.
    QCOMPARE(rowHeaders().mid(0, 3), (QStringList { "1", "2", "3" }));
    QCOMPARE(global("CornerText")->toString(), QString());

    // Another application moves the marks.
    clickApplication(Colognes);
    QCOMPARE(redLines(), QList<int> { 2 });

    // The selection survives a change of column and comes back.
    *global("CurrentFColumn") = 2;
    // Column 2 is empty, so the lists stay, and the selected row and its red line with them.
    QCOMPARE(presenter->selectedApplication(), Colognes);
    QCOMPARE(table->currentIndex().row(), Colognes);
    QCOMPARE(redLines(), QList<int> { 2 });
}

void TestApplicationPerfomance::rowHeadersShowTheApplication()
{
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);

    // The odour page follows the same grid; the marks are no edit for it.
    auto *odour = FormulaPanelsFixture::presenter<OdourPresenter>("OdourPresenter");
    QVERIFY(odour);
    QCOMPARE(odour->shownColumn(), 1);
    *odour->value("CurrentProgress") = 20;
    // A progress of 20 stands for 2.0 hours. The same value is checked again after the marking, as
    // a sign that the odour page was not started afresh.
    QCOMPARE(odour->elapsedHours(), 2.0);

    // Created after the click on the application, so it counts only what the button causes.
    QSignalSpy listsRewritten(perfGrid, &QAbstractItemModel::dataChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(button->text(), QString("Close Column '&0' -(drag column edge to widen)"));
    QCOMPARE(rowHeaders(), (QStringList {
                               "1 - 9 - Very Good Performance",
                               "2 - 4 - Clouds in a soap base",
                               "3",
                               "4 - 9 - Very Good Performance",
                               "5 - 0 - XX Not recommended",
                               "6 - 9 - Very Good Performance",
                               "7 - 9 - Very Good Performance",
                               "8 - 5 - Mediocre performance",
                               "9 - 9 - Very Good Performance",
                               "10 - 9 - Very Good Performance",
                               "11 - 3 - Discoloration problems",
                           }));
    QCOMPARE(global("CornerText")->toString(), QString("liquid soap"));
    QCOMPARE(redLines(), (QList<int> { 2, 5, 11 }));
    // Marking the grid refreshes neither the lists nor the odour chart.
    QCOMPARE(listsRewritten.count(), 0);
    QCOMPARE(odour->elapsedHours(), 2.0);

    // Up again: the red lines stay, the numbers come back, the corner empties.
    QTest::mouseClick(button, Qt::LeftButton);
    // The button only governs the headers and the corner text; the red lines belong to the
    // selection and outlast it.
    QVERIFY(!button->isChecked());
    QCOMPARE(button->text(), QString("View in Column '&0' by clicking product above"));
    QCOMPARE(rowHeaders().mid(0, 5), (QStringList { "1", "2", "3", "4", "5" }));
    QCOMPARE(global("CornerText")->toString(), QString());
    QCOMPARE(redLines(), (QList<int> { 2, 5, 11 }));
}

void TestApplicationPerfomance::switchingToFlavourDropsTheSelection()
{
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    // With the button down, the switch has headers and a corner text to take back as well as red
    // lines.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!redLines().isEmpty());

    action("FlavourPerf")->setChecked(true);
    QVERIFY(!presenter->showsPerfume());
    QCOMPARE(firstColumn(perfGrid), flavourApplications);
    QCOMPARE(perfGrid->index(2, 1).data().toString(), QString("11"));
    // The value -1 means that no application is selected.
    QCOMPARE(presenter->selectedApplication(), -1);
    QVERIFY(!button->isChecked());
    QVERIFY(!button->isEnabled());
    QCOMPARE(rowHeaders().mid(0, 5), (QStringList { "1", "2", "3", "4", "5" }));
    QVERIFY(redLines().isEmpty());
    QVERIFY(plainBackgrounds());
    QCOMPARE(global("CornerText")->toString(), QString());

    // An empty column leaves the new lists empty.
    *global("CurrentFColumn") = 2;
    // Both actions are put up first, so that checking PerfumePerf again is a real change. The
    // silent call keeps the presenter from reacting to this first step.
    action("PerfumePerf")->setCheckedSilently(false);
    action("FlavourPerf")->setChecked(false);
    action("PerfumePerf")->setChecked(true);
    QCOMPARE(perfGrid->rowCount(), 20);
    // In column 1 this row would read "2, 5, 11". The lists were made anew while the empty column
    // 2 was current, so there is nothing earlier to keep.
    QCOMPARE(listed(Soap), QString());
}

void TestApplicationPerfomance::neitherActionKeepsTheGridPlain()
{
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    QCOMPARE(redLines(), (QList<int> { 2, 5, 11 }));
    releaseActions();
    // The release was silent, so it is this click that makes the presenter find neither action
    // checked and take the paint away.
    clickApplication(Soap);
    QVERIFY(redLines().isEmpty());
    QVERIFY(plainBackgrounds());
    QCOMPARE(rowHeaders().mid(0, 3), (QStringList { "1", "2", "3" }));
}

void TestApplicationPerfomance::emptyProblemTextSelectsNoLine()
{
    fillStandardGrid();
    choosePerfume();
    QCOMPARE(listed(1), QString());
    clickApplication(1);
    // An application without problem lines can still be selected. Its empty text must not be read
    // as a line number.
    QCOMPARE(presenter->selectedApplication(), 1);
    QVERIFY(redLines().isEmpty());
    QVERIFY(plainBackgrounds());
}

void TestApplicationPerfomance::shortScoreListsReadAsZero_data()
{
    QTest::addColumn<bool>("flavour");
    QTest::addColumn<int>("application");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("header");

    // The short record has perfume scores at indexes 0 to 4, so liquid soap at 6 reads as 0 and is
    // listed, while index 1 still reads 9. With three flavour scores, index 13 lies past the end
    // in the same way.
    QTest::newRow("perfume past the stored scores") << false << Soap << "2" << "2 - 0 - XX Not recommended";
    QTest::newRow("perfume within them") << false << 1 << "" << "2 - 9 - Very Good Performance";
    QTest::newRow("flavour past the stored scores") << true << 13 << "2" << "2 - 0 - XX Not recommended";
}

void TestApplicationPerfomance::shortScoreListsReadAsZero()
{
    QFETCH(bool, flavour);
    QFETCH(int, application);
    QFETCH(QString, list);
    QFETCH(QString, header);

    lines << grid->add(scoredMaterial(1, {}), 10);
    // A record stored with five perfume and three flavour scores.
    RawMaterial shortRecord = scoredMaterial(2, {});
    shortRecord.Perfume = QVector<short>(5, 9);
    shortRecord.Flavour = QVector<short>(3, 9);
    // Without any remarks the header has to fall back on the standard text for the score.
    shortRecord.RemarkFra = QVector<QString>();
    shortRecord.RemarkFla = QVector<QString>();
    lines << grid->add(shortRecord, 10);
    watchGrid();
    // Makes sure that the grid kept the five scores and did not fill the list up; otherwise the
    // test would not reach past the end.
    QCOMPARE(grid->grid->material(1).Perfume.value().size(), 5);

    action(flavour ? "FlavourPerf" : "PerfumePerf")->setChecked(true);
    *global("CurrentFColumn") = 1;
    QCOMPARE(listed(application), list);
    clickApplication(application);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(rowHeaders().at(1), header);
    // The application with an empty list is the one that must paint nothing.
    QCOMPARE(redLines(), list.isEmpty() ? QList<int>() : QList<int> { 2 });
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestApplicationPerfomance::sortingTheGridRefreshesTheLists()
{
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    QCOMPARE(redLines(), (QList<int> { 2, 5, 11 }));
    // By name, as a click on the grid's header sorts ("Material 11" comes
    // before "Material 2"): the rows change places in a new layout.
    grid->grid->sort(FormulaGridModel::NameColumn);
    // Exactly one layout change, that of the sort: refreshing the lists and the marks afterwards
    // adds none. The count is then cleared, so that cleanup does not take the test's own sort for
    // a fault.
    QCOMPARE(layoutSpy->count(), 1);
    layoutSpy->clear();
    QStringList expected;
    for (int row = 0; row < grid->grid->rowCount(); ++row) {
        const RawMaterial m = grid->grid->material(row);
        // The expected lines are worked out from the sorted grid with the same limit of 4. The
        // blank row has no valid material and is skipped, since its missing score would read as 0
        // and count as a problem.
        if (m.isValid() && m.Perfume.value().value(Soap) <= 4)
            expected << QString::number(row + 1);
    }
    QCOMPARE(listed(Soap), expected.join(", "));
    // The selection belongs to the application, not to rows of the grid, so the sort leaves it
    // alone and only the red lines move.
    QCOMPARE(presenter->selectedApplication(), Soap);
    QList<int> red;
    for (const QString &n : expected)
        red << n.toInt();
    QCOMPARE(redLines(), red);
}

void TestApplicationPerfomance::removedRowsRenumberTheLines_data()
{
    QTest::addColumn<bool>("scoresShown");
    // The same removal is run with the button up and with it down, as the headers hold different
    // texts in the two states.
    QTest::newRow("line numbers") << false;
    QTest::newRow("scores in the row headers") << true;
}

// A row that goes, or comes back at the end, moves the lines after it: the
// row headers, the lists and the red lines follow at once, without a sort.
void TestApplicationPerfomance::removedRowsRenumberTheLines()
{
    QFETCH(bool, scoresShown);
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    if (scoresShown)
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->isChecked(), scoresShown);
    // The removal and its undo are the test's own edits of the grid.
    modifiedSpy.reset();
    // Dropped and not just cleared: deleting a row is a true edit, so none of the checks in
    // cleanup can apply to this test.
    layoutSpy.reset();
    QTableView view;
    view.setModel(grid->grid.get());
    // Keeps what stands before the first space, so "4 - 0 - XX Not recommended" gives "4" and one
    // comparison serves both rows of data.
    const auto shownHeaders = [&view] {
        QStringList headers;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            headers << view.model()->headerData(row, Qt::Vertical).toString().section(' ', 0, 0);
        return headers;
    };
    // The plain headers of a grid with this many rows: 3 gives "1", "2", "3".
    const auto numbers = [](int count) {
        QStringList n;
        for (int i = 1; i <= count; ++i)
            n << QString::number(i);
        return n;
    };
    QCOMPARE(shownHeaders(), numbers(11));

    // Line 2 (a problem in soap) goes.
    grid->grid->deleteRow(lines.at(1));
    QCOMPARE(grid->grid->rowCount(), 10);
    QTRY_COMPARE(listed(Soap), QString("4, 10"));
    QCOMPARE(shownHeaders(), numbers(10));
    QCOMPARE(redLines(), (QList<int> { 4, 10 }));
    if (scoresShown)
        QCOMPARE(rowHeaders().at(3), QString("4 - 0 - XX Not recommended"));

    // Its undo brings it back as the last line.
    grid->grid->undoStack()->undo();
    QCOMPARE(grid->grid->rowCount(), 11);
    QTRY_COMPARE(listed(Soap), QString("4, 10, 11"));
    QCOMPARE(shownHeaders(), numbers(11));
    QCOMPARE(redLines(), (QList<int> { 4, 10, 11 }));
    if (scoresShown) {
        // The returned row brings its score and its own remark back with it.
        QCOMPARE(rowHeaders().at(10), QString("11 - 4 - Clouds in a soap base"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// A material whose scores of the kind are all 0 has none recorded: it is
// neither listed nor painted, and its row header shows no grade. A 0 among
// other scores keeps its meaning.
void TestApplicationPerfomance::unscoredMaterialsShowNoGrade()
{
    RawMaterial unscored = odourMaterial(1, 5, 100, { { 'C', 100 } });
    // All 21 scores are 0, which is read as no scores at all and not as 21 bad ones.
    unscored.Perfume = QVector<short>(21, 0);
    unscored.Flavour = QVector<short>(21, 0);
    lines << grid->add(unscored, 10);
    lines << grid->add(scoredMaterial(2, { { Soap, 3 } }), 10);
    // Scored as a flavour only.
    RawMaterial flavourOnly = scoredMaterial(3, {}, { { Soap, 2 } });
    flavourOnly.Perfume = QVector<short>(21, 0);
    lines << grid->add(flavourOnly, 10);
    lines << grid->add(scoredMaterial(4, { { Soap, 0 } }), 10);
    watchGrid();

    choosePerfume();
    QCOMPARE(listed(Soap), QString("2, 4"));
    QCOMPARE(listed(Colognes), QString());
    clickApplication(Soap);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QCOMPARE(rowHeaders(), (QStringList { "1", "2 - 3 - Discoloration problems", "3",
                                          "4 - 0 - XX Not recommended" }));
    QCOMPARE(redLines(), (QList<int> { 2, 4 }));
    QTest::mouseClick(button, Qt::LeftButton);

    // The flavour list reads the flavour scores.
    releaseActions();
    action("FlavourPerf")->setChecked(true);
    QCOMPARE(listed(Soap), QString("3"));
    clickApplication(Soap);
    QCOMPARE(redLines(), (QList<int> { 3 }));
}

void TestApplicationPerfomance::screenshot()
{
    // Makes pictures for a person to look at and compares nothing, so without a folder the test is
    // skipped.
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        QSKIP("BRELVIK_SCREENSHOTS names no folder");
    fillStandardGrid();
    choosePerfume();
    clickApplication(Soap);
    QTest::mouseClick(button, Qt::LeftButton);
    // The formula grid beside the page, as the main window shows it.
    QTableView gridView;
    gridView.setModel(grid->grid.get());
    gridView.resize(640, 320);
    gridView.move(540, 0);
    gridView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gridView));
    // Gives both windows time to paint before they are grabbed.
    QTest::qWait(300);
    dock->window->grab().save(folder + "/perf-page.png");
    gridView.grab().save(folder + "/perf-grid.png");
    holdForALook();
    // Puts the button up again, so that the page is not left showing scores when cleanup takes the
    // grid away.
    QTest::mouseClick(button, Qt::LeftButton);
}

BRELVIK_TEST_MAIN(TestApplicationPerfomance)
#include "tst_applicationperfomance.moc"
