/*
 * Exercises the sample-order page from construction to the reply of a web server, with a fake HTTP
 * server, temporary stores and a formula grid standing around the real page and presenter. Global
 * Values and Commands, looked up by name, carry the traffic: a test opens formulas in grid
 * columns, binds the page, waits for the presenter's delayed wiring, then executes a column
 * command that fills the form. Messages and page commands coming back are collected as strings in
 * one event list, so their order can be compared too. HTTP work runs in a background thread shared
 * by the whole run, which is why replies are polled for instead of read at once. Grid, page,
 * presenter and listener are made anew and torn down around each test.
 */
#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "ClippedTexts.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeHttpServer.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "GridStores.h"
#include "HttpService.h"
#include "LogCapture.h"
#include "OrderSample.h"
#include "OrderSamplePresenter.h"
#include "PrivateNotesTranslator.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTest>

#include <memory>

using Answer = FakeHttpServer::Answer;

namespace {

const char OrderPath[] = "/mission/send_order_new.php";

// Returns the shared Value itself. Callers assign through the dereferenced pointer, which changes
// its content and keeps the object, so connections made to it stay in force.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// A new global Command in place of any of that name, as the main presenter makes them.
Command *newGlobalCommand(const QString &name)
{
    auto *command = new Command(name);
    Singleton<CommandRepository>::instance()->insert(name, command);
    return command;
}

// Looks the command up at each call, since init() replaces these commands and a pointer kept from
// an earlier test would name the wrong object.
Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

BackgroundThread<HttpService> *serviceThread()
{
    return Singleton<BackgroundThread<HttpService>>::instance();
}

// The worksheet reference of today with this counter.
QString worksheet(int counter)
{
    const QDate today = QDate::currentDate();
    const QChar zero(QLatin1Char('0'));
    // Two digits of year, three of the day in the year, three of the counter, zero-filled: 5
    // February 2024 with counter 5 gives 24036005. The widths are minimums, so a counter of 1000
    // would lengthen the text and not be cut.
    return QStringLiteral("%1%2%3")
        .arg(today.year() % 100, 2, 10, zero)
        .arg(today.dayOfYear(), 3, 10, zero)
        .arg(counter, 3, 10, zero);
}

const QString PriceNote = QStringLiteral(
    "* Please note: Prices are a guide only (usually between $10-$20/7grams but they may not show "
    "correctly due to the currency used. Prices will be confirmed for your approval before payment "
    "is requested *");

// The same text goes to the translator in initTestCase() and into the memo of the translated row,
// so both have to come from this constant.
const QString TranslatedMarker = QStringLiteral("<===== Notes privées : (non imprimées) =====>");

// Caption and text joined by a bar, the form in which the listener records messages; "info:" put
// in front gives the complete expected event.
const QString PleaseSelect = QStringLiteral(
    "A sample of an order page will now be shown|To order a sample online please select the formula "
    "first\n1) by clicking on the quantities in Formula Column, or\n2) Selecting it under the menu "
    "<Formula>\n<Order a Sample of a Formula Online>");

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() and cleanup() around
// each test function and each of its data rows. A slot ending in _data supplies the rows for the
// slot of the same name. As the Q_OBJECT class is declared in a source file, the .moc include at
// the end is required.
class TestOrderSamplePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pageIsBuiltAndBound();
    void fillsFromTheTriggeringColumn_data();
    void fillsFromTheTriggeringColumn();
    void workedExample();
    void choiceOfColumn_data();
    void choiceOfColumn();
    void materialCosts_data();
    void materialCosts();
    void listedRows();
    void memoIsCutAtTheMarker_data();
    void memoIsCutAtTheMarker();
    void refusedAttempts_data();
    void refusedAttempts();
    void repeatedGridDeliveriesWireOnce();
    void anotherObjectIsNoGrid();
    void emailAddresses_data();
    void emailAddresses();
    void orderIsPosted();
    void acceptedReply();
    void otherReplyIsAnError();
    void networkErrorShowsNothingHere();
    void screenshot();

private:
    // The material of the store with a list price (KVPrice) and an own price (ArtPrice).
    RawMaterial material(qint64 id, const QString &name, double listPrice, double ownPrice);
    void openColumn(int c, const QString &name, const QString &code,
                    const QList<MaterialPair> &lines, const QString &memo = QString());
    // Creates the page and finds its presenter. Formulas may be opened before it, but column
    // commands have an effect only after waitForWiring() as well.
    void bindPage();
    void waitForWiring();
    void trigger(int column);
    QString formulaText() { return m_presenter->value("Formula")->toString(); }
    QStringList formulaLines() { return formulaText().split('\n'); }

    // Runs for the whole test case; answers and recorded requests are cleared by init().
    FakeHttpServer m_server;
    std::unique_ptr<GridStores> m_stores;
    std::unique_ptr<FormulaGridModel> m_grid;
    std::unique_ptr<OrderSample> m_page;
    // Context object for the lambdas that write m_events. The global Values outlive a test, so
    // destroying this object is what disconnects them; otherwise later messages would be recorded
    // several times.
    std::unique_ptr<QObject> m_listener;
    // Null until bindPage() finds it among the children of qApp, and deleted by cleanup(), because
    // it does not go away with the page.
    OrderSamplePresenter *m_presenter = nullptr;
    // "info:<caption>|<text>", "error:<caption>|<text>" and the executed page commands, in order.
    QStringList m_events;
};

