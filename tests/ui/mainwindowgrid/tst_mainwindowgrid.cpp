// The main window around its formula grid and its materials list: context
// menus, sort actions and indicator, texts and sizes that follow Values, the
// type-ahead search, the load filters with their indicator, the loop file.

#include "Command.h"
#include "FileUtils.h"
#include "FormulaGridModel.h"
#include "HighDpi.h"
#include "ListView2.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "TableView2.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "Value.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWhatsThis>
#include <QtTest>

#include <memory>

using namespace MainWindowFixture;

namespace {

// Searches the whole child tree by type and object name together. An object that has the name but
// another type gives null just as a missing one does. Most callers use the result unchecked, so
// renaming a widget or action in the window's form crashes these tests rather than failing a
// comparison.
template<class T> T *child(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// The entries of a menu as it shows them: object names, the text of an
// unnamed entry, "---" for a separator; a separator the menu collapses
// into its neighbour is left out.
QStringList shownEntries(QMenu *menu)
{
    // Walks the actions in menu order, so a list compared with the result checks the order as well
    // as the contents. Named actions appear by object name and do not depend on their texts;
    // menu-only entries have just their text to go by.
    QStringList names;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            // QMenu gives an empty rectangle to a separator it collapses, and works out the layout
            // when asked for a geometry. That is why this also serves menus that have not been
            // popped up.
            if (!menu->actionGeometry(action).isEmpty())
                names << "---";
        } else {
            names << (action->objectName().isEmpty() ? action->text() : action->objectName());
        }
    }
    return names;
}

// Compares the full text, mnemonic ampersands included, and takes the first match. It returns null
// when nothing matches. gridMenu compares the whole list of entries before it looks any of them
// up, so a missing entry fails there first.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Counts the window's menus as they open and closes each at once, keeping
// what the last one showed.
class MenuWatcher : public QObject
{
public:
    // A filter on the application object sees the events of every widget, so a menu is counted
    // whichever view or handler opened it. The destructor takes the filter out again, which limits
    // the count to this object's scope.
    MenuWatcher() { qApp->installEventFilter(this); }
    ~MenuWatcher() override { qApp->removeEventFilter(this); }

    // Counting happens on the Show event, and the close is left to a zero timer, so the menu
    // finishes showing first. The timer also fires inside a nested event loop, which ends a menu
    // opened with exec() that would otherwise block the test. With the menu as its context, the
    // timer lapses if the menu is deleted earlier. Returning false lets the menu handle its own
    // event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = qobject_cast<QMenu *>(watched);
        if (menu && event->type() == QEvent::Show) {
            ++opened;
            last = shownEntries(menu);
            QTimer::singleShot(0, menu, &QMenu::close);
        }
        return false;
    }

    int opened = 0;
    QStringList last;
};

// Rejects every modal dialog while it lives (the presenter's questions and
// messages that the load filters and searches raise).
class DismissModals
{
public:
    // A modal dialog run with exec() blocks the code that raised it but keeps an event loop going,
    // and the 10 ms timer fires in that loop and rejects the dialog. The object must therefore
    // exist before the action that raises the dialog. Modal widgets that are not a QDialog are
    // left open.
    DismissModals()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The point is in viewport coordinates and depends on the current scroll position and column
// widths. Callers map it to the screen or to the window before they build an event from it.
QPoint cellCentre(QTableView *grid, int row, int column)
{
    return grid->visualRect(grid->model()->index(row, column)).center();
}

} // namespace

// Every test makes its own window, but the Values and Commands reached through global() and
// globalCommand() are shared by the whole run. A test that changes a Value which init() does not
// set has to put it back itself. In the grid, columns 0 to 3 describe the material, and formula n
// stands in column n + 3.
class TestMainWindowGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gridMenu_data();
    void gridMenu();
    void gridMenuFollowsTheCurrentCell();
    void listMenu();
    void oneMenuPerEvent();
    void releaseShowsWhatsThis();

    void headerClickChecksTheColumnAction();
    void columnActionSetsTheIndicator();
    void classificationSortReleasesItself();
    void formulaNameRenamesItsColumnEntries();
    void formulaOpened_data();
    void formulaOpened();
    void formulaOpenedOutsideTheColumns();
    void gridOpensAtItsFirstColumn_data();
    void gridOpensAtItsFirstColumn();

    void roundOffTexts_data();
    void roundOffTexts();
    void rowHeight_data();
    void rowHeight();
    void storedValuesShownAtStart();

    void typeAheadRanksAndSkipsHidden();
    void typeAheadScrolls_data();
    void typeAheadScrolls();
    void blankFieldOnlySorts();
    void clickedMaterialStaysUnderThePointer();

    void loadFilters_data();
    void loadFilters();
    void indicatorPictures();
    void filteringHidesCountsAndWritesTheLoopFile();
    void loopFileNeedsAPlainDatabaseName();
    void returnStartsDeepSearches();
    void closingTheServiceAreaLoadsAll();

private:
    MaterialsModel *materials(MainWindow *window);
    // Rows for a grid menu: a material in row 0 and a named formula in column 3.
    void fillGrid(MainWindow *window);

    // Lives as long as the test object, so the program folder set up in initTestCase() serves all
    // tests. QTemporaryDir removes it at destruction.
    QTemporaryDir m_program;
};

void TestMainWindowGrid::initTestCase()
{
    QVERIFY(constructProgram(m_program.path()));
}

void TestMainWindowGrid::init()
{
    // Qt Test calls this before each test function and again before each data row. The Values
    // below outlive the windows, so a row that sets GridRowHeight to 150, for example, would
    // otherwise pass that on to the next window built.
    normalScreen();
    global("Modified") = 0;
    global("ProgramEntered") = 0;
    global("StockRefInGrid") = false;
    global("GridRowHeight") = 100;
    global("RoundOff") = 100;
    // The type-ahead tests type into the field; the presenter's delayed
    // filter of the list must not run in the middle of them.
    global("FilterDelay") = 600000;
}

void TestMainWindowGrid::cleanup()
{
    // By now the test's window has been destroyed, as the tests hold it in a local variable. A
    // What's This text is a popup of its own and could still be up, where the next test's check
    // for an active popup would find it.
    QWhatsThis::hideText();
    settleAfterClose();
}

MaterialsModel *TestMainWindowGrid::materials(MainWindow *window)
{
    // Goes from the list's proxy to the source model, where rows keep the order given to
    // setMaterials(). The result is null when the list shows a model that is no proxy, as in the
    // tests that put in a QStandardItemModel.
    auto *proxy = qobject_cast<QAbstractProxyModel *>(window->materialsListModel());
    return proxy ? qobject_cast<MaterialsModel *>(proxy->sourceModel()) : nullptr;
}

