#include "AutoConnector.h"
#include "BrelvikConfig.h"
#include "ChartView.h"
#include "Command.h"
#include "Factory.h"
#include "Holder.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "RMBriefInfo.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace MainWindowFixture;

namespace {

// Searches all descendants of the parent and gives null when nothing fits. Passing a panel instead
// of the window keeps common names such as "name" from matching a widget elsewhere.
template<class T> T *child(QObject *parent, const QString &name)
{
    return parent->findChild<T *>(name);
}

// The pages of later parts of the program, registered under their class
// names when nothing linked here registers them. Each names itself.
#define PAGE_DOUBLE(Name)                                                                          \
    class Name##Double : public QWidget                                                            \
    {                                                                                              \
    public:                                                                                        \
        static constexpr const char *page = #Name;                                                 \
        explicit Name##Double(QWidget *parent)                                                     \
            : QWidget(parent)                                                                      \
        {                                                                                          \
            setObjectName(QStringLiteral(#Name));                                                  \
        }                                                                                          \
    };
// Class name, factory key and object name come from the same token, so they cannot drift apart.
// The doubles have no Q_OBJECT, so at run time it is the object name that tells them from a plain
// QWidget.
PAGE_DOUBLE(QuickStartWizard)
PAGE_DOUBLE(GraphicOdourDisplay)
PAGE_DOUBLE(Search)
PAGE_DOUBLE(ApplicationPerfomance)
PAGE_DOUBLE(Memo)
PAGE_DOUBLE(RMFullData)
PAGE_DOUBLE(ModificationWizard)
PAGE_DOUBLE(OdourDesign)
PAGE_DOUBLE(ImportDB)
PAGE_DOUBLE(WizardDefinitions)
PAGE_DOUBLE(CurrencyChange)
PAGE_DOUBLE(WeightUnits)
PAGE_DOUBLE(UpdateMaterials)
PAGE_DOUBLE(UpdateDB)
PAGE_DOUBLE(OrderSample)
PAGE_DOUBLE(RemoteFormulas)
PAGE_DOUBLE(PictureBox)

template<class Double> void registerOneIfMissing()
{
    // The key is a static member, so it can be read without creating a widget.
    const QString page = QString::fromLatin1(Double::page);
    if (!Singleton<Factory<QWidget>>::instance()->contains(page))
        Factory<QWidget>::registerClass<Double>(page);
}

// Registers each double under its page's name, where nothing linked here
// has registered that page.
template<class... Doubles> void registerIfMissing()
{
    (registerOneIfMissing<Doubles>(), ...);
}

// A creator that makes nothing. missingPageClass() enters it in the factory to play a page that
// cannot be created.
QWidget *noPage(QObject *)
{
    return nullptr;
}

// Builds a material with a profile given as letters and amounts; the letters must be capitals, as
// they are turned into positions.
RawMaterial material(qint64 id, const QString &name, const QString &stockRef,
                     const QList<QPair<char, double>> &classes)
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = stockRef;
    Odosets profile;
    // The position is the distance from 'A', so 'C' fills place 2 and 'W' place 22.
    for (const auto &entry : classes)
        profile[entry.first - 'A'] = entry.second;
    m.Class = profile;
    // Comes last, when the fields above have their values.
    m.calculateGuid();
    return m;
}

// The model's address travels through a shared value as a number and is turned back into a pointer
// here. The caller does not own the model and must expect it to be deleted later; a value that is
// no number gives null.
QStandardItemModel *publishedProfile()
{
    return reinterpret_cast<QStandardItemModel *>(
        quintptr(global("OdosetsModel").variant().toULongLong()));
}

} // namespace

// The function dock's pages and titles, the page actions, the modification
// entries, the top dock's two pages and the brief material information as
// the main window shows them.
class TestMainWindowPages : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data supplies the rows for the slot of the same name without that ending.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnQuickStart();
    void pageActions_data();
    void pageActions();
    void memoWhileSearchIsShown();
    void closedDockReleasesThePageActions();
    void modificationEntries_data();
    void modificationEntries();
    void adjustPriceTwice();
    void remoteFormulasTitle();
    void performancePagesShareOnePage();
    void topDockToggle();
    void fullDataOffReturnsTheCountsBar();
    void missingPageClass();
    void orderEntries();
    void importedFormulaFocusesTheFormulaField();
    void commandsSwitchPages();
    void dockToggleTakesThePlaceOfTheFormsToggle();
    void briefPanelFollowsTheCurrentMaterial();
    void screenshot();

private:
    QString shownPage(MainWindow *window) const;
    QString dockTitle(MainWindow *window) const;
    QStringList checkedPageActions(MainWindow *window) const;