void TestOrderSamplePage::initTestCase()
{
    // Before the markers are first used: they are fixed once for the process.
    QCoreApplication::installTranslator(new PrivateNotesTranslator(TranslatedMarker));
    // Shortens the presenter's delay to 10 ms; waitForWiring() derives its own waiting time from
    // this setting.
    OrderSamplePresenter::setWiringDelay(10);
    for (const char *name : { "FormulaGrid", "ShippingName", "ShippingAddress", "ShippingEmail",
                              "ShippingPhone", "ShippingFax", "User", "WS", "CurrentFColumn", "Info",
                              "InfoCaption", "Error", "ErrorCaption", "Initialized" })
        GridCommandFixture::registerValue(QString::fromLatin1(name), QString::fromLatin1(name));
    // The server has to be running before its address can be written to the settings below, and
    // the settings are stored before the service thread starts.
    QVERIFY(m_server.start());
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    settings->setValue("WebSiteAddress", m_server.address());
    settings->setValue("OrderContactEmail", "orders@lab.example");
    settings->sync();
    serviceThread()->start(QThread::LowPriority);
    // The service object appears only once the thread is running, and later tests emit from it or
    // spy on it, so the start is waited for here.
    QTRY_VERIFY(serviceThread()->object());
}

void TestOrderSamplePage::init()
{
    // The stores come before the grid and are released after it in cleanup(), so the grid lives
    // entirely within their lifetime.
    m_stores = std::make_unique<GridStores>();
    m_grid = std::make_unique<FormulaGridModel>();
    *global("FormulaGrid") = qulonglong(quintptr(m_grid.get()));
    *global("ShippingName") = QStringLiteral("Name:");
    *global("ShippingAddress") = QStringLiteral("Address:");
    *global("ShippingEmail") = QStringLiteral("Email:");
    *global("ShippingPhone") = QStringLiteral("Tel:");
    *global("ShippingFax") = QStringLiteral("Fax:");
    *global("User") = QStringLiteral("Ann Perfumer");
    *global("WS") = 5;
    *global("CurrentFColumn") = 0;
    // Ten commands, one for each column that can trigger a filling; the presenter connects to them
    // when it is wired, so they must exist before bindPage().
    for (int n = 1; n <= 10; ++n)
        newGlobalCommand(QStringLiteral("OrderSample%1").arg(n));

    // Emptied before the new listener is connected, so that each data row starts with no events.
    m_events.clear();
    m_listener = std::make_unique<QObject>();
    for (const char *name : { "FlavourPerf", "QuickStart" }) {
        connect(newGlobalCommand(name), &Command::triggered, m_listener.get(),
                [this, name]() { m_events << QString::fromLatin1(name); });
    }
    // The caption is read at the moment the text changes, so the event holds the right caption
    // only if the sender sets the caption Value before the text Value. The Error pair below
    // depends on the same order.
    connect(global("Info"), qOverload<const QString &>(&Value::valueChanged), m_listener.get(),
            [this](const QString &text) { m_events << "info:" + global("InfoCaption")->toString() + "|" + text; });
    connect(global("Error"), qOverload<const QString &>(&Value::valueChanged), m_listener.get(),
            [this](const QString &text) { m_events << "error:" + global("ErrorCaption")->toString() + "|" + text; });
    m_server.clearAnswers();
    m_server.clearRequests();
}

void TestOrderSamplePage::cleanup()
{
    // The page goes first, then the presenter bound to it. Some rows never call bindPage(), in
    // which case both pointers are null and nothing happens. A presenter left behind would make
    // the next bindPage() find two and fail.
    m_page.reset();
    delete m_presenter;
    m_presenter = nullptr;
    m_listener.reset();
    *global("FormulaGrid") = qulonglong(0);
    // Freed only after the global address has been set to 0, so no reader of that Value can follow
    // it to a destroyed grid.
    m_grid.reset();
    m_stores.reset();
}

void TestOrderSamplePage::cleanupTestCase()
{
    // quit() ends the thread's event loop; wait() returns false if it has not finished within five
    // seconds, and the test case then fails.
    serviceThread()->quit();
    QVERIFY(serviceThread()->wait(5000));
}

// The own price is stored by add(); the list price is set on the returned record and needs a
// second save. The record is read back at the end so that callers open formulas with what the
// store really holds.
RawMaterial TestOrderSamplePage::material(qint64 id, const QString &name, double listPrice, double ownPrice)
{
    RawMaterial m = m_stores->add(id, name, ownPrice);
    m.KVPrice = listPrice;
    // QVERIFY contains a plain return and cannot be used in a function that returns a record, so a
    // failed save ends the process.
    if (!m_stores->materials->saveMaterial(m, false))
        qFatal("material not saved");
    return m_stores->materials->materialById(id);
}

