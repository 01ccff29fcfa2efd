// The main window's side of the messages: the title, status texts and their
// error pop-up, error and information boxes, the progress bar, the grid's
// corner text, the addresses it opens, and the small dialogs of its menus.

#include "AISettings.h"
#include "AboutDialog.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CompanyData.h"
#include "FormulaGridModel.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "MakerTexts.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "RequiredChild.h"
#include "ShippingDetails.h"
#include "Singleton.h"
#include "TableView2.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "UrlRecorder.h"
#include "Value.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainWindowFixture;

namespace {

// The caller owns the returned object. In a one-line use such as settings()->setValue(...) it is
// destroyed at the end of the statement, and QSettings writes pending changes out when it is
// destroyed.
std::unique_ptr<QSettings> settings()
{
    return Singleton<BrelvikConfig>::instance()->settings();
}

// The texts a Value announced, in order, across several Values.
class ChangeLog
{
public:
    // The name is copied into the lambda because the caller's string may be gone when the signal
    // arrives. An entry reads name=text, so an emptied fax is logged as "ShippingFax=".
    void watch(const QString &name)
    {
        QObject::connect(&global(name), qOverload<const QString &>(&Value::valueChanged),
                         &m_context, [this, name](const QString &text) {
                             changes.append(name + "=" + text);
                         });
    }
    QStringList changes;

private:
    // Receiver of the connections, which Qt drops when it is destroyed, so no lambda runs with a
    // dangling this. It is declared after changes and therefore destroyed before it.
    QObject m_context;
};

// The order counts: shippingCancelled() pairs these names by index with its own list of five
// texts, and its loops run to a fixed 5.
const char *const shippingValues[] = { "ShippingName", "ShippingAddress", "ShippingEmail",
                                       "ShippingPhone", "ShippingFax" };

} // namespace

// Each test opens its own window into m_window, sends it something through a global Value, a
// command or a menu action, and then checks what came out: a box, a log line, an opened address or
// a stored setting. The recorders are locals of the test, created before the step they observe.
class TestMainWindowStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void title();
    // QtTest pairs a test with the slot of the same name plus _data and runs it once for each row,
    // with init() and cleanup() around every run. Renaming one of the two means renaming the
    // other.
    void statusErrorPopsUp_data();
    void statusErrorPopsUp();
    void boxes_data();
    void boxes();
    void sameTextTwiceShowsTwice();
    void passingMessage();
    void progress_data();
    void progress();
    void cornerText();

    void openedAddresses_data();
    void openedAddresses();
    void helpPage();
    void classificationCourse_data();
    void classificationCourse();
    void doubleClicks_data();
    void doubleClicks();

    void about();
    void companyData_data();
    void companyData();
    void companyDataCancelled();
    void aiSettings();
    void shippingCancelled();
    void shippingAccepted();

private:
    std::unique_ptr<MainWindow> shown();

    QTemporaryDir m_program;
    QTemporaryDir m_files;
    // A member and not a local, because a failed QVERIFY returns from the test at once and
    // cleanup() must still be able to close the window. Being declared last, it is also destroyed
    // before the temporary folders.
    std::unique_ptr<MainWindow> m_window;
};

// Runs once, before the tests. The name and version set here come back in the texts that title()
// and about() expect, and the stored web site is the start of the addresses expected by helpPage()
// and doubleClicks().
void TestMainWindowStatus::initTestCase()
{
    MainWindowFixture::constructProgram(m_program.path());
    QCoreApplication::setApplicationName("Brelvik");
    QCoreApplication::setApplicationVersion("24.4.0");
    settings()->setValue(MakerTexts::WebSiteKey, "https://maker.example");
}

// Values are reached through global() and not through a window, so what one test writes can still
// be there for the next. These two start each run at 0.
void TestMainWindowStatus::init()
{
    MainWindowFixture::normalScreen();
    global("Modified") = 0;
    global("ProgramEntered") = 0;
}

// Runs after a failed test too. The window has to be gone before settleAfterClose() deals with
// what its closing left behind.
void TestMainWindowStatus::cleanup()
{
    m_window.reset();
    MainWindowFixture::settleAfterClose();
}

