/*
 * Checks the page with the account's formulas as a real widget: how it is bound to its presenter
 * and models, how its table is sized for the screen, how its texts follow the language and whether
 * they fit. Pages come from the widget factory, and AutoConnector binds them where a test needs
 * the presenter. One service thread runs for all tests and is pointed at a local server; the tests
 * emit its list signal themselves. The screen's dpi comes from a replaceable function, which has
 * to be set before a page is created.
 */
#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "ClippedTexts.h"
#include "Command.h"
#include "FakeHttpServer.h"
#include "Factory.h"
#include "FakeFormulasStore.h"
#include "HighDpi.h"
#include "HttpService.h"
#include "LogCapture.h"
#include "Presenter.h"
#include "RemoteFormulas.h"
#include "RemoteFormulasModel.h"
#include "RemoteFormulasPresenter.h"
#include "RemoteFormulasProxyModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTranslator>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The caller owns the page. The result is null when the factory gives no widget or one of another
// type.
std::unique_ptr<RemoteFormulas> createPage()
{
    QWidget *widget = Singleton<Factory<QWidget>>::instance()->create("RemoteFormulas");
    return std::unique_ptr<RemoteFormulas>(qobject_cast<RemoteFormulas *>(widget));
}

// Finds the presenter under the name the page carries in its "Presenter" property. Call it after
// uiConnector has bound a page; without an entry it returns null.
RemoteFormulasPresenter *boundPresenter()
{
    return qobject_cast<RemoteFormulasPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value("RemoteFormulasPresenter"));
}

BackgroundThread<HttpService> *serviceThread()
{
    return Singleton<BackgroundThread<HttpService>>::instance();
}

// Gives ids 100 to 103, codes F-0 to F-3 and the 12th of January to April. The codes matter to
// screenshot(), which adds local copies under three of them.
QJsonArray someFormulas()
{
    QJsonArray list;
    const char *names[] = { "Rose Garden", "Amber Night", "Citrus Cologne", "Vetiver Study" };
    for (int i = 0; i < 4; ++i)
        list.append(QJsonObject { { "formulaId", QString::number(100 + i) },
                                  { "formulaName", names[i] },
                                  { "formula_refID", QString("F-%1").arg(i) },
                                  { "cdatetime ", QString("2026-0%1-12T09:30:00").arg(i + 1) } });
    return list;
}

} // namespace

class TestRemoteFormulasPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formIsBoundToItsPresenterAndModels();
    void columnWidths_data();
    void columnWidths();
    void rowHeights_data();
    void rowHeights();
    void textsFollowTheLanguage();
    void screenshot();

private:
    FakeFormulasStore m_store;
    // What the page's buttons send goes here, never off this machine.
    FakeHttpServer m_server;
};

void TestRemoteFormulasPage::initTestCase()
{
    QVERIFY(m_server.start());
    // The address is asked for once the server runs, and stored before the service thread starts,
    // so the service has it from its first request on.
    Singleton<BrelvikConfig>::instance()->settings()->setValue("WebServiceAddress", m_server.address());
    setFormulasService(&m_store);
    serviceThread()->start(QThread::LowPriority);
    // The tests emit signals of the object that lives in the thread, so they have to wait until
    // the thread has made it.
    QTRY_VERIFY(serviceThread()->object());
}

void TestRemoteFormulasPage::init()
{
    // The enlarged mode stays on once a page has set it. Without this reset a 141 dpi row would
    // change every test after it.
    resetHighDpiModeForTest();
    setPhysicalDpiSource([]() { return 96.0; });
}

void TestRemoteFormulasPage::cleanupTestCase()
{
    setPhysicalDpiSource({});
    serviceThread()->quit();
    // The thread has to end before the store pointer is withdrawn and before the server and store
    // go with the test object.
    QVERIFY(serviceThread()->wait(5000));
    setFormulasService(nullptr);
}