// Columns count from 1 here, as in the names of the OrderSample commands. Each call adds one
// formula to the grid and leaves those in other columns in place.
void TestOrderSamplePage::openColumn(int c, const QString &name, const QString &code,
                                     const QList<MaterialPair> &lines, const QString &memo)
{
    Formula f(name, code);
    f.Data = lines;
    f.Memo = memo;
    m_grid->openFormula(f, c);
}

// Takes the page from the factory by name and lets the connector bind it, which brings the
// presenter into being as a child of qApp. The check for exactly one presenter also proves that
// cleanup() removed the previous one.
void TestOrderSamplePage::bindPage()
{
    QWidget *widget = Singleton<Factory<QWidget>>::instance()->create("OrderSample");
    m_page.reset(qobject_cast<OrderSample *>(widget));
    QVERIFY(m_page);
    Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
    const auto presenters = qApp->findChildren<OrderSamplePresenter *>();
    QCOMPARE(presenters.size(), 1);
    m_presenter = presenters.first();
    QCOMPARE(m_presenter->objectName(), QStringLiteral("OrderSamplePresenter"));
}

void TestOrderSamplePage::waitForWiring()
{
    // With the delay of 10 ms this is 150 ms. The event loop runs meanwhile, which the delayed
    // wiring needs; a plain sleep would block it.
    QTest::qWait(OrderSamplePresenter::wiringDelay() * 5 + 100);
}

void TestOrderSamplePage::trigger(int column)
{
    globalCommand(QStringLiteral("OrderSample%1").arg(column))->execute();
}

void TestOrderSamplePage::pageIsBuiltAndBound()
{
    bindPage();
    OrderSample &page = *m_page;
    QCOMPARE(page.objectName(), QStringLiteral("OrderSample"));
    QCOMPARE(page.property("Presenter").toString(), QStringLiteral("OrderSamplePresenter"));
    auto *scroll = page.findChild<QScrollArea *>();
    QVERIFY(scroll && scroll->widgetResizable());
    QVERIFY(scroll->widget()->isAncestorOf(page.findChild<QPushButton *>("pushButton")));

    auto *spin = page.findChild<QSpinBox *>("spinBox");
    QCOMPARE(spin->minimum(), 5);
    QCOMPARE(spin->maximum(), 1000000);
    // The quantity starts at 7 grams, inside the range of 5 to 1000000, and the presenter's Value
    // must already agree without any filling.
    QCOMPARE(spin->value(), 7);
    QCOMPARE(spin->suffix(), QStringLiteral(" grams"));
    QCOMPARE(int(*m_presenter->value("Quantity")), 7);
    QCOMPARE(page.findChild<QTextEdit *>("textEdit_3")->maximumHeight(), 128);
    QCOMPARE(page.findChild<QTextEdit *>("textEdit_2")->minimumHeight(), 192);

    // Captions are compared exactly, including their leading and trailing blanks. The shampoo
    // caption reads "30grams" here, while the posted order spells it "30 grams"; orderIsPosted()
    // checks that other text.
    const QList<QPair<const char *, const char *>> boxes {
        { "checkBox", "Perfumer's Modification" },
        { "checkBox_3", " Cologne 7 cc - 5% perfume in alcohol and water " },
        { "checkBox_4", " Perfume 7 cc - 25% perfume in alcohol " },
        { "checkBox_5", " Cream 25 gram - 0.50% perfume in moisturising cream base" },
        { "checkBox_6", " Lotion 25 grams - 0.50% perfume in light lotion base " },
        { "checkBox_7", " Shower Gel 30 grams - 1% perfume in clear surfactant shower gel " },
        { "checkBox_8", " Shampoo 30grams - 1% perfume in clear surfactant based shampoo" },
        { "checkBox_11", " Hair Conditioner 30 grams - 1% perfume in cationic surfactant base" },
        { "checkBox_12", " Soap Bar - 50 grams 1.5% perfume in clear melt and pour type" },
        { "checkBox_9", " Sodium Soap - 50 grams 1.5% perfume in soft sodium soap solution" },
        { "checkBox_10", " Other Applications - include your requirements in below" },
    };
    for (const auto &box : boxes) {
        auto *check = page.findChild<QCheckBox *>(box.first);
        QVERIFY2(check, box.first);
        QCOMPARE(check->text(), QString::fromUtf8(box.second));
    }
    QCOMPARE(page.findChild<QLabel *>("label_11")->text(), QStringLiteral("Test in applications bases:"));

    // The widgets and the presenter's Values follow each other.
    page.show();
    // Simulated keys and clicks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *email = page.findChild<QLineEdit *>("lineEdit_2");
    QTest::keyClicks(email, "x@y");
    QTRY_COMPARE(m_presenter->value("Email")->toString(), QStringLiteral("x@y"));
    page.findChild<QCheckBox *>("checkBox_8")->click();
    QVERIFY(bool(*m_presenter->value("TestShampoo")));
    // The opposite direction, from Value to widget, is compared at once, so it has to take effect
    // within the call.
    m_presenter->value("Objectives")->setVarValue(Value(QStringLiteral("warmer")));
    QCOMPARE(page.findChild<QTextEdit *>("textEdit_4")->toPlainText(), QStringLiteral("warmer"));

    // The button orders: the address is refused.
    QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QCOMPARE(m_events, QStringList { "error:Invalid Email Address|Email address 'x@y' is incorrect. "
                                     "Please type your real correct address." });
}