// Within the class this hides the fixture's function of the same name, hence the qualified call. A
// null window is handed on as it is, so callers check the result before using it.
std::unique_ptr<MainWindow> TestMainWindowStatus::shown()
{
    std::unique_ptr<MainWindow> window = MainWindowFixture::shown();
    if (window)
        MainWindowFixture::stopImportOffer(window.get());
    return window;
}

void TestMainWindowStatus::title()
{
    m_window = shown();
    QVERIFY(m_window);
    QCOMPARE(m_window->windowTitle(), QString("Brelvik Ver. 24.4.0"));
}

// Status texts.

void TestMainWindowStatus::statusErrorPopsUp_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("pops");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("error") << "Error: reason" << true << " reason";
    QTest::newRow("lower case") << "error: reason" << false << QString();
    QTest::newRow("plain status") << "Materials loaded" << false << QString();
    // Each "Error:" is cut out and the blanks around it stay: "Save ", " disk " and " full" join
    // to a text with two double blanks. The match is case-sensitive and needs the colon, as the
    // neighbouring rows show.
    QTest::newRow("inside, twice") << "Save Error: disk Error: full" << true << "Save  disk  full";
    QTest::newRow("without colon") << "Error reading" << false << QString();
}

void TestMainWindowStatus::statusErrorPopsUp()
{
    QFETCH(QString, status);
    QFETCH(bool, pops);
    QFETCH(QString, boxText);

    m_window = shown();
    QVERIFY(m_window);
    // Created after the window is up, so a box raised during opening cannot be counted.
    MessageBoxes recorder;
    global("Status") = status;
    QCOMPARE(requiredChild<QLabel>(m_window.get(), "statusField0")->text(), status);
    if (!pops) {
        // Lets the event loop run for a moment, so that a box raised with a delay would be seen as
        // well. Checking at once would only prove that none appeared synchronously.
        QTest::qWait(30);
        QVERIFY(recorder.boxes.isEmpty());
        return;
    }
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].caption, QString("Error:"));
    QCOMPARE(recorder.boxes[0].text, boxText);
    QCOMPARE(recorder.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(recorder.boxes[0].parent, m_window.get());
}

// Error and information boxes.

void TestMainWindowStatus::boxes_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");

    QTest::newRow("error") << true << "Couldn't save formula" << int(QMessageBox::Critical);
    QTest::newRow("information") << false << "Formula saved" << int(QMessageBox::Information);
    // An icon of -1 marks the rows where no box may appear. The column is an int so that this mark
    // fits beside the enum values.
    QTest::newRow("empty error") << true << "" << -1;
    QTest::newRow("empty information") << false << "" << -1;
}

void TestMainWindowStatus::boxes()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(int, icon);

    m_window = shown();
    QVERIFY(m_window);
    // Opening the window may leave a message in the bar. Without clearing it, the empty-text rows
    // could not expect an empty status bar.
    m_window->statusBar()->clearMessage();
    MessageBoxes recorder;
    if (error)
        showError("Saving", text);
    else
        showInfo("Saving", text);
    if (icon < 0) {
        QTest::qWait(30);
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(m_window->statusBar()->currentMessage(), QString());
        return;
    }
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].caption, QString("Saving"));
    QCOMPARE(recorder.boxes[0].text, text);
    QCOMPARE(int(recorder.boxes[0].icon), icon);
    QCOMPARE(recorder.boxes[0].parent, m_window.get());
    // Once the box is closed the text stays a while in the status bar.
    QCOMPARE(m_window->statusBar()->currentMessage(), text);
}

// Repeating a text must not be swallowed as "no change": two equal assignments give two boxes. The
// recorder keeps counting, so the two errors bring it to 4 and index 3 is the very last box.
void TestMainWindowStatus::sameTextTwiceShowsTwice()
{
    m_window = shown();
    QVERIFY(m_window);
    MessageBoxes recorder;
    global("Info") = QString("Same text");
    global("Info") = QString("Same text");
    QCOMPARE(recorder.boxes.size(), 2);
    showError("First", "Broken");
    showError("Second", "Broken");
    QCOMPARE(recorder.boxes.size(), 4);
    QCOMPARE(recorder.boxes[3].caption, QString("Second"));
}

