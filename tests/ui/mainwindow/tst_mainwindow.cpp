/*
 * Checks the program's main window from the outside: its widget tree, bindings to named values and
 * commands, sizes per screen density, menus, keys, texts, closing and teardown. Each test takes a
 * new window, from build() or, where focus, key presses or visible dialogs matter, from shown(),
 * looks up its parts by object name and compares them. Data runs both ways between window and
 * program: a test sets a global or presenter value and reads the widget, or works an action and
 * watches the command with a signal spy. Those values and commands outlive a window, so init()
 * resets some of them and several tests put back what they changed. Modal dialogs would block a
 * test, so an answering object has to exist before the step that opens one.
 */
#include "AutoConnector.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "Factory.h"
#include "HighDpi.h"
#include "Holder.h"
#include "ListView2.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ModalAnswer.h"
#include "Presenter.h"
#include "PrintActions.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TableView2.h"
#include "TestEnvironment.h"
#include "Value.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QWidgetAction>
#include <QFontDialog>
#include <QtTest>

#include <functional>
#include <memory>

using namespace MainWindowFixture;

namespace {

// Stands in for a window creator in the factory and gives back nothing, which lets
// missingSecondaryWindow() build a main window whose stock window could not be made.
QWidget *noWindow(QObject *)
{
    return nullptr;
}

// Searches all descendants, not only direct children, and needs both the name and the type to
// match; otherwise the result is null. Most callers use the pointer at once, so an object renamed
// in the window has to be renamed here too.
template<class T> T *child(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// The presenter comes from the connector singleton, not from a window, so what a test changes on
// it is not tied to the life of that test's window. pagesAndBindings() checks the result for null
// before using it; the other callers rely on it being there.
Presenter *mainPresenter()
{
    return Singleton<AutoConnector>::instance()->presenters.value("BrelvikPresenter");
}

// The order counts, because pagesAndBindings() compares this list as a whole with the stack's
// "Pages" property. The names are also class names looked up in the widget factory, so their
// spelling must be kept exactly as it is here.
const QStringList functionPages = {
    "QuickStartWizard", "GraphicOdourDisplay",   "OpenFormula",
    "Search",           "ApplicationPerfomance", "Memo",
    "RMFullData",       "ModificationWizard",    "OdourDesign",
    "ImportDB",         "WizardDefinitions",     "CurrencyChange",
    "WeightUnits",      "UpdateMaterials",       "UpdateDB",
    "OrderSample",      "RemoteFormulas",
};

// The entries of a menu or tool bar: object names, "---" for a separator,
// a submenu by its menu's name, the sort button by its name and the sort
// popup's title as "(title)".
QStringList entries(QWidget *container)
{
    QStringList names;
    // Null for a menu. That switches off the widget branch below, so a nameless widget action in a
    // menu ends up as "(title)" instead of being looked up in a tool bar.
    auto *bar = qobject_cast<QToolBar *>(container);
    for (QAction *action : container->actions()) {
        // Separators are sorted out first because they usually have no object name either and
        // would otherwise be taken for a title. A menu with Undo, a separator and a submenu
        // "mnuSort" gives "acUndo", "---", "mnuSort".
        if (action->isSeparator())
            names << "---";
        else if (action->menu())
            names << action->menu()->objectName();
        else if (bar && qobject_cast<QWidgetAction *>(action))
            names << bar->widgetForAction(action)->objectName();
        else if (action->objectName().isEmpty())
            names << "(title)";
        else
            names << action->objectName();
    }
    return names;
}

// Translates a few of the window's texts, among them the two that must stay.
class FewWords : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, and the source text is used.
    // Texts of other contexts, such as Qt's own dialogs, therefore stay as they are. The context
    // is wrapped in a QByteArray so that the characters are compared and not the pointers.
    QString translate(const char *context, const char *source, const char *,
                      int) const override
    {
        if (QByteArray(context) != "MainWindow")
            return QString();
        // "&Languages" and "&English" have a translation here on purpose: languageChange() can
        // then show that the window keeps them in English even when another word is on offer. The
        // column text carries '1'-'5' so the test can see the number replaced after translation.
        static const QHash<QByteArray, QString> words {
            { "&Open Formula", "&Formel laden" },
            { "&Languages", "&Sprachen" },
            { "&English", "&Englisch" },
            { "Clear data from Column Formula '1'-'5' selected",
              "Spalte '1'-'5' leeren" },
        };
        // A text missing from the table yields a null string, which again means the source text.
        return words.value(source);
    }
    // A QTranslator with no file loaded counts as empty, and installTranslator() refuses an empty
    // one. Without this override the installation checked in languageChange() would fail.
    bool isEmpty() const override { return false; }
};

// Every key sequence of the window's actions with the actions that have it.
QMap<QString, QStringList> keyOwners(QWidget *window)
{
    QMap<QString, QStringList> owners;
    for (QAction *action : window->findChildren<QAction *>()) {
        // Sequences are told apart by their whole text, so "F12" and "F12, Ctrl+Shift+F" are two
        // different keys here. An action without an object name is listed by its text, to keep it
        // recognizable in a failure message.
        for (const QKeySequence &key : action->shortcuts())
            owners[key.toString()] << (action->objectName().isEmpty() ? action->text()
                                                                      : action->objectName());
    }
    return owners;
}

// Turns the map of owners into readable lines for keys with more than one entry, for example
// "Ctrl+R: acRoundOff100,acOther". An empty result means no conflict, and comparing with an empty
// list makes a failing test print the conflict itself.
QStringList sharedKeys(QWidget *window)
{
    QStringList shared;
    const auto owners = keyOwners(window);
    for (auto it = owners.begin(); it != owners.end(); ++it) {
        if (it.value().size() > 1)
            shared << it.key() + ": " + it.value().join(',');
    }
    return shared;
}

// Both the Sort submenu and the popup of the sort button are expected to have this content, so the
// list is kept in one place. It has 4 fixed entries and 10 for the formula columns, 14 in all, or
// 15 with the popup's title in front.
QStringList sortEntryNames(bool title)
{
    QStringList names;
    if (title)
        names << "(title)";
    names << "sortBySortPrice" << "sortBySortCostExt" << "sortBySortOdosets" << "sortBySortName";
    for (int n = 1; n <= 10; ++n)
        names << QString("sortBySortFormula%1").arg(n);
    return names;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once per
// row, with init() before and cleanup() after each row. A new test has to be declared in this
// section to run at all.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void objectTree_data();
    void objectTree();
    void pagesAndBindings();
    void statusFields_data();
    void statusFields();
    void focusShortcuts();
    void pictureBoxHoldsTheTopStack();
    void highDpi_data();
    void highDpi();
    void dockedWidthFollowsTheTopStack();
    void secondaryWindows_data();
    void secondaryWindows();
    void serviceAreaOpeners_data();
    void serviceAreaOpeners();
    void missingSecondaryWindow();
    void fontForApplication_data();
    void fontForApplication();
    void fontSizesRecordedOnce();
    void textColor();
    void firstShow();
    void closing_data();
    void closing();
    void closeWritesTheWindowKeys();
    void destruction();
    void printTableReachesThePrintActions();
    void printerFontOpensTheFontDialog();

    void menusAndToolBar_data();
    void menusAndToolBar();
    void formTexts_data();
    void formTexts();
    void icons_data();
    void icons();
    void startStates();
    void keysBelongToOneAction();
    void ctrlRRoundsOff();
    void languageChange();
    void disabledCommandDisablesItsActions();
    void stockReferenceFollowsItsValue();
    void sortGroupIsExclusive();
    void perColumnEntries_data();
    void perColumnEntries();
    void sortButton();
    void fullScreen();

private:
    // The program is constructed in this directory once and used by all the tests. As a member it
    // lasts as long as the test object; the directory is deleted when the object is destroyed.
    QTemporaryDir m_program;
};

// Runs once before the other tests. If the check fails here, Qt Test skips the rest, so no test
// works with a half-built program.
void TestMainWindow::initTestCase()
{
    QVERIFY(constructProgram(m_program.path()));
}

// Runs before each data row, not only before each test function. A cancelled close, for example,
// leaves "Modified" at 1, and the next window to be closed would then ask about saving.
void TestMainWindow::init()
{
    normalScreen();
    global("Modified") = 0;
    global("ProgramEntered") = 0;
    // fontForApplication() leaves its description in this value, and a window built later would
    // start with that font.
    global("FontForApplication").setVarValue(Value(QString()));
}

// Runs after each row, also after a failed one. By then the test function has returned and its
// window has been destroyed.
void TestMainWindow::cleanup()
{
    settleAfterClose();
}

// Each row names an object, its exact class and, if it is bound, the property that holds the
// binding with the expected text. Rows with only two arguments check existence and class alone.
void TestMainWindow::objectTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("binding");