void TestMainWindowGrid::fillGrid(MainWindow *window)
{
    auto *grid = qobject_cast<FormulaGridModel *>(child<QTableView>(window, "tableView")->model());
    // A failing QVERIFY leaves only this helper, not the test that called it. The test then goes
    // on with a grid that was not filled.
    QVERIFY(grid);
    grid->insertRow(0, grid->makeRow(makeTestMaterial(7, "Rose oxide"), 3, 12.0));
    // Header sections are grid columns, so 6 names formula 3 and 4 names formula 1. These two
    // names are the first entries that gridMenu_data() expects for the columns.
    grid->setHeaderData(6, Qt::Horizontal, QString("Rose accord"), FormulaGridModel::FormulaNameRole);
    grid->setHeaderData(4, Qt::Horizontal, QString("Lily"), FormulaGridModel::FormulaNameRole);
}

// Grid menus.

void TestMainWindowGrid::gridMenu_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("sortCommand");
    QTest::addColumn<QString>("mixCommand");

    // The menus are built from shared pieces: this tail ends every one of them, and the two lists
    // below are added for formula columns only. A change to a common entry is thus made in one
    // place.
    const QStringList tail { "---", "acFileOpen", "---", "acHelp" };
    const QStringList formulaStart { "acCalculateTotal", "acRoundOff100", "acFileSave",
                                     "acFileSaveAs", "acPrintFormula", "acCutColumn" };
    const QStringList materialPart { "---", "Rose oxide", "acEditMaterialQuantity", "acCutRow",
                                     "acListRM", "---", "Sort by this column" };

    // Column -1 stands for no current cell, and gridMenu() turns it into an invalid index. The two
    // empty command names tell it to skip the sort and mix steps.
    QTest::newRow("no current cell") << -1 << QStringList { "acListRM" } + tail << QString()
                                     << QString();
    QTest::newRow("price") << 0 << QStringList { "Sort by this column", "acListRM" } + tail
                           << "SortPrice" << QString();
    QTest::newRow("classification")
        << 2 << QStringList { "Sort by this column", "acListRM" } + tail << "SortOdosets"
        << QString();
    QTest::newRow("name") << 3 << QStringList { "Sort by this column", "acListRM" } + tail
                          << "SortName" << QString();
    QTest::newRow("formula 1") << 4
                               << QStringList { "Lily" } + formulaStart + materialPart + tail
                               << "SortFormula1" << QString();
    // Formula 3 has one entry more than formula 1, the one that mixes it into formula 1. It comes
    // after the formula's own actions and before the material part.
    QTest::newRow("formula 3")
        << 6 << QStringList { "Rose accord" } + formulaStart + QStringList { "Mix into Formula 1" }
            + materialPart + tail
        << "SortFormula3" << "MixFrom3";
}

void TestMainWindowGrid::gridMenu()
{
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    QFETCH(QString, sortCommand);
    QFETCH(QString, mixCommand);

    auto window = build();
    fillGrid(window.get());
    auto *grid = child<QTableView>(window.get(), "tableView");
    grid->setCurrentIndex(column < 0 ? QModelIndex() : grid->model()->index(0, column));

    // The menu has the window as parent and is also owned here. It is declared after the window
    // and so destroyed first, and takes itself off the window's children as it goes. In the
    // opposite order the window would delete it and the pointer would delete it again.
    std::unique_ptr<QMenu> menu(window->gridContextMenu());
    QCOMPARE(menu->parent(), window.get());
    QCOMPARE(shownEntries(menu.get()), expected);
    // Formula columns start at 4. There the formula name and the material name are disabled
    // entries that serve as headings, and the sort entry has no icon; in the columns before them
    // it has the icon of the matching sort action.
    if (column >= 4) {
        QVERIFY(!entry(menu.get(), expected.first())->isEnabled());
        QVERIFY(!entry(menu.get(), "Rose oxide")->isEnabled());
        QVERIFY(entry(menu.get(), "Sort by this column")->icon().isNull());
    } else if (column >= 0) {
        // Indexed by grid column, so the order must stay that of columns 0 to 3. Copies of one
        // QIcon share a cache key, which makes the key a test for the same icon without comparing
        // pixels.
        const char *sortActions[] = { "acSortPrice", "acSortCost", "acSortOdoset", "acSortName" };
        QCOMPARE(entry(menu.get(), "Sort by this column")->icon().cacheKey(),
                 child<QAction>(window.get(), sortActions[column])->icon().cacheKey());
    }

    if (!sortCommand.isEmpty()) {
        // The spy listens to the global command and not to the menu entry. One signal shows that
        // the entry reaches the command for this very column and that it is not connected twice.
        QSignalSpy sorted(&globalCommand(sortCommand), &Command::triggered);
        entry(menu.get(), "Sort by this column")->trigger();
        QCOMPARE(sorted.count(), 1);
    }
    if (!mixCommand.isEmpty()) {
        QSignalSpy mixed(&globalCommand(mixCommand), &Command::triggered);
        QAction *mix = entry(menu.get(), "Mix into Formula 1");
        QCOMPARE(mix->icon().cacheKey(), child<QAction>(window.get(), "acMix")->icon().cacheKey());
        // Mixing an empty column is refused with an error box.
        DismissModals dismiss;
        mix->trigger();
        QCOMPARE(mixed.count(), 1);
    }
}

void TestMainWindowGrid::gridMenuFollowsTheCurrentCell()
{
    auto window = shown();
    QVERIFY(window);
    fillGrid(window.get());
    auto *grid = child<QTableView>(window.get(), "tableView");
    // The grid's property carries the address of a Value as a 64-bit number, hence the cast
    // through quintptr. The Value is emptied before the current cell is set, so the index found in
    // it at the end must have been written after that.
    Value *selected = reinterpret_cast<Value *>(
        quintptr(grid->property("Selected").value<quint64>()));
    QVERIFY(selected);
    *selected = QString();
    // The current cell is the classification in column 2, while the pointer will be over column 5.
    // A menu built from the pointer's place would start with the formula's entries instead.
    grid->setCurrentIndex(grid->model()->index(0, 2));

    // A menu asked for over formula column 2 describes the current cell.
    MenuWatcher menus;
    const QPoint over = cellCentre(grid, 0, 5);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, over, grid->viewport()->mapToGlobal(over));
    QApplication::sendEvent(grid->viewport(), &ask);
    QCOMPARE(menus.opened, 1);
    QCOMPARE(menus.last.first(), QString("Sort by this column"));
    // Six entries are those of a material column: the sort entry and acListRM, then the four of
    // the tail, namely a separator, acFileOpen, a separator and acHelp.
    QCOMPARE(menus.last.size(), 6);
    // The presenter heard of the cell first.
    QCOMPARE(selected->variant().value<QModelIndex>(), grid->model()->index(0, 2));
}