void TestMainWindowStatus::passingMessage()
{
    m_window = shown();
    QVERIFY(m_window);
    global("Message") = QString("Formula copied");
    QStatusBar *bar = m_window->statusBar();
    QCOMPARE(bar->currentMessage(), QString("Formula copied"));
    // The status bar's own timer takes the message away again.
    QTimer *timer = bar->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // interval() is the full period and not the time left, so the exact comparison does not depend
    // on how fast the test runs.
    QCOMPARE(timer->interval(), 2987);
    // The caption-and-text form is a box of its own.
    MessageBoxes recorder;
    m_window->showMessage("Caption", "Text");
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].caption, QString("Caption"));
    QCOMPARE(recorder.boxes[0].icon, QMessageBox::Information);
}

// The progress bar.

void TestMainWindowStatus::progress_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("hides");

    QTest::newRow("97") << 97 << false;
    // The limit lies between 97 and 98: from 98 on the hide timer starts, below that the bar
    // stays. Rows 99 and 100 show that reaching the limit exactly is not required.
    QTest::newRow("98") << 98 << true;
    QTest::newRow("99") << 99 << true;
    QTest::newRow("100") << 100 << true;
    QTest::newRow("0") << 0 << false;
}

void TestMainWindowStatus::progress()
{
    QFETCH(int, value);
    QFETCH(bool, hides);

    m_window = shown();
    QVERIFY(m_window);
    auto *bar = m_window->findChild<QProgressBar *>();
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    // Leaves an old value behind, so the 0 checked after ShowProgress has to come from the
    // command's own reset.
    bar->setValue(55);
    globalCommand("ShowProgress").execute();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 100);

    auto *timer = requiredChild<QTimer>(m_window.get(), "progressHideTimer");
    global("Progress") = value;
    QCOMPARE(bar->value(), value);
    QCOMPARE(timer->isActive(), hides);
    if (!hides)
        return;
    QCOMPARE(timer->interval(), 1234);
    // Reaching the limit only starts the timer; the bar remains in view until it fires.
    QVERIFY(bar->isVisible());

    // Hiding puts the classification sort entry's text back.
    global("StockRefInGrid") = true;
    QVERIFY(sortOdosetAction);
    const QString text = sortOdosetAction->text();
    // A text the window would not set itself, so finding the old one afterwards proves that it was
    // put back.
    sortOdosetAction->setText("changed meanwhile");
    QSignalSpy fired(timer, &QTimer::timeout);
    // Changing the interval of a running timer restarts it, here to fire on the next turn of the
    // event loop and not after 1234 ms. The spy is already connected and cannot miss it. wait()
    // returns once the emission is over, so slots connected directly to timeout have run by then.
    timer->setInterval(0);
    QVERIFY(fired.wait(1000));
    QVERIFY(!bar->isVisible());
    QCOMPARE(sortOdosetAction->text(), text);
}

void TestMainWindowStatus::cornerText()
{
    m_window = shown();
    QVERIFY(m_window);
    global("CornerText") = QString("Ap");
    QCOMPARE(requiredChild<TableView2>(m_window.get(), "tableView")->cornerText(), QString("Ap"));
}

// Addresses.