    auto row = [](const char *name, const char *cls, const char *property = "",
                  const char *binding = "") {
        // The object name is also the row's tag, so a failure names the object and a single object
        // can be run from the command line as objectTree:name.
        QTest::newRow(name) << QString(name) << QString(cls) << QString(property)
                            << QString(binding);
    };
    row("MainWindow", "MainWindow", "Presenter", "BrelvikPresenter");
    row("centralWidget", "QWidget");
    row("tableView", "TableView2", "Model", "Grid:FormulaGridModel");
    row("menuBar", "QMenuBar");
    row("mainToolBar", "QToolBar");
    row("statusBar", "QStatusBar");
    row("functionDock", "QDockWidget");
    row("dockWidgetContents_2", "QWidget");
    row("functionWindow", "QStackedWidget");
    row("topDock", "QDockWidget");
    row("dockWidgetContents_3", "QWidget");
    row("topWidget", "QWidget");
    row("listWidget", "QWidget");
    row("material", "QLineEdit", "Value", "Material");
    row("btnLoadAll", "QToolButton");
    row("mLabel", "QLabel");
    row("listView", "ListView2", "ProxyModel", "Materials:MaterialsModel:MaterialsProxyModel");
    row("topInfo", "QStackedWidget");
    row("centralToolbar", "QWidget");
    row("widget_3", "QWidget");
    row("label_19", "QLabel", "Value", "FormulaColumn");
    row("label_20", "QLabel", "Value", "FormulaName");
    row("label_21", "QLabel", "Value", "FormulaId");
    row("stackedTool", "QStackedWidget");
    row("page_7", "QWidget");
    row("page_8", "QWidget");
    row("label_23", "QLabel", "GlobalValue", "MaterialsCount");
    row("label_25", "QLabel", "GlobalValue", "TotalPrice");
    row("label_27", "QLabel", "GlobalValue", "TotalQ");
    row("acFileSave", "QAction", "Command", "SaveFile");
    row("acExit", "QAction");
    row("acLoadAll", "QAction", "GlobalCommand", "LoadAll");
    row("acServiceArea", "QAction", "GlobalCommand", "ServiceArea");
    row("acStockUsage", "QAction");
    row("acSortPrice", "QAction");
    row("acSortCost", "QAction", "Command", "CostSorting");
    row("acSortOdoset", "QAction", "Command", "OdosetSorting");
    row("acSortName", "QAction");
}

void TestMainWindow::objectTree()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QString, binding);

    auto window = build();
    // findChild() looks at descendants only and would never return the window itself, which has a
    // row of its own.
    QObject *object
        = name == window->objectName() ? window.get() : window->findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    // The class name has to match exactly, a base class is not enough: "tableView" must be a
    // TableView2, and a plain QTableView under the same name would fail.
    QCOMPARE(QString(object->metaObject()->className()), className);
    if (!property.isEmpty())
        QCOMPARE(object->property(property.toLatin1()).toString(), binding);
}

// Follows the window's bindings in both directions: pages and models created through factories,
// labels that show values, a field that writes one, and the states that the actions share with
// each other.
void TestMainWindow::pagesAndBindings()
{
    auto window = build();
    // The property lists all the pages the window asks for, whether or not their classes are
    // registered. Which ones were really created is checked further down.
    QCOMPARE(
        child<QStackedWidget>(window.get(), "functionWindow")->property("Pages").toStringList(),
        functionPages);
    auto *topInfo = child<QStackedWidget>(window.get(), "topInfo");
    QCOMPARE(topInfo->property("Pages").toStringList(),
             QStringList({ "PictureBox", "RMBriefInfo" }));

    // Every page class registered now sits in its stack at the recorded index.
    auto *stack = child<QStackedWidget>(window.get(), "functionWindow");
    // Counts the pages that had to be created. If 2 of the 17 names were not registered, the stack
    // would have to hold 15 widgets, and a page's index could then be lower than its place in the
    // list. That is why indexes are taken from pageIndexes() and not from the loop.
    int registered = 0;
    for (const QString &page : functionPages) {
        if (!Singleton<Factory<QWidget>>::instance()->contains(page)) {
            QVERIFY(!window->pageIndexes().contains(page));
            continue;
        }
        ++registered;
        QVERIFY2(window->pageIndexes().contains(page), qPrintable(page));
        QCOMPARE(
            QString(stack->widget(window->pageIndexes().value(page))->metaObject()->className()),
            page);
    }
    // The equal count shows that nothing else sits in the stack, such as an additional empty page.
    // The per-page checks above would not notice one.
    QCOMPARE(stack->count(), registered);
    QCOMPARE(stack->currentIndex(), 0);

    // The models came from the factories under the form's names.
    auto *grid = child<TableView2>(window.get(), "tableView");
    QVERIFY(grid->model());
    QCOMPARE(QString(grid->model()->metaObject()->className()), QString("FormulaGridModel"));
    auto *list = child<ListView2>(window.get(), "listView");
    QVERIFY(list->model());
    QCOMPARE(QString(list->model()->metaObject()->className()), QString("MaterialsProxyModel"));

    // Labels follow their Values, the search field writes the presenter's own.
    Presenter *presenter = mainPresenter();
    QVERIFY(presenter);
    QCOMPARE(QString(presenter->metaObject()->className()), QString("BrelvikPresenter"));
    // Later tests count on this number: ten sort entries, ten column actions and texts such as
    // '1'-'10'.
    QCOMPARE(global("FormulaColumnsCount").variant().toInt(), 10);
    *presenter->value("FormulaColumn") = "3";
    // Assigning to the Value is enough, nothing is called on the window. The label has to change
    // within the assignment, because no events are processed before the comparison.
    QCOMPARE(child<QLabel>(window.get(), "label_19")->text(), QString("3"));
    global("MaterialsCount") = "1234";
    QCOMPARE(child<QLabel>(window.get(), "label_23")->text(), QString("1234"));
    global("TotalQ") = "1000";
    QCOMPARE(child<QLabel>(window.get(), "label_27")->text(), QString("1000"));
    child<QLineEdit>(window.get(), "material")->setText("lina");
    QCOMPARE(presenter->value("Material")->toString(), QString("lina"));

    // The load-all action and its hidden button follow each other.
    auto *loadAll = child<QAction>(window.get(), "acLoadAll");
    auto *button = child<QToolButton>(window.get(), "btnLoadAll");
    QVERIFY(loadAll->isChecked());
    // isHidden() is used because this window is never shown. isVisible() would be false in any
    // case and could not tell the button's two states apart.
    QVERIFY(button->isHidden());
    // The spy starts before the first change so that the command run caused by unchecking is
    // counted. Only a minimum is required later, since other filter changes may run the command as
    // well.
    QSignalSpy executed(&globalCommand("LoadAll"), &Command::triggered);
    // A load filter takes "all" off (alone it would come back at once).
    child<QAction>(window.get(), "acLoadStock")->setChecked(true);
    QVERIFY(!loadAll->isChecked());
    QVERIFY(!button->isHidden());
    QVERIFY(executed.count() >= 1);
    // The way back starts at the button: checking it must check the action, which in turn hides
    // the button again.
    button->setChecked(true);
    QVERIFY(loadAll->isChecked());
    QVERIFY(button->isHidden());

    // The sort actions are exclusive.
    auto *byName = child<QAction>(window.get(), "acSortName");
    auto *byPrice = child<QAction>(window.get(), "acSortPrice");
    // The first one has to be on before the second is checked, otherwise its being off at the end
    // would prove nothing.
    byName->setChecked(true);
    byPrice->setChecked(true);
    QVERIFY(!byName->isChecked());
}

// Each row ties a global value to its label in the status bar and to the tool tip of that label.
void TestMainWindow::statusFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("tip");
    auto row = [](const char *value, const char *field, const char *tip) {
        QTest::newRow(value) << QString(value) << QString(field) << QString(tip);
    };
    row("Status", "statusField0", "");
    row("Status1", "statusField1", "This material's record number.");
    row("Status2", "statusField2", "Total number of raw materials loaded in the current selection.");
    row("Status3", "statusField3", "The selected formula's record number.");
    row("Status4", "statusField4", "Total number of formulas in the database.");
}