void TestOrderSamplePage::fillsFromTheTriggeringColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("first") << 1;
    QTest::newRow("tenth") << 10;
}

void TestOrderSamplePage::fillsFromTheTriggeringColumn()
{
    QFETCH(int, column);
    const RawMaterial a = material(1, "Bergamot", 2, 1);
    const RawMaterial b = material(2, "Cedarwood", 3, 1);
    // Both columns hold a priced formula, so a filling that ignored the triggering column and took
    // the first one would fail in the row for column 10.
    openColumn(1, "Citrus", "CIT00001", { { a, 10 } });
    openColumn(10, "Woods", "WOO00010", { { b, 20 } });
    bindPage();
    waitForWiring();

    trigger(column);
    const QString expected = column == 1 ? QStringLiteral("Citrus, Formula by Ann Perfumer")
                                         : QStringLiteral("Woods, Formula by Ann Perfumer");
    QCOMPARE(formulaLines().value(0), expected);
    // The presenter's Value is checked directly above, while the text in the widget is polled
    // because it may follow a little later.
    QTRY_COMPARE(m_page->findChild<QTextEdit *>("textEdit_2")->toPlainText(), formulaText());
    QCOMPARE(m_page->findChild<QLineEdit *>("lineEdit_3")->text(),
             QStringLiteral("Ann Perfumer - %1 - %2 - %3")
                 .arg(column == 1 ? "Citrus" : "Woods", column == 1 ? "CIT00001" : "WOO00010", worksheet(5)));
}

void TestOrderSamplePage::workedExample()
{
    const RawMaterial a = material(1, "Bergamot", 2, 1);
    openColumn(1, "Rose", "ROS00001", { { a, 100 } }, "Fresh top");
    bindPage();
    waitForWiring();

    trigger(1);
    // Reference for the counter as it stood before the trigger: the filling prints 5 and leaves 6
    // in WS.
    const QString ws = worksheet(5);
    // One material at 2 per unit, 100 units: cost 200, so U = 10 x 200 / 100 = 20. The sample
    // price adds 0.10 for the single row, giving 20.10, and the base sample costs 0.3 x 20 + 3 =
    // 9.00. "RM:1/100" is the number of listed rows and the total quantity.
    const QString expected
        = QStringLiteral("Rose, Formula by Ann Perfumer\n"
                         "Code:ROS00001, W/S:%1, RM:1/100\n"
                         "$20.10 /7g. sample (1/4 oz.) and $9.00 /application base sample.\n")
              .arg(ws)
        + PriceNote + "\n" + QString(42, '=') + "\n" + "1; 100.000; RM1; Bergamot.\n" + QString(42, '=')
        + "\nTotal:  100.00\n" + QString(42, '=') + "\nMemo: Fresh top\n"
        + QStringLiteral("Stock:ROS00001, W/S:%1, Date:%2").arg(ws, QDate::currentDate().toString("yyyy/MM/dd"));
    QCOMPARE(formulaText(), expected);
    QVERIFY(formulaLines().value(1).endsWith("RM:1/100"));
    QCOMPARE(int(*global("WS")), 6);

    // The shipping details as they stand when never set.
    QCOMPARE(m_presenter->value("Name")->toString(), QStringLiteral("Name:"));
    QCOMPARE(m_presenter->value("Email")->toString(), QStringLiteral("Email:"));
    QCOMPARE(m_presenter->value("AddressPhone")->toString(), QStringLiteral("Address:\nTel: Tel:\nFax: Fax:"));
    QCOMPARE(m_presenter->value("ProjectName")->toString(),
             QStringLiteral("Ann Perfumer - Rose - ROS00001 - %1").arg(ws));
    QCOMPARE(m_presenter->value("Objectives")->toString(),
             QStringLiteral("Your Objective - tell us what you want to achieve (e.g fresh, rich, oceanic, cheaper etc.):"));
    // A successful filling is silent; messages belong to refusals and replies.
    QVERIFY(m_events.isEmpty());

    // Details set later show at the next filling; what the user chose stays.
    *global("ShippingName") = QStringLiteral("Ann");
    *global("ShippingAddress") = QStringLiteral("1 Mill Lane\nKestow");
    *global("ShippingPhone") = QStringLiteral("555 0100");
    *global("ShippingFax") = QString();
    // Quantity and the modification box are changed between two fillings to prove that filling
    // leaves them alone, while name, address and phone are read afresh. The empty fax still leaves
    // its label, "Fax: " with the blank.
    m_page->findChild<QSpinBox *>("spinBox")->setValue(50);
    m_page->findChild<QCheckBox *>("checkBox")->setChecked(true);
    trigger(1);
    QCOMPARE(m_presenter->value("Name")->toString(), QStringLiteral("Ann"));
    QCOMPARE(m_presenter->value("AddressPhone")->toString(), QStringLiteral("1 Mill Lane\nKestow\nTel: 555 0100\nFax: "));
    QCOMPARE(int(*m_presenter->value("Quantity")), 50);
    QVERIFY(bool(*m_presenter->value("Modification")));
    // The second filling takes the next number, 6.
    QVERIFY(formulaText().contains("W/S:" + worksheet(6)));
}