void TestMainWindowStatus::openedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");

    // Only addresses are built here; openedAddresses() creates the files and folders under the
    // same names. A name changed in one place has to change in the other, and gone.html must stay
    // uncreated.
    const QString files = m_files.path();
    QTest::newRow("http") << "http://maker.example/page" << true;
    QTest::newRow("https") << "https://maker.example/view.php?pro_id=12" << true;
    QTest::newRow("html file") << QUrl::fromLocalFile(files + "/sheet/index.html").toString() << true;
    QTest::newRow("htm file, upper case")
        << QUrl::fromLocalFile(files + "/COURSE.HTM").toString() << true;
    // This file and run.sh do exist, so they are refused for their kind and not for being absent.
    QTest::newRow("desktop file") << QUrl::fromLocalFile(files + "/run.desktop").toString() << false;
    QTest::newRow("shell script") << QUrl::fromLocalFile(files + "/run.sh").toString() << false;
    QTest::newRow("missing html file")
        << QUrl::fromLocalFile(files + "/gone.html").toString() << false;
    QTest::newRow("folder named like a page")
        << QUrl::fromLocalFile(files + "/folder.html").toString() << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // The .html ending makes the scheme the only ground for refusal.
    QTest::newRow("ftp") << "ftp://maker.example/x.html" << false;
    QTest::newRow("https without host") << "https:///index.html" << false;
    QTest::newRow("no scheme") << "index.html" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMainWindowStatus::openedAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);

    QVERIFY(QDir(m_files.path()).mkpath("sheet"));
    // A folder with a page's ending: the name alone must not be enough to open it.
    QVERIFY(QDir(m_files.path()).mkpath("folder.html"));
    for (const char *name : { "sheet/index.html", "COURSE.HTM", "run.desktop", "run.sh" }) {
        QFile file(m_files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }

    m_window = shown();
    QVERIFY(m_window);
    // The schemes that should be refused are listed too, so that opening one of them by mistake
    // would show in desktop.opened.
    UrlRecorder desktop({ "http", "https", "file", "javascript", "ftp" });
    LogCapture log;
    global("URL") = url;
    if (opens) {
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first(), QUrl(url));
        QVERIFY(log.containing("not opened").isEmpty());
    } else {
        QVERIFY(desktop.opened.isEmpty());
        // Exactly one line for every refused row, the empty address included: it must reach the
        // window's handler and not be dropped on the way.
        QCOMPARE(log.containing("MainWindow::onURL: not opened").size(), 1);
    }
}

void TestMainWindowStatus::helpPage()
{
    m_window = shown();
    QVERIFY(m_window);
    UrlRecorder desktop;
    requiredChild<QAction>(m_window.get(), "acHelp")->trigger();
    // The web site stored in initTestCase() followed by the help page's path.
    QCOMPARE(desktop.opened, QList<QUrl>({ QUrl("https://maker.example/brelvik/help/index.htm") }));
}

void TestMainWindowStatus::classificationCourse_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("opens");

    QTest::newRow("as named") << "SHCOURSE/index.htm" << true;
    // The page must be found although folder and file are written in another case than in the
    // first row. The test then expects the name as it is on disk.
    QTest::newRow("other case") << "shcourse/INDEX.HTM" << true;
    QTest::newRow("blank and hash in the folder") << "SHCOURSE/index.htm" << true;
    QTest::newRow("missing") << QString() << false;
}

void TestMainWindowStatus::classificationCourse()
{
    QFETCH(QString, onDisk);
    QFETCH(bool, opens);

    // The row's tag picks the folder name, so the word "hash" in it matters. A raw "#" would start
    // a URL's fragment and cut the path short, so toLocalFile() gives back the whole path only if
    // the address was properly built from a file path.
    QTemporaryDir html(m_files.path() + (QByteArray(QTest::currentDataTag()).contains("hash")
                                             ? "/my #html XXXXXX"
                                             : "/html-XXXXXX"));
    QVERIFY(html.isValid());
    QString page;
    if (!onDisk.isEmpty()) {
        page = html.filePath(onDisk);
        QVERIFY(QDir().mkpath(QFileInfo(page).path()));
        // An empty file will do, since only its presence is needed. It is closed at the end of
        // this block, before the window looks for it.
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_window = shown();
    QVERIFY(m_window);
    global("HtmlDir") = html.path();
    UrlRecorder desktop;
    LogCapture log;
    requiredChild<QAction>(m_window.get(), "acOdoset")->trigger();
    if (opens) {
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first().toLocalFile(), page);
    } else {
        QVERIFY(desktop.opened.isEmpty());
    }
}

void TestMainWindowStatus::doubleClicks_data()
{
    QTest::addColumn<QString>("stockRef");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("opened");

    QTest::newRow("name") << "*1234" << 3 << "https://maker.example/view.php?pro_id=1234";
    // The reference is percent-encoded: "#" becomes %23, so 12#4 turns into 12%234. Left raw, it
    // would end the query after 12. In the next row "&", "=" and "?" become %26, %3D and %3F for
    // the same reason.
    QTest::newRow("hash") << "12#4" << 3 << "https://maker.example/view.php?pro_id=12%234";
    QTest::newRow("ampersand and query")
        << "1&x=2?y" << 3 << "https://maker.example/view.php?pro_id=1%26x%3D2%3Fy";
    QTest::newRow("no stock reference") << "" << 3 << QString();
    // Asterisks are dropped from the reference, as "*1234" giving 1234 shows. Here nothing
    // remains, so no address is made.
    QTest::newRow("only asterisks") << "**" << 3 << QString();
    QTest::newRow("other column") << "*1234" << 2 << QString();
}