void TestMainWindow::statusFields()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, tip);

    auto window = build();
    // The search starts at the status bar and not at the window, so a label of the right name
    // placed elsewhere is not found.
    auto *label = child<QLabel>(window->statusBar(), field.toLatin1());
    QVERIFY(label);
    QCOMPARE(label->toolTip(), tip);
    global(value) = QString("text of %1").arg(value);
    QCOMPARE(label->text(), QString("text of %1").arg(value));
    // The same label is fed by two routes, the assignment above and setStringValue() here. Both
    // have to notify it.
    global(value).setStringValue("17");
    QCOMPARE(label->text(), QString("17"));
    // The first field is left out of the size checks. The numbered ones must have a fixed width
    // policy, a minimum of 64 by 1 pixels and centred text.
    if (field != "statusField0") {
        QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(label->minimumSize(), QSize(64, 1));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }

    // This value goes to the status bar's temporary message, not to one of the labels.
    global("Message") = "Passing by";
    QCOMPARE(window->statusBar()->currentMessage(), QString("Passing by"));
}

// Tests that Alt+1 leads to the search field and Alt+2 to the grid, wherever in the window the
// focus was before. The window has to be shown, as focus and shortcuts do not work in a hidden
// one.
void TestMainWindow::focusShortcuts()
{
    auto window = shown();
    QVERIFY(window);
    auto *grid = child<TableView2>(window.get(), "tableView");
    auto *material = child<QLineEdit>(window.get(), "material");
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    // Something inside the function dock holds the focus first.
    auto *inDock = new QLineEdit(dock);
    dock->setWidget(inDock);
    inDock->setFocus();
    // Focus changes arrive through events, so the comparison is repeated until it holds or times
    // out.
    QTRY_COMPARE(QApplication::focusWidget(), inDock);

    QTest::keyClick(inDock, Qt::Key_1, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(material));
    QTest::keyClick(material, Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    // Alt+2 has been tried from the search field only. The focus goes back into the dock to try it
    // from there as well.
    inDock->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), inDock);
    QTest::keyClick(inDock, Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
}

// The value carries a pointer as a 64-bit number. It is only compared here and never dereferenced;
// the widget behind it must be the "topInfo" stack.
void TestMainWindow::pictureBoxHoldsTheTopStack()
{
    auto window = build();
    const quint64 address = global("PictureBox").variant().toULongLong();
    QCOMPARE(reinterpret_cast<QStackedWidget *>(address),
             child<QStackedWidget>(window.get(), "topInfo"));
}

// The first two rows enclose the limit: 140 still counts as normal and 141 as high. The third row
// shows that the sizes do not go on growing with the density, since 200 expects the same numbers
// as 141.
void TestMainWindow::highDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("high");
    QTest::addColumn<int>("materialColumn");
    QTest::addColumn<int>("floatingMinimum");
    QTest::newRow("140") << 140.0 << false << 280 << 400;
    QTest::newRow("141") << 141.0 << true << 430 << 800;
    QTest::newRow("200") << 200.0 << true << 430 << 800;
}

void TestMainWindow::highDpi()
{
    QFETCH(double, dpi);
    QFETCH(bool, high);
    QFETCH(int, materialColumn);
    QFETCH(int, floatingMinimum);

    // The source has to be set before build(), because the sizes are checked on the freshly built
    // window. The lambda holds its own copy of dpi, so it stays valid if it is called after this
    // function has returned.
    setPhysicalDpiSource([dpi] { return dpi; });
    auto window = build();
    QCOMPARE(highDpiMode(), high);
    auto *grid = child<TableView2>(window.get(), "tableView");
    // columnWidth() returns 0 for a column that does not exist, so the model must have at least
    // five columns before columns 3 and 4 are measured.
    QVERIFY(grid->model() && grid->model()->columnCount() > 4);
    QCOMPARE(grid->columnWidth(3), materialColumn);

    auto *topInfo = child<QStackedWidget>(window.get(), "topInfo");
    auto *topDock = child<QDockWidget>(window.get(), "topDock");
    if (high) {
        QCOMPARE(grid->horizontalHeader()->defaultSectionSize(), 170);
        // Column 3 has a width of its own, 430 here; column 4 has none and takes the header's
        // default of 170.
        QCOMPARE(grid->columnWidth(4), 170);
        // The smallest row is the font's height plus 6. A font 15 pixels high gives a minimum of
        // 21 and a default of 30; one 27 pixels high gives 33 for both, as the minimum is then
        // above 30.
        const int row = QFontMetrics(grid->font()).height() + 6;
        // The rows then take the stored row height (100 %) of the grid.
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), qMax(row, 30));
        QCOMPARE(grid->verticalHeader()->minimumSectionSize(), row);
        QCOMPARE(child<QWidget>(window.get(), "dockWidgetContents_2")->minimumWidth(), 740);
        QCOMPARE(topInfo->minimumHeight(), 280);
        QCOMPARE(child<QWidget>(window.get(), "topWidget")->minimumHeight(), 280);
        QCOMPARE(topDock->minimumHeight(), 320);
        QVERIFY(topDock->maximumHeight() >= 320);
        QVERIFY(topInfo->minimumWidth() >= 600);
    } else {
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 20);
        QCOMPARE(grid->verticalHeader()->minimumSectionSize(), 18);
        QCOMPARE(topInfo->minimumSize(), QSize(300, 140));
        QCOMPARE(topDock->maximumHeight(), 189);
    }

    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    // Docked, the dock's width is tied to the top stack. Floating, that tie is released: the lower
    // limit becomes 400 or 800 and the upper one the available width of the screen.
    dock->setFloating(true);
    QTRY_VERIFY(dock->isFloating());
    QCOMPARE(dock->minimumWidth(), floatingMinimum);
    QCOMPARE(dock->maximumWidth(), QGuiApplication::primaryScreen()->availableGeometry().width());
    // Floating, the tool stack keeps the last docked width.
    QCOMPARE(child<QWidget>(window.get(), "stackedTool")->minimumWidth(),
             window->functionDockWidth());
}

// While docked, the function dock and its tool stack must be exactly as wide as the top stack, and
// they must take the new width when the dock is moved to the other side.
void TestMainWindow::dockedWidthFollowsTheTopStack()
{
    auto window = shown();
    QVERIFY(window);
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    auto *topInfo = child<QStackedWidget>(window.get(), "topInfo");
    auto *tool = child<QWidget>(window.get(), "stackedTool");
    // Minimum and maximum are both compared with the same width, which means the widgets are
    // pinned to it. The sizes are read again on each call, so QTRY_VERIFY can poll this while the
    // layout settles.
    auto docked = [&] {
        return dock->minimumWidth() == topInfo->width() && dock->maximumWidth() == topInfo->width()
            && tool->minimumWidth() == topInfo->width() && tool->maximumWidth() == topInfo->width();
    };
    QTRY_VERIFY(docked());
    QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);

    // The stack grows; moving the dock to the other side takes the new width.
    const int before = topInfo->width();
    // Forces a change that can be measured: from 300 pixels, for instance, the stack has to reach
    // at least 390. Waiting for it before the move makes sure the new width exists when the dock
    // is placed.
    topInfo->setMinimumWidth(before + 90);
    QTRY_VERIFY(topInfo->width() >= before + 90);
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    QCOMPARE(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QTRY_VERIFY(docked());
    // docked() compares only current sizes with each other. This check adds that they really lie
    // above the old width.
    QVERIFY(dock->minimumWidth() >= before + 90);
}

void TestMainWindow::secondaryWindows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("serviceArea");
    QTest::newRow("stock") << "acStockUsage" << false;
    QTest::newRow("service area") << "acServiceArea" << true;
}

// An action and its window must stay in step: checking shows the window, unchecking hides it, and
// closing the window unchecks the action.
void TestMainWindow::secondaryWindows()
{
    QFETCH(QString, action);
    QFETCH(bool, serviceArea);

    auto window = shown();
    QVERIFY(window);
    QWidget *secondary = serviceArea ? window->serviceAreaWindow() : window->stockUsageWindow();
    // The factory gives the window a test double under the name of the real one. The cast fails if
    // the window created something else or nothing at all.
    QVERIFY(dynamic_cast<WindowDouble *>(secondary));
    // The main window as parent also means it deletes the secondary window, which destruction()
    // relies on.
    QCOMPARE(secondary->parentWidget(), window.get());
    QVERIFY(secondary->windowFlags() & Qt::Dialog);
    QVERIFY(secondary->windowFlags() & Qt::WindowCloseButtonHint);
    auto *act = child<QAction>(window.get(), action.toLatin1());
    QVERIFY(act->isEnabled());
    QVERIFY(!secondary->isVisible());

    // Every switching off of the service area's action loads all materials.
    QSignalSpy loads(&globalCommand("LoadAll"), &Command::triggered);
    // The second round shows that a close leaves the action ready to open the window again. A flag
    // left on by the first close would make setChecked(true) do nothing.
    for (int round = 0; round < 2; ++round) {
        act->setChecked(true);
        QVERIFY(secondary->isVisible());
        // As the title-bar button does.
        secondary->close();
        QVERIFY(!secondary->isVisible());
        QVERIFY(!act->isChecked());
    }
    act->setChecked(true);
    QVERIFY(secondary->isVisible());
    // Two closes have switched the action off twice, so the service area counts 2 loads, and
    // checking the action a third time adds none. Unchecking it below makes 3. The stock window
    // must not load anything at any point.
    QCOMPARE(loads.count(), serviceArea ? 2 : 0);
    act->setChecked(false);
    QVERIFY(!secondary->isVisible());
    QCOMPARE(loads.count(), serviceArea ? 3 : 0);
}