    // Belongs to the test object, so the program's directory exists until the last test is done
    // and is then removed.
    QTemporaryDir m_program;
};

void TestMainWindowPages::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, which could not work without the
    // program.
    QVERIFY(constructProgram(m_program.path()));
    Singleton<BrelvikConfig>::instance()->settings()->setValue("WebSiteAddress",
                                                               "https://maker.example");

    // Done after the program is constructed, so a page registered by then keeps its own class.
    registerIfMissing<QuickStartWizardDouble, GraphicOdourDisplayDouble, SearchDouble,
                      ApplicationPerfomanceDouble, MemoDouble, RMFullDataDouble,
                      ModificationWizardDouble, OdourDesignDouble, ImportDBDouble,
                      WizardDefinitionsDouble, CurrencyChangeDouble, WeightUnitsDouble,
                      UpdateMaterialsDouble, UpdateDBDouble, OrderSampleDouble,
                      RemoteFormulasDouble, PictureBoxDouble>();
}

void TestMainWindowPages::init()
{
    normalScreen();
    global("Modified") = 0;
    global("ProgramEntered") = 0;
    // remoteFormulasTitle() leaves another text here, while the acRemoteFormulas row of
    // pageActions() expects this one.
    global("RemoteFormulasTitle") = QString("Login to your Kestova account to download or upload "
                                            "formulas to The Tarsel");
}

// The test's window is a local variable and has already been destroyed at this point.
void TestMainWindowPages::cleanup()
{
    settleAfterClose();
}

// The class name of the page the function dock shows; "" for a page not in
// the table.
QString TestMainWindowPages::shownPage(MainWindow *window) const
{
    auto *stack = child<QStackedWidget>(window, "functionWindow");
    const int index = stack->currentIndex();
    const QStringList pages = stack->property("Pages").toStringList();
    for (const QString &page : pages) {
        // contains() is asked first because value() gives 0 for an unknown name, and a page that
        // was never created would then pass for the one at index 0.
        if (window->pageIndexes().contains(page) && window->pageIndexes().value(page) == index)
            return page;
    }
    return QString();
}

// The title is read apart from the page because two actions can show the same page under different
// titles.
QString TestMainWindowPages::dockTitle(MainWindow *window) const
{
    return child<QDockWidget>(window, "functionDock")->windowTitle();
}

// Returns a list so that a test can also see that nothing is checked, or more than one action.
QStringList TestMainWindowPages::checkedPageActions(MainWindow *window) const
{
    QStringList names;
    for (QAction *action : window->pageActionGroup()->actions()) {
        if (action->isChecked())
            names << action->objectName();
    }
    return names;
}