void TestMainWindowStatus::doubleClicks()
{
    QFETCH(QString, stockRef);
    QFETCH(int, column);
    QFETCH(QString, opened);

    m_window = shown();
    QVERIFY(m_window);
    auto *view = requiredChild<QTableView>(m_window.get(), "tableView");
    auto *grid = qobject_cast<FormulaGridModel *>(view->model());
    QVERIFY(grid);
    RawMaterial material = makeTestMaterial(7, "Rose oxide");
    material.StockRef6 = stockRef;
    grid->insertRow(0, grid->makeRow(material, 3, 12.0));
    global("RMLink") = stockRef;

    UrlRecorder desktop;
    // Watches the Value as well as the desktop, so the rows without an address prove that none was
    // even announced, not merely that one was refused.
    QSignalSpy urls(&global("URL"), qOverload<const QString &>(&Value::valueChanged));
    QSignalSpy dbl(view, &QAbstractItemView::doubleClicked);
    const QPoint centre = view->visualRect(grid->index(0, column)).center();
    // An item view takes a double click only after the press that selects.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
    // Proves that the double click arrived. Otherwise the rows expecting nothing would pass
    // without any click.
    QCOMPARE(dbl.count(), 1);
    if (opened.isEmpty()) {
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(urls.count(), 0);
        return;
    }
    QCOMPARE(desktop.opened.size(), 1);
    // Compared in fully encoded form so that the percent codes themselves are checked and not a
    // version decoded for display.
    QCOMPARE(desktop.opened.first().toString(QUrl::FullyEncoded), opened);
    QCOMPARE(desktop.opened.first().host(), QString("maker.example"));
}

// The dialogs of the menus.

void TestMainWindowStatus::about()
{
    // Both are given texts that would be noticed, and the exact comparison of the label below
    // expects neither of them.
    global("Built") = QString("2208021530");
    global("Revision") = QString("r77");
    m_window = shown();
    QVERIFY(m_window);
    QString shownText;
    // The answer has to be ready before trigger(), which does not return until the dialog has been
    // closed. The label's text is copied out because it is compared after that.
    ModalAnswer<AboutDialog> answer([this, &shownText](AboutDialog *dialog) {
        QCOMPARE(dialog->parentWidget(), m_window.get());
        QVERIFY(dialog->isModal());
        shownText = requiredChild<QLabel>(dialog, "label")->text();
        dialog->accept();
    });
    requiredChild<QAction>(m_window.get(), "acAbout")->trigger();
    QVERIFY(answer.seen());
    QCOMPARE(shownText, QString("Brelvik\nVersion 24.4.0"));
    // Deleted once the window's loop is idle again.
    QCOMPARE(m_window->findChildren<AboutDialog *>().size(), 1);
    // Deferred deletions are sent by hand, as the test does not return to an outer event loop
    // here. The check before it shows that the dialog outlives its own closing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChildren<AboutDialog *>().isEmpty());
}

void TestMainWindowStatus::companyData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typedSite");
    QTest::addColumn<QString>("storedSite");

    // A null name stands for "press OK without typing". The empty site in the next row is not null
    // and is really typed in.
    QTest::newRow("unchanged") << QString() << QString() << "https://www.kestova.example/";
    QTest::newRow("empty site") << "Maison R" << "" << "";
    // The name keeps its outer blanks. In the site, scheme and host go to lower case and %7E
    // becomes "~", while the next row's text without a scheme is stored as typed.
    QTest::newRow("normalised") << " Maison R " << "HTTPS://WWW.Maison.EXAMPLE/%7Ea"
                                << "https://www.maison.example/~a";
    QTest::newRow("no scheme") << "Maison R" << "maison.example" << "maison.example";
}