// Two ways to open the service area without touching its own action: another menu entry, and the
// command executed from code.
void TestMainWindow::serviceAreaOpeners_data()
{
    QTest::addColumn<QString>("opener"); // an action to trigger, or else a command to execute
    QTest::addColumn<bool>("isAction");
    QTest::newRow("Advanced menu entry") << "acRMSetUp" << true;
    QTest::newRow("the area's own command") << "ServiceArea" << false;
}

// The presenter opens the service area by executing its command, whose flag
// still says closed: the area must show all the same, and close as before.
void TestMainWindow::serviceAreaOpeners()
{
    QFETCH(QString, opener);
    QFETCH(bool, isAction);

    auto window = shown();
    QVERIFY(window);
    QWidget *area = window->serviceAreaWindow();
    auto *areaAction = child<QAction>(window.get(), "acServiceArea");
    QVERIFY(!area->isVisible());
    // Window, action and command each have a state, and the three must agree after opening and
    // after closing. Only a second round can reveal a state that the first close failed to reset.
    for (int round = 0; round < 2; ++round) {
        if (isAction)
            child<QAction>(window.get(), opener.toLatin1())->trigger();
        else
            globalCommand(opener.toLatin1()).execute();
        QVERIFY(area->isVisible());
        QVERIFY(areaAction->isChecked());
        QVERIFY(globalCommand("ServiceArea").isChecked());
        area->close();
        QVERIFY(!area->isVisible());
        QVERIFY(!areaAction->isChecked());
        QVERIFY(!globalCommand("ServiceArea").isChecked());
    }
}

// Builds a main window while the factory returns null for the stock window. The construction must
// succeed, with that action disabled, the other secondary window unaffected and the failure logged
// once.
void TestMainWindow::missingSecondaryWindow()
{
    Singleton<Factory<QWidget>>::instance()->insert("StockGui", &noWindow);
    // Set up before the constructor runs, because the message is expected during construction.
    LogCapture log;
    auto window = std::make_unique<MainWindow>();
    // The double is registered again before the first check. A failing check leaves the function
    // at once, and later tests would then get windows without a stock window.
    Factory<QWidget>::registerClass<WindowDouble>("StockGui");
    QVERIFY(!window->stockUsageWindow());
    QVERIFY(!child<QAction>(window.get(), "acStockUsage")->isEnabled());
    QVERIFY(child<QAction>(window.get(), "acServiceArea")->isEnabled());
    QCOMPARE(log.containing("StockGui").size(), 1);
}

// A description with all ten fields and one with the family alone are accepted. Four fields, or a
// size without a family, must be refused and leave the font as it was.
void TestMainWindow::fontForApplication_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("applied");
    QTest::newRow("family and size") << "DejaVu Serif,13,-1,5,50,0,0,0,0,0" << true;
    QTest::newRow("family only") << "DejaVu Serif" << true;
    QTest::newRow("four fields") << "DejaVu Serif,13,-1,5" << false;
    QTest::newRow("no family") << ",13" << false;
}

void TestMainWindow::fontForApplication()
{
    QFETCH(QString, description);
    QFETCH(bool, applied);

    // Read before the description is set and the window is built, since both could change the
    // application's font. The refused rows compare against this family.
    const QString before = QApplication::font().family();
    // Has to be set before build(), because the fonts are checked right after construction without
    // any further step.
    global("FontForApplication") = description;
    auto window = build();
    auto *header = child<TableView2>(window.get(), "tableView")->horizontalHeader();
    auto *search = child<QLineEdit>(window.get(), "material");
    const QString expected = applied ? QString("DejaVu Serif") : before;
    QCOMPARE(window->font().family(), expected);
    QCOMPARE(header->font().family(), expected);
    // The first row asks for 13 points, yet the header must stay at 8 and the search field at the
    // application's size. Only the family is taken over.
    QCOMPARE(search->font().family(), expected);
    // Each widget keeps its own size; the description's size is not taken.
    QCOMPARE(header->font().pointSize(), 8);
    QCOMPARE(search->font().pointSizeF(), QApplication::font().pointSizeF());
}

// The first recording happens while the window is built. A second call must leave the recorded
// sizes alone and say so in the log; otherwise a size changed in the meantime would become the new
// default.
void TestMainWindow::fontSizesRecordedOnce()
{
    auto window = build();
    auto *header = child<TableView2>(window.get(), "tableView")->horizontalHeader();
    auto *search = child<QLineEdit>(window.get(), "material");
    QCOMPARE(header->property("DefaultFontSize").toInt(), 8);
    QCOMPARE(search->property("DefaultFontSize").toInt(), QApplication::font().pointSize());

    // With the font at 20 points a second recording would be visible as 20 in the property.
    // Without this change old and new would be equal and the test could not tell.
    QFont bigger = search->font();
    bigger.setPointSize(20);
    search->setFont(bigger);
    // Created after build(), so the count covers the second call only.
    LogCapture log;
    window->recordDefaultFontSizes();
    QCOMPARE(log.containing("Already got sizes").size(), 1);
    QCOMPARE(search->property("DefaultFontSize").toInt(), QApplication::font().pointSize());
}

void TestMainWindow::textColor()
{
    // The value starts with text that is not a colour. The pattern below can only match if
    // building the window replaced it.
    global("TextColor") = "TextColor";
    auto window = build();
    const QString colour = global("TextColor").toString();
    // QColor::name() gives a hash sign and six lower-case hex digits, such as "#1a2b3c". The
    // pattern is checked first so that a failure shows the text that was found.
    QVERIFY2(QRegularExpression("^#[0-9a-f]{6}$").match(colour).hasMatch(), qPrintable(colour));
    QCOMPARE(colour, window->palette().color(QPalette::WindowText).name());
}

// The first show announces "Initialized" even when its number does not change, and later shows
// must stay silent.
void TestMainWindow::firstShow()
{
    global("Initialized") = 1;
    auto window = build();
    // The signal has several overloads, so the int version is picked explicitly. The spy is set
    // after build() and before show(), which leaves only the announcements of showing in the
    // count.
    QSignalSpy set(&global("Initialized"), qOverload<int>(&Value::valueChanged));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Announced although it held 1 already.
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toInt(), 1);
    // Hiding and showing again sends a second show event to the same window. The count must remain
    // at 1.
    window->hide();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(set.count(), 1);
}

void TestMainWindow::closing_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("save"); // 0 action disabled, 1 saves, 2 runs and fails
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("closes");

    // Table columns are typed, so the buttons are stored as int and turned back into buttons when
    // the dialog is answered.
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("nothing to ask") << false << false << 0 << 0 << "" << true;
    QTest::newRow("exit yes") << false << true << yes << 0 << "Close program?" << true;
    QTest::newRow("exit cancel") << false << true << cancel << 0 << "Close program?" << false;
    QTest::newRow("save no") << true << false << no << 0 << "Save ?" << true;
    // With unsaved changes and an entered program there is still only one question, the one about
    // saving. The exit question is expected only when nothing is modified.
    QTest::newRow("save no, entered") << true << true << no << 0 << "Save ?" << true;
    QTest::newRow("save cancel") << true << true << cancel << 1 << "Save ?" << false;
    QTest::newRow("save yes, saved") << true << true << yes << 1 << "Save ?" << true;
    // In this row the save runs but "Modified" stays at 1, and in the next the disabled action
    // does not run at all. In both the changes are still unsaved, so the window has to stay open.
    QTest::newRow("save yes, save fails") << true << false << yes << 2 << "Save ?" << false;
    QTest::newRow("save yes, action disabled") << true << false << yes << 0 << "Save ?" << false;
}