void TestRemoteFormulasPage::formIsBoundToItsPresenterAndModels()
{
    auto page = createPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("RemoteFormulas"));
    QCOMPARE(page->property("Presenter").toString(), QStringLiteral("RemoteFormulasPresenter"));
    auto *stack = page->findChild<QStackedWidget *>("stackedWidget");
    // Page 1 of the stack is the list and page 0 the log-in form.
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(page->findChild<QLineEdit *>("lineEdit_2")->echoMode(), QLineEdit::Password);

    LogCapture log;
    Singleton<AutoConnector>::instance()->uiConnector(page.get(), true);
    RemoteFormulasPresenter *presenter = boundPresenter();
    QVERIFY(presenter);

    auto *view = page->findChild<QTableView *>("tableView");
    auto *proxy = qobject_cast<RemoteFormulasProxyModel *>(view->model());
    QVERIFY(proxy);
    auto *model = qobject_cast<RemoteFormulasModel *>(presenter->model("Formulas"));
    QVERIFY(model);
    // The view holds the proxy and the proxy holds the model that the presenter calls "Formulas".
    // Filling that model is therefore enough to fill the table.
    QCOMPARE(proxy->sourceModel(), model);
    QCOMPARE(presenter->model("FormulasProxy"), proxy);
    QVERIFY(!view->horizontalHeader()->isVisible());
    QVERIFY(!view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);

    // The page's list shows what the model holds, through the filter.
    model->setFormulas(someFormulas());
    QCOMPARE(view->model()->rowCount(), 4);
    proxy->setFilterRegExp("amber");
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Amber Night"));

    // The buttons execute the presenter's commands.
    QStringList executed;
    // The name is captured by value, so each connection records its own command.
    for (const char *name : { "Login", "Download", "Refresh", "Logout" })
        connect(presenter->command(name), &Command::triggered, this,
                [&executed, name] { executed << name; });
    // The login button is on page 0 and the other three are on page 1, so the stack is switched to
    // bring each button into view before it is clicked.
    stack->setCurrentIndex(0);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    stack->setCurrentIndex(1);
    // The button numbers do not follow the commands: 2 is Download, 4 is Refresh and 3 is Logout.
    for (const char *button : { "pushButton_2", "pushButton_4", "pushButton_3" })
        QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(executed, (QStringList { "Login", "Download", "Refresh", "Logout" }));
}

void TestRemoteFormulasPage::columnWidths_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QList<int>>("widths");

    // The step lies between 140 and 141 dpi, where every width doubles, for example 260 to 520.
    QTest::newRow("140 dpi") << 140.0 << QList<int> { 260, 100, 180 };
    QTest::newRow("141 dpi") << 141.0 << QList<int> { 520, 200, 360 };
}

void TestRemoteFormulasPage::columnWidths()
{
    QFETCH(double, dpi);
    QFETCH(QList<int>, widths);

    setPhysicalDpiSource([dpi]() { return dpi; });
    auto page = createPage();
    auto *view = page->findChild<QTableView *>("tableView");
    RemoteFormulasModel model;
    model.setFormulas(someFormulas());
    view->setModel(&model);
    page->resize(1400, 400);

    page->onInitialized();
    page->onInitialized(); // the Value's first call and a change: one connection
    HttpService *service = serviceThread()->object();
    // The page lives in the emitting thread, so its slot runs during the emit and the sizes can be
    // checked at once, although the service object belongs to another thread.
    emit service->formulasListFromApi(someFormulas());

    QHeaderView *header = view->horizontalHeader();
    for (int column = 0; column < 3; ++column) {
        // Only the first three columns have fixed widths; the fourth takes what is left by
        // stretching.
        QCOMPARE(header->sectionSize(column), widths[column]);
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Fixed);
    }
    QVERIFY(header->stretchLastSection());
    // Sized again on every list, after the user may have moved a column edge.
    header->resizeSection(0, 50);
    // An empty list sizes the columns as well, which brings the first one back from 50.
    emit service->formulasListFromApi(QJsonArray());
    QCOMPARE(header->sectionSize(0), widths[0]);
    // The local model is destroyed before the page, so the view lets go of it first.
    view->setModel(nullptr);
}

void TestRemoteFormulasPage::rowHeights_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("enlarged");

    QTest::newRow("140 dpi") << 140.0 << false;
    QTest::newRow("141 dpi") << 141.0 << true;
}