void TestMainWindowGrid::listMenu()
{
    auto window = build();
    // The menu is asked for directly, with no window shown and no material chosen. Because
    // shownEntries() would report a visible separator as "---", the comparison also shows that the
    // list menu has none.
    std::unique_ptr<QMenu> menu(window->listContextMenu());
    QCOMPARE(shownEntries(menu.get()),
             QStringList({ "acEditRMData", "acChangeRMName", "acMakeSolution", "acDeleteRM",
                           "acAddRemoveStock", "acLoadSimilar", "acExportRM", "acListRM" }));
}

void TestMainWindowGrid::oneMenuPerEvent()
{
    auto window = shown();
    QVERIFY(window);
    fillGrid(window.get());
    auto *grid = child<QTableView>(window.get(), "tableView");
    auto *list = child<QListView>(window.get(), "listView");
    // The materials are set after the window is shown and straight into the source model. Row 1 is
    // made current while the click further down goes to row 0, so the list has both a current row
    // and another one under the pointer.
    materials(window.get())->setMaterials({ makeTestMaterial(1, "Ambrox"), makeTestMaterial(2, "Rose") });
    list->setCurrentIndex(list->model()->index(1, 0));

    MenuWatcher menus;
    // A real right click: the press reaches the viewport, which gets the
    // context-menu event from the platform's window.
    const QPoint cell = cellCentre(grid, 0, 4);
    // The click goes to the QWindow and not to a widget. QTest events sent straight to a widget
    // skip the step in which Qt makes a context-menu event from a right press, so no menu would be
    // asked for.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      grid->viewport()->mapTo(window.get(), cell));
    // The count runs on through the test: 1, 2, 3, 4, one more for each request. A view and its
    // viewport can both see the same request, and a second menu for it would push the count ahead.
    QCOMPARE(menus.opened, 1);
    QCOMPARE(menus.last.first(), QString("Lily"));
    // The release of the right button also brings up the grid's What's This text. It is a popup
    // and would take the mouse and key input meant for the next step.
    QWhatsThis::hideText();

    // The menu key: the event goes to the view that has the focus.
    grid->setFocus();
    // A keyboard request is sent to the view itself, whereas the mouse request above arrives at
    // the viewport. The two take different ways through the window's event handling, so each view
    // is tried with both.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid, &key);
    QCOMPARE(menus.opened, 2);

    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      list->viewport()->mapTo(window.get(), row));
    QCOMPARE(menus.opened, 3);
    QCOMPARE(menus.last.first(), QString("acEditRMData"));
    QWhatsThis::hideText();
    QContextMenuEvent listKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &listKey);
    QCOMPARE(menus.opened, 4);
}

void TestMainWindowGrid::releaseShowsWhatsThis()
{
    auto window = shown();
    QVERIFY(window);
    auto *grid = child<QTableView>(window.get(), "tableView");
    // Precondition for the rest: with an empty What's This text there would be no popup to wait
    // for.
    QVERIFY(!grid->whatsThis().isEmpty());

    const QPoint inside(10, 10);
    QMouseEvent middle(QEvent::MouseButtonRelease, inside, grid->mapToGlobal(inside),
                       Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    // The filter is called directly to read its answer: true means that it used up the release.
    // The middle button is released without a press before it, since the release alone is what
    // counts.
    QVERIFY(window->eventFilter(grid, &middle));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWhatsThis::hideText();
    // Waits until the first popup is gone. If it were still up, the check after the right button's
    // release would pass without a new one.
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Delivered to the grid, the right button's release shows the text too.
    QMouseEvent right(QEvent::MouseButtonRelease, inside, grid->mapToGlobal(inside),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    // This time the event takes the normal way through Qt, which calls the window's filter only if
    // it is installed on the grid. The direct call before could not show that.
    QApplication::sendEvent(grid, &right);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWhatsThis::hideText();

    // The left button is the widget's own.
    QMouseEvent left(QEvent::MouseButtonRelease, inside, grid->mapToGlobal(inside),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!window->eventFilter(grid, &left));
}

// Sorting.

void TestMainWindowGrid::headerClickChecksTheColumnAction()
{
    auto window = shown();
    QVERIFY(window);
    auto *grid = child<QTableView>(window.get(), "tableView");
    QHeaderView *header = grid->horizontalHeader();
    const QList<QAction *> columns = window->columnSortActionList();
    // Gives the indicator a known place, section 0, away from the formula section 5 that is used
    // next.
    child<QAction>(window.get(), "acSortPrice")->setChecked(true);
    QCOMPARE(header->sortIndicatorSection(), 0);

    // The slot alone checks the action and leaves the indicator.
    window->onGridSectionClicked(5);
    // The action list holds formula columns only, so its index is the section less 4: section 5
    // gives index 1, which is formula 2.
    QVERIFY(columns.at(1)->isChecked());
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A real click: the header sets its own indicator, ascending for a new
    // section; the action does not turn it round.
    child<QAction>(window.get(), "acSortName")->setChecked(true);
    // The sort actions exclude one another, so choosing another one releases formula 2. The click
    // that follows then has to check it anew to pass.
    QVERIFY(!columns.at(1)->isChecked());
    // sectionViewportPosition() allows for horizontal scrolling. Half the section's width keeps
    // the point off the borders, where a press would start resizing the column instead of clicking
    // it.
    const int x = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, header->height() / 2));
    QVERIFY(columns.at(1)->isChecked());
    QCOMPARE(header->sortIndicatorSection(), 5);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Out of range: nothing is checked.
    window->onGridSectionClicked(-1);
    // With ten formula columns this is section 14, the first one past the last formula; it would
    // give index 10 in a list that ends at 9. The -1 tries the other end, and formula 2 must stay
    // checked through both calls.
    window->onGridSectionClicked(4 + columns.size());
    QVERIFY(columns.at(1)->isChecked());
}

void TestMainWindowGrid::columnActionSetsTheIndicator()
{
    auto window = build();
    QHeaderView *header = child<QTableView>(window.get(), "tableView")->horizontalHeader();
    const QList<QAction *> columns = window->columnSortActionList();
    // Checking the action itself gives a formula descending order, while a click on the header
    // leaves it ascending, as the test before shows. The material column acSortCost gets ascending
    // order either way round, and index 9 gives 13, the last formula column.
    columns.at(1)->setChecked(true);
    QCOMPARE(header->sortIndicatorSection(), 5);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    child<QAction>(window.get(), "acSortCost")->setChecked(true);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    columns.at(9)->setChecked(true);
    QCOMPARE(header->sortIndicatorSection(), 13);
}