// Runs a close from start to end with the dialogs answered automatically, and checks four results:
// what was asked, whether the window closed, how the event loop ended and how often a save ran.
void TestMainWindow::closing()
{
    QFETCH(bool, modified);
    QFETCH(bool, entered);
    QFETCH(int, answer);
    QFETCH(int, save);
    QFETCH(QString, question);
    QFETCH(bool, closes);

    auto window = shown();
    QVERIFY(window);
    global("Modified") = modified ? 1 : 0;
    global("ProgramEntered") = entered ? 1 : 0;
    auto *saveAction = child<QAction>(window.get(), "acFileSave");
    int saves = 0;
    // The save runs through the action; here it stands for the presenter's.
    QObject::disconnect(saveAction, nullptr, nullptr, nullptr);
    // Triggering a disabled action does nothing, which gives the rows with save 0 a save that
    // cannot run.
    saveAction->setEnabled(save != 0);
    // Only save 1 clears "Modified". With save 2 the handler counts the call and leaves the value
    // at 1, as a failed save would.
    connect(saveAction, &QAction::triggered, this, [&] {
        ++saves;
        if (save == 1)
            global("Modified") = 0;
    });

    // Titles are collected in a list rather than a single string, so an additional question would
    // show up as a second entry.
    QStringList asked;
    ModalAnswer<QMessageBox> reply([&](QMessageBox *box) {
        asked << box->windowTitle();
        if (box->windowTitle() == "Save ?")
            QCOMPARE(box->text(),
                     QString("Do you want to save changes\nto Column Formula '1' before exiting?"));
        else
            QCOMPARE(box->text(), QString("Do you want to exit?"));
        box->button(QMessageBox::StandardButton(answer))->click();
    });

    // The close is started from inside a running loop because quitting affects only loops that are
    // running. The exit code tells the outcomes apart: 0 when the application quit, 1 when the
    // window refused to close, 2 when neither happened within ten seconds.
    QEventLoop loop;
    bool closed = false;
    QTimer::singleShot(0, &loop, [&] {
        closed = window->close();
        if (!closed)
            loop.exit(1);
    });
    // The timer has the loop as its context, so it is dropped when the loop goes out of scope and
    // cannot fire into a later test.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(2); });
    const int ended = loop.exec();

    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList(question));
    QCOMPARE(closed, closes);
    QCOMPARE(window->isVisible(), !closes);
    // A close quits the event loop; a kept window leaves it running.
    QCOMPARE(ended, closes ? 0 : 1);
    // A Yes alone is not enough: in the row "exit yes" it answers the exit question while the
    // action is disabled, so 0 saves are expected. "save yes, save fails" expects 1, because the
    // save did run.
    QCOMPARE(saves, answer == QMessageBox::Yes && save != 0 ? 1 : 0);
}

// Closing must store geometry, position and dock layout, and the next window must come back with
// them.
void TestMainWindow::closeWritesTheWindowKeys()
{
    std::unique_ptr<QSettings> settings = Singleton<BrelvikConfig>::instance()->settings();
    // Older values are removed first, so whatever is found after the close must have been written
    // by it.
    settings->remove("MainWindow_geometry");
    settings->remove("MainWindow_position");
    settings->remove("MainWindow_state");

    auto window = shown();
    QVERIFY(window);
    window->resize(1111, 777);
    window->move(30, 20);
    QTRY_COMPARE(window->size(), QSize(1111, 777));
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The position is read back instead of expecting (30, 20), as a window manager may have placed
    // the window elsewhere.
    const QPoint position = window->pos();
    QVERIFY(window->close());

    // A new settings object is taken, so the values are read as stored by the close and not
    // through the object used for the removal.
    settings = Singleton<BrelvikConfig>::instance()->settings();
    QVERIFY(!settings->value("MainWindow_geometry").toByteArray().isEmpty());
    QCOMPARE(settings->value("MainWindow_position").toPoint(), position);
    QVERIFY(!settings->value("MainWindow_state").toByteArray().isEmpty());
    window.reset();

    // A new window comes back as the old one was closed.
    auto again = build();
    QCOMPARE(again->size(), QSize(1111, 777));
    QCOMPARE(again->dockWidgetArea(child<QDockWidget>(again.get(), "functionDock")),
             Qt::LeftDockWidgetArea);
}

// When the window is destroyed it triggers "CurrentDBClosed", and work queued by that command must
// run while the widgets still exist. Afterwards the secondary window must be gone.
void TestMainWindow::destruction()
{
    auto window = build();
    // A QPointer turns null when its object is deleted. That allows asking after the objects
    // during and after the destruction without touching freed memory.
    QPointer<QWidget> serviceArea = window->serviceAreaWindow();
    QPointer<QWidget> grid = child<QWidget>(window.get(), "tableView");
    QVERIFY(serviceArea);
    bool ranWhileWhole = false;
    auto connection = connect(&globalCommand("CurrentDBClosed"), &Command::triggered, this, [&] {
        // Queued work of the closing database runs before the members go.
        QTimer::singleShot(0, this, [&] { ranWhileWhole = serviceArea && grid; });
    });
    window.reset();
    // The command outlives this function while the handler refers to local variables, so it is
    // disconnected before the first check that could return early.
    disconnect(connection);
    QVERIFY(ranWhileWhole);
    QVERIFY(!serviceArea);
}

// Setting the rows on the holder is all it takes to open a print preview. The window's print
// actions must belong to that same window.
void TestMainWindow::printTableReachesThePrintActions()
{
    auto window = shown();
    QVERIFY(window);
    // Two head rows, the materials, then the amount, the memo and the date.
    QList<QList<QString>> rows;
    rows << QList<QString> { "Rose accord", "Code: RA-7", "26351001" }
         << QList<QString> { "by Jo Perfumer", "Price: 12.5000/kg", "RM: 3/100" };
    // Material rows have four cells, the head rows three and the closing rows one, so the table
    // reaches the printer with uneven rows, 8 in total.
    for (int i = 1; i <= 3; ++i)
        rows << QList<QString> { QString::number(i), "FL", QString("Material %1").arg(i),
                                 QString("%1.50").arg(i) };
    rows << QList<QString> { "250.0000" } << QList<QString> { "Soft and round." }
         << QList<QString> { "12/17/26" };
    int pages = 0;
    // Must exist before the rows are set, because the preview is modal and has already been
    // answered when set() returns. The page count is read before the dialog is closed.
    ModalAnswer<QPrintPreviewDialog> preview([&](QPrintPreviewDialog *dialog) {
        if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
            pages = widget->pageCount();
        dialog->close();
    });
    printTableHolder.set(rows);
    QVERIFY(preview.seen());
    QVERIFY(pages >= 1);
    QCOMPARE(window->printActions()->window(), window.get());
}