// The state before anything is pressed: Quick Start in the function dock and the picture page in
// the top dock.
void TestMainWindowPages::startsOnQuickStart()
{
    auto window = build();
    QCOMPARE(shownPage(window.get()), QString("QuickStartWizard"));
    QCOMPARE(dockTitle(window.get()), QString("Quick Start"));
    // isHidden() looks at the dock's own state; isVisible() would also depend on the window being
    // on screen.
    QVERIFY(!child<QDockWidget>(window.get(), "functionDock")->isHidden());
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acQuickStart" });
    auto *top = child<QStackedWidget>(window.get(), "topInfo");
    QCOMPARE(top->currentIndex(), window->pageIndexes().value("PictureBox"));

    // The group returns its actions in the order they were added, so this list fixes both the
    // members and their order.
    const QStringList order { "acQuickStart",     "acPerfumePerfomance", "acFlavourPerfomance",
                              "acMemo",           "acGraphicDesign",     "acViewRMData",
                              "acSearchRM",       "acModifyWizard",      "acFileOpen",
                              "acGraphicOdour",   "acImportDB",          "acWizardDefinitions",
                              "acCurrencySign",   "acWeightUnits",       "acUpdateMaterials",
                              "acUpdateDB",       "acRemoteFormulas" };
    QStringList names;
    for (QAction *action : window->pageActionGroup()->actions())
        names << action->objectName();
    QCOMPARE(names, order);
    // pageActions() and memoWhileSearchIsShown() count on this: checking one action unchecks the
    // one before.
    QVERIFY(window->pageActionGroup()->isExclusive());
}

// Action, page and dock title for a page switch; the action's name also names the row. The two
// suitability actions share a page and differ in the title alone.
void TestMainWindowPages::pageActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    auto row = [](const char *action, const char *page, const QString &title) {
        QTest::newRow(action) << QString(action) << QString(page) << title;
    };
    row("acGraphicOdour", "GraphicOdourDisplay", "Graphic Odour Display");
    // No double is declared for OpenFormula, so the program has to supply this page itself.
    row("acFileOpen", "OpenFormula", "Select a formula to activate for opening or preview");
    row("acSearchRM", "Search", "Search - Find materials in recursive searches");
    row("acPerfumePerfomance", "ApplicationPerfomance", "Perfume Applications Suitability");
    row("acFlavourPerfomance", "ApplicationPerfomance", "Flavour Applications Suitability");
    row("acMemo", "Memo", "Memo");
    row("acViewRMData", "RMFullData", "Full raw material data");
    row("acModifyWizard", "ModificationWizard", "Modifications Wizard");
    row("acGraphicDesign", "OdourDesign", "The Graphic Odour Design Wizard");
    row("acWizardDefinitions", "WizardDefinitions", "The Graphic Odour Design Wizard's Definitions");
    row("acCurrencySign", "CurrencyChange", "Change currency sign");
    row("acWeightUnits", "WeightUnits", "Units for formula measurement");
    row("acUpdateMaterials", "UpdateMaterials", "Update Raw Materials Database Wizard");
    row("acUpdateDB", "UpdateDB", "The Materials Update from Online Database Wizard");
    row("acRemoteFormulas", "RemoteFormulas",
        "Login to your Kestova account to download or upload formulas to The Tarsel");
}

// Besides the page and title of the row, checks that the action brings back a hidden dock and that
// Quick Start can be reached again from there.
void TestMainWindowPages::pageActions()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    QFETCH(QString, title);
    auto window = build();
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    dock->hide();
    // setChecked() sends toggled() but not triggered(), so the switch has to hang on the change of
    // state.
    child<QAction>(window.get(), action)->setChecked(true);
    QCOMPARE(shownPage(window.get()), page);
    QCOMPARE(dockTitle(window.get()), title);
    QVERIFY(!dock->isHidden());
    QCOMPARE(checkedPageActions(window.get()), QStringList { action });

    // Back to the Quick Start page; unchecking changes nothing on screen.
    child<QAction>(window.get(), "acQuickStart")->setChecked(true);
    QCOMPARE(shownPage(window.get()), QString("QuickStartWizard"));
    QCOMPARE(dockTitle(window.get()), QString("Quick Start"));
    // A click cannot uncheck the current action of an exclusive group, but setChecked(false) can.
    // The dock then keeps its title.
    child<QAction>(window.get(), "acQuickStart")->setChecked(false);
    QCOMPARE(dockTitle(window.get()), QString("Quick Start"));
}