void TestOrderSamplePage::choiceOfColumn_data()
{
    QTest::addColumn<int>("trigger"); // 0: the slot called without a command
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("filledFrom"); // empty: refused

    // Column 1 has a total but no price, 2 and 3 are priced, 4 is empty. An empty column falls
    // back to the first priced one, so 4 gives column 2, skipping 1 and not reaching 3. A column
    // that has a total but no price is refused without such a fallback.
    QTest::newRow("priced column") << 2 << 0 << "Priced";
    QTest::newRow("empty column: first priced one") << 4 << 0 << "Priced";
    QTest::newRow("total without price: refused") << 1 << 0 << "";
    QTest::newRow("no command: current column") << 0 << 2 << "Priced";
    QTest::newRow("no command, current unpriced") << 0 << 1 << "";
}

void TestOrderSamplePage::choiceOfColumn()
{
    QFETCH(int, trigger);
    QFETCH(int, current);
    QFETCH(QString, filledFrom);

    const RawMaterial unpriced = material(1, "Hedione", 0, 0);
    const RawMaterial priced = material(2, "Iso E Super", 4, 1);
    openColumn(1, "Unpriced", "UNP00001", { { unpriced, 50 } });
    openColumn(2, "Priced", "PRI00002", { { priced, 30 } });
    openColumn(3, "Also priced", "ALS00003", { { priced, 10 } });
    *global("CurrentFColumn") = current;
    bindPage();
    waitForWiring();

    // The local variable hides the method of the same name, hence this->. Calling fillForm()
    // directly means there is no sending command, and the column then comes from CurrentFColumn.
    if (trigger)
        this->trigger(trigger);
    else
        m_presenter->fillForm();
    if (filledFrom.isEmpty()) {
        QCOMPARE(m_events, QStringList { "info:" + PleaseSelect });
        QCOMPARE(formulaText(), QString());
    } else {
        QVERIFY(m_events.isEmpty());
        QCOMPARE(formulaLines().value(0), filledFrom + ", Formula by Ann Perfumer");
    }
    // Refused or not, the attempt used up a worksheet number.
    QCOMPARE(int(*global("WS")), 6);
}

// An address of some other object announced as the grid fills nothing, even
// a model that answers a priced formula in every column as a grid would.
void TestOrderSamplePage::anotherObjectIsNoGrid()
{
    const RawMaterial priced = material(2, "Iso E Super", 4, 1);
    openColumn(1, "Priced", "PRI00001", { { priced, 30 } });
    // Mimics the grid's answers with its own roles, a total of 30 and a price of 4 in each of 40
    // columns, so only the type of the object can tell the two apart.
    QStandardItemModel other(1, 40);
    for (int c = 0; c < other.columnCount(); ++c) {
        other.setHeaderData(c, Qt::Horizontal, 30.0, FormulaGridModel::FormulaTotalRole);
        other.setHeaderData(c, Qt::Horizontal, 4.0, FormulaGridModel::PricePerUnitRole);
        other.setData(other.index(0, c), QStringLiteral("30"));
    }
    // The page is bound while the Value still holds the real grid's address, and the other one
    // replaces it before the wiring is waited for. Column 1 of the real grid is priced, so a
    // presenter still using the earlier address would fill the form and fail here.
    bindPage();
    *global("FormulaGrid") = qulonglong(quintptr(&other));
    waitForWiring();
    trigger(1);
    QCOMPARE(m_events, QStringList { "info:" + PleaseSelect });
    QCOMPARE(formulaText(), QString());
    // The foreign model must also be left unaltered, with no rows added to it.
    QCOMPARE(other.rowCount(), 1);
}

void TestOrderSamplePage::materialCosts_data()
{
    QTest::addColumn<bool>("referencePrices");
    QTest::addColumn<double>("listPrice");
    QTest::addColumn<double>("ownPrice");
    QTest::addColumn<QString>("priceLine");

    // The first three rows reach the same unit cost of 2 by different ways, hence the same line.
    // In the first, the own price is ten times that of the second, so using it in place of the
    // list price would show.
    const QString line = QStringLiteral("$%1 /7g. sample (1/4 oz.) and $%2 /application base sample.");
    // 100 units of one material; U = 10 x cost / 100.
    QTest::newRow("list price wins") << true << 2.0 << 4000.0 << line.arg("20.10", "9.00");
    QTest::newRow("own price, reference prices") << true << 0.0 << 400.0 << line.arg("20.10", "9.00");
    QTest::newRow("own price, no reference prices") << false << 0.0 << 0.4 << line.arg("20.10", "9.00");
    // Here U comes to 0.5: the sample would cost 0.60 and is raised to 10.00, while the base
    // sample has no such floor and stays at 0.3 x 0.5 + 3 = 3.15.
    QTest::newRow("cheap: the floor price") << false << 0.0 << 0.01 << line.arg("10.00", "3.15");
}