// The expected contents in exact order, separators included. Adding, removing or moving an entry
// in the window means changing the list here.
void TestMainWindow::menusAndToolBar_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QStringList>("expected");
    const QString sep = "---";
    QTest::newRow("menuBar") << "menuBar"
                             << QStringList { "menu_Formula",         "menuFormula_Materials",
                                              "menu_Undo",            "menuFormula_Analysis",
                                              "menu_Wizards",         "menu_Raw_Materials",
                                              "menuA_dvanced",        "menu_Configuration",
                                              "menu_Help" };
    QTest::newRow("menu_Formula") << "menu_Formula"
                                  << QStringList { "acFileOpen", "acFileNew", sep, "acImportFormula",
                                                   "mnuExportFormula", "mnuExportFormulaCSV", sep,
                                                   "acFileSave", "acFileSaveAs", "mnuPDFmono", sep,
                                                   "mnuPrintmono", "acPrinterFont", "mnuPreview", sep,
                                                   "mnuOrderSample", sep, "action_Change_database",
                                                   "acExit" };
    // A submenu such as "mnuSort" appears only by its name. Its own content needs a row of its
    // own, or a test like perColumnEntries() for the menus with an entry per column.
    QTest::newRow("menuFormula_Materials")
        << "menuFormula_Materials"
        << QStringList { "acAddMaterial", "acEditMaterialQuantity", sep,
                         "actionDisplay_Stock_Reference_2", "mnuCalculateTotal", "acRoundOff100",
                         "acRoundOffDecimal", sep, "mnuSort", sep, "acCutRow", "acCutColumn",
                         "acClearScreen" };
    QTest::newRow("mnuSort") << "mnuSort" << sortEntryNames(false);
    QTest::newRow("sortPopup") << "sortPopup" << sortEntryNames(true);
    QTest::newRow("menu_Undo") << "menu_Undo" << QStringList { "acUndo", "acRedo" };
    QTest::newRow("menuFormula_Analysis")
        << "menuFormula_Analysis"
        << QStringList { "acGraphicOdour", "acPerfumePerfomance", "acFlavourPerfomance", "acMemo",
                         sep, "acListRM" };
    QTest::newRow("menu_Wizards")
        << "menu_Wizards"
        << QStringList { "acQuickStart", "acGraphicDesign", "menu_Auto_Modification_Formula_1",
                         "mnuMixInto1", sep, "acImportDB", "acWizardDefinitions", "acUpdateDB",
                         "acRemoteFormulas", "actionImport_raw_materials_from_a_CSV_file" };
    QTest::newRow("menu_Auto_Modification_Formula_1")
        << "menu_Auto_Modification_Formula_1"
        << QStringList { "acMixAZNote", "acModifyForApplication", "acModifyTone", "acReducePrice",
                         "acMakeAccord" };
    QTest::newRow("menu_Raw_Materials")
        << "menu_Raw_Materials"
        << QStringList { "acLoadAll", "acLoadStock", "acLoadNatural", "acLoadFlavour",
                         "acLoadSimilar", sep, "acSearchRM", sep, "acViewRMInfo", "acViewRMData",
                         "acOpenPDF", sep, "acPrintRMData", "acExportRM",
                         "actionPreview_selected_RM_data", sep, "acEditRMData", "acAddNewRM",
                         "acChangeRMName", "acMakeSolution", "acImportRM", sep, "acDeleteRM",
                         "acRestoreRMs", sep, "acAddRemoveStock" };
    QTest::newRow("menuA_dvanced") << "menuA_dvanced" << QStringList { "acStockUsage", "acRMSetUp" };
    QTest::newRow("menu_Configuration")
        << "menu_Configuration"
        << QStringList { "acSetFontFamily", "acFontSize", "acGridRowHeight", "actionFilter_delay",
                         "actionFinal_zeroes_gray", "acClassicSynthesis", "acRoundOffValue",
                         "acLinesPage", "acAddFormulasRM", "acShippingDetails", "acCompanyData",
                         "acAISettings", "acWeightUnits", "acCurrencySign", "acPriceFactor",
                         "acFormulaCodeReset", "acFullScreen", "acBigIcons", "acToolButtonsText",
                         "menu_Language" };
    QTest::newRow("menu_Language") << "menu_Language" << QStringList { "acSysDefault", "acEnglish" };
    QTest::newRow("menu_Help") << "menu_Help"
                               << QStringList { "acHelp", "acOdoset", "acReadMe", sep,
                                                "acWhatsThis", "acAbout" };
    // The function dock's toggle joins the tool bar with the dock pages.
    QTest::newRow("mainToolBar")
        << "mainToolBar"
        << QStringList { "acFileOpen",     "acFileNew",      "acAddMaterial",
                         "acEditMaterialQuantity", "acUndo", "acRedo",
                         "acCalculateTotal", "acRoundOff100", "acRoundOffDecimal",
                         "sortButton",     "acMemo",         "acFileSave",
                         "acFileSaveAs",   "acPrintFormula", "acViewRMInfo",
                         "acViewRMData",   "acLoadAll",      "acLoadStock",
                         "acLoadNatural",  "acLoadFlavour",  "acSearchRM",
                         "acQuickStart",   "acModifyWizard", "acMix",
                         "acGraphicOdour", "acPerfumePerfomance", "acFlavourPerfomance",
                         "acCutRow",       "acCutColumn",    "acClearScreen",
                         "acRemoteFormulas", "functionDockToggle", "acServiceArea", "acWhatsThis",
                         "acHelp" };
}

void TestMainWindow::menusAndToolBar()
{
    QFETCH(QString, container);
    QFETCH(QStringList, expected);
    auto window = build();
    auto *widget = window->findChild<QWidget *>(container);
    QVERIFY2(widget, qPrintable(container));
    // The lists are compared as a whole, and on failure Qt Test reports the first position that
    // differs.
    QCOMPARE(entries(widget), expected);
}

// Samples of each kind of text, key and binding that an object can carry; the tags say what each
// row stands for. Object names may repeat, so here the tag is separate from the name.
void TestMainWindow::formTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *tag, const char *object, const char *property, const QString &text) {
        QTest::newRow(tag) << QString(object) << QString(property) << text;
    };
    row("text", "acFileSaveAs", "text", "Save Formula '1' &As...");
    row("fixed text", "acEnglish", "text", "&English");
    row("fixed title", "menu_Language", "title", "&Languages");
    row("icon text", "acRoundOffDecimal", "iconText", "Round off Places");
    row("tool tip", "acImportFormula", "toolTip", "Import Formula from a standalone file (*.KVO *.CSV)");
    row("status tip", "acLoadFlavour", "statusTip", "Load only materials which has FEMA number");
    row("status tip the same", "acReducePrice", "statusTip", "Reduces the price automatically");
    row("reworded status tip", "acFileSave", "statusTip",
        "Saves formula in 1) Instant access file 2) Text file (*.csv) to open in a spreadsheet program");
    row("widget tool tip", "material", "toolTip", "Press Enter for deep search in raw materials data");
    row("widget status tip", "btnLoadAll", "statusTip",
        "Click here to 'RE-LOAD' all raw materials, after searching or suggested alternatives");
    row("form key", "acAddMaterial", "shortcut", "Ctrl++");
    // One sequence of two strokes, F12 followed by Ctrl+Shift+F. It is not a list of two
    // alternative keys; those are written with a bar between them, as in the next row.
    row("two-key sequence", "acToggleFunctionWindow", "shortcut", "F12, Ctrl+Shift+F");
    row("key list", "acFileOpen", "shortcuts", "Ctrl+O|F3");
    row("key list kept to one key", "acLoadAll", "shortcuts", "Ctrl+L");
    row("moved key list", "acViewRMData", "shortcuts", "Ctrl+F8|Alt+F8");
    row("dock toggle key", "functionDockToggle", "shortcuts", "F12");
    row("binding", "acAddFormulasRM", "Command", "AddFormulasRM");
    row("second binding", "acAddFormulasRM", "Value", "AddFormulasRM");
    row("global value", "acClassicSynthesis", "GlobalValue", "ClassicSynthesis");
    row("global command", "acClearScreen", "GlobalCommand", "ClearScreen");
}

void TestMainWindow::formTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    auto window = build();
    // The toggle action is created by the dock, so it is fetched from there. Its keys are then
    // checked on the action that really shows and hides the dock.
    QObject *target = object == "functionDockToggle"
        ? child<QDockWidget>(window.get(), "functionDock")->toggleViewAction()
        : window->findChild<QObject *>(object);
    QVERIFY2(target, qPrintable(object));
    QString actual;
    // Keys are turned into text explicitly, which gives the same portable spelling on each
    // platform. A list of keys has no text form in a QVariant, so it is joined by hand: Ctrl+O and
    // F3 become "Ctrl+O|F3".
    if (property == "shortcut") {
        actual = qobject_cast<QAction *>(target)->shortcut().toString();
    } else if (property == "shortcuts") {
        QStringList keys;
        for (const QKeySequence &key : qobject_cast<QAction *>(target)->shortcuts())
            keys << key.toString();
        actual = keys.join('|');
    } else {
        actual = target->property(property.toLatin1()).toString();
    }
    QCOMPARE(actual, expected);
}

// Collects the checked and the disabled actions of a new window and compares both lists in full,
// so an unexpected action fails the test as well as a missing one.
void TestMainWindow::startStates()
{
    auto window = build();
    QStringList checked, disabled;
    for (QAction *action : window->findChildren<QAction *>()) {
        // The prefix "ac" also fits names that begin with "action", and for that reason
        // "actionPreview_selected_RM_data" is in the expected list.
        const QString name = action->objectName();
        // The form's actions; the ones made in code are tested with their makers.
        if (!name.startsWith("ac") || name == "acFullScreen" || name == "acWhatsThis")
            continue;
        if (action->isChecked())
            checked << name;
        if (!action->isEnabled())
            disabled << name;
    }
    // The actions are found in the order of the object tree, which has no meaning here. Both sides
    // are sorted before they are compared.
    checked.sort();
    disabled.sort();
    QStringList startChecked { "acLoadAll", "acQuickStart", "acSysDefault",
                               "acToggleFunctionWindow" };
    QStringList startDisabled { "acAddMaterial",     "acCalculateTotal",  "acChangeRMName",
                                "acClearScreen",     "acCutColumn",       "acCutRow",
                                "acDeleteRM",        "acEditMaterialQuantity", "acEditRMData",
                                "acExportRM",        "acFileSave",        "acFileSaveAs",
                                "acListRM",          "acMakeSolution",    "acMix",
                                "acOpenPDF",         "acPrintFormula",    "acPrintRMData",
                                "acRedo",            "acRoundOff100",     "acRoundOffDecimal",
                                "acUndo",            "actionPreview_selected_RM_data" };
    startChecked.sort();
    startDisabled.sort();
    QCOMPARE(checked, startChecked);
    QCOMPARE(disabled, startDisabled);
}

