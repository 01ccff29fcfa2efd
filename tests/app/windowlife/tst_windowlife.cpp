/*
 * Drives a real main window through showing, the first-run import question, switching databases, a
 * language change, resizing and file drops, and checks the outcome in widgets as well as in global
 * values and commands. The program is constructed once, while a fresh window is built before each
 * test and torn down after it. The globals and the materials store outlive the window, so they are
 * put back to known values before the next window is built. Tests set up their globals and
 * start-up windows before showing the window, because showing it is what arms the import question
 * and decides whether the database switch is visible. Questions are answered by box objects
 * created before the step that asks, as the boxes are modal.
 */
#include "Command.h"
#include "BrelvikConfig.h"
#include "CommandRepository.h"
#include "DatabaseList.h"
#include "MessageBoxes.h"
#include "Factory.h"
#include "FireTimer.h"
#include "KVForm.h"
#include "LookupMaterials.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ModalAnswer.h"
#include "PrefixTranslator.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SplashScreen2.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace MainWindowFixture;

namespace {

// The name must already be in the repository, because the pointer found there is dereferenced at
// once. The reference is to the shared value itself, so assigning to it changes what the whole
// program sees.
Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// Has the same precondition as global(): an unregistered name leaves no command to dereference.
Command &globalCommand(const char *name)
{
    return *(*Singleton<CommandRepository>::instance())[QString::fromLatin1(name)];
}

// Searches the whole tree below the window by object name and type, and gives null when either
// does not match. Callers use the result directly, so renaming a widget or action in the window
// breaks the tests here.
template<class T> T *child(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// The materials store of the program, with a backup that works or not.
class BackupStore : public LookupMaterials
{
public:
    BackupStore()
        : LookupMaterials(nullptr)
    {
    }
    // Set by importOffer for each row and put back to true in init(), since one store serves all
    // tests.
    bool backupWorks = true;
    // Only reports the chosen outcome, so the failed-backup wording can be tested without making a
    // real backup fail.
    bool zipBackup() override { return backupWorks; }
};

// Stands in for the import page.
class ImportPageDouble : public QWidget
{
    Q_OBJECT

public:
    // Needs its own Q_OBJECT and class, because importPage() recognises the page by a qobject_cast
    // to this type.
    explicit ImportPageDouble(QWidget *parent)
        : QWidget(parent)
    {
    }
};

// The event keeps only a pointer to the data, so the caller must keep the data alive until the
// event has been delivered.
QDropEvent dropOf(QMimeData *data)
{
    return QDropEvent(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
}

} // namespace

// Member order matters at destruction: the store and the folders are declared before the window
// and therefore outlive it.
class TestWindowLife : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    // Holds dropped files and pictures, apart from the program folder. It lasts for the whole run,
    // so files made for one data row are still there for the next.
    QTemporaryDir m_files;
    // Handed to the program as a plain pointer in init(), so it stays owned here.
    BackupStore m_store;
    // What the presenters report as errors in this bare program folder
    // comes in boxes, which are closed.
    MessageBoxes errors { {}, QMessageBox::Critical };

    // May be null at the end of a test: closingWindowAsksNoImportQuestion() destroys it itself,
    // which is why cleanup() checks.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SplashScreen2> splash;
    // Stays null unless withStartupWindows() ran. It is deleted by hand in cleanup(), before the
    // splash that was passed to its constructor.
    KVForm *form = nullptr;

    // The window as the program entry hands it over: with its form and splash.
    void withStartupWindows()
    {
        QPixmap picture(300, 150);
        // A new pixmap has undefined contents until it is filled.
        picture.fill(Qt::white);
        splash = std::make_unique<SplashScreen2>(picture, Qt::SplashScreen);
        // The splash has to exist before the form, and the window before both are linked to it, so
        // this helper can only run after init() has built the window.
        form = new KVForm(splash.get());
        form->setMainWindow(window.get());
        form->setSplash(splash.get());
        window->setStartupWindows(form, splash.get());
    }

    // A failed check in here leaves only this helper; the calling test goes on but is still
    // counted as failed.
    void showWindow()
    {
        // A fixed starting size makes the later resizes to 1000 by 700 and 1200 by 760 real
        // changes that produce resize events.
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Creates a one-byte file, because a path dropped as text passes only when the file exists.
    // The content plays no part in the checks.
    QString file(const char *name)
    {
        const QString path = m_files.filePath(QString::fromLatin1(name));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write("x");
        return path;
    }

private slots:
    void initTestCase()
    {
        // Registered before any window is built, so that the import action puts this double into
        // the function window.
        Factory<QWidget>::registerClass<ImportPageDouble>("ImportDB");
        constructProgram(m_program.path());
        // Tests close and hide the last visible window again and again; by default Qt would then
        // ask the application to quit.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        normalScreen();
        // The store and the globals are set before build() at the end, so the new window starts
        // from them and not from what the last test left.
        setRmService(&m_store);
        m_store.backupWorks = true;
        global("Modified") = 0;
        // An empty value means no first run, so the import question stays away unless a test asks
        // for it.
        global("FirstTime") = QString();
        global("ImportedDB") = 0;
        global("Info") = QString();
        databaseFolders() = QStringList { "USR1", "USR2" };
        window = build();
    }

    void cleanup()
    {
        if (window) {
            // Some tests leave Modified at 1, such as the Cancel row of switchDatabase(). It is
            // cleared so that the window closes with no changes pending.
            global("Modified") = 0;
            global("ProgramEntered") = 0;
            window->close();
        }
        // The window was given plain pointers to the form and the splash, so it goes first, then
        // the form, then the splash.
        window.reset();
        delete form;
        form = nullptr;
        splash.reset();
        settleAfterClose();
    }

    // The switch needs both more than one database and a start-up form. The second and third rows
    // each take away one of the two conditions.
    void switchEntryShown_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("withForm");
        QTest::addColumn<bool>("visible");
        QTest::newRow("two databases") << QStringList { "USR1", "USR2" } << true << true;
        QTest::newRow("one database") << QStringList { "USR1" } << true << false;
        QTest::newRow("no start-up form") << QStringList { "USR1", "USR2" } << false << false;
    }

    void switchEntryShown()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, withForm);
        QFETCH(bool, visible);
        // The form lists the database folders again when the window shows.
        const QString users = global("Directory").toString() + global("UserDirName").toString();
        // Brings the folders on disk in line with the row, because a listing taken from disk would
        // otherwise override the list set below. For "one database", USR1 is created and USR2
        // removed.
        for (const QString &name : { QStringLiteral("USR1"), QStringLiteral("USR2") }) {
            if (folders.contains(name))
                QVERIFY(QDir().mkpath(users + name));
            else
                QDir(users + name).removeRecursively();
        }
        if (withForm)
            withStartupWindows();
        // Set before the show, as the action's visibility is read right after it.
        databaseFolders() = folders;
        showWindow();
        QCOMPARE(child<QAction>(window.get(), "action_Change_database")->isVisible(), visible);
    }

    void importOffer_data()
    {
        QTest::addColumn<bool>("backupWorks");
        QTest::newRow("backed up") << true;
        QTest::newRow("backup failed") << false;
    }

    void importOffer()
    {
        QFETCH(bool, backupWorks);
        m_store.backupWorks = backupWorks;
        // Must be set before the show, which is when the timer is started.
        global("FirstTime") = QStringLiteral("true");
        showWindow();
        auto *timer = window->findChild<QTimer *>("importOfferTimer");
        QVERIFY(timer && timer->isActive());
        // The interval is checked here and the timer then fired by hand, so the test need not wait
        // more than two seconds.
        QCOMPARE(timer->interval(), 2345);

        // No declines the import; Ok is ready for a further box.
        MessageBoxes boxes({ QMessageBox::No, QMessageBox::Ok });
        fireTimer(timer);
        QTRY_VERIFY(!boxes.texts().isEmpty());
        QVERIFY(boxes.texts().at(0).startsWith(
            "Do you want to import the database from your old installation?"));
        // Compares two truth values, so the backed-up row also proves that the warning is absent.
        // With backupWorks false, the text must contain it.
        QCOMPARE(boxes.texts().at(0).contains("No backup of the current database could be made."),
                 !backupWorks);
        QCOMPARE(global("InfoCaption").toString(), QStringLiteral("The Brelvik"));
        QCOMPARE(global("Info").toString(), QStringLiteral("You can import old database later.\nChoose "
                                                           "Wizards -> Import Database Wizard in main menu"));
        // The flag has to be cleared in the running program and in the stored settings, or the
        // question would come back in this session or the next.
        QVERIFY(!global("FirstTime").variant().toBool());
        QVERIFY(!Singleton<BrelvikConfig>::instance()->settings()->value("FirstTime").toBool());

        // The next show asks nothing.
        window->hide();
        // The old window is destroyed first; assigning straight from build() would construct the
        // second one while the first still existed.
        window.reset();
        window = build();
        showWindow();
        // The timer still exists in the new window but has not been started.
        QVERIFY(!window->findChild<QTimer *>("importOfferTimer")->isActive());
    }

    // A window closed before the first-run question is due asks nothing on
    // its way out.
    void closingWindowAsksNoImportQuestion()
    {
        global("FirstTime") = QStringLiteral("true");
        showWindow();
        auto *timer = window->findChild<QTimer *>("importOfferTimer");
        QVERIFY(timer && timer->isActive());
        // Restarted with no delay, the timer is due at once, so any event processing during hiding
        // or destruction would bring up the question.
        timer->start(0);

        // Created although no box is expected: it would record and answer one that did appear,
        // where an unanswered modal box would block the run.
        MessageBoxes boxes({ QMessageBox::No, QMessageBox::Ok });
        window->hide();
        window.reset();
        QCOMPARE(boxes.texts(), QStringList());
    }

    // NoButton stands for "no question expected". The question comes only when ImportedDB is
    // already 1.
    void importPage_data()
    {
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first time") << 0 << int(QMessageBox::NoButton) << true;
        QTest::newRow("again: Yes") << 1 << int(QMessageBox::Yes) << true;
        QTest::newRow("again: No") << 1 << int(QMessageBox::No) << false;
    }

    void importPage()
    {
        QFETCH(int, imported);
        QFETCH(int, answer);
        QFETCH(bool, shown);
        global("ImportedDB") = imported;
        showWindow();
        auto *dock = child<QDockWidget>(window.get(), "functionDock");
        auto *stack = child<QStackedWidget>(window.get(), "functionWindow");
        std::unique_ptr<MessageBoxes> boxes;
        // The answering object exists only in rows that expect a question.
        if (answer != QMessageBox::NoButton)
            boxes = std::make_unique<MessageBoxes>(
                QList<QMessageBox::StandardButton> { QMessageBox::StandardButton(answer) });
        QAction *action = child<QAction>(window.get(), "acImportDB");
        action->trigger();
        // The action ends up checked in every row, even after No, so its state does not tell
        // whether the page was opened.
        QVERIFY(action->isChecked());
        if (boxes)
            QCOMPARE(boxes->texts(), QStringList { "You have used this function once.\nDo you want again?" });
        // Title and page are compared with the same flag: after No, neither may be that of the
        // import wizard.
        QCOMPARE(dock->windowTitle() == QStringLiteral("The Import Database Wizard"), shown);
        QCOMPARE(qobject_cast<ImportPageDouble *>(stack->currentWidget()) != nullptr, shown);
    }

    // The saved column says whether the save action clears Modified. The last two rows differ only
    // in that: after Yes, the switch goes ahead if Modified became 0 and is called off if it is
    // still 1.
    void switchDatabase_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("switched");
        QTest::newRow("nothing modified") << false << int(QMessageBox::NoButton) << false << true;
        QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("No") << true << int(QMessageBox::No) << false << true;
        QTest::newRow("Yes, saved") << true << int(QMessageBox::Yes) << true << true;
        QTest::newRow("Yes, not saved") << true << int(QMessageBox::Yes) << false << false;
    }

    void switchDatabase()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        QFETCH(bool, switched);
        withStartupWindows();
        showWindow();
        // The save of column 1 stands in for the real one.
        QAction *save = child<QAction>(window.get(), "acFileSave");
        save->setEnabled(true);
        disconnect(save, &QAction::triggered, nullptr, nullptr);
        // The flag is captured by copy, because the connection lasts until the window is destroyed
        // in cleanup(), after this function's locals are gone.
        connect(save, &QAction::triggered, this, [saved] {
            if (saved)
                global("Modified") = 0;
        });
        global("Modified") = modified ? 1 : 0;
        QSignalSpy closed(&globalCommand("CurrentDBClosed"), &Command::triggered);
        std::unique_ptr<MessageBoxes> boxes;
        if (answer != QMessageBox::NoButton)
            boxes = std::make_unique<MessageBoxes>(
                QList<QMessageBox::StandardButton> { QMessageBox::StandardButton(answer) });

        // The whole exchange, with question, save and change of windows, is over when this
        // returns; the checks below do not wait.
        child<QAction>(window.get(), "action_Change_database")->trigger();

        if (boxes)
            QCOMPARE(boxes->texts(),
                     QStringList { "Do you want to save changes\nto Column Formula '1' before "
                                   "changing database?" });
        // Exactly one side is visible: the main window when the switch was called off, the form
        // and splash when it went ahead. CurrentDBClosed is triggered only in the second case.
        QCOMPARE(window->isVisible(), !switched);
        QCOMPARE(form->isVisible(), switched);
        QCOMPARE(splash->isVisible(), switched);
        QCOMPARE(closed.count(), switched ? 1 : 0);
        // The remaining steps show the window again and make sense only after it was hidden by a
        // switch.
        if (!switched)
            return;
        QCOMPARE(splash->mainWindow(), window.get());
        QVERIFY(splash->isClosable());
        // Shown again, the first-show steps run again.
        global("Modified") = 0;
        // Removed on disk, since the form reads the folders again at the next show. With USR2
        // gone, one database is left.
        QDir(global("Directory").toString() + global("UserDirName").toString() + "USR2")
            .removeRecursively();
        // Attached after the first show, so the single signal counted belongs to the second one.
        QSignalSpy initialized(&global("Initialized"), qOverload<int>(&Value::valueChanged));
        showWindow();
        QCOMPARE(initialized.count(), 1);
        // One database left: the switch is hidden again.
        QVERIFY(!child<QAction>(window.get(), "action_Change_database")->isVisible());
    }

    void languageAndSize()
    {
        showWindow();
        // Assigned before the spy is attached, so this change is not counted.
        global("LastFormulaCode") = 41;
        QSignalSpy code(&global("LastFormulaCode"), qOverload<const QString &>(&Value::valueChanged));
        // No translator is installed yet, so this step tests only the window's reaction to the
        // event, which is delivered synchronously.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window.get(), &change);
        // The code is emptied and then written back, which gives two signals: an empty string,
        // then 41. Both values and their order are checked.
        QCOMPARE(code.count(), 2);
        QCOMPARE(code.at(0).at(0).toString(), QString());
        QCOMPARE(code.at(1).at(0).toString(), QStringLiteral("41"));
        // The code's text on its action comes back in the new language.
        PrefixTranslator translator("BrelvikPresenter", QStringLiteral("xx"));
        // Installing a translator makes Qt announce a language change, which reaches the window
        // through the event loop; hence the retrying comparison.
        QCoreApplication::installTranslator(&translator);
        QTRY_COMPARE(child<QAction>(window.get(), "acFormulaCodeReset")->text(),
                     QStringLiteral("xx Formula Code Reset (41)"));
        QCoreApplication::removeTranslator(&translator);

        window->resize(1000, 700);
        // The width arrives in the global some time after the resize, so the comparison is
        // retried.
        QTRY_COMPARE(global("WindowWidth").variant().toInt(), window->width());
    }

    void pictureBoxFixesTheTopDock()
    {
        showWindow();
        // The start-up's own settings of the folders come first.
        QTest::qWait(500);
        QImage picture(700, 140, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(QDir().mkpath(m_files.filePath("pic")));
        // The format is named because the file suffix is not one from which Qt could choose an
        // image format.
        QVERIFY(picture.save(m_files.filePath("pic/1.ADS"), "PNG"));
        // Set after the wait above, or the start-up would overwrite it. The resize that follows
        // makes the window lay out the picture.
        global("PicDir") = m_files.filePath("pic");
        window->resize(1200, 760);
        QTRY_COMPARE(global("WindowWidth").variant().toInt(), 1200);
        // Half the 800-pixel offscreen screen, less 4.
        auto *top = child<QStackedWidget>(window.get(), "topInfo");
        QTRY_COMPARE(top->maximumWidth(), 396);
        // Equal minimum and maximum widths are what fix the dock's size.
        QCOMPARE(top->minimumWidth(), 396);
        QCOMPARE(global("PictureSize").variant().toInt(), 396);
    }

    // Files ending in kvo or csv pass, in upper or lower case, and others are left out one by one.
    // Paths given as text must also exist: of b.csv and missing.csv only the first passes.
    void drops_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QStringList>("passed");
        QTest::newRow("kvo, csv and txt") << QStringList { "a.kvo", "b.csv", "c.txt" } << false
                                          << QStringList { "a.kvo", "b.csv" };
        QTest::newRow("txt alone") << QStringList { "c.txt" } << false << QStringList {};
        QTest::newRow("mixed case") << QStringList { "d.Kvo" } << false << QStringList { "d.Kvo" };
        QTest::newRow("text: an existing csv and a missing file")
            << QStringList { "b.csv", "missing.csv" } << true << QStringList { "b.csv" };
        QTest::newRow("text: a txt") << QStringList { "c.txt" } << true << QStringList {};
    }

    void drops()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, asText);
        QFETCH(QStringList, passed);
        showWindow();
        // Whatever the presenter asks about the files is declined.
        QTimer decline;
        connect(&decline, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        decline.start(20);

        QList<QUrl> urls;
        QStringList lines;
        for (const QString &name : names) {
            // Names starting with "missing" get a path but no file.
            const QString path = name.startsWith("missing") ? m_files.filePath(name)
                                                            : file(qPrintable(name));
            urls << QUrl::fromLocalFile(path);
            lines << path;
        }
        QStringList expected;
        for (const QString &name : passed)
            expected << m_files.filePath(name);

        auto data = std::make_unique<QMimeData>();
        // Text carries one path per line, separated by a plain line feed, while the result further
        // down is joined with carriage return and line feed.
        if (asText)
            data->setText(lines.join('\n'));
        else
            data->setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        // Cleared first, so that an accepted event can only be the window's doing.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(window.get(), &enter);
        // One usable file is enough for acceptance; the txt file among kvo and csv does not spoil
        // the drag.
        QCOMPARE(enter.isAccepted(), !passed.isEmpty());

        // The value is global and may still hold the path from an earlier row, so it is emptied
        // before the spy starts counting.
        global("DroppedFile").setVarValue(Value(QString()));
        QSignalSpy dropped(&global("DroppedFile"), qOverload<const QString &>(&Value::valueChanged));
        QDropEvent drop = dropOf(data.get());
        QCoreApplication::sendEvent(window.get(), &drop);
        if (passed.isEmpty()) {
            QCOMPARE(dropped.count(), 0);
        } else {
            // All accepted paths arrive in one change, in the order they were dropped, and not in
            // one change per file.
            QCOMPARE(dropped.count(), 1);
            QCOMPARE(dropped.at(0).at(0).toString(), expected.join("\r\n"));
        }
    }
};

BRELVIK_TEST_MAIN(TestWindowLife)
#include "tst_windowlife.moc"