void TestMainWindowGrid::classificationSortReleasesItself()
{
    auto window = build();
    QVERIFY(sortOdosetAction);
    QHeaderView *header = child<QTableView>(window.get(), "tableView")->horizontalHeader();
    auto *classification = child<QAction>(window.get(), "acSortOdoset");

    classification->setChecked(true);
    QCOMPARE(header->sortIndicatorSection(), 2);
    // The action unchecks itself within the same call, while the indicator stays on column 2.
    // Since it is free again, it can be checked a second time further down, which would otherwise
    // change nothing.
    QVERIFY(!classification->isChecked());
    // Uses the waiting form of the comparison because the text may come back only once the event
    // loop has run.
    QTRY_COMPARE(sortOdosetAction->text(), QString("by &Odoset"));

    global("StockRefInGrid") = true;
    // Here the text must follow the Value at once, without the event loop.
    QCOMPARE(sortOdosetAction->text(), QString("by Stock Reference"));
    QCOMPARE(sortOdosetAction->statusTip(), QString("Sort Raw Materials by Stock Reference Code"));
    classification->setChecked(true);
    QVERIFY(!classification->isChecked());
    // Gives a delayed change of the text, left over from the sort just made, time to run. It must
    // end at the Stock Reference text that is now in force and not bring back the Odoset one.
    QTest::qWait(20);
    QCOMPARE(sortOdosetAction->text(), QString("by Stock Reference"));

    global("StockRefInGrid") = false;
    QCOMPARE(sortOdosetAction->text(), QString("by &Odoset"));
    QCOMPARE(sortOdosetAction->statusTip(), QString("Sort Raw Materials by Odoset"));
}

void TestMainWindowGrid::formulaNameRenamesItsColumnEntries()
{
    auto window = build();
    const QList<QAction *> columns = window->columnSortActionList();
    const QList<QAction *> menu = window->sortMenuFormulaActionList();
    // Each element joins the two texts of one formula, the column action's and the sort menu's, so
    // that one comparison covers both when the names change.
    QStringList before;
    for (int i = 0; i < 10; ++i)
        before << columns.at(i)->text() + "|" + menu.at(i)->text();

    // The "%1" is part of the name on purpose. If the texts were put together with arg() calls in
    // a chain, a later call would fill in the marker inside the name; both texts must show it
    // unchanged.
    global("FormulaName3") = "Rose %1 accord";
    for (int i = 0; i < 10; ++i) {
        if (i == 2)
            continue;
        QCOMPARE(columns.at(i)->text() + "|" + menu.at(i)->text(), before.at(i));
    }
    QCOMPARE(columns.at(2)->text(), QString(".. by Formula '&3' Rose %1 accord"));
    QCOMPARE(menu.at(2)->text(), QString("by Formula &3 Rose %1 accord"));

    // The global name of the saved-formulas page is no column.
    global("FormulaName") = "Lily";
    for (int i = 0; i < 10; ++i)
        QVERIFY(!columns.at(i)->text().contains("Lily"));
}

void TestMainWindowGrid::formulaOpened_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QList<int>>("widths"); // columns 0, 2, 3, 4 to 13
    QTest::newRow("normal") << 96.0 << QList<int> { 80, 90, 280, 100 };
    // The high dpi widths do not come from one factor: 80 to 120 is 1.5 times, 100 to 160 is 1.6
    // times, and 90 to 140 lies between. Each column has its own pair of widths to check.
    QTest::newRow("high dpi") << 141.0 << QList<int> { 120, 140, 420, 160 };
}

void TestMainWindowGrid::formulaOpened()
{
    QFETCH(double, dpi);
    QFETCH(QList<int>, widths);
    // Set before the window is built, so that building it and opening the formula later work with
    // the same resolution. The lambda keeps its own copy of the number.
    setPhysicalDpiSource([dpi] { return dpi; });
    auto window = build();
    auto *grid = child<QTableView>(window.get(), "tableView");
    // An odd width marks column 1, the one column that opening a formula must not resize. Still
    // finding 77 afterwards shows that it was left alone and not merely set to a usual width.
    grid->setColumnWidth(1, 77);
    const QList<QAction *> columns = window->columnSortActionList();
    QVERIFY(!columns.at(2)->isEnabled());

    global("FormulaOpened") = 3;
    QCOMPARE(grid->columnWidth(0), widths.at(0));
    QCOMPARE(grid->columnWidth(1), 77);
    QCOMPARE(grid->columnWidth(2), widths.at(1));
    QCOMPARE(grid->columnWidth(3), widths.at(2));
    for (int c = 4; c <= 13; ++c)
        QCOMPARE(grid->columnWidth(c), widths.at(3));
    QVERIFY(columns.at(2)->isEnabled());
    // Opening formula 3 enables index 2 and no neighbour. An index that is off by one would show
    // here.
    QVERIFY(!columns.at(1)->isEnabled());
    QVERIFY(child<QAction>(window.get(), "acClearScreen")->isEnabled());
}

void TestMainWindowGrid::formulaOpenedOutsideTheColumns()
{
    auto window = build();
    auto *clear = child<QAction>(window.get(), "acClearScreen");
    // Switched off first, because acClearScreen is what a valid formula number switches on. Were
    // it enabled from the start, the check at the end could not tell.
    clear->setEnabled(false);
    const QList<QAction *> columns = window->columnSortActionList();
    // Formula numbers run from 1 to 10 and the action list from 0 to 9. These three would give the
    // indices -1, -4 and 10, all outside the list, and must enable nothing.
    for (int n : { 0, -3, 11 })
        global("FormulaOpened") = n;
    QVERIFY(!clear->isEnabled());
    for (QAction *action : columns)
        QVERIFY(!action->isEnabled());
}

// Formulas brought back while the window is hidden (the history replayed at
// start) leave the grid at its first column, the material names in full; one
// opened in the shown window is scrolled into view.
void TestMainWindowGrid::gridOpensAtItsFirstColumn_data()
{
    QTest::addColumn<bool>("atFirstShow");
    QTest::newRow("opened before the window is shown") << false;
    QTest::newRow("history replayed at the first show") << true;
}