void TestRemoteFormulasPage::rowHeights()
{
    QFETCH(double, dpi);
    QFETCH(bool, enlarged);

    setPhysicalDpiSource([dpi]() { return dpi; });
    auto page = createPage();
    QCOMPARE(highDpiMode(), enlarged);
    auto *view = page->findChild<QTableView *>("tableView");
    // Enlarged rows follow the font, so a font 20 pixels high gives 26; otherwise the height is a
    // fixed 18.
    const int expected = enlarged ? QFontMetrics(view->font()).height() + 6 : 18;
    QCOMPARE(view->verticalHeader()->defaultSectionSize(), expected);
    QCOMPARE(view->verticalHeader()->minimumSectionSize(), expected);

    // A later page on a plain screen keeps the mode once it was set.
    setPhysicalDpiSource([]() { return 96.0; });
    // In the 140 dpi row both pages have 18 anyway. The 141 dpi row is the one that shows the mode
    // surviving a 96 dpi screen.
    auto later = createPage();
    QCOMPARE(later->findChild<QTableView *>("tableView")->verticalHeader()->defaultSectionSize(),
             expected);
}

namespace {

// Translates the page's texts to upper case.
class UpperCaseTranslator : public QTranslator
{
public:
    // Qt sends no language change for an empty translator, and this one never loads a file, so it
    // has to say that it is not empty.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        // A null string means "no translation", so texts of other contexts keep their source text.
        if (QByteArray(context) != "RemoteFormulas")
            return QString();
        return QString::fromUtf8(sourceText).toUpper();
    }
};

} // namespace

void TestRemoteFormulasPage::textsFollowTheLanguage()
{
    auto page = createPage();
    UpperCaseTranslator translator;
    QCoreApplication::installTranslator(&translator); // the page hears of it by an event
    // The event may come later, so only the first text is waited for; the others are set in the
    // same pass.
    QTRY_COMPARE(page->windowTitle(), QStringLiteral("FORM"));
    QCOMPARE(page->findChild<QLabel *>("label")->text(), QStringLiteral("EMAIL"));
    QCOMPARE(page->findChild<QCheckBox *>("checkBox")->text(), QStringLiteral("KEEP ME LOGGED IN"));
    QCOMPARE(page->findChild<QPushButton *>("pushButton_2")->text(), QStringLiteral("&OPEN FORMULA"));
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(page->findChild<QPushButton *>("pushButton_3")->text(), QStringLiteral("Log out"));
}

// The page as the user meets it: the list of the account's formulas, every
// one listed, then the log-in page; every text shown whole on both.
// BRELVIK_SHOT=<file> saves a picture of each as well (the log-in page with
// "-login" before the extension).
void TestRemoteFormulasPage::screenshot()
{
    // With the seven hour shift these copies give each kind of mark: F-0 is newer, F-1 older, F-2
    // has no copy, and F-3 is older and in the recycle bin.
    m_store.add("F-0", QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    m_store.add("F-1", QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_store.add("F-3", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), true);
    auto page = createPage();
    Singleton<AutoConnector>::instance()->uiConnector(page.get(), true);
    auto *model = qobject_cast<RemoteFormulasModel *>(boundPresenter()->model("Formulas"));
    page->onInitialized();
    model->setFormulas(someFormulas());
    // The model is already filled by the line above; this signal makes the page size its columns.
    emit serviceThread()->object()->formulasListFromApi(someFormulas());
    page->resize(620, 300);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QTest::qWait(200);
    auto *stack = page->findChild<QStackedWidget *>("stackedWidget");
    auto *view = page->findChild<QTableView *>("tableView");
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(view->model()->rowCount(), 4);
    QVERIFY(view->isVisible());
    // The fourth row has to end inside the viewport, so the whole list shows at 620 by 300 without
    // scrolling.
    QVERIFY(view->visualRect(view->model()->index(3, 0)).bottom() < view->viewport()->height());
    QTRY_COMPARE(clippedTexts(page.get()), QStringList());
    const QString file = qEnvironmentVariable("BRELVIK_SHOT");
    if (!file.isEmpty())
        QVERIFY(page->grab().save(file));

    stack->setCurrentIndex(0);
    QTest::qWait(200);
    QTRY_COMPARE(clippedTexts(page.get()), QStringList());
    // A file named shot.png gets a second picture beside it, shot-login.png.
    if (!file.isEmpty())
        QVERIFY(page->grab().save(QString(file).replace(".png", "-login.png")));
}

// As the test class sits in this source file, its moc output is included below the main function.
BRELVIK_TEST_MAIN(TestRemoteFormulasPage)
#include "tst_remoteformulaspage.moc"