void TestOrderSamplePage::materialCosts()
{
    QFETCH(bool, referencePrices);
    QFETCH(double, listPrice);
    QFETCH(double, ownPrice);
    QFETCH(QString, priceLine);

    // Saving the material with id 339 and a price is what switches reference prices on; the
    // comparison below makes sure the row really runs in the state it names.
    if (referencePrices)
        material(339, "Reference", 0, 2);
    QCOMPARE(m_stores->materials->hasReferencePrices(), referencePrices);
    const RawMaterial m = material(1, "Bergamot", listPrice, ownPrice);
    openColumn(1, "Rose", "ROS00001", { { m, 100 } });
    bindPage();
    waitForWiring();

    trigger(1);
    QCOMPARE(formulaLines().value(2), priceLine);
}

void TestOrderSamplePage::listedRows()
{
    const RawMaterial a = material(1, "Bergamot", 2, 1);
    const RawMaterial b = material(2, "Cedarwood", 3, 1);
    const RawMaterial c = material(3, "Vetiver", 5, 1);
    // Cedarwood has a quantity in column 2 only. It shares the grid with column 1 but must not
    // appear in that formula's list, and the printed numbers run on without a gap.
    openColumn(2, "Other", "OTH00002", { { b, 7 } });
    openColumn(1, "Rose", "ROS00001", { { a, 12.5 }, { c, 2 } });
    // A row without a material, with a quantity all the same.
    m_grid->appendEmptyRows();
    const int blank = m_grid->rowCount() - 1;
    QVERIFY(!m_grid->material(blank).isValid());
    m_grid->setItem(blank, 1 + FormulaGridModel::FormulaColumnOffset, new QStandardItem("10.0000"));
    // The cell was placed directly into the model, so the column's total has to be worked out
    // again to include the 10 units.
    m_grid->calculateParameters();
    bindPage();
    waitForWiring();

    trigger(1);
    const QStringList lines = formulaLines();
    const int rule = lines.indexOf(QString(42, '='));
    QCOMPARE(lines.mid(rule + 1, 4),
             (QStringList { "1; 12.500; RM1; Bergamot.", "2; 2.000; RM3; Vetiver.", "3; 10.000; ; .", QString(42, '=') }));
    // Three listed rows and 12.5 + 2 + 10 = 24.5 units; the row without a material counts in both
    // figures.
    QVERIFY(lines.value(1).endsWith("RM:3/24.5"));
    // Cost 2 x 12.5 + 5 x 2 = 35, the blank row costing nothing: U = 350 / 24.5.
    const double u = 350 / 24.5;
    QCOMPARE(lines.value(2), QStringLiteral("$%1 /7g. sample (1/4 oz.) and $%2 /application base sample.")
                                 .arg(QString::number(u + 0.3, 'f', 2), QString::number(0.3 * u + 3, 'f', 2)));
    QVERIFY(lines.contains("Total:  24.50"));
}

void TestOrderSamplePage::memoIsCutAtTheMarker_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no marker") << "Top: citrus\nBase: musk" << "Top: citrus\nBase: musk";
    // Everything from the marker on is private, here a cost, and must not reach the order. The
    // untranslated marker has to be recognised even though a translator is installed, as memos may
    // carry either form.
    QTest::newRow("marker") << "For the client<===== Private Notes : (not printed) =====>cost 3.20"
                            << "For the client";
    QTest::newRow("translated marker") << "Pour le client" + TranslatedMarker + "prix 3.20"
                                       << "Pour le client";
}

void TestOrderSamplePage::memoIsCutAtTheMarker()
{
    QFETCH(QString, memo);
    QFETCH(QString, shown);
    openColumn(1, "Rose", "ROS00001", { { material(1, "Bergamot", 2, 1), 10 } }, memo);
    bindPage();
    waitForWiring();

    trigger(1);
    const QString text = formulaText();
    // Seven characters are the line break, "Memo:" and a blank. The memo is cut out up to the
    // Stock line and not by lines, since it can span several.
    const int start = text.indexOf("\nMemo: ") + 7;
    QCOMPARE(text.mid(start, text.indexOf("\nStock:") - start), shown);
}

void TestOrderSamplePage::refusedAttempts_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("ws");

    // The expected counter tells how far the attempt got: without a grid it ends before a
    // worksheet number is taken, while a column whose cells prove empty is refused after 5 has
    // been used up.
    QTest::newRow("no grid yet") << "no grid" << 5;
    QTest::newRow("total without quantities") << "no quantities" << 6;
}

void TestOrderSamplePage::refusedAttempts()
{
    QFETCH(QString, state);
    QFETCH(int, ws);

    if (state == "no grid") {
        // The formula is there and priced, so the missing address alone must cause the refusal.
        openColumn(1, "Rose", "ROS00001", { { material(1, "Bergamot", 2, 1), 10 } });
        *global("FormulaGrid") = qulonglong(0);
    } else {
        // The column's figures claim a priced formula, its cells hold none.
        m_grid->setFormulaName(1, "Rose", "ROS00001", QString(), true);
        m_grid->setTotal(1, 100);
        m_grid->setPricePerUnit(1, 2);
    }
    bindPage();
    waitForWiring();

    trigger(1);
    QCOMPARE(m_events, QStringList { "info:" + PleaseSelect });
    QCOMPARE(formulaText(), QString());
    QCOMPARE(int(*global("WS")), ws);
}