void TestMainWindowGrid::gridOpensAtItsFirstColumn()
{
    QFETCH(bool, atFirstShow);
    auto window = build();
    auto *grid = child<QTableView>(window.get(), "tableView");
    fillGrid(window.get());
    const auto openFormulas = [] {
        for (int column : { 1, 2, 3, 6 })
            global("FormulaOpened") = column;
    };
    // Stays unconnected in the row that opens the formulas before the show, and disconnecting it
    // then does nothing. In the other row the formulas open when the Value "Initialized" changes,
    // which puts them in the middle of the window's first show.
    QMetaObject::Connection replay;
    if (atFirstShow)
        replay = connect(&global("Initialized"), qOverload<int>(&Value::valueChanged), this, openFormulas);
    else
        openFormulas();
    // The window shows at its first size, then takes its saved one.
    window->resize(700, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The Value and the test object both outlive this window, so the connection would too. Later
    // windows would then have formulas opened in them whenever the Value changes.
    disconnect(replay);
    window->resize(1200, 700);
    QTRY_COMPARE(window->width(), 1200);
    // The scroll bar at 0 and column 0 at the left edge say the same in two ways. The check waits
    // for the second size, because a grid scrolled for the narrow window could otherwise stay
    // scrolled in the wide one.
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QCOMPARE(grid->columnAt(0), 0);

    // A formula opened in the shown window is scrolled into view.
    global("FormulaOpened") = 10;
    // Formula 10 is column 13, the last. At the normal widths columns 0, 2 and 3 and the ten
    // formulas take 80 + 90 + 280 + 1000 = 1450 pixels, more than the window's 1200, so the column
    // can be seen only after scrolling.
    QTRY_VERIFY(grid->horizontalScrollBar()->value() > 0);
}

// Texts and sizes.

void TestMainWindowGrid::roundOffTexts_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("shown");
    QTest::newRow("99.5") << 99.5 << "99.5";
    QTest::newRow("100") << 100.0 << "100";
    // The number is written in the short general format with six significant digits, so a large
    // total changes to an exponent: 1234567 becomes 1.23457e+06. The 100 in the row above shows
    // that no trailing decimals appear.
    QTest::newRow("1234567") << 1234567.0 << "1.23457e+06";
}

void TestMainWindowGrid::roundOffTexts()
{
    QFETCH(double, total);
    QFETCH(QString, shown);
    auto window = build();
    global("RoundOff") = total;
    auto *round = child<QAction>(window.get(), "acRoundOff100");
    const QString text = QString("Round off Total to %1").arg(shown);
    QCOMPARE(round->text(), text);
    // QAction derives the icon text and tool tip from the text only while they have not been set
    // themselves. Checking all of them catches one that keeps an older wording.
    QCOMPARE(round->iconText(), text);
    QCOMPARE(round->toolTip(), text);
    QCOMPARE(round->statusTip(),
             QString("Round off formula to %1 - use 'Calculate' if quantities is critical").arg(shown));

    // A change of language writes the form's text back, then this one again.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(window.get(), &change);
    QCOMPARE(round->text(), text);
}

void TestMainWindowGrid::rowHeight_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("height");
    QTest::newRow("150") << 150 << 96.0 << 30;
    QTest::newRow("150 high dpi") << 150 << 141.0 << 45;
    QTest::newRow("33") << 33 << 96.0 << 6;
    // The expected heights fit 20 pixels for 100 percent on a normal screen and 30 on a high dpi
    // one, with the fraction cut off: 20 * 33 / 100 = 6.6 gives 6, and 30 * 33 / 100 = 9.9 gives
    // 9.
    QTest::newRow("33 high dpi") << 33 << 141.0 << 9;
}

void TestMainWindowGrid::rowHeight()
{
    QFETCH(int, percent);
    QFETCH(double, dpi);
    QFETCH(int, height);
    setPhysicalDpiSource([dpi] { return dpi; });
    auto window = build();
    // The Value changes after the window is built, so this tests the reaction to a change.
    // storedValuesShownAtStart() covers a value that was there before.
    global("GridRowHeight") = percent;
    QCOMPARE(child<QTableView>(window.get(), "tableView")->verticalHeader()->defaultSectionSize(),
             height);
}

void TestMainWindowGrid::storedValuesShownAtStart()
{
    // As the settings hold them when the window is built.
    global("GridRowHeight") = 150;
    global("RoundOff") = 99.5;
    global("StockRefInGrid") = true;
    // The Values are set already, so no change reaches the window afterwards. The height and texts
    // are right only if the window reads the Values while it is being built.
    auto window = build();
    QCOMPARE(child<QTableView>(window.get(), "tableView")->verticalHeader()->defaultSectionSize(), 30);
    QCOMPARE(child<QAction>(window.get(), "acRoundOff100")->text(), QString("Round off Total to 99.5"));
    QCOMPARE(sortOdosetAction->text(), QString("by Stock Reference"));
}

// The type-ahead search.

void TestMainWindowGrid::typeAheadRanksAndSkipsHidden()
{
    auto window = build();
    MaterialsModel *model = materials(window.get());
    QVERIFY(model);
    QList<RawMaterial> list;
    // The hidden material would be the best match for every word typed below, by spelling and by
    // sorting. A search that forgot the hidden flag would stop on it at once.
    RawMaterial rosa = makeTestMaterial(1, "Rosa");
    rosa.Hidden = true;
    list << rosa << makeTestMaterial(2, "rose oxide") << makeTestMaterial(3, "Rhodinol")
         << makeTestMaterial(4, "Prose") << makeTestMaterial(5, "Vanillin");
    // The numbers are padded to three digits, so sorting by name is also sorting by number. With
    // the five names above this makes 100 materials.
    for (int i = 6; i <= 100; ++i)
        list << makeTestMaterial(i, QString("Vanillin %1").arg(i, 3, 10, QChar('0')));
    model->setMaterials(list);
    // The command hides the rows of the hidden materials in the view, and the search relies on
    // that. The count is 99 of 100, as one material is hidden.
    globalCommand("MaterialsFilter").execute();
    QCOMPARE(global("Status2").variant().toInt(), 99);

    auto *list2 = child<QListView>(window.get(), "listView");
    auto *field = child<QLineEdit>(window.get(), "material");
    auto *proxy = qobject_cast<MaterialsProxyModel *>(list2->model());
    QVERIFY(proxy);
    const auto current = [list2] { return list2->currentIndex().data().toString(); };

    // Each key typed runs a search of its own. For "r" the visible names are Rhodinol and rose
    // oxide, and the first in order wins; "ro" then rules out Rhodinol. Case plays no part.
    QTest::keyClick(field, 'r');
    QCOMPARE(current(), QString("Rhodinol"));
    QTest::keyClick(field, 'o');
    QCOMPARE(current(), QString("rose oxide"));
    QTest::keyClick(field, 's');
    QCOMPARE(current(), QString("rose oxide"));
    QCOMPARE(proxy->searchWord(), QString("ros"));
    // The list was sorted again under the new word: the names starting with
    // it come first.
    QCOMPARE(proxy->index(0, 0).data().toString(), QString("Rosa"));
    // The hidden Rosa still holds row 0 of the proxy, since hiding takes place in the view. Rows
    // of the proxy and rows seen on the screen are therefore not the same count.
    QCOMPARE(proxy->index(1, 0).data().toString(), QString("rose oxide"));
    QCOMPARE(proxy->index(2, 0).data().toString(), QString("Prose"));

    // Only a hidden name starts with "rosa" or contains it: the current row stays.
    QTest::keyClick(field, 'a');
    QCOMPARE(current(), QString("rose oxide"));
    QVERIFY(!list2->isRowHidden(list2->currentIndex().row()) );

    // Nothing starts with "OS": the first visible name containing it.
    field->setText("OS");
    // Both Prose and rose oxide contain the letters. Neither starts with them, so they stay in
    // alphabetical order and Prose comes first.
    QCOMPARE(current(), QString("Prose"));
    // Through the Value the name is found without the rows below it.
    global("Material") = "vanillin 05";
    QCOMPARE(field->text(), QString("vanillin 05"));
    // The names that start with this text run from Vanillin 050 to Vanillin 059, and the first of
    // them is taken.
    QCOMPARE(current(), QString("Vanillin 050"));
}

