/*
 * Drives the raw material panel the way the program does, through named Values in a shared
 * repository. Tests assign a model address to OdosetsModel or an id to RMLink, then look at the
 * panel's own copy of the profile, its chart and its name label; clicks on the name come back out
 * through URL. The Values are made once and outlive every panel, so each test starts and ends by
 * clearing the model address. Source models stay owned by the tests throughout.
 */
#include "AutoConnector.h"
#include "BrelvikConfig.h"
#include "ChartView.h"
#include "Factory.h"
#include "HighDpi.h"
#include "MakerTexts.h"
#include "Odosets.h"
#include "RMBriefInfo.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Returns a reference, so assigning to the result sets the shared Value and notifies whatever is
// wired to it. The name must be one that initTestCase inserted.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// A profile as the main presenter publishes it: an empty first row, then one
// row per class with its value.
QStandardItemModel *profile(const QList<QPair<char, double>> &classes)
{
    // The model has no parent: the caller owns it, and the tests hold it in a unique_ptr. Two
    // classes give three rows, because of the empty first one.
    auto *model = new QStandardItemModel(0, 2);
    model->appendRow({ new QStandardItem, new QStandardItem });
    for (const auto &entry : classes) {
        const QString number = QString::number(entry.second);
        auto *label = new QStandardItem(QString(QChar(entry.first)) + "-" + number);
        // The class letter is the index into the colours: 'C' - 'A' is 2. Letters must therefore
        // be capitals within the range of that list.
        label->setData(Odosets::colors.at(entry.first - 'A'), Qt::DecorationRole);
        label->setData(Odosets::categoryName(entry.first), Qt::ToolTipRole);
        // The panel has no use for this role; it is filled so that copiesTheProfile can show that
        // it is left behind.
        label->setData(entry.second, Qt::UserRole);
        auto *value = new QStandardItem(number);
        value->setData(Odosets::categoryName(entry.first), Qt::ToolTipRole);
        model->appendRow({ label, value });
    }
    return model;
}

// The model travels as a plain number holding its address, and a null model becomes 0. No
// ownership goes with it, so the model must stay alive as long as its address is published.
void publish(const QAbstractItemModel *model)
{
    global("OdosetsModel") = quint64(quintptr(model));
}

// Searches the whole tree below the parent and gives null if no object has both the name and the
// type.
template<class T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

void runEventLoop()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions pending, so they are flushed separately. Without
    // this a deleteLater on a source model would go unnoticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestRMBriefInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void madeByName();
    void formAndStart();
    void copiesTheProfile();
    void zeroEmptiesTheChart();
    void sourceModelsAreNeverDeleted();
    void link_data();
    void link();
    void clicksOpenTheProductPage();
    void languageChangeKeepsTheChart();
    void highDpiSizes();
    void screenshot();

private:
    // The host owns the panel; m_panel is only a borrowed pointer, which dangles between cleanup
    // and the next init.
    std::unique_ptr<QWidget> m_host;
    RMBriefInfo *m_panel = nullptr;
};

void TestRMBriefInfo::initTestCase()
{
    // The named Values exist before any page is wired, as the program makes them.
    for (const char *name : { "OdosetsModel", "RMLink", "URL" }) {
        // Parented to the application, so the Values last for the whole run while panels come and
        // go.
        auto *value = new Value(qApp);
        value->setObjectName(QString::fromLatin1(name));
        Singleton<ValueRepository>::instance()->insert(value->objectName(), value);
    }
    // The link tests expect this host both in the tool tip and in the opened address.
    Singleton<BrelvikConfig>::instance()->settings()->setValue(MakerTexts::WebSiteKey,
                                                               "https://maker.example");
}

void TestRMBriefInfo::init()
{
    m_host = std::make_unique<QWidget>();
    m_panel = qobject_cast<RMBriefInfo *>(
        Singleton<Factory<QWidget>>::instance()->create("RMBriefInfo", m_host.get()));
    QVERIFY(m_panel);
    // As the main window wires its pages.
    Singleton<AutoConnector>::instance()->connectGlobals(m_panel);
    // The Values keep what the previous test assigned, so both inputs are emptied here. The event
    // loop then runs to deliver the calls queued by the wiring, which would otherwise arrive in
    // the middle of a test.
    publish(nullptr);
    global("RMLink") = QString();
    runEventLoop();
}

void TestRMBriefInfo::cleanup()
{
    // The panel goes first, so it does not react to the reset that follows. The test's local
    // source models are already destroyed by now, and clearing the address keeps the next panel
    // from reading a stale one while it is being wired.
    m_host.reset();
    publish(nullptr);
}