// Checking Memo makes the group uncheck Search, so a single trigger changes two actions. Whatever
// the window does about Search going off must not undo the switch to Memo.
void TestMainWindowPages::memoWhileSearchIsShown()
{
    auto window = build();
    auto *search = child<QAction>(window.get(), "acSearchRM");
    search->trigger();
    QCOMPARE(shownPage(window.get()), QString("Search"));
    child<QAction>(window.get(), "acMemo")->trigger();
    QCOMPARE(shownPage(window.get()), QString("Memo"));
    QVERIFY(!search->isChecked());
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
}

void TestMainWindowPages::closedDockReleasesThePageActions()
{
    auto window = shown();
    QVERIFY(window);
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    auto *memo = child<QAction>(window.get(), "acMemo");
    memo->trigger();
    QVERIFY(memo->isChecked());
    // Closing the dock has to uncheck the page action, as there is no longer a page on view for it
    // to stand for.
    dock->close();
    QVERIFY(!dock->isVisible());
    QCOMPARE(checkedPageActions(window.get()), QStringList());
    // Showing it again changes nothing.
    dock->show();
    QCOMPARE(checkedPageActions(window.get()), QStringList());
    dock->close();

    // Works because closing released the action: had Memo stayed checked in its exclusive group,
    // this trigger would not have toggled it.
    memo->trigger();
    QVERIFY(memo->isChecked());
    QVERIFY(dock->isVisible());
    QCOMPARE(shownPage(window.get()), QString("Memo"));
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
}

// The step is the number the entry is expected to write to ModificationPageIndex.
void TestMainWindowPages::modificationEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("step");
    QTest::newRow("specific note") << "acMixAZNote" << 1;
    QTest::newRow("application") << "acModifyForApplication" << 3;
    QTest::newRow("tone") << "acModifyTone" << 5;
    QTest::newRow("price") << "acReducePrice" << 7;
    QTest::newRow("accord") << "acMakeAccord" << 9;
}

void TestMainWindowPages::modificationEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, step);
    auto window = build();
    // Attached after the window is built, so anything written during its construction is not
    // counted.
    QSignalSpy steps(&global("ModificationPageIndex"), qOverload<int>(&Value::valueChanged));
    child<QAction>(window.get(), entry)->trigger();
    QCOMPARE(shownPage(window.get()), QString("ModificationWizard"));
    QCOMPARE(dockTitle(window.get()), QString("Modifications Wizard"));
    // The entries themselves are not in the page group; the wizard's own action is checked in
    // their place.
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acModifyWizard" });
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.at(0).at(0).toInt(), step);
}

// The second press finds the wizard already shown. Its action must not toggle again, but step 7
// has to be announced a second time although the value is the same.
void TestMainWindowPages::adjustPriceTwice()
{
    auto window = build();
    auto *wizard = child<QAction>(window.get(), "acModifyWizard");
    QSignalSpy shownWizard(wizard, &QAction::toggled);
    QSignalSpy steps(&global("ModificationPageIndex"), qOverload<int>(&Value::valueChanged));
    auto *price = child<QAction>(window.get(), "acReducePrice");
    price->trigger();
    price->trigger();
    QCOMPARE(shownWizard.count(), 1);
    QCOMPARE(steps.count(), 2);
    QCOMPARE(steps.at(0).at(0).toInt(), 7);
    QCOMPARE(steps.at(1).at(0).toInt(), 7);
    QVERIFY(wizard->isChecked());

    // Left checked under the sample-order page, the wizard comes back.
    window->onOrderSample();
    QCOMPARE(shownPage(window.get()), QString("OrderSample"));
    QVERIFY(wizard->isChecked());
    // The wizard's action is still checked, so checking it again would change nothing and send no
    // toggled(). The entry has to bring the page back in spite of that.
    child<QAction>(window.get(), "acMakeAccord")->trigger();
    QCOMPARE(shownPage(window.get()), QString("ModificationWizard"));
    QCOMPARE(dockTitle(window.get()), QString("Modifications Wizard"));
    QCOMPARE(steps.last().at(0).toInt(), 9);
}