void TestMainWindowGrid::typeAheadScrolls_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exactly");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("bottom");
    // An exact search shows five further rows below the one it finds, so 3 gives 8 and 20 gives
    // 25. For row 97 that would be 102, past the last row 99, and only the row itself is brought
    // into view. Without the exact flag there are no extra rows either.
    QTest::newRow("row 3 shows row 8") << "m003" << true << 3 << 8;
    QTest::newRow("row 20 shows row 25") << "M020" << true << 20 << 25;
    QTest::newRow("one of the last five") << "m097" << true << 97 << 97;
    QTest::newRow("not exactly") << "m020" << false << 20 << 20;
}

void TestMainWindowGrid::typeAheadScrolls()
{
    QFETCH(QString, typed);
    QFETCH(bool, exactly);
    QFETCH(int, current);
    QFETCH(int, bottom);

    auto window = shown();
    QVERIFY(window);
    auto *list = child<QListView>(window.get(), "listView");
    // A plain model in a fixed order, so that the rows stay where they are.
    QStandardItemModel names;
    // Filled from m099 down to m000, so the rows are in reverse at first. scrollTo() sorts them,
    // after which row n holds the name with number n; the check of item 0 shows that this has
    // happened.
    for (int i = 99; i >= 0; --i)
        names.appendRow(new QStandardItem(QString("m%1").arg(i, 3, 10, QChar('0'))));
    list->setModel(&names);
    QCOMPARE(window->materialsListModel(), &names);
    list->scrollToTop();
    // Precondition: the list must be low enough that row 8 is out of sight at the top position. In
    // a higher list the first data row would pass without any scrolling.
    QVERIFY(list->indexAt(QPoint(5, list->viewport()->height() - 2)).row() < 8);

    window->scrollTo(typed, exactly);
    QCOMPARE(list->currentIndex().row(), current);
    QCOMPARE(names.item(0)->text(), QString("m000"));
    const QRect seen = list->viewport()->rect();
    // The wanted row must be wholly visible and the next one not wholly, which together say that
    // the list scrolled just far enough. The test on the row count keeps the second check off a
    // row that does not exist.
    QVERIFY(seen.contains(list->visualRect(names.index(bottom, 0))));
    if (bottom + 1 < names.rowCount())
        QVERIFY(!seen.contains(list->visualRect(names.index(bottom + 1, 0))));
    // The local model is declared after the window and so destroyed before it. The view is parted
    // from it first, while both still exist.
    list->setModel(nullptr);
}

void TestMainWindowGrid::blankFieldOnlySorts()
{
    auto window = build();
    auto *list = child<QListView>(window.get(), "listView");
    QStandardItemModel names;
    for (const char *name : { "b", "c", "a" })
        names.appendRow(new QStandardItem(name));
    list->setModel(&names);
    // The name "a" starts in row 2 and moves to row 0 with the sort. The current index follows its
    // item, so the name must stay the same although the row changes.
    list->setCurrentIndex(names.index(2, 0)); // "a"
    // Blanks alone count as no search word: the names are sorted, but the current row is not
    // searched for. The empty text further down must do the same.
    window->scrollTo("   ", true);
    QCOMPARE(names.item(0)->text(), QString("a"));
    QCOMPARE(list->currentIndex().data().toString(), QString("a"));
    window->scrollTo(QString(), true);
    QCOMPARE(list->currentIndex().data().toString(), QString("a"));
    list->setModel(nullptr);
}

// A click in the list ranked by the typed text makes the material current
// and puts its name into the field; the list stays as it is, so that the
// second click of a double click lands on the same material.
void TestMainWindowGrid::clickedMaterialStaysUnderThePointer()
{
    auto window = shown();
    QVERIFY(window);
    stopImportOffer(window.get());
    MaterialsModel *model = materials(window.get());
    QVERIFY(model);
    QList<RawMaterial> list;
    int id = 0;
    for (const char *name : { "Citronellal", "Citronellol", "Citronellyl acetate",
                              "Hydroxycitronellol", "l-Citronellol", "Vanillin" })
        list << makeTestMaterial(++id, name);
    model->setMaterials(list);
    globalCommand("MaterialsFilter").execute();

    auto *view = child<QListView>(window.get(), "listView");
    auto *field = child<QLineEdit>(window.get(), "material");
    // Typed letter by letter, so the list is ranked as it would be for a user. Citronellol starts
    // with the word, while l-Citronellol and Hydroxycitronellol only contain it and come after it.
    QTest::keyClicks(field, "Citronellol");
    QCOMPARE(view->currentIndex().data().toString(), QString("Citronellol"));
    // The row is looked up by name instead of being written down, so the test depends only on the
    // name not being first and not on the full ranking.
    int row = -1;
    for (int i = 0; i < view->model()->rowCount() && row < 0; ++i) {
        if (view->model()->index(i, 0).data().toString() == "l-Citronellol")
            row = i;
    }
    // Below the names the typed text ranks first.
    QVERIFY(row > 0);
    // Taken once and used for both clicks and for the check between them. Working it out again
    // would hide the very movement the test looks for.
    const QPoint point = view->visualRect(view->model()->index(row, 0)).center();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(view->currentIndex().data().toString(), QString("l-Citronellol"));
    // The presenter names the material the click made current. (It serves
    // the first window of the run only; for the others the test does it.)
    global("Material") = view->currentIndex().data().toString();
    // The field now holds a word that would rank l-Citronellol first. Had the list been ranked by
    // it, the material would have moved from its row up to row 0, away from the pointer.
    QCOMPARE(field->text(), QString("l-Citronellol"));
    QCOMPARE(view->currentIndex().data().toString(), QString("l-Citronellol"));
    QCOMPARE(view->indexAt(point).data().toString(), QString("l-Citronellol"));
    QCOMPARE(view->model()->index(row, 0).data().toString(), QString("l-Citronellol"));

    // Created after the single click, so it counts the double click alone. The index it records
    // tells which material the second click landed on.
    QSignalSpy doubleClicked(view, &QAbstractItemView::doubleClicked);
    {
        // Adding to an empty column 1 asks first; the question is declined.
        DismissModals dismiss;
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    }
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.at(0).at(0).value<QModelIndex>().data().toString(),
             QString("l-Citronellol"));

    // Typing searches and ranks again.
    field->clear();
    QTest::keyClicks(field, "Hydroxy");
    QCOMPARE(view->currentIndex().data().toString(), QString("Hydroxycitronellol"));
    QCOMPARE(view->model()->index(0, 0).data().toString(), QString("Hydroxycitronellol"));
}