void TestOrderSamplePage::repeatedGridDeliveriesWireOnce()
{
    // init() has already announced this grid; the two assignments after bindPage() repeat the same
    // address before the wiring delay is over. Wiring twice would run the filling twice, giving
    // two changes of Formula and a counter of 7.
    openColumn(1, "Rose", "ROS00001", { { material(1, "Bergamot", 2, 1), 10 } });
    bindPage();
    *global("FormulaGrid") = qulonglong(quintptr(m_grid.get()));
    *global("FormulaGrid") = qulonglong(quintptr(m_grid.get()));
    waitForWiring();

    QSignalSpy filled(m_presenter->value("Formula"), qOverload<const QString &>(&Value::valueChanged));
    trigger(1);
    QCOMPARE(filled.count(), 1);
    QCOMPARE(int(*global("WS")), 6);

    // One answer, one message.
    emit serviceThread()->object()->orderResult("Database busy");
    QTRY_COMPARE(m_events.size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_events.size(), 1);
}

void TestOrderSamplePage::emailAddresses_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");

    // The rule must match the whole text: blanks at either end are refused, not trimmed, and so
    // are two addresses. Top levels of two, three and four letters pass here and one of five does
    // not. "Email:" is what an unset shipping detail puts in the field.
    QTest::newRow("small letters") << "a@b.co" << true;
    QTest::newRow("capitals") << "A@B.COM" << true;
    QTest::newRow("dotted parts") << "ann.p+orders@mail.lab.info" << true;
    QTest::newRow("leading blank") << " a@b.co" << false;
    QTest::newRow("trailing blank") << "a@b.co " << false;
    QTest::newRow("five-letter top level") << "a@b.abcde" << false;
    QTest::newRow("the default") << "Email:" << false;
    QTest::newRow("two addresses") << "a@b.co c@d.co" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOrderSamplePage::emailAddresses()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(OrderSamplePresenter::isEmailAddress(email), valid);

    // Accepted addresses end here, since ordering with one would go on to post a request.
    if (valid)
        return;
    bindPage();
    // No wiring is waited for: the address check must refuse the order within the execute() call
    // itself, and the message is compared right after it.
    m_presenter->value("Email")->setVarValue(Value(email));
    m_presenter->command("Order")->execute();
    QCOMPARE(m_events, QStringList { QStringLiteral("error:Invalid Email Address|Email address '%1' is "
                                                    "incorrect. Please type your real correct address.")
                                         .arg(email) });
    // Gives a wrongly sent request time to arrive before the count is taken.
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);
}

void TestOrderSamplePage::orderIsPosted()
{
    m_server.answer(OrderPath, Answer::ok("Thank you"));
    openColumn(1, "Rose", "ROS00001", { { material(1, "Bergamot", 2, 1), 10 } });
    bindPage();
    waitForWiring();
    trigger(1);

    OrderSample &page = *m_page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *email = page.findChild<QLineEdit *>("lineEdit_2");
    // The filling has put "Email:" into the field, and typed keys would be added to it.
    email->clear();
    QTest::keyClicks(email, "ann@lab.info");
    page.findChild<QSpinBox *>("spinBox")->setValue(25);
    page.findChild<QCheckBox *>("checkBox")->setChecked(true);
    page.findChild<QCheckBox *>("checkBox_8")->setChecked(true);
    page.findChild<QCheckBox *>("checkBox_10")->setChecked(true);
    page.findChild<QTextEdit *>("textEdit")->setPlainText("Deliver before May");
    QTest::mouseClick(page.findChild<QPushButton *>("pushButton"), Qt::LeftButton);

    QVERIFY2(m_server.waitForRequests(1), qPrintable(m_events.join(" / ")));
    const FakeHttpServer::Request request = m_server.requests().first();
    QCOMPARE(request.path(), QByteArray(OrderPath));
    // Only ticked boxes are sent, each as a part of its own, so untouched ones must be missing
    // from this list. The parts come in a fixed order, with the modification after the bases, and
    // not in the order of ticking.
    QCOMPARE(request.partNames(), (QStringList { "custName", "custEmail", "custAddress", "custProject",
                                                 "custFormula", "custSample", "chbShampoo", "chbOthers",
                                                 "chbModification", "custObjective", "custRemarks" }));
    QCOMPARE(request.part("custName"), QByteArray("Name:"));
    QCOMPARE(request.part("custEmail"), QByteArray("ann@lab.info"));
    QCOMPARE(request.part("custAddress"), QByteArray("Address:\nTel: Tel:\nFax: Fax:"));
    QCOMPARE(request.part("custProject"), ("Ann Perfumer - Rose - ROS00001 - " + worksheet(5)).toUtf8());
    QCOMPARE(QString::fromUtf8(request.part("custFormula")), formulaText());
    // The number alone, without the " grams" suffix shown in the spin box.
    QCOMPARE(request.part("custSample"), QByteArray("25"));
    QCOMPARE(request.part("chbShampoo"), QByteArray(" Shampoo 30 grams - 1% perfume in clear surfactant based shampoo"));
    QCOMPARE(request.part("custObjective"), m_presenter->value("Objectives")->toString().toUtf8());
    QCOMPARE(request.part("custRemarks"), QByteArray("Deliver before May"));
}