// The dock may take a new login text at once only while the remote formulas page is on view. Under
// another page the text has to wait until that page is shown, as the switches to and from Memo
// check.
void TestMainWindowPages::remoteFormulasTitle()
{
    auto window = build();
    child<QAction>(window.get(), "acMemo")->trigger();
    global("RemoteFormulasTitle") = QString("Logged in as Ada");
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
    child<QAction>(window.get(), "acRemoteFormulas")->trigger();
    QCOMPARE(dockTitle(window.get()), QString("Logged in as Ada"));
    // The page is on view here, so the title changes with no action being triggered.
    global("RemoteFormulasTitle") = QString("Logged out");
    QCOMPARE(dockTitle(window.get()), QString("Logged out"));
    child<QAction>(window.get(), "acMemo")->trigger();
    global("RemoteFormulasTitle") = QString("Logged in as Bea");
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
    child<QAction>(window.get(), "acRemoteFormulas")->trigger();
    QCOMPARE(dockTitle(window.get()), QString("Logged in as Bea"));
}

// Both suitability actions lead to one page, so going from one to the other changes the title and
// the checked action but not the index.
void TestMainWindowPages::performancePagesShareOnePage()
{
    auto window = build();
    // With the same page for both actions, these commands are what tells the two kinds apart. The
    // checks ask for at least one run and leave the exact number open.
    QSignalSpy perfume(&globalCommand("PerfumePerf"), &Command::triggered);
    QSignalSpy flavour(&globalCommand("FlavourPerf"), &Command::triggered);
    child<QAction>(window.get(), "acPerfumePerfomance")->trigger();
    const int index = child<QStackedWidget>(window.get(), "functionWindow")->currentIndex();
    QCOMPARE(dockTitle(window.get()), QString("Perfume Applications Suitability"));
    child<QAction>(window.get(), "acFlavourPerfomance")->trigger();
    QCOMPARE(child<QStackedWidget>(window.get(), "functionWindow")->currentIndex(), index);
    QCOMPARE(shownPage(window.get()), QString("ApplicationPerfomance"));
    QCOMPARE(dockTitle(window.get()), QString("Flavour Applications Suitability"));
    QVERIFY(!child<QAction>(window.get(), "acPerfumePerfomance")->isChecked());
    // The page's presenter hears both Commands.
    QVERIFY(perfume.count() >= 1);
    QVERIFY(flavour.count() >= 1);
}

// The two docks are independent: changing the top page must leave the function dock's page, title
// and checked action alone.
void TestMainWindowPages::topDockToggle()
{
    auto window = build();
    child<QAction>(window.get(), "acMemo")->trigger();
    auto *top = child<QStackedWidget>(window.get(), "topInfo");
    auto *info = child<QAction>(window.get(), "acViewRMInfo");
    info->setChecked(true);
    // The index table covers pages of both stacks, so an index means something just together with
    // its own stack. That is why shownPage() goes by the names in the stack's Pages property.
    QCOMPARE(top->currentIndex(), window->pageIndexes().value("RMBriefInfo"));
    // Confirms that the page is the real class, which has no double here.
    QVERIFY(qobject_cast<RMBriefInfo *>(top->currentWidget()));
    QCOMPARE(shownPage(window.get()), QString("Memo"));
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acMemo" });
    info->setChecked(false);
    QCOMPARE(top->currentIndex(), window->pageIndexes().value("PictureBox"));
    QCOMPARE(shownPage(window.get()), QString("Memo"));
}