// Pairs of object and image file. The object name is the row's tag and therefore stands only once,
// while one file may serve several objects, as "12-save-med.png" does.
void TestMainWindow::icons_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("file");
    struct Row
    {
        const char *object;
        const char *file;
    };
    const Row rows[] = {
        { "mnuExportFormula", "12-save-med.png" },
        { "mnuExportFormulaCSV", "12-save-med.png" },
        { "mnuPDFmono", "pdf.png" },
        { "mnuPrintmono", "fileprint.png" },
        { "mnuCalculateTotal", "formulacalculate.png" },
        { "menu_Auto_Modification_Formula_1", "wizardmodify.png" },
        { "mnuMixInto1", "22-mix-med.png" },
        { "acFileOpen", "1-open-med.png" },
        { "acFileNew", "2-file_new-final-med.png" },
        { "acImportFormula", "1-open-med.png" },
        { "acFileSave", "12-save-med.png" },
        { "acFileSaveAs", "13-save as-med.png" },
        { "acExit", "exit.png" },
        { "acAddMaterial", "3-add-med.png" },
        { "acEditMaterialQuantity", "4-edit-med.png" },
        { "acRoundOff100", "8b-round_off2-med.png" },
        { "acRoundOffDecimal", "9b-round_off_places-med.png" },
        { "acSortOdoset", "10-sort-med.png" },
        { "acCutRow", "26-delete_row-med.png" },
        { "acCutColumn", "27-delete_column3-fina-med.png" },
        { "acClearScreen", "28-clear_screen-med.png" },
        { "acUndo", "5-undo-med.png" },
        { "acRedo", "6-redo-med.png" },
        { "acGraphicOdour", "23-graph-med.png" },
        { "acPerfumePerfomance", "24-perfume_report-med.png" },
        { "acFlavourPerfomance", "25-report_flavour2-med.png" },
        { "acMemo", "11-memo2-med.png" },
        { "acQuickStart", "20-wizard-med.png" },
        { "acRemoteFormulas", "internet.png" },
        { "acLoadAll", "17-load_all2-med.png" },
        { "acLoadStock", "18-stock-only2-med3.png" },
        { "acLoadNatural", "18a-natural-only2-med3.png" },
        { "acLoadFlavour", "18b-flavour-only2-med3.png" },
        { "acSearchRM", "19-search-med.png" },
        { "acViewRMInfo", "15-view_toggle_data-med.png" },
        { "acViewRMData", "16-View_Full_Data-med.png" },
        { "acOpenPDF", "pdf.png" },
        { "acPrintRMData", "fileprint.png" },
        { "acExportRM", "pdf.png" },
        { "acHelp", "31-helpblue34-med.png" },
        { "acCalculateTotal", "7b-calculate_totalX-med.png" },
        { "acPrintFormula", "14-print-final-med.png" },
        { "acModifyWizard", "21-modify-5-med.png" },
        { "acMix", "22-mix-med.png" },
        { "acToggleFunctionWindow", "29-view_toggle_function-med.png" },
        { "acServiceArea", "30-service_area-med.png" },
        { "sortButton", "10-sort-med.png" },
        { "acWhatsThis", "32-WhatsThis-med.png" },
        { "MainWindow", "odoset.png" },
    };
    for (const Row &row : rows)
        QTest::newRow(row.object) << QString(row.object) << QString(row.file);
}

void TestMainWindow::icons()
{
    QFETCH(QString, object);
    QFETCH(QString, file);
    const QString path = ":/images/" + file;
    // Checked separately, so that a file missing from the resources is reported by its path and
    // not as a wrong icon.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    auto window = build();
    QIcon icon;
    // Menus, actions and buttons have no common base with an icon, so each type is tried in turn.
    // If the name fits none of them the icon stays null and the check below reports the object.
    if (object == "MainWindow")
        icon = window->windowIcon();
    else if (auto *menu = window->findChild<QMenu *>(object))
        icon = menu->icon();
    else if (auto *action = window->findChild<QAction *>(object))
        icon = action->icon();
    else if (auto *button = window->findChild<QToolButton *>(object))
        icon = button->icon();
    QVERIFY2(!icon.isNull(), qPrintable(object));
    // The icon is asked for at the image's own size to avoid scaling. Both sides are converted to
    // one pixel format, since a difference in format alone should not fail the comparison.
    const QImage image(path);
    QCOMPARE(icon.pixmap(image.size()).toImage().convertToFormat(QImage::Format_ARGB32),
             image.convertToFormat(QImage::Format_ARGB32));
}

// No key may belong to two actions, as Qt then triggers neither of them. This is checked again
// after a language change, which sets the texts and keys anew.
void TestMainWindow::keysBelongToOneAction()
{
    auto window = build();
    QCOMPARE(sharedKeys(window.get()), QStringList());
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers the event directly, so the window has handled it when the call returns.
    QCoreApplication::sendEvent(window.get(), &change);
    QCOMPARE(sharedKeys(window.get()), QStringList());
    // The key lists are back after the form's texts.
    QCOMPARE(window->findChild<QAction *>("acViewRMInfo")->shortcuts().size(), 2);
}

void TestMainWindow::ctrlRRoundsOff()
{
    auto window = shown();
    QVERIFY(window);
    Command *roundOff = mainPresenter()->command("RoundOff");
    // The action starts disabled, and a disabled action does not react to its key.
    roundOff->setEnabled(true);
    auto *action = child<QAction>(window.get(), "acRoundOff100");
    QSignalSpy rounded(action, &QAction::triggered);
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    // A key shared with another action would be ambiguous and would not trigger this one, leaving
    // the count at 0.
    QCOMPARE(rounded.count(), 1);

    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(rounded.count(), 2);
    // Put back to the disabled state the program starts with, because the command belongs to the
    // presenter and not to this window.
    roundOff->setEnabled(false);
}

void TestMainWindow::languageChange()
{
    auto window = build();
    FewWords words;
    // Installing a translator posts a language change to the windows. The events have to be
    // processed before new texts can appear, and the comparison below waits for them.
    QVERIFY(QCoreApplication::installTranslator(&words));
    QCoreApplication::processEvents();
    auto *open = child<QAction>(window.get(), "acFileOpen");
    QTRY_COMPARE(open->text(), QString("&Formel laden"));
    // The translator offers "&Sprachen" and "&Englisch" for these two. They must stay in English
    // so that a user can find the way back from a language they cannot read.
    QCOMPARE(child<QMenu>(window.get(), "menu_Language")->title(), QString("&Languages"));
    QCOMPARE(child<QAction>(window.get(), "acEnglish")->text(), QString("&English"));
    // The column count is written into the new texts too.
    QCOMPARE(child<QAction>(window.get(), "acCutColumn")->statusTip(),
             QString("Spalte '1'-'10' leeren"));
    // The translated text says '1'-'5' and is shown as '1'-'10', so the column count is put in
    // after translation. This text has no translation and must have its range replaced too.
    QVERIFY(child<QAction>(window.get(), "acMix")->whatsThis().contains("'2'-'10'"));
    // Both Ctrl+O and F3 must survive the new texts.
    QCOMPARE(open->shortcuts().size(), 2);
    QCOMPARE(sharedKeys(window.get()), QStringList());

    QCoreApplication::removeTranslator(&words);
    QCoreApplication::processEvents();
    QTRY_COMPARE(open->text(), QString("&Open Formula"));
}

// Covers both kinds of binding: "acFileOpen" depends on a presenter command and "acLoadAll" on a
// global one. Disabling the command must grey out the action and its tool button.
void TestMainWindow::disabledCommandDisablesItsActions()
{
    auto window = build();
    auto *bar = child<QToolBar>(window.get(), "mainToolBar");
    auto *open = child<QAction>(window.get(), "acFileOpen");
    auto *loadAll = child<QAction>(window.get(), "acLoadAll");
    QVERIFY(open->isEnabled());
    QVERIFY(loadAll->isEnabled());

    mainPresenter()->command("OpenFile")->setEnabled(false);
    globalCommand("LoadAll").setEnabled(false);
    for (QAction *action : { open, loadAll }) {
        QVERIFY(!action->isEnabled());
        QVERIFY(!bar->widgetForAction(action)->isEnabled());
        // A disabled entry stays in its menu, it is not removed.
        QVERIFY(child<QMenu>(window.get(), "menu_Formula")->actions().contains(open));
    }
    // Enabled again for later tests, since the commands are not owned by this window.
    mainPresenter()->command("OpenFile")->setEnabled(true);
    globalCommand("LoadAll").setEnabled(true);
    QVERIFY(open->isEnabled());
    QVERIFY(bar->widgetForAction(loadAll)->isEnabled());
}