// The load filters.

void TestMainWindowGrid::loadFilters_data()
{
    // The first column holds the filters set before the one under test, and their order matters
    // because checking one can release others. The codes add up from the filters left on: Stock 1,
    // Natural 2, Found 4, Flavour 8, Similar 16. Natural with Flavour gives 10, Similar with Found
    // gives 20, and no filter gives 0.
    QTest::addColumn<QStringList>("start"); // checked in turn, from "all"
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("code");

    const auto row = [](const char *name, QStringList start, const char *action, bool checked,
                        QStringList expected, int code) {
        QTest::newRow(name) << start << QString(action) << checked << expected << code;
    };
    row("stock", {}, "Stock", true, { "Stock" }, 1);
    row("stock then natural", { "Stock" }, "Natural", true, { "Stock", "Natural" }, 3);
    row("natural then flavour", { "Natural" }, "Flavour", true, { "Natural", "Flavour" }, 10);
    row("found clears every other", { "Stock", "Natural" }, "Found", true, { "Found" }, 4);
    // The pair works in one order only. Similar may join Found, but in the next row Found, checked
    // after Similar, releases it.
    row("similar beside found", { "Found" }, "Similar", true, { "Similar", "Found" }, 20);
    row("found clears similar", { "Similar" }, "Found", true, { "Found" }, 4);
    row("similar clears flavour", { "Flavour" }, "Similar", true, { "Similar" }, 16);
    row("last one off", { "Stock" }, "Stock", false, { "All" }, 0);
    // Switching Flavour off ends Natural as well and goes back to All, while in the row below
    // switching Natural off leaves Stock on. The difference is intended behaviour to keep, not a
    // slip in the table.
    row("flavour off beside natural", { "Natural", "Flavour" }, "Flavour", false, { "All" }, 0);
    row("natural off beside stock", { "Stock", "Natural" }, "Natural", false, { "Stock" }, 1);
    row("all again", { "Stock", "Found" }, "All", true, { "All" }, 0);
    // Unchecking All with nothing else on must leave it checked, so there is at no time a state
    // without any filter.
    row("all cannot go alone", {}, "All", false, { "All" }, 0);
}

void TestMainWindowGrid::loadFilters()
{
    QFETCH(QStringList, start);
    QFETCH(QString, action);
    QFETCH(bool, checked);
    QFETCH(QStringList, expected);
    QFETCH(int, code);

    // Declared before the window and so destroyed after it, which keeps dialogs from blocking for
    // as long as the window can raise them.
    DismissModals answers;
    auto window = build();
    const QStringList names { "All", "Stock", "Natural", "Flavour", "Similar", "Found" };
    const auto act = [&window](const QString &name) {
        return window->findChild<QAction *>("acLoad" + name);
    };
    QCOMPARE(act("All")->isChecked(), true);
    // The filters are checked one by one through the actions, so the rules for releasing others
    // already apply while the starting state is being built.
    for (const QString &name : start)
        act(name)->setChecked(true);
    act(action)->setChecked(checked);

    QStringList on;
    for (const QString &name : names) {
        if (act(name)->isChecked())
            on << name;
    }
    // Puts the expected names into the order of the list above, in which the checked ones were
    // gathered. The data rows may then name them in any order.
    QStringList sortedExpected;
    for (const QString &name : names) {
        if (expected.contains(name))
            sortedExpected << name;
    }
    QCOMPARE(on, sortedExpected);
    QCOMPARE(window->loadFilterCode(), code);
    const QPixmap picture = child<QLabel>(window.get(), "mLabel")->pixmap(Qt::ReturnByValue);
    QCOMPARE(picture.isNull(), code == 0);
    // Asks isHidden() and not isVisible(), because the window is not shown and none of its
    // children would count as visible. isHidden() tells whether the button itself was hidden.
    QCOMPARE(child<QToolButton>(window.get(), "btnLoadAll")->isHidden(), code == 0);
    act("All")->setChecked(true);
}

void TestMainWindowGrid::indicatorPictures()
{
    DismissModals answers;
    auto window = build();
    auto *field = child<QLineEdit>(window.get(), "material");
    field->setFixedHeight(32); // the pictures' own height: no scaling
    auto *indicator = child<QLabel>(window.get(), "mLabel");
    // Both the files and the label's picture are brought to one pixel format, so comparing pixels
    // or whole images is not upset by a different storage format.
    const auto image = [](const char *name) {
        return QImage(QString(":/images/%1").arg(name)).convertToFormat(QImage::Format_ARGB32);
    };
    const QImage stock = image("18-stock-only2-med3.png");
    const QImage natural = image("18a-natural-only2-med3.png");
    const QImage search = image("19-search-med.png");
    QVERIFY(!stock.isNull() && !natural.isNull() && !search.isNull());

    child<QAction>(window.get(), "acLoadStock")->setChecked(true);
    child<QAction>(window.get(), "acLoadNatural")->setChecked(true);
    QImage shown = indicator->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), stock.size());
    // Left half: the stock picture; right half: the natural one where it is opaque.
    int probes = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb left = stock.pixel(x, y);
            const QRgb right = natural.pixel(x, y);
            // Compares only where the picture is opaque and the two files differ. A translucent
            // pixel may be blended with what lies below, and an equal one could not tell which
            // picture it came from.
            if (x < shown.width() / 2 && qAlpha(left) == 255 && left != right) {
                QCOMPARE(shown.pixel(x, y), left);
                ++probes;
            } else if (x >= shown.width() / 2 && qAlpha(right) == 255 && left != right) {
                QCOMPARE(shown.pixel(x, y), right);
                ++probes;
            }
        }
    }
    // Guards the loop above: if no pixel had qualified, it would have compared nothing and still
    // passed.
    QVERIFY(probes > 20);

    child<QAction>(window.get(), "acLoadFound")->setChecked(true);
    shown = indicator->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    // Found releases the two earlier filters, so its picture must stand alone with no half of the
    // others left, and the whole image is compared.
    QCOMPARE(shown, search);
    child<QAction>(window.get(), "acLoadAll")->setChecked(true);
    QVERIFY(indicator->pixmap(Qt::ReturnByValue).isNull());
}