void TestMainWindowPages::fullDataOffReturnsTheCountsBar()
{
    auto window = build();
    auto *bar = child<QStackedWidget>(window.get(), "stackedTool");
    // With a single page, count() - 1 would be 0 and the last check would pass whatever happened.
    QVERIFY(bar->count() > 1);
    auto *data = child<QAction>(window.get(), "acViewRMData");
    data->setChecked(true);
    QCOMPARE(shownPage(window.get()), QString("RMFullData"));
    // Moves the bar off its first page by hand, so that the return to 0 is a visible change.
    bar->setCurrentIndex(bar->count() - 1);
    data->setChecked(false);
    QCOMPARE(bar->currentIndex(), 0);
}

void TestMainWindowPages::missingPageClass()
{
    // Has to be in the factory before the window is built, as that is when the pages are created.
    Singleton<Factory<QWidget>>::instance()->insert("Memo", &noPage);
    auto window = build();
    // Put back before the first check, because a failed check leaves the function and later tests
    // need a Memo page.
    Factory<QWidget>::registerClass<MemoDouble>("Memo");
    QVERIFY(!window->pageIndexes().contains("Memo"));
    child<QAction>(window.get(), "acMemo")->trigger();
    // An unknown name leads to index 0, the first page, while the title still follows the action.
    QCOMPARE(child<QStackedWidget>(window.get(), "functionWindow")->currentIndex(), 0);
    QCOMPARE(dockTitle(window.get()), QString("Memo"));
    // Looking the page up does not enter it in the table.
    QVERIFY(!window->pageIndexes().contains("Memo"));
}

// The order page has no action of its own in the page group, so what stays checked depends on
// where the user came from: Quick Start is unchecked, Memo is not.
void TestMainWindowPages::orderEntries()
{
    auto window = build();
    auto *menu = child<QMenu>(window.get(), "mnuOrderSample");
    QCOMPARE(menu->actions().size(), 10);
    // Commands count from 1 and menu positions from 0, so OrderSample3 belongs to the entry at(2).
    QSignalSpy ordered(&globalCommand("OrderSample3"), &Command::triggered);
    // From the Quick Start page: that action is unchecked.
    menu->actions().at(2)->trigger();
    QCOMPARE(ordered.count(), 1);
    QCOMPARE(shownPage(window.get()), QString("OrderSample"));
    QCOMPARE(dockTitle(window.get()), QString("Order a Sample Of a Formula Online"));
    QCOMPARE(checkedPageActions(window.get()), QStringList());

    // Another page's action stays checked.
    child<QAction>(window.get(), "acMemo")->trigger();
    menu->actions().at(0)->trigger();
    QCOMPARE(shownPage(window.get()), QString("OrderSample"));
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acMemo" });

    // Entries made again for another count show the page too.
    window->createActionsForColumns(4);
    // Leaves the order page first; otherwise the last check would pass without a switch. The new
    // entries are fetched from the menu again instead of keeping pointers to the old ones.
    child<QAction>(window.get(), "acSearchRM")->trigger();
    QCOMPARE(menu->actions().size(), 4);
    menu->actions().at(3)->trigger();
    QCOMPARE(shownPage(window.get()), QString("OrderSample"));
    // Goes back to the ten entries found at the start.
    window->createActionsForColumns(10);
}

// Writing the shared value is enough to change the page, with no action involved. The window must
// be shown, since a widget gets the focus only in an active window.
void TestMainWindowPages::importedFormulaFocusesTheFormulaField()
{
    auto window = shown();
    QVERIFY(window);
    child<QAction>(window.get(), "acMemo")->trigger();
    global("ImportedFormula") = QString("F-0042");
    QCOMPARE(shownPage(window.get()), QString("OpenFormula"));
    QCOMPARE(dockTitle(window.get()), QString("Select a formula to activate for opening or preview"));
    auto *field = child<QLineEdit>(window.get(), "selectedFormula");
    QVERIFY(field);
    // Focus may arrive through the event loop, so the check waits for it. The cast gives both
    // sides the same type, which QCOMPARE needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
}

