/*
 * Plays the program's start and exit with real windows: a splash screen, a start form and the main
 * window over the USR1 database. initTestCase builds the program objects, waits for the data
 * folder to be seeded, plants an undo history as an earlier run would leave it, and links the
 * windows. The first test clicks the form's button and checks the hand-over; the second needs the
 * main window that this made visible. Both share the same windows, so the order of the slots
 * matters.
 */
#include "BrelvikBuilder.h"
#include "MessageBoxes.h"
#include "Factory.h"
#include "Formula.h"
#include "FormulaGridModel.h"
#include "IFormulasService.h"
#include "ICredentialStore.h"
#include "KVForm.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "OpenFormulaFromDb.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SplashScreen2.h"
#include "TestEnvironment.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Returns a reference, so a test can write a Value by plain assignment.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// An empty dialog registered under the names ServiceArea and StockGui, which keeps the real
// windows out of the test.
class WindowDouble : public QDialog
{
public:
    explicit WindowDouble(QWidget *parent)
        : QDialog(parent)
    {
    }
};

// write reports success but stores nothing, so a later read still gives an empty string.
class NoSecrets : public ICredentialStore
{
public:
    QString read(const QString &) override { return QString(); }
    bool write(const QString &, const QString &) override { return true; }
    bool persistent() const override { return false; }
};

// Answers the next message box with `button` and remembers its text.
struct BoxAnswer
{
    // Must be created before the call that opens the box: that call blocks in the box's own event
    // loop, where only a timer can still act.
    explicit BoxAnswer(QMessageBox::StandardButton button)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // No box is open yet, so the next tick tries again 20 ms later.
            if (!box)
                return;
            // Stopped before the click, so that a following box is not answered too.
            timer.stop();
            text = box->text();
            // The box must offer this button, since QMessageBox::button returns null for one it
            // lacks.
            box->button(button)->click();
        });
        timer.start();
    }
    QTimer timer;
    QString text;
};

} // namespace

// The start-up objects wired together as the program entry wires them.
class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void enterShowsTheMainWindowOverUSR1();
    void closingAsksWhetherToExit();
    void cleanupTestCase();

private:
    // What the presenters report as errors in this bare program folder
    // comes in boxes, which are closed.
    MessageBoxes errors { {}, QMessageBox::Critical };
    std::unique_ptr<SplashScreen2> splash;
    std::unique_ptr<MainWindow> window;
    KVForm *form = nullptr;
};

void TestHandOver::initTestCase()
{
    QVERIFY(QDir(QStringLiteral(BRELVIK_PROGRAM_BUILD_DIR "/../share/brelvik/User/USR1")).exists());
    BrelvikBuilder::setProgramFolder(QStringLiteral(BRELVIK_PROGRAM_BUILD_DIR));
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<NoSecrets>(); });
    BrelvikBuilder::instance()->construct();
    // Registered before the MainWindow is created, so the doubles are in place by then.
    Factory<QWidget>::registerClass<WindowDouble>("ServiceArea");
    Factory<QWidget>::registerClass<WindowDouble>("StockGui");

    QPixmap picture(400, 200);
    // A new QPixmap has undefined contents until it is filled.
    picture.fill(Qt::white);
    splash = std::make_unique<SplashScreen2>(picture, Qt::SplashScreen);
    splash->show();
    // Windows are hidden and closed during the tests, and closing the last visible one would
    // otherwise quit the application.
    qApp->setQuitOnLastWindowClosed(false);
    {
        LogCapture quiet;
        window = std::make_unique<MainWindow>();
    }
    // Binding the main window seeds the new data folder from the shipped one.
    QTRY_VERIFY(QFileInfo::exists(QDir::homePath() + "/.Brelvik/User/USR1/USR1.DAT"));

    // A run that ended abnormally left USR1's history behind: one formula opened.
    QVERIFY(QDir().mkpath(global("FormulasDir").toString()));
    // The history below names this formula by its code, so it is saved first for the replay to
    // find.
    Formula formula(QStringLiteral("Left rose"), QStringLiteral("ROS00007"));
    QVERIFY(formulasService()->saveFormula(formula));
    const QString history = QDir::homePath() + "/.Brelvik/User/USR1/"
        + global("HistoryFileName").toString();
    {
        FormulaGridModel earlier;
        // The file name is set before the push, so that the command is recorded in that file. The
        // inner block then ends this model before the program reads the history.
        earlier.undoStack()->setFileName(history);
        earlier.undoStack()->push(new OpenFormulaFromDb(
            "Create formula", &earlier, 1, QStringLiteral("ROS00007"), QStringLiteral("Left rose")));
    }
    QVERIFY(QFileInfo(history).size() > 0);
    splash->setMainWindow(window.get());
    form = new KVForm(splash.get());
    form->setMainWindow(window.get());
    form->setSplash(splash.get());
    form->show();
    window->setStartupWindows(form, splash.get());
    // The next test clicks on the form, which has to be on screen by then.
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void TestHandOver::enterShowsTheMainWindowOverUSR1()
{
    QVERIFY(!window->isVisible());
    QCOMPARE(global("ProgramEntered").variant().toInt(), 0);
    // Set up before the click, so the count below shows that entering announces the database
    // exactly once.
    QSignalSpy usrName(&global("UsrName"), qOverload<const QString &>(&Value::valueChanged));

    QTest::mouseClick(form->findChild<QPushButton *>("pushButton"), Qt::LeftButton);

    // Checked without waiting: the click itself must swap the two windows. Only the splash screen
    // may take longer to go.
    QVERIFY(window->isVisible());
    QVERIFY(!form->isVisible());
    QTRY_VERIFY(!splash->isVisible());
    QCOMPARE(global("ProgramEntered").variant().toInt(), 1);
    QCOMPARE(global("Initialized").variant().toInt(), 1);
    QCOMPARE(usrName.count(), 1);
    QCOMPARE(usrName.first().first().toString(), QStringLiteral("USR1"));

    auto *list = window->findChild<QAbstractItemView *>("listView");
    QVERIFY(list && list->model());
    // The list may fill after the window shows, so the count is polled for up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 3134, 15000);

    // The history left behind is replayed into the grid, once.
    auto *grid = reinterpret_cast<FormulaGridModel *>(
        quintptr(global("FormulaGrid").variant().toULongLong()));
    // The Value carries the model's address as an integer, which the cast turns back into a
    // pointer; a zero would end up here as null.
    QVERIFY(grid);
    QCOMPARE(grid->undoStack()->fileName(),
             QDir::homePath() + "/.Brelvik/User/USR1/" + global("HistoryFileName").toString());
    QCOMPARE(grid->formulaCode(1), QStringLiteral("ROS00007"));
    QCOMPARE(grid->formulaName(1), QStringLiteral("Left rose"));
    // Still one command: replaying the history must not record it a second time.
    QCOMPARE(grid->undoStack()->count(), 1);
}

void TestHandOver::closingAsksWhetherToExit()
{
    // Cleared so that the plain exit question is the one expected.
    global("Modified") = 0;
    {
        // The inner block ends this answer before the next one is armed.
        BoxAnswer cancel(QMessageBox::Cancel);
        QVERIFY(!window->close());
        QCOMPARE(cancel.text, QStringLiteral("Do you want to exit?"));
        QVERIFY(window->isVisible());
    }
    BoxAnswer yes(QMessageBox::Yes);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

void TestHandOver::cleanupTestCase()
{
    // The form goes first, because it was handed pointers to both other windows.
    delete form;
    window.reset();
    splash.reset();
}

BRELVIK_TEST_MAIN(TestHandOver)
#include "tst_handover.moc"