void TestMainWindowGrid::filteringHidesCountsAndWritesTheLoopFile()
{
    global("UsrName") = "USR1";
    const QString folder = global("Directory").toString() + global("UserDirName").toString() + "USR1";
    QVERIFY(QDir().mkpath(folder));
    const QString loop = folder + "/USR1LOOP" + global("MaterialsFileSuffix").toString();
    // Removed before the window exists, so the summaries read below cannot come from a file that
    // an earlier run or test left.
    QFile::remove(loop);

    auto window = build();
    MaterialsModel *model = materials(window.get());
    RawMaterial hidden = makeTestMaterial(2, "Hidden rose");
    hidden.Hidden = true;
    model->setMaterials({ makeTestMaterial(1, "Ambrox"), hidden, makeTestMaterial(3, "Rose oxide"),
                          makeTestMaterial(4, "Rose absolute"), makeTestMaterial(5, "Vanillin") });
    // A search left out "Vanillin".
    model->setData(model->index(4, 0), true, MaterialsModel::MarkRole);
    globalCommand("MaterialsFilter").execute();

    auto *list = child<QListView>(window.get(), "listView");
    QAbstractItemModel *shown = list->model();
    QStringList visible;
    for (int i = 0; i < shown->rowCount(); ++i) {
        if (!list->isRowHidden(i))
            visible << shown->index(i, 0).data().toString();
    }
    // Of five materials one is hidden and one is marked, which leaves three. They come sorted by
    // name, Rose absolute before Rose oxide, though the model holds them the other way round.
    QCOMPARE(visible, QStringList({ "Ambrox", "Rose absolute", "Rose oxide" }));
    QCOMPARE(global("Status2").variant().toInt(), 3);
    // The loop file counts all five, the hidden and the marked one too. What the list shows has no
    // influence on what is written.
    QCOMPARE(databaseSummary("USR1"), QString("5"));

    // Under a text filter the loop file still holds the whole database.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(shown);
    proxy->setFilterRegExp("rose");
    window->onMaterialsFilter();
    // Three names contain "rose" in either case, but Hidden rose is not counted, so two remain.
    QCOMPARE(global("Status2").variant().toInt(), 2);
    QCOMPARE(databaseSummary("USR1"), QString("5"));
    proxy->setFilterRegExp(QString());

    // The hidden flag wins over every filter, the mark included.
    model->clearMarks();
    globalCommand("MaterialsFilter").execute();
    // Without the mark Vanillin is back and only the hidden material is missing: 5 - 1 = 4.
    QCOMPARE(global("Status2").variant().toInt(), 4);

    model->setMaterials({});
    globalCommand("MaterialsFilter").execute();
    QCOMPARE(global("Status2").variant().toInt(), 0);
    // An empty database is still written. The file then reports 0 and does not keep the 5 from
    // before.
    QCOMPARE(databaseSummary("USR1"), QString("0"));
}

void TestMainWindowGrid::loopFileNeedsAPlainDatabaseName()
{
    const QString data = global("Directory").toString() + global("UserDirName").toString();
    // The folder x exists, so the paths with "x/.." checked below can be resolved. Without it the
    // files could be reported missing merely because the path leads nowhere.
    QVERIFY(QDir().mkpath(data + "x"));
    global("UsrName") = "../x";
    // The presenter reports the unusable database in a box.
    DismissModals answers;
    auto window = build();
    window->onMaterialsFilter();
    // The name "../x" could end up in a path in more than one way. Both places are checked, one
    // with the folder taken as x and one with the name used in full.
    QVERIFY(!QFile::exists(data + "x/../xLOOP" + global("MaterialsFileSuffix").toString()));
    QVERIFY(!QFile::exists(data + "../x/../xLOOP" + global("MaterialsFileSuffix").toString()));
    // init() does not set this Value, so the usable name has to be put back here for the tests
    // that follow.
    global("UsrName") = "USR1";
}

void TestMainWindowGrid::returnStartsDeepSearches()
{
    DismissModals answers;
    auto window = shown();
    QVERIFY(window);
    auto *field = child<QLineEdit>(window.get(), "material");
    QSignalSpy searches(&global("SearchMaterial"), qOverload<const QString &>(&Value::valueChanged));
    // Each search empties the field (the presenter resets the material).
    for (int round = 0; round < 2; ++round) {
        // The text is set again in each round because the search before has emptied the field. The
        // second round shows that searching for the same word again still counts as a new search.
        field->setText("musk");
        QTest::keyClick(field, Qt::Key_Return);
    }
    QCOMPARE(searches.count(), 2);
    QCOMPARE(searches.at(0).first().toString(), QString("musk"));
    QCOMPARE(searches.at(1).first().toString(), QString("musk"));
    // Nothing was found: the box that said so has been closed; the window
    // is made active again (the offscreen platform does not do it).
    window->activateWindow();
    // A widget has the focus only in an active window, so the focus check at the end depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // A Return that arrives while the field is being selected searches nothing.
    searches.clear();
    // Takes the focus away from the field, so that finding it there at the end shows that
    // selecting the field has moved it.
    child<QListView>(window.get(), "listView")->setFocus();
    // Posted and not sent: the key waits in the queue while the next line selects the field, and
    // is delivered if that lets events through. The queue takes ownership of a posted event, which
    // is why it is made with new.
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    global("SelectMaterialsList") = 7;
    QCOMPARE(searches.count(), 0);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), field->text());
}

void TestMainWindowGrid::closingTheServiceAreaLoadsAll()
{
    auto window = shown();
    QVERIFY(window);
    auto *area = qobject_cast<QDialog *>(window->serviceAreaWindow());
    QVERIFY(area);
    // The spy is in place before the area opens, so it can show that opening loads nothing and
    // that closing loads exactly once.
    QSignalSpy loads(&globalCommand("LoadAll"), &Command::triggered);
    child<QAction>(window.get(), "acServiceArea")->setChecked(true);
    QVERIFY(area->isVisible());
    QCOMPARE(loads.count(), 0);
    // Rejecting is what Escape does in a dialog. The menu action has to follow by unchecking
    // itself, or it would go on showing an area that is closed.
    area->reject();
    QVERIFY(!child<QAction>(window.get(), "acServiceArea")->isChecked());
    QCOMPARE(loads.count(), 1);
}

// The test class with its Q_OBJECT macro is defined in a source file and not in a header, so the
// moc output has to be included after it. Without that the class's meta-object is missing when
// linking.
BRELVIK_TEST_MAIN(TestMainWindowGrid)
#include "tst_mainwindowgrid.moc"