// Commands run without any action being pressed, so the window has to check the matching page
// action as well as show the page. The second command starts from a page other than Quick Start.
void TestMainWindowPages::commandsSwitchPages()
{
    auto window = build();
    globalCommand("UpdateMaterials").execute();
    QCOMPARE(shownPage(window.get()), QString("UpdateMaterials"));
    QCOMPARE(dockTitle(window.get()), QString("Update Raw Materials Database Wizard"));
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acUpdateMaterials" });
    globalCommand("ShowGOD").execute();
    QCOMPARE(shownPage(window.get()), QString("OdourDesign"));
    QCOMPARE(checkedPageActions(window.get()), QStringList { "acGraphicDesign" });
}

// The toolbar carries the dock's own toggle action, which follows the dock's visibility by itself,
// in the place of the form's action. It has to take over that action's icon and help text, and
// closing the dock this way releases the page actions too.
void TestMainWindowPages::dockToggleTakesThePlaceOfTheFormsToggle()
{
    auto window = shown();
    QVERIFY(window);
    auto *dock = child<QDockWidget>(window.get(), "functionDock");
    QAction *toggle = dock->toggleViewAction();
    auto *form = child<QAction>(window.get(), "acToggleFunctionWindow");
    auto *bar = child<QToolBar>(window.get(), "mainToolBar");
    const QList<QAction *> tools = bar->actions();
    QVERIFY(!tools.contains(form));
    // indexOf() gives -1 when the action is absent, and 0 would leave no neighbour before it; both
    // are ruled out before at - 1 is used.
    const int at = tools.indexOf(toggle);
    QVERIFY(at > 0);
    QCOMPARE(tools.at(at - 1), child<QAction>(window.get(), "acRemoteFormulas"));
    QCOMPARE(tools.at(at + 1), child<QAction>(window.get(), "acServiceArea"));
    // Qt fills a dock's toggle action with the dock's title, which here changes with the page, so
    // the fixed text has to be set again after that.
    QCOMPARE(toggle->text(), QString("Toggle function window visibility"));
    QCOMPARE(toggle->iconText(), QString("Function Window"));
    QCOMPARE(toggle->toolTip(), QString("Toggle between a wide formula screen and function window."));
    QCOMPARE(toggle->statusTip(), toggle->toolTip());
    QCOMPARE(toggle->whatsThis(), form->whatsThis());
    // QIcon has no comparison operator; equal cache keys mean that both share the same icon data.
    QCOMPARE(toggle->icon().cacheKey(), form->icon().cacheKey());

    QVERIFY(toggle->isChecked());
    const int gridWidth = child<QWidget>(window.get(), "tableView")->width();
    toggle->trigger();
    QVERIFY(!dock->isVisible());
    QCOMPARE(checkedPageActions(window.get()), QStringList());
    // The layout gives the freed width to the table while events are processed, so the check waits
    // for it.
    QTRY_VERIFY(child<QWidget>(window.get(), "tableView")->width() > gridWidth);
    toggle->trigger();
    QVERIFY(dock->isVisible());

    // The texts come back after a language change.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    QCOMPARE(toggle->text(), QString("Toggle function window visibility"));
    QCOMPARE(toggle->shortcuts(), QList<QKeySequence> { QKeySequence(Qt::Key_F12) });
}