void TestRMBriefInfo::madeByName()
{
    QCOMPARE(m_panel->parentWidget(), m_host.get());
    // A plain QObject cannot be a widget's parent, so the factory has to return a panel without
    // one, and the unique_ptr may own it.
    QObject owner;
    std::unique_ptr<QWidget> free(
        Singleton<Factory<QWidget>>::instance()->create("RMBriefInfo", &owner));
    QVERIFY(qobject_cast<RMBriefInfo *>(free.get()));
    QVERIFY(!free->parent());
}

void TestRMBriefInfo::formAndStart()
{
    QCOMPARE(m_panel->objectName(), QString("RMBriefInfo"));
    QCOMPARE(m_panel->windowTitle(), QString("Brief Raw Material Info"));
    QCOMPARE(m_panel->minimumSize(), QSize(300, 140));
    QCOMPARE(m_panel->maximumHeight(), 150);
    QCOMPARE(m_panel->frameShape(), QFrame::Panel);
    // Each row pairs a label's object name with the Value name it carries as a property and the
    // text it shows before any material is chosen.
    const struct
    {
        const char *label;
        const char *value;
        const char *text;
    } labels[] = { { "name", "MBIName", "Select a material first" },
                   { "description", "MBIDescription", "" },
                   { "label_3", "MBIStockRef", "Stock Ref: " },
                   { "label_4", "MBIImpact", "Impact: " },
                   { "label_5", "MBILevels", "Use levels: " } };
    for (const auto &row : labels) {
        auto *label = child<QLabel>(m_panel, row.label);
        QVERIFY2(label, row.label);
        QCOMPARE(label->property("GlobalValue").toString(), QString(row.value));
        QCOMPARE(label->text(), QString(row.text));
    }
    auto *chart = child<ChartView>(m_panel, "chart");
    QCOMPARE(chart->property("Model").toString(), QString("RMBriefInfo"));
    // The chart draws from the panel's own model, not from the published one.
    QVERIFY(chart->model() == m_panel->profileModel());
    QCOMPARE(chart->chartType(), 0);
    QCOMPARE(chart->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(chart->minimumSize(), QSize(170, 140));
    QCOMPARE(m_panel->profileModel()->columnCount(), 20);
}

void TestRMBriefInfo::copiesTheProfile()
{
    std::unique_ptr<QStandardItemModel> source(profile({ { 'C', 20 }, { 'W', 80 } }));
    // Assigning the Value updates the panel at once; the checks below run without the event loop.
    publish(source.get());
    // This pointer is kept for the whole test: the later, smaller profile must refill the same
    // model, not replace the object.
    const QStandardItemModel *copy = m_panel->profileModel();
    QCOMPARE(copy->rowCount(), 3);
    QCOMPARE(copy->index(0, 0).data().toString(), QString());
    QCOMPARE(copy->index(1, 0).data().toString(), QString("C-20"));
    QCOMPARE(copy->index(2, 0).data().toString(), QString("W-80"));
    QCOMPARE(copy->index(2, 1).data().toString(), QString("80"));
    QCOMPARE(copy->index(1, 0).data(Qt::DecorationRole).value<QColor>(), Odosets::colors.at(2));
    QCOMPARE(copy->index(1, 0).data(Qt::ToolTipRole).toString(), QString("Citrus"));
    QCOMPARE(copy->index(2, 1).data(Qt::ToolTipRole).toString(), QString("Wood"));
    // Only the roles the chart reads.
    QVERIFY(!copy->index(1, 0).data(Qt::UserRole).isValid());

    auto *chart = child<ChartView>(m_panel, "chart");
    QVERIFY(chart->model() == copy);
    // The empty first row is in the copy but does not count as positive, so three rows give 2, and
    // 20 + 80 gives 100.
    QCOMPARE(chart->positiveRowCount(), 2);
    QCOMPARE(chart->positiveValueSum(), 100.0);
    m_panel->resize(424, 140);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // The label tips are read after a paint, and repaint paints immediately instead of queuing an
    // update.
    chart->viewport()->repaint();
    QCOMPARE(chart->labelTips().size(), 2);
    QCOMPARE(chart->labelTips().at(0).text, QString("Citrus - 20.0"));
    QCOMPARE(chart->labelTips().at(1).text, QString("Wood - 80.0"));

    // A smaller profile replaces it whole.
    std::unique_ptr<QStandardItemModel> next(profile({ { 'A', 5 } }));
    publish(next.get());
    QCOMPARE(copy->rowCount(), 2);
    QCOMPARE(chart->positiveRowCount(), 1);
    QCOMPARE(chart->positiveValueSum(), 5.0);
}

void TestRMBriefInfo::zeroEmptiesTheChart()
{
    std::unique_ptr<QStandardItemModel> source(profile({ { 'C', 20 }, { 'W', 80 } }));
    publish(source.get());
    auto *chart = child<ChartView>(m_panel, "chart");
    QCOMPARE(chart->positiveRowCount(), 2);
    // A null address means no profile: all rows go, including the empty first one, so the count is
    // 0 and not 1.
    publish(nullptr);
    QCOMPARE(m_panel->profileModel()->rowCount(), 0);
    QCOMPARE(chart->positiveRowCount(), 0);
    QCOMPARE(chart->positiveValueSum(), 0.0);
}

void TestRMBriefInfo::sourceModelsAreNeverDeleted()
{
    std::unique_ptr<QStandardItemModel> first(profile({ { 'C', 20 }, { 'W', 80 } }));
    std::unique_ptr<QStandardItemModel> second(profile({ { 'R', 100 } }));
    // A QPointer turns null when its object is destroyed, which makes a deletion by the panel
    // visible.
    QPointer<QStandardItemModel> firstSeen = first.get();
    QPointer<QStandardItemModel> secondSeen = second.get();
    // The same address twice (a binder's initial call, a re-assignment), then
    // a new one.
    publish(first.get());
    publish(first.get());
    runEventLoop();
    QVERIFY(firstSeen);
    QCOMPARE(m_panel->profileModel()->rowCount(), 3);
    publish(second.get());
    runEventLoop();
    // Leaves time for anything delayed by a short timer, beyond what one pass of the event loop
    // delivers.
    QTest::qWait(20);
    QVERIFY(firstSeen);
    QVERIFY(secondSeen);
    QCOMPARE(m_panel->profileModel()->index(1, 0).data().toString(), QString("R-100"));
    // The queued first call of a newly wired panel reads the Value as it is.
    RMBriefInfo other(m_host.get());
    Singleton<AutoConnector>::instance()->connectGlobals(&other);
    runEventLoop();
    // Nothing was published after wiring, so these two rows, the empty one and R, come from the
    // address already in the Value.
    QCOMPARE(other.profileModel()->rowCount(), 2);
    QVERIFY(secondSeen);
}

void TestRMBriefInfo::link_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("linked");
    QTest::newRow("with an id") << "S1/2" << true;
    QTest::newRow("without") << "" << false;
}