void TestOrderSamplePage::acceptedReply()
{
    // The capitals show that the phrase "you should shortly" is recognised whatever its case. No
    // formula has been filled in, and the order is sent all the same.
    m_server.answer(OrderPath, Answer::ok("Thank you. YOU SHOULD SHORTLY receive an e-mail."));
    bindPage();
    waitForWiring();
    m_presenter->value("Email")->setVarValue(Value(QStringLiteral("a@b.co")));
    m_presenter->command("Order")->execute();

    // Both page commands run before the message appears; the third event holds the contact address
    // written in initTestCase().
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_events.mid(0, 2), (QStringList { "FlavourPerf", "QuickStart" }));
    QVERIFY2(m_events[2].startsWith("info:Order successfull|Thank you for your sample order from The Brelvik. "),
             qPrintable(m_events[2]));
    QVERIFY(m_events[2].endsWith("If any details are incorrect please contact us at orders@lab.example "));
}

void TestOrderSamplePage::otherReplyIsAnError()
{
    // A reply with status 200 is not enough: without the expected phrase its text is shown as an
    // error and logged once.
    m_server.answer(OrderPath, Answer::ok("Missing field: custName"));
    bindPage();
    waitForWiring();
    m_presenter->value("Email")->setVarValue(Value(QStringLiteral("a@b.co")));
    // Set up before the order is sent, so that the log line written on the reply falls within its
    // lifetime.
    LogCapture log;
    m_presenter->command("Order")->execute();

    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events[0], QStringLiteral("error:Error occured|Check correctness of the form filling\nMissing field: custName"));
    QCOMPARE(log.containing("Missing field: custName").size(), 1);
    QTest::qWait(50);
    QCOMPARE(m_events.size(), 1);
}

void TestOrderSamplePage::networkErrorShowsNothingHere()
{
    // The body carries the accepting phrase on purpose: with status 500 it must not be taken for
    // an accepted order.
    m_server.answer(OrderPath, Answer::withStatus(500, "You should shortly see this never"));
    bindPage();
    waitForWiring();
    QSignalSpy failures(serviceThread()->object(), &HttpService::networkError);
    m_presenter->value("Email")->setVarValue(Value(QStringLiteral("a@b.co")));
    m_presenter->command("Order")->execute();

    // First makes sure the failure was reported by the service, then allows time for the page to
    // react, so that an empty event list means silence and not an early look.
    QVERIFY(failures.wait(5000));
    QTest::qWait(100);
    QCOMPARE(m_events, QStringList());
}

// The page as the user meets it, filled from a formula of three materials:
// the formula, the shipping details and every text shown whole.
// BRELVIK_SHOT=<file> saves a picture of it as well (BRELVIK_SHOT_HOLD=<ms>
// keeps it on screen that long).
void TestOrderSamplePage::screenshot()
{
    const RawMaterial a = material(1, "Bergamot oil", 2, 1);
    const RawMaterial b = material(2, "Hedione", 0.6, 1);
    const RawMaterial c = material(3, "Iso E Super", 0.4, 1);
    // Three materials totalling 500 units, with a memo, fill the formula box as a real order
    // would.
    openColumn(1, "Summer Rose", "ROS00001", { { a, 120 }, { b, 300 }, { c, 80 } }, "Fresh and airy");
    *global("ShippingName") = QStringLiteral("Ann Perfumer");
    *global("ShippingEmail") = QStringLiteral("ann@lab.info");
    *global("ShippingAddress") = QStringLiteral("1 Mill Lane\nKestow");
    bindPage();
    waitForWiring();
    trigger(1);
    m_page->resize(460, 860);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QTest::qWait(300);

    const QString order = m_page->findChild<QTextEdit *>("textEdit_2")->toPlainText();
    for (const char *name : { "Summer Rose", "Bergamot oil", "Hedione", "Iso E Super" })
        QVERIFY2(order.contains(QLatin1String(name)), name);
    QCOMPARE(m_page->findChild<QLineEdit *>("lineEdit")->text(), QStringLiteral("Ann Perfumer"));
    QCOMPARE(m_page->findChild<QLineEdit *>("lineEdit_2")->text(), QStringLiteral("ann@lab.info"));
    QVERIFY(m_page->findChild<QTextEdit *>("textEdit_3")->toPlainText().startsWith(
        QStringLiteral("1 Mill Lane\nKestow")));
    // Polled, because the layout may still be settling after the resize; an empty list means no
    // text is cut off.
    QTRY_COMPARE(clippedTexts(m_page.get()), QStringList());

    const QString file = qEnvironmentVariable("BRELVIK_SHOT");
    // The image format follows from the file name's suffix, and an unknown suffix makes save()
    // return false and the test fail.
    if (!file.isEmpty())
        QVERIFY(m_page->grab().save(file));
    // Gives 0 when the variable is unset or not a number, so an ordinary run does not pause.
    const int hold = qEnvironmentVariableIntValue("BRELVIK_SHOT_HOLD");
    if (hold > 0)
        QTest::qWait(hold);
}

BRELVIK_TEST_MAIN(TestOrderSamplePage)
#include "tst_ordersamplepage.moc"