void TestMainWindowStatus::companyData()
{
    QFETCH(QString, name);
    QFETCH(QString, typedSite);
    QFETCH(QString, storedSite);

    m_window = shown();
    QVERIFY(m_window);
    global("CompanyName") = QString("Kestova");
    global("CompanyWebSite") = QString("https://www.kestova.example/");
    const bool unchanged = name.isNull();

    // The spies start after the two assignments above, so they count only what the dialog causes.
    QSignalSpy names(&global("CompanyName"), qOverload<const QString &>(&Value::valueChanged));
    QSignalSpy sites(&global("CompanyWebSite"), qOverload<const QString &>(&Value::valueChanged));
    ModalAnswer<CompanyData> answer([&](CompanyData *dialog) {
        QCOMPARE(dialog->parentWidget(), m_window.get());
        QCOMPARE(requiredChild<QLineEdit>(dialog, "companyName")->text(), QString("Kestova"));
        QCOMPARE(requiredChild<QLineEdit>(dialog, "companyWebsite")->text(),
                 QString("https://www.kestova.example/"));
        if (!unchanged) {
            requiredChild<QLineEdit>(dialog, "companyName")->setText(name);
            requiredChild<QLineEdit>(dialog, "companyWebsite")->setText(typedSite);
        }
        QTest::mouseClick(requiredChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    requiredChild<QAction>(m_window.get(), "acCompanyData")->trigger();
    QVERIFY(answer.seen());

    const QString storedName = unchanged ? QString("Kestova") : name;
    // OK announces each Value exactly once, even in the row where nothing was edited.
    QCOMPARE(names.count(), 1);
    QCOMPARE(sites.count(), 1);
    QCOMPARE(global("CompanyName").toString(), storedName);
    QCOMPARE(global("CompanyWebSite").toString(), storedSite);
    QCOMPARE(settings()->value("CompanyName").toString(), storedName);
    QCOMPARE(settings()->value("CompanyWebSite").toString(), storedSite);
    // Unlike the About dialog, this one is already gone when trigger() returns.
    QVERIFY(m_window->findChildren<CompanyData *>().isEmpty());
}

void TestMainWindowStatus::companyDataCancelled()
{
    m_window = shown();
    QVERIFY(m_window);
    global("CompanyName") = QString("Kestova");
    global("CompanyWebSite") = QString("https://www.kestova.example/");
    QSignalSpy names(&global("CompanyName"), qOverload<const QString &>(&Value::valueChanged));
    QSignalSpy sites(&global("CompanyWebSite"), qOverload<const QString &>(&Value::valueChanged));
    ModalAnswer<CompanyData> answer([](CompanyData *dialog) {
        requiredChild<QLineEdit>(dialog, "companyName")->setText("Other");
        requiredChild<QLineEdit>(dialog, "companyWebsite")->setText("");
        dialog->reject();
    });
    requiredChild<QAction>(m_window.get(), "acCompanyData")->trigger();
    QVERIFY(answer.seen());
    QCOMPARE(names.count(), 0);
    QCOMPARE(sites.count(), 0);
    QCOMPARE(global("CompanyName").toString(), QString("Kestova"));
    QCOMPARE(settings()->value("CompanyName").toString(), QString("Kestova"));
    // The old texts are in the settings because assigning the Values above stored them, and the
    // rejected dialog must leave them alone.
    QCOMPARE(settings()->value("CompanyWebSite").toString(), QString("https://www.kestova.example/"));
}

void TestMainWindowStatus::aiSettings()
{
    m_window = shown();
    QVERIFY(m_window);
    // Noted while the dialog is alive and compared once it has closed. The parent pointer stays
    // valid because it is the window, which outlives the dialog.
    bool modal = false;
    QWidget *parent = nullptr;
    ModalAnswer<AISettings> answer([&](AISettings *dialog) {
        modal = dialog->isModal();
        parent = dialog->parentWidget();
        dialog->reject();
    });
    requiredChild<QAction>(m_window.get(), "acAISettings")->trigger();
    QVERIFY(answer.seen());
    QVERIFY(modal);
    QCOMPARE(parent, m_window.get());
    QVERIFY(m_window->findChildren<AISettings *>().isEmpty());
}

void TestMainWindowStatus::shippingCancelled()
{
    m_window = shown();
    QVERIFY(m_window);
    const QStringList before { "Ann Perfumer", "Rue 1\nParis", "ann@example.org", "123", "456" };
    for (int i = 0; i < 5; ++i)
        global(shippingValues[i]) = before[i];
    // Removed first, so finding the key at the end proves that this run saved the geometry, on
    // Cancel too.
    settings()->remove("ShippingDetails_geometry");

    ChangeLog changes;
    for (const char *name : shippingValues)
        changes.watch(name);
    LogCapture log;
    ModalAnswer<ShippingDetails> answer([](ShippingDetails *dialog) {
        requiredChild<QLineEdit>(dialog, "name")->setText("Someone else");
        requiredChild<QPlainTextEdit>(dialog, "address")->setPlainText("Elsewhere");
        requiredChild<QLineEdit>(dialog, "fax")->clear();
        QTest::mouseClick(requiredChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    globalCommand("ShippingDetails").execute();
    QVERIFY(answer.seen());

    QVERIFY(changes.changes.isEmpty());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(global(shippingValues[i]).toString(), before[i]);
    const QStringList lines = log.containing("MainWindow::onShippingDetails:");
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].contains("MainWindow::onShippingDetails: entering"));
    // The text stops at the bracket because the position that follows can differ from run to run.
    QVERIFY(lines[1].contains("MainWindow::onShippingDetails: dialog shown at ("));
    QVERIFY(lines[2].contains("MainWindow::onShippingDetails: exec returned, accepted=false"));
    QVERIFY(lines[3].contains("MainWindow::onShippingDetails: leaving"));
    QVERIFY(settings()->contains("ShippingDetails_geometry"));
    QVERIFY(m_window->findChildren<ShippingDetails *>().isEmpty());
}

void TestMainWindowStatus::shippingAccepted()
{
    m_window = shown();
    QVERIFY(m_window);
    // Every field starts with a text different from the one typed later, the emptied fax included,
    // so each of the five has a change to report.
    for (const char *name : shippingValues)
        global(name) = QString("old");
    settings()->remove("ShippingDetails_geometry");

    // Angle brackets, an ampersand, an empty line and leading blanks would suffer if the text were
    // treated as HTML or trimmed on its way to the settings and back.
    const QString address = "<Unit 3>\nMill Lane & Co\n\n  Grasse";
    ChangeLog changes;
    for (const char *name : shippingValues)
        changes.watch(name);
    LogCapture log;
    ModalAnswer<ShippingDetails> answer([&](ShippingDetails *dialog) {
        QCOMPARE(dialog->parentWidget(), m_window.get());
        QVERIFY(dialog->isActiveWindow());
        QCOMPARE(requiredChild<QLineEdit>(dialog, "name")->text(), QString("old"));
        requiredChild<QLineEdit>(dialog, "name")->setText("<b>Ann</b>");
        requiredChild<QPlainTextEdit>(dialog, "address")->setPlainText(address);
        requiredChild<QLineEdit>(dialog, "email")->setText("ann@example.org");
        requiredChild<QLineEdit>(dialog, "phone")->setText("+33 1");
        requiredChild<QLineEdit>(dialog, "fax")->setText("");
        QTest::mouseClick(requiredChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    globalCommand("ShippingDetails").execute();
    QVERIFY(answer.seen());

    // The whole list is compared, so each Value must change once and in this order: address, name,
    // phone, fax, email. It is neither the order of shippingValues nor that of typing.
    QCOMPARE(changes.changes,
             QStringList({ "ShippingAddress=" + address, "ShippingName=<b>Ann</b>",
                           "ShippingPhone=+33 1", "ShippingFax=", "ShippingEmail=ann@example.org" }));
    QCOMPARE(settings()->value("ShippingAddress").toString(), address);
    QCOMPARE(settings()->value("ShippingFax").toString(), QString());
    QCOMPARE(log.containing("accepted=true").size(), 1);
    QVERIFY(settings()->contains("ShippingDetails_geometry"));

    // Opened again, the dialog shows what was stored, the address unchanged.
    QString shownAddress;
    ModalAnswer<ShippingDetails> again([&](ShippingDetails *dialog) {
        shownAddress = dialog->address();
        dialog->reject();
    });
    globalCommand("ShippingDetails").execute();
    QVERIFY(again.seen());
    QCOMPARE(shownAddress, address);
}

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
BRELVIK_TEST_MAIN(TestMainWindowStatus)
#include "tst_mainwindowstatus.moc"