// The action and the value must follow each other: first the action is changed and the value read,
// then the value is changed and the action read. The value starts and ends as false.
void TestMainWindow::stockReferenceFollowsItsValue()
{
    auto window = build();
    auto *display = child<QAction>(window.get(), "actionDisplay_Stock_Reference_2");
    global("StockRefInGrid") = false;
    display->setChecked(true);
    QCOMPARE(global("StockRefInGrid").variant().toBool(), true);
    global("StockRefInGrid") = false;
    QVERIFY(!display->isChecked());
    global("StockRefInGrid") = true;
    QVERIFY(display->isChecked());
    global("StockRefInGrid") = false;
}

void TestMainWindow::sortGroupIsExclusive()
{
    auto window = build();
    auto *price = child<QAction>(window.get(), "acSortPrice");
    auto *name = child<QAction>(window.get(), "acSortName");
    // The list starts at 0 while the object names count from 1, so index 4 is the action named
    // "5".
    const QList<QAction *> columns = window->columnSortActionList();
    QCOMPARE(columns.size(), 10);
    QVERIFY(price->actionGroup());
    QVERIFY(price->actionGroup()->isExclusive());
    // The column actions have to be in the same group as the fixed ones. In two separate groups, a
    // column and the name could be checked at the same time.
    QCOMPARE(columns.last()->actionGroup(), price->actionGroup());
    price->setChecked(true);
    name->setChecked(true);
    QVERIFY(!price->isChecked());
    columns.at(4)->setEnabled(true);
    columns.at(4)->setChecked(true);
    QVERIFY(!name->isChecked());
    QCOMPARE(columns.at(4)->objectName(), QString("5"));
}

// Ten is the number the window is built with, one is the smallest case and three is a reduction.
void TestMainWindow::perColumnEntries_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("ten") << 10;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

// Calls createActionsForColumns() on a window that already has its entries and checks menus,
// group, commands and texts against the new count.
void TestMainWindow::perColumnEntries()
{
    QFETCH(int, count);
    auto window = build();
    // The entries must be replaced and not added to: after a start with ten columns, a count of 3
    // has to give 3 entries and not 13.
    window->createActionsForColumns(count);

    const char *const perColumn[] = { "mnuCalculateTotal", "mnuPrintmono", "mnuOrderSample",
                                      "mnuPDFmono",        "mnuPreview",   "mnuExportFormula",
                                      "mnuExportFormulaCSV" };
    for (const char *name : perColumn)
        QCOMPARE(child<QMenu>(window.get(), name)->actions().size(), count);
    auto *mix = child<QMenu>(window.get(), "mnuMixInto1");
    // One entry fewer, because column 1 is the target and cannot be mixed into itself. With one
    // column the menu is empty, and so the first entry is looked at only for larger counts.
    QCOMPARE(mix->actions().size(), count - 1);
    QCOMPARE(window->columnSortActionList().size(), count);
    QCOMPARE(window->columnSortActionList().last()->actionGroup(),
             child<QAction>(window.get(), "acSortPrice")->actionGroup());

    auto *total = child<QMenu>(window.get(), "mnuCalculateTotal");
    const QList<QAction *> totals = total->actions();
    for (QAction *entry : totals)
        QVERIFY(!entry->isEnabled());
    // The ampersand in front of the number makes it the mnemonic; for three columns the last text
    // is ".. for Formula '&3'".
    QCOMPARE(totals.last()->text(), QString(".. for Formula '&%1'").arg(count));
    QCOMPARE(totals.last()->whatsThis(), total->property("ForHelp").toString());
    // Bound to its column's Command: enabled by it, and executing it.
    Command &last = globalCommand(QString("CalculateTotal%1").arg(count));
    // The command is global, so switching it must reach the entry just created. It is disabled
    // again below, before another window is built.
    last.setEnabled(true);
    QVERIFY(totals.last()->isEnabled());
    QSignalSpy executed(&last, &Command::triggered);
    // The new total it asks for is declined.
    ModalAnswer<QDialog> decline([](QDialog *dialog) { dialog->reject(); });
    totals.last()->trigger();
    QCOMPARE(executed.count(), 1);
    last.setEnabled(false);
    QVERIFY(!totals.last()->isEnabled());
    if (count > 1) {
        QCOMPARE(mix->actions().first()->text(), QString(".. from formula 2"));
        QCOMPARE(mix->actions().first()->statusTip(), QString("Mix Column '2' into '1'"));
    }

    // For three columns this is '2'-'3'. With one column it becomes '2'-'1', and the texts are
    // expected to contain exactly that.
    const QString range = QString("'2'-'%1'").arg(count);
    auto *mixAction = child<QAction>(window.get(), "acMix");
    QCOMPARE(mixAction->statusTip(),
             QString("Mix Columns %1 into '1': Click column heading to select, Calculate "
                     "quantity, Click MIX.")
                 .arg(range));
    QCOMPARE(mixAction->toolTip(), QString("Mix Columns %1 into '1'").arg(range));
    QVERIFY(mixAction->whatsThis().contains(range));
    // The window's texts are written with '5' as the last column, and this is what must replace
    // it. For ten columns the help has to contain '10' and no '5' may be left, unless five is the
    // real count.
    const QString last5 = QString("'%1'").arg(count);
    for (const char *name : { "acFileOpen", "acEditMaterialQuantity", "acCalculateTotal",
                              "acCutRow", "acPrintFormula", "acGraphicOdour" }) {
        const QString help = child<QAction>(window.get(), name)->whatsThis();
        QVERIFY2(help.contains(last5) && (count == 5 || !help.contains("'5'")), name);
    }
    QVERIFY(child<QWidget>(window.get(), "tableView")->whatsThis().contains(range));
    QCOMPARE(child<QAction>(window.get(), "acCutColumn")->statusTip(),
             QString("Clear data from Column Formula '1'-%1 selected").arg(last5));
    QVERIFY(child<QAction>(window.get(), "acPrintFormula")->statusTip().contains("'1'-" + last5));
}

// The popup's entries must run the global sort commands, by click and by key. Each spy watches a
// single command, so a key leading to the wrong sort would leave its count at 0.
void TestMainWindow::sortButton()
{
    auto window = shown();
    QVERIFY(window);
    auto *button = child<QToolButton>(window.get(), "sortButton");
    QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(button->text(), QString("Sort materials"));
    QCOMPARE(window->sortMenuFormulaActionList().size(), 10);
    // The mnemonic sits before the last digit, since 1 is already used by the first column. The
    // tenth therefore answers to 0, which fits the Alt+Shift+0 pressed below.
    QCOMPARE(window->sortMenuFormulaActionList().last()->text(), QString("by Formula 1&0"));

    QSignalSpy byPrice(&globalCommand("SortPrice"), &Command::triggered);
    child<QAction>(window.get(), "sortBySortPrice")->trigger();
    QCOMPARE(byPrice.count(), 1);
    QSignalSpy byTen(&globalCommand("SortFormula10"), &Command::triggered);
    QTest::keyClick(window.get(), Qt::Key_0, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(byTen.count(), 1);
    QSignalSpy byOdoset(&globalCommand("SortOdosets"), &Command::triggered);
    QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(byOdoset.count(), 1);
}

// Full screen has to be added to the maximized state and not replace it. Only then can the second
// trigger return to a maximized window and not to a normal one.
void TestMainWindow::fullScreen()
{
    auto window = build();
    QAction *full = window->fullScreenAction();
    QCOMPARE(full->shortcut(), QKeySequence(Qt::Key_F11));
    window->setWindowState(Qt::WindowMaximized);
    full->trigger();
    QCOMPARE(window->windowState(), Qt::WindowMaximized | Qt::WindowFullScreen);
    full->trigger();
    QCOMPARE(window->windowState(), Qt::WindowStates(Qt::WindowMaximized));
}

// Rejecting the font dialog must leave the stored printer font as it was. The font is read before
// and after through separate settings objects.
void TestMainWindow::printerFontOpensTheFontDialog()
{
    auto window = shown();
    QVERIFY(window);
    const QString before = Singleton<BrelvikConfig>::instance()->settings()->value("PrinterFont").toString();
    // Created before the trigger, because the dialog is modal and trigger() does not return until
    // it has been answered.
    ModalAnswer<QFontDialog> answer([](QFontDialog *dialog) { dialog->reject(); });
    window->findChild<QAction *>("acPrinterFont")->trigger();
    QVERIFY(answer.seen());
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("PrinterFont").toString(), before);
}

// A Q_OBJECT class defined in a .cpp file needs its generated meta-object code in the same file,
// after the class. Without the include that follows, the test would not link.
BRELVIK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