// Follows two materials through the panel and watches which profile models stay alive. The
// presenter publishes a model and disposes of it once replaced; the panel just shows it and must
// not delete it.
void TestMainWindowPages::briefPanelFollowsTheCurrentMaterial()
{
    auto window = build();
    auto *panel = qobject_cast<RMBriefInfo *>(
        child<QStackedWidget>(window.get(), "topInfo")
            ->widget(window->pageIndexes().value("RMBriefInfo")));
    QVERIFY(panel);
    auto *chart = child<ChartView>(panel, "chart");
    // Bound by the window: an empty model of the main presenter until a
    // profile arrives.
    QCoreApplication::processEvents();
    // The model has to exist even before a material is set; it simply has no positive rows.
    QVERIFY(chart->model());
    QCOMPARE(chart->positiveRowCount(), 0);

    // Two letters with amounts above zero give two positive rows, and 20 + 80 gives the sum of
    // 100.
    currentMaterialHolder.set(material(11, "CITRAL", "C700", { { 'C', 20 }, { 'W', 80 } }));
    QCOMPARE(child<QLabel>(panel, "name")->text(), QString("CITRAL"));
    QVERIFY(child<QLabel>(panel, "label_3")->text().startsWith("Stock Ref: "));
    QVERIFY(chart->model() == panel->profileModel());
    QCOMPARE(chart->positiveRowCount(), 2);
    QCOMPARE(chart->positiveValueSum(), 100.0);
    // The stock reference serves as the link id; the second material has none, so there the id and
    // the tooltip are empty.
    QCOMPARE(RMBriefInfo::productLinkId(), QString("C700"));
    QVERIFY(!child<QLabel>(panel, "name")->toolTip().isEmpty());

    // The same address again, then a new material: the panel keeps its hands
    // off the published models, the presenter lets the replaced one go.
    QPointer<QStandardItemModel> first = publishedProfile();
    // The QPointer turns null when the model is deleted, which is how the test sees the end of its
    // life.
    QVERIFY(first);
    // Announces the model already in use. A receiver that deleted its old model on every
    // announcement would now destroy the current one.
    global("OdosetsModel").setVarValue(Value(global("OdosetsModel").variant()));
    QCoreApplication::processEvents();
    // processEvents() may leave objects marked by deleteLater() waiting. This carries out such
    // deletions, so a model wrongly marked would be gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first);
    QCOMPARE(chart->positiveRowCount(), 2);

    currentMaterialHolder.set(material(12, "ROSE OXIDE", "", { { 'R', 60 } }));
    QPointer<QStandardItemModel> second = publishedProfile();
    // Both models exist here, so their addresses differ; the old one is released later, not during
    // the switch.
    QVERIFY(second && second != first);
    QTRY_VERIFY(!first);
    // Once more forces waiting deletions, to show that letting the first model go did not take the
    // second with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second);
    QCOMPARE(chart->positiveRowCount(), 1);
    QCOMPARE(chart->positiveValueSum(), 60.0);
    QCOMPARE(child<QLabel>(panel, "name")->text(), QString("ROSE OXIDE"));
    QCOMPARE(RMBriefInfo::productLinkId(), QString());
    QVERIFY(child<QLabel>(panel, "name")->toolTip().isEmpty());
}

// MAINWINDOWPAGES_SCREENSHOT=<seconds>: shows the window that long with the
// brief material data in the top dock and the Memo page in the function dock.
void TestMainWindowPages::screenshot()
{
    // Gives 0 when the variable is unset or not a number, so an ordinary run skips this test.
    const int seconds = qEnvironmentVariableIntValue("MAINWINDOWPAGES_SCREENSHOT");
    if (seconds <= 0)
        QSKIP("set MAINWINDOWPAGES_SCREENSHOT to look at the window");
    auto window = shown();
    QVERIFY(window);
    window->move(0, 0);
    // The four amounts add up to 100 and give the chart several parts to draw.
    currentMaterialHolder.set(material(21, "CITRAL", "C700",
                                       { { 'C', 45 }, { 'G', 15 }, { 'L', 10 }, { 'F', 30 } }));
    child<QAction>(window.get(), "acViewRMInfo")->setChecked(true);
    child<QAction>(window.get(), "acMemo")->trigger();
    // qWait() keeps the event loop running, so the window paints and reacts meanwhile; a setting
    // of 5 waits 5000 milliseconds.
    QTest::qWait(seconds * 1000);
}

// The moc output follows the class because the class is declared in this source file and not in a
// header.
BRELVIK_TEST_MAIN(TestMainWindowPages)
#include "tst_mainwindowpages.moc"