void TestRMBriefInfo::link()
{
    QFETCH(QString, id);
    QFETCH(bool, linked);
    // Starts from a linked state in both cases, so the empty id has to undo the colour, cursor and
    // tool tip instead of just finding them unset.
    global("RMLink") = QString("OTHER");
    global("RMLink") = id;
    QCOMPARE(RMBriefInfo::productLinkId(), id);
    auto *name = child<QLabel>(m_panel, "name");
    const QColor colour = m_panel->palette().color(linked ? QPalette::Link : QPalette::WindowText);
    // The colour has to be set in every group, or the name would change its look when the window
    // loses focus or is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        QCOMPARE(name->palette().color(group, name->foregroundRole()), colour);
    QCOMPARE(name->cursor().shape(), linked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QCOMPARE(name->toolTip(),
             linked ? QString("See the raw material info on the maker.example site") : QString());

    // A release on the name is consumed only while there is a page to open.
    QSignalSpy opened(&global("URL"), qOverload<const QString &>(&Value::valueChanged));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The filter is called directly to see its return value: true means the event stops here,
    // false that it goes on to the label.
    QCOMPARE(m_panel->eventFilter(name, &release), linked);
    QCOMPARE(opened.count(), linked ? 1 : 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Even with a link set, a press passes through, and so does a release on any object other than
    // the name.
    QVERIFY(!m_panel->eventFilter(name, &press));
    QVERIFY(!m_panel->eventFilter(m_panel, &release));
}

void TestRMBriefInfo::clicksOpenTheProductPage()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    global("RMLink") = QString("A&B+1");
    QSignalSpy opened(&global("URL"), qOverload<const QString &>(&Value::valueChanged));
    auto *name = child<QLabel>(m_panel, "name");
    QTest::mouseClick(name, Qt::LeftButton);
    // The second click leads to the same address, yet it must be reported again, so a user can
    // reopen the page.
    QTest::mouseClick(name, Qt::LeftButton);
    QCOMPARE(opened.count(), 2);
    // The id is a query value: none of its characters changes the address.
    QCOMPARE(opened.at(1).at(0).toString(),
             QString("https://maker.example/view.php?pro_id=A%26B%2B1"));
}

void TestRMBriefInfo::languageChangeKeepsTheChart()
{
    std::unique_ptr<QStandardItemModel> source(profile({ { 'C', 20 }, { 'W', 80 } }));
    publish(source.get());
    const char *labels[] = { "name", "description", "label_3", "label_4", "label_5" };
    // Overwrites every text first, so that finding the starting texts afterwards proves they were
    // set again.
    for (const char *label : labels)
        child<QLabel>(m_panel, label)->setText("written by the presenter");
    m_panel->setWindowTitle("other");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so no waiting is needed. No translator is
    // installed, hence the source texts below.
    QCoreApplication::sendEvent(m_panel, &change);
    QCOMPARE(m_panel->windowTitle(), QString("Brief Raw Material Info"));
    QCOMPARE(child<QLabel>(m_panel, "name")->text(), QString("Select a material first"));
    QCOMPARE(child<QLabel>(m_panel, "description")->text(), QString());
    QCOMPARE(child<QLabel>(m_panel, "label_3")->text(), QString("Stock Ref: "));
    QCOMPARE(child<QLabel>(m_panel, "label_4")->text(), QString("Impact: "));
    QCOMPARE(child<QLabel>(m_panel, "label_5")->text(), QString("Use levels: "));
    auto *chart = child<ChartView>(m_panel, "chart");
    QCOMPARE(chart->positiveRowCount(), 2);
    QCOMPARE(m_panel->profileModel()->rowCount(), 3);
}

void TestRMBriefInfo::highDpiSizes()
{
    // Replaces the measured screen density with a fixed one, so the result does not depend on the
    // machine. The mode must be reset and detected before the panel is built, because the sizes
    // are checked straight after construction.
    setPhysicalDpiSource([] { return 150.0; });
    resetHighDpiModeForTest();
    QVERIFY(detectHighDpiMode());
    RMBriefInfo dense;
    auto *chart = child<ChartView>(&dense, "chart");
    // The width is twice the normal 170, but the height is 276, not twice 140.
    QCOMPARE(chart->minimumSize(), QSize(340, 276));
    QCOMPARE(dense.minimumHeight(), 300);
    // Spoils the size on purpose: publishing a profile must apply the high density size again.
    chart->setMinimumSize(10, 10);
    Singleton<AutoConnector>::instance()->connectGlobals(&dense);
    std::unique_ptr<QStandardItemModel> source(profile({ { 'C', 20 } }));
    publish(source.get());
    QCOMPARE(chart->minimumSize(), QSize(340, 276));
    // The density source and mode are shared by the whole program, so they are put back for the
    // test that runs after this one.
    setPhysicalDpiSource({});
    resetHighDpiModeForTest();
}

// RMBRIEFINFO_SCREENSHOT=<seconds>: shows the panel with a pie, then with
// bars, each for that long.
void TestRMBriefInfo::screenshot()
{
    // Gives 0 when the variable is unset or not a number, so an ordinary run skips this test.
    const int seconds = qEnvironmentVariableIntValue("RMBRIEFINFO_SCREENSHOT");
    if (seconds <= 0)
        QSKIP("set RMBRIEFINFO_SCREENSHOT to look at the panel");
    std::unique_ptr<QStandardItemModel> source(
        profile({ { 'A', 8 }, { 'C', 30 }, { 'F', 20 }, { 'R', 25 }, { 'W', 17 } }));
    publish(source.get());
    // The label texts are written by hand because initTestCase makes no Values for the names these
    // labels carry.
    child<QLabel>(m_panel, "name")->setText("BERGAMOT OIL");
    child<QLabel>(m_panel, "description")->setText("fresh citrus top note used as a modifier");
    child<QLabel>(m_panel, "label_3")->setText("Stock Ref: B120*");
    child<QLabel>(m_panel, "label_4")->setText("Impact: 320 Life: 4  Hours");
    child<QLabel>(m_panel, "label_5")->setText("Use levels: 1  - 20   Price: $ 38.50 / g");
    global("RMLink") = QString("B120");
    m_host->setLayout(new QVBoxLayout);
    m_host->layout()->addWidget(m_panel);
    m_host->resize(520, 150);
    m_host->move(20, 20);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    QTest::qWait(seconds * 1000);
    // Type 2 is the bar chart; the panel starts with type 0, the pie.
    child<ChartView>(m_panel, "chart")->setChartType(2);
    QTest::qWait(seconds * 1000);
}

BRELVIK_TEST_MAIN(TestRMBriefInfo)
#include "tst_rmbriefinfo.moc"
