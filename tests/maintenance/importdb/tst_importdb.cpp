/*
 * Tests how an old database installation is found and imported into a data folder, once through
 * the wizard page with real clicks and once through the presenter alone. init builds a new
 * temporary folder with an "old" and a "data" side before each test or data row, and cleanup takes
 * everything down again. Trees are described as lists of relative paths, and each made file holds
 * a tag plus its own path, so a later look at the contents tells which side and which place it
 * came from. Global values, the two commands and the rename hook are shared between tests and have
 * to be reset around each one.
 */
#include "AutoConnector.h"
#include "FileUtils.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "Factory.h"
#include "ImportDB.h"
#include "ImportDBPresenter.h"
#include "ImportFolders.h"
#include "LogCapture.h"
#include "MessageBoxes.h"
#include "Request.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestGlobals.h"
#include "Value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes one file and makes its missing parent folders first. A failing QVERIFY returns from this
// helper only: the failure is recorded, but the calling test goes on. The data is flushed when the
// QFile goes out of scope, so the file is complete once put returns.
void put(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Gives a marker text rather than an empty array for a file that cannot be opened, so a comparison
// can tell an absent file from an empty one and the failure message shows which it was.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Makes the entries below `root`: a name ending in "/" is a folder, any other
// a file holding `tag` and its own relative path.
void makeTree(const QString &root, const QStringList &entries, const QString &tag)
{
    // With tag "old" the entry "Usr1/USR1.DAT" gets the content "old:Usr1/USR1.DAT", while
    // "Usr1/FORMULAS/" only becomes an empty folder. An entry may start with "../" to put
    // something beside the root.
    for (const QString &entry : entries) {
        if (entry.endsWith('/'))
            QVERIFY(QDir().mkpath(root + '/' + entry));
        else
            put(root + '/' + entry, (tag + ':' + entry).toUtf8());
    }
}

} // namespace

// The private members hold what one test row builds: the temporary folder, the page or the bare
// presenter, and the counters. Tests that look at the wizard use buildPage, choose and click; the
// others create a presenter themselves or go through importWithoutPage.
class TestImportDB : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ImportDB> m_page;
    std::unique_ptr<ImportDBPresenter> m_bare;
    // Counts how often the Restart command was triggered; init sets it back, since the connection
    // stays for the whole run.
    int m_restarts = 0;
    int m_quickStarts = 0;

    // Has no slash at its end, whereas data() has one. Callers join paths accordingly, old() +
    // "/x" but data() + "x".
    QString old() const { return m_dir->path() + "/old"; }
    QString data() const { return m_dir->path() + "/data/"; }

    // The page's presenter is not held by the test; it is looked up by name in the connector on
    // each call. The cast gives null when no such presenter is there, which buildPage checks right
    // after connecting.
    static ImportDBPresenter *pagePresenter()
    {
        return qobject_cast<ImportDBPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("ImportDBPresenter"));
    }
    template<class T> T *widget(const char *name) const
    {
        // Finds the child by its object name, so renaming a widget in the form breaks these tests
        // at run time and not at compile time. Q_ASSERT is empty in builds without debug checks,
        // where a wrong name would return null.
        T *found = m_page->findChild<T *>(name);
        Q_ASSERT(found);
        return found;
    }
    QString shownStatus() const { return widget<QLabel>("label_3")->text(); }

    // Creates the page by name through the widget factory, then connects it, after which its
    // presenter must exist. The page is really shown and exposed, because a check such as
    // isVisible() says nothing about a widget whose window was never shown.
    void buildPage()
    {
        m_page.reset(
            qobject_cast<ImportDB *>(Singleton<Factory<QWidget>>::instance()->create("ImportDB")));
        QVERIFY(m_page);
        m_page->setProperty("NeedsInputHandler", true);
        Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
        QVERIFY(pagePresenter());
        m_page->resize(340, 420);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Types a path into page 1 through the folder chooser.
    void choose(const QString &path)
    {
        // The replaced chooser answers at once with the wanted path, so no dialog opens that would
        // wait for a user. It is set back below so that the fixed answer does not outlast this
        // call.
        ImportDB::setFolderChooser([path](QWidget *, const QString &) { return path; });
        QTest::mousePress(widget<QPushButton>("btnChooseDirectory"), Qt::LeftButton);
        QTest::mouseRelease(widget<QPushButton>("btnChooseDirectory"), Qt::LeftButton);
        ImportDB::setFolderChooser(nullptr);
    }

    void click(const char *name)
    {
        // Qt drops mouse clicks on a disabled button without a word. Checking first makes the test
        // fail here with the button's name and not later at some unrelated comparison.
        auto *button = widget<QPushButton>(name);
        QVERIFY2(button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void writeDatabaseNames(const QStringList &names)
    {
        // The names are stored under DB0, DB1 and so on. They are written out at the latest when
        // the settings object is destroyed at the end of this function, so a presenter that reads
        // them afterwards finds them.
        QSettings ini(data() + "dbnames.ini", QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i)
            ini.setValue(QString("DB%1").arg(i), names.at(i));
    }

    // The relative paths of every file below `root`, sorted.
    static QStringList filesBelow(const QString &root)
    {
        QStringList files;
        // QDir::Hidden lets files with a leading dot show up too, so an unexpected leftover of
        // that kind would be noticed. The iterator promises no order, hence the sort before the
        // list is compared.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Scans the old folder and imports it without the page, as the page's
    // Finish would; answers the text of the restart question.
    QString importWithoutPage()
    {
        // Follows the order of the wizard: set the folder, scan with step 1, then import. The
        // request signal is connected before the import starts, as the restart question would
        // otherwise be missed; its text is only recorded and the request is not answered.
        m_bare = std::make_unique<ImportDBPresenter>();
        QString question;
        connect(m_bare.get(), &Presenter::request, this,
                [&question](Request *r) { question = r->text(); });
        *m_bare->value("Directory") = old();
        m_bare->onStep(1);
        // The returned marker equals no real question, so a caller that compares the text fails
        // clearly when the scan found nothing.
        if (!m_bare->databaseFound)
            return QString("<nothing found>");
        m_bare->importDatabase();
        // Waits up to 10 seconds until lastFailures() is no longer negative, which is how the end
        // of the import is seen. The QTRY macro contains a plain return, which does not compile in
        // a function returning QString, so it sits in a void lambda. After a timeout the failure
        // is recorded and the function still returns.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_bare->lastFailures() >= 0, 10000); }();
        return question;
    }

private slots:
    void initTestCase()
    {
        for (const char *name : { "Status", "User", "ImportedDB", "LastFormulaCode", "Directory",
                                  "UserDirName", "UsrName", "FormatsDirectory", "StockDir" })
            TestGlobals::value(name);
        // These connections are made once for the whole run; making them in init would add one
        // more per test and count each trigger several times.
        connect(TestGlobals::command("Restart"), &Command::triggered, this, [this] { ++m_restarts; });
        connect(TestGlobals::command("QuickStart"), &Command::triggered, this,
                [this] { ++m_quickStarts; });
    }

    // QtTest calls this before each test function and also before each data row, so no row sees
    // the files or global values of the one before. The values set here are the baseline for the
    // expectations: current database USR1, user "Ada Lind", last formula code 7.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(old()));
        QVERIFY(QDir().mkpath(data() + "User"));
        *TestGlobals::value("Directory") = data();
        *TestGlobals::value("UserDirName") = QString("User/");
        *TestGlobals::value("UsrName") = QString("USR1");
        *TestGlobals::value("FormatsDirectory") = data() + "Formats/";
        *TestGlobals::value("StockDir") = data() + "Stock/";
        *TestGlobals::value("User") = QString("Ada Lind");
        *TestGlobals::value("Status") = QString();
        *TestGlobals::value("ImportedDB") = 0;
        *TestGlobals::value("LastFormulaCode") = 7;
        m_restarts = m_quickStarts = 0;
    }

    void cleanup()
    {
        // Comes first, so that work still running in the global thread pool does not meet a
        // presenter or a folder that is already gone.
        QThreadPool::globalInstance()->waitForDone();
        // Cleared here and not at the end of the test that set it, because a failed check leaves
        // that test early and the refusal would then reach the next row.
        setImportRenameRefusal(nullptr);
        m_bare.reset();
        m_page.reset();
        // Each page test has to start with a presenter of its own. Where none is registered the
        // lookup gives null, which delete accepts.
        delete pagePresenter();
        m_dir.reset();
    }

    void nextFollowsTheChosenPath_data()
    {
        QTest::addColumn<QString>("path"); // relative to the temporary folder; "" stays empty
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("a file") << "old/brelvik.ini" << false;
        QTest::newRow("a missing folder") << "old/nowhere" << false;
        QTest::newRow("an existing folder") << "old" << true;
    }
    void nextFollowsTheChosenPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, enabled);
        put(old() + "/brelvik.ini", "x");
        buildPage();
        auto *next = widget<QPushButton>("btnNext1");
        QVERIFY(!next->isEnabled());
        // An empty path has to stay empty; joined to the temporary folder it would name an
        // existing folder and Next would be enabled.
        const QString full = path.isEmpty() ? QString() : m_dir->path() + '/' + path;
        // A valid folder goes in first, so Next is enabled and the rows that expect it disabled
        // show a real change rather than the starting state.
        choose(old());
        QVERIFY(next->isEnabled());
        choose(full);
        QCOMPARE(widget<QLineEdit>("leDirectory")->text(), full);
        QCOMPARE(next->isEnabled(), enabled);
        QCOMPARE(pagePresenter()->value("Directory")->toString(), full);
        // Typed by hand the same.
        widget<QLineEdit>("leDirectory")->clear();
        // Typing sends one key at a time, so the text passes through other paths on its way:
        // "old/brelvik.ini" goes through the existing folder "old", and Next must end up disabled
        // all the same. For the empty row nothing is typed and clear() alone decides.
        QTest::keyClicks(widget<QLineEdit>("leDirectory"), full);
        QCOMPARE(next->isEnabled(), enabled);
    }

    // Takes the wizard from the chosen folder to the scan result and back. Only the FORMULAS
    // folder is listed as found, not the database folder around it.
    void nextScansAndProposesTheBackupName()
    {
        makeTree(old(), { "Usr1/FORMULAS/F00012.KVF", "Usr1/USR1.DAT" }, "old");
        // The number in the proposed name is one more than the count of names that contain
        // "backup". Three of these four do, so 4 is proposed; the 1 at the end of the first name
        // plays no part. With no such name the number is 1.
        writeDatabaseNames({ "Ada database backup 1", "Old backup of May", "trial backup",
                             "Rose accords" });
        buildPage();
        QVERIFY(!widget<QLineEdit>("lineEdit")->isVisible());
        choose(old());
        QCOMPARE(widget<QLabel>("lblSelectedPath")->text(), old());
        click("btnNext1");
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        QCOMPARE(shownStatus(), QString("\nFound a Brelvik database.\nReady for import, click <Finish>"));
        QCOMPARE(pagePresenter()->value("DbName")->toString(), QString("Ada Lind database backup 4"));
        QCOMPARE(TestGlobals::value("Status")->toString(),
                 "The Import Database Wizard: Directory selected for import " + old());
        QVERIFY(widget<QPushButton>("btnFinish")->isEnabled());
        QCOMPARE(pagePresenter()->foundFolders, QStringList { old() + "/Usr1/FORMULAS" });

        // "< Back" on page 1 leaves for the quick start page.
        click("btnBack2");
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        click("btnBack1");
        QCOMPARE(m_quickStarts, 1);
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    }

    // Shows that the scan runs anew at each step forward and that its result replaces the earlier
    // one, in both directions: from nothing to a find, and from a find to nothing.
    void notFoundThenBackAndForwardScansAgain()
    {
        // An empty FORMULAS folder is no database; it takes a formula file inside it.
        makeTree(old(), { "Usr1/readme.txt", "Usr1/FORMULAS/" }, "old");
        buildPage();
        choose(old());
        click("btnNext1");
        QCOMPARE(shownStatus(),
                 QString("\nThe Brelvik database not found.\nClick <Back> and choose another directory."));
        QVERIFY(!widget<QPushButton>("btnFinish")->isEnabled());
        QCOMPARE(pagePresenter()->value("DbName")->toString(), QString());

        click("btnBack2");
        QCOMPARE(shownStatus(), QString());
        // The file and the names list change while the wizard stands on its first page. One backup
        // name now exists, so the proposal must be number 2, which shows that the name is worked
        // out at the step and not when the page is built.
        put(old() + "/Usr1/FORMULAS/F00001.kvf", "f");
        writeDatabaseNames({ "x backup" });
        click("btnNext1");
        QCOMPARE(shownStatus(), QString("\nFound a Brelvik database.\nReady for import, click <Finish>"));
        QVERIFY(widget<QPushButton>("btnFinish")->isEnabled());
        QCOMPARE(pagePresenter()->value("DbName")->toString(), QString("Ada Lind database backup 2"));

        // And back to nothing: the earlier result does not linger.
        click("btnBack2");
        QVERIFY(QFile::remove(old() + "/Usr1/FORMULAS/F00001.kvf"));
        click("btnNext1");
        QVERIFY(!widget<QPushButton>("btnFinish")->isEnabled());
        QVERIFY(pagePresenter()->foundFolders.isEmpty());
    }

    void finishImportsAndOffersTheRestart_data()
    {
        QTest::addColumn<QList<bool>>("answers"); // import?, restart?
        QTest::addColumn<bool>("imported");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("failing");
        // Holds one answer only, since the restart question must not come after the import was
        // declined.
        QTest::newRow("declined") << QList<bool> { false } << false << 0 << false;
        QTest::newRow("imported, restart later") << QList<bool> { true, false } << true << 0 << false;
        QTest::newRow("imported, restart now") << QList<bool> { true, true } << true << 1 << false;
        // One file fails, yet the restart is offered and carried out as after a clean import; only
        // the wording of the outcome differs.
        QTest::newRow("imported with errors") << QList<bool> { true, true } << true << 1 << true;
    }
    void finishImportsAndOffersTheRestart()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, imported);
        QFETCH(int, restarts);
        QFETCH(bool, failing);
        makeTree(data(), { "User/USR1/USR1.DAT" }, "cur");
        makeTree(old(), { "Usr1/FORMULAS/F00041.KVF", "Usr1/USR1.DAT", "Formats/rose.brv" }, "old");
        if (failing) // a folder where a copied file must go
            QVERIFY(QDir().mkpath(data() + "Formats/rose.brv"));
        buildPage();
        choose(old());
        click("btnNext1");

        QList<QMessageBox::StandardButton> buttons;
        for (bool yes : answers)
            buttons << (yes ? QMessageBox::Yes : QMessageBox::No);
        // One button per expected question, in the order in which they come. It has to be in place
        // before Finish is clicked, as the first question follows from that click.
        MessageBoxes reply(buttons);
        click("btnFinish");
        // Declining must leave everything as it was: Finish can be clicked again, the current
        // database file is untouched and ImportedDB is still 0.
        if (!imported) {
            QTRY_COMPARE(reply.asked().size(), 1);
            QCOMPARE(reply.asked().first(),
                     "The Import Database Wizard: Do you want to import database?\n" + old()
                         + "\nCurrent database will saved under name:\n\"Ada Lind database backup 1\"");
            QVERIFY(widget<QPushButton>("btnFinish")->isEnabled());
            QCOMPARE(contents(data() + "User/USR1/USR1.DAT"), QByteArray("cur:User/USR1/USR1.DAT"));
            QCOMPARE(TestGlobals::value("ImportedDB")->variant().toInt(), 0);
            return;
        }
        // The second question appears only when the import has ended, hence the longer wait.
        QTRY_COMPARE_WITH_TIMEOUT(reply.asked().size(), 2, 10000);
        const QString outcome = failing ? "Database imported with 1 errors (see the log)."
                                        : "Database has imported successfully.";
        QCOMPARE(reply.asked().at(1), "The Import Database Wizard: " + outcome
                                        + "\nThe program needs to be restarted.\nRestart now?");
        QCOMPARE(m_restarts, restarts);
        QCOMPARE(shownStatus(), outcome + "\nProgram needs to be restarted");
        QCOMPARE(TestGlobals::value("Status")->toString(), outcome);
        QCOMPARE(TestGlobals::value("ImportedDB")->variant().toInt(), 1);
        // The highest formula code of the database that becomes the current one is 41, from
        // F00041.KVF, so the value becomes 42.
        QCOMPARE(TestGlobals::value("LastFormulaCode")->variant().toInt(), 42);
        // After an import both ways on are closed, whether or not there were errors and whatever
        // the restart question was answered.
        QVERIFY(!widget<QPushButton>("btnFinish")->isEnabled());
        QVERIFY(!widget<QPushButton>("btnBack2")->isEnabled());
        // The contents show the swap: the former USR1.DAT now lies in ORG1 under the name
        // ORG1.DAT, and the imported file has taken its place in USR1.
        QCOMPARE(contents(data() + "User/ORG1/ORG1.DAT"), QByteArray("cur:User/USR1/USR1.DAT"));
        QCOMPARE(contents(data() + "User/USR1/USR1.DAT"), QByteArray("old:Usr1/USR1.DAT"));
        QCOMPARE(Singleton<BrelvikConfig>::instance()->databaseNames().value("ORG1"),
                 QString("Ada Lind database backup 1"));
    }

    void scanFinds_data()
    {
        QTest::addColumn<QStringList>("entries");      // below the old folder
        QTest::addColumn<QStringList>("links");        // "link>target", relative
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("settings");

        // The found folders are compared as ordered lists, so the scan order is part of what is
        // tested. Folder and file names match in any case, but the result keeps the spelling found
        // on disk.
        QTest::newRow("names in any case")
            << QStringList { "Formats/a.brv", "x/formulas/F00001.KVF", "Stock/StockUse.Dat" }
            << QStringList() << QStringList { "Formats", "Stock", "x/formulas" } << QStringList();
        QTest::newRow("lower-case stock file and odour files")
            << QStringList { "formats/b.KVC", "STOCK/stockuse.dat" } << QStringList()
            << QStringList { "formats", "STOCK" } << QStringList();
        QTest::newRow("an empty FORMULAS folder is still entered")
            << QStringList { "FORMULAS/readme.txt", "FORMULAS/Usr1/FORMULAS/F00001.kvf" }
            << QStringList() << QStringList { "FORMULAS/Usr1/FORMULAS" } << QStringList();
        // A fitting folder name is not enough. Stock needs its StockUse.Dat, a .txt file does not
        // make an odour folder, and a .kvo file does not count as a formula.
        QTest::newRow("folders without their files")
            << QStringList { "Stock/other.dat", "Formats/a.txt", "Formulas/a.kvo" }
            << QStringList() << QStringList() << QStringList();
        // The file in the top folder comes before the one two levels down, although "a" sorts
        // before "brelvik.ini". The import relies on this order when it decides which settings
        // win.
        QTest::newRow("two settings files in scan order")
            << QStringList { "a/b/BRELVIK.ini", "brelvik.ini", "Formats/x.kvc" } << QStringList()
            << QStringList { "Formats" } << QStringList { "brelvik.ini", "a/b/BRELVIK.ini" };
        QTest::newRow("hidden folders are skipped")
            << QStringList { ".old/FORMULAS/F00001.kvf" } << QStringList() << QStringList()
            << QStringList();
        // "a/up" leads back to the top folder, so following it would never end, and "b" is a
        // second way into "a". Formats must be reported once, under its real path.
        QTest::newRow("a loop of links ends")
            << QStringList { "a/Formats/x.brv" } << QStringList { "a/up>..", "a/self>a", "b>a" }
            << QStringList { "a/Formats" } << QStringList();
        // The tree lies beside the old folder and can be reached only through the link, so finding
        // nothing proves that links are not followed.
        QTest::newRow("a link to a folder is not entered")
            << QStringList { "../elsewhere/FORMULAS/F00001.kvf" }
            << QStringList { "inside>../elsewhere" } << QStringList() << QStringList();
    }
    void scanFinds()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, links);
        QFETCH(QStringList, found);
        QFETCH(QStringList, settings);
        makeTree(old(), entries, "old");
        for (const QString &link : links) {
            const QStringList parts = link.split('>');
            // The target is stored as written, so a relative one is resolved from the folder that
            // holds the link: ".." in "a/up" means the folder above "a".
            QVERIFY(QFile::link(parts.at(1), old() + '/' + parts.at(0)));
        }
        ImportDBPresenter presenter;
        // Set up before the scan, since the log lines about settings files are counted below: one
        // for each file found.
        LogCapture log;
        const QStringList result = presenter.scan(old());
        QStringList expected;
        for (const QString &f : found)
            expected << old() + '/' + f;
        QCOMPARE(result, expected);
        QStringList expectedSettings;
        for (const QString &f : settings)
            expectedSettings << old() + '/' + f;
        QCOMPARE(presenter.settingsFiles, expectedSettings);
        QCOMPARE(log.containing("Found settings file:").size(), settings.size());
    }

    // Odour descriptions alone, without any formulas, are enough to allow the import. Going to
    // step 1 scans and fills the status, going back to step 0 empties it.
    void onlyFormatsCountsAsFound()
    {
        makeTree(old(), { "Formats/rose.brv" }, "old");
        ImportDBPresenter presenter;
        presenter.init();
        *presenter.value("Directory") = old();
        presenter.onStep(1);
        QVERIFY(presenter.databaseFound);
        QCOMPARE(presenter.value("DirectoryStatus")->toString(),
                 QString("\nFound a Brelvik database.\nReady for import, click <Finish>"));
        QVERIFY(presenter.command("Finish")->isEnabled());
        presenter.onStep(0);
        QCOMPARE(presenter.value("DirectoryStatus")->toString(), QString());
    }

    void import_data()
    {
        QTest::addColumn<QStringList>("current"); // below the data directory
        QTest::addColumn<QStringList>("oldTree");
        QTest::addColumn<QStringList>("times");   // "old path@ISO time" of StockUse.Dat files
        QTest::addColumn<QString>("refused");     // renames of this file name fail
        QTest::addColumn<QStringList>("expected"); // "data path=content"; content "-": absent
        QTest::addColumn<QStringList>("names");   // the database-names entries afterwards
        // Only the database that becomes the current one changes this value, to its highest
        // formula code plus one. Other rows keep the 7 from init, even if they import formulas.
        QTest::addColumn<int>("lastCode");
        QTest::addColumn<int>("failures");

        // The current folder moves to ORG1 as a whole, with its formulas. Inside it only .DAT and
        // .TXT files starting with exactly "USR1" are renamed; USR1.INI and usr1loop.dat keep
        // their names. The old Usr1 then becomes the new USR1, without its Pictures folder. The
        // codes 12 and 7 give 13.
        QTest::newRow("the current database is saved as ORG1")
            << QStringList { "User/USR1/USR1.DAT", "User/USR1/USR1FORM.DAT",
                             "User/USR1/USR1NOTES.TXT", "User/USR1/USR1.INI",
                             "User/USR1/usr1loop.dat", "User/USR1/FORMULAS/F00001.KVF" }
            << QStringList { "Usr1/USR1.DAT", "Usr1/FORMULAS/F00012.KVF",
                             "Usr1/FORMULAS/F00007.kvf", "Usr1/Pictures/p.png" }
            << QStringList() << QString()
            << QStringList { "User/ORG1/ORG1.DAT=cur:User/USR1/USR1.DAT",
                             "User/ORG1/ORG1FORM.DAT=cur:User/USR1/USR1FORM.DAT",
                             "User/ORG1/ORG1NOTES.TXT=cur:User/USR1/USR1NOTES.TXT",
                             "User/ORG1/USR1.INI=cur:User/USR1/USR1.INI",
                             "User/ORG1/usr1loop.dat=cur:User/USR1/usr1loop.dat",
                             "User/ORG1/FORMULAS/F00001.KVF=cur:User/USR1/FORMULAS/F00001.KVF",
                             "User/USR1/USR1.DAT=old:Usr1/USR1.DAT",
                             "User/USR1/FORMULAS/F00012.KVF=old:Usr1/FORMULAS/F00012.KVF",
                             "User/USR1/FORMULAS/F00001.KVF=-", "User/USR1/Pictures/p.png=-" }
            << QStringList { "ORG1=Ada Lind database backup 1" } << 13 << 0;
        // The current folder is found although its case differs from the configured USR1, while
        // its files are still matched by exact case. Expecting User/usr1 gone and User/USR1
        // present at once needs a file system that tells upper from lower case.
        QTest::newRow("the current folder written in lower case")
            << QStringList { "User/usr1/USR1.DAT", "User/usr1/usr1form.dat" }
            << QStringList { "USR1/USR1.DAT", "USR1/FORMULAS/F00099.KVF" } << QStringList()
            << QString()
            << QStringList { "User/ORG1/ORG1.DAT=cur:User/usr1/USR1.DAT",
                             "User/ORG1/usr1form.dat=cur:User/usr1/usr1form.dat",
                             "User/USR1/USR1.DAT=old:USR1/USR1.DAT", "User/usr1/USR1.DAT=-" }
            << QStringList { "ORG1=Ada Lind database backup 1" } << 100 << 0;
        // Each import of a USR1 pushes the present one aside. The original goes to ORG1, then A
        // takes USR1 and is moved to ORG2 when B arrives. The last in scan order stays current, so
        // the code is 20 + 1, and only the original gets an entry in the names list.
        QTest::newRow("two old databases named like the current one")
            << QStringList { "User/USR1/USR1.DAT" }
            << QStringList { "A/USR1/USR1.DAT", "A/USR1/FORMULAS/F00003.KVF", "B/usr1/USR1.DAT",
                             "B/usr1/FORMULAS/F00020.KVF" }
            << QStringList() << QString()
            << QStringList { "User/ORG1/ORG1.DAT=cur:User/USR1/USR1.DAT",
                             "User/ORG2/ORG2.DAT=old:A/USR1/USR1.DAT",
                             "User/ORG2/FORMULAS/F00003.KVF=old:A/USR1/FORMULAS/F00003.KVF",
                             "User/USR1/USR1.DAT=old:B/usr1/USR1.DAT",
                             "User/USR1/FORMULAS/F00020.KVF=old:B/usr1/FORMULAS/F00020.KVF" }
            << QStringList { "ORG1=Ada Lind database backup 1" } << 21 << 0;
        // A clash with a database other than the current one changes the incoming name and not the
        // present one. The digits are dropped and counting starts at 1: USR1 and USR2 are taken,
        // so USR3; DB2020 clashes with db2020 in another case and becomes DB1. The current
        // database is not touched, so no backup name is stored.
        QTest::newRow("clashing names take free ones")
            << QStringList { "User/USR1/USR1.DAT", "User/USR2/USR2.DAT", "User/db2020/DB2020.DAT" }
            << QStringList { "Usr2/USR2.DAT", "Usr2/USR2FORM.DAT", "Usr2/FORMULAS/F00001.KVF",
                             "DB2020/DB2020.DAT", "DB2020/FORMULAS/F00002.KVF" }
            << QStringList() << QString()
            << QStringList { "User/USR3/USR3.DAT=old:Usr2/USR2.DAT",
                             "User/USR3/USR3FORM.DAT=old:Usr2/USR2FORM.DAT",
                             "User/USR3/FORMULAS/F00001.KVF=old:Usr2/FORMULAS/F00001.KVF",
                             "User/USR2/USR2.DAT=cur:User/USR2/USR2.DAT",
                             "User/DB1/DB1.DAT=old:DB2020/DB2020.DAT",
                             "User/db2020/DB2020.DAT=cur:User/db2020/DB2020.DAT",
                             "User/USR1/USR1.DAT=cur:User/USR1/USR1.DAT" }
            << QStringList() << 7 << 0;
        // The modification time of StockUse.Dat decides. B, from 2022, is the newest and goes to
        // Stock itself, replacing the present file; A and C go to the numbered subfolders 1 and 2
        // in scan order, not by age.
        QTest::newRow("the newest stock folder goes to the stock folder")
            << QStringList { "Stock/StockUse.Dat" }
            << QStringList { "A/Stock/StockUse.Dat", "A/Stock/S.DAT", "B/Stock/StockUse.Dat",
                             "B/Stock/S.DAT", "C/stock/stockuse.dat", "C/stock/S.DAT" }
            << QStringList { "A/Stock/StockUse.Dat@2020-01-01T10:00:00",
                             "B/Stock/StockUse.Dat@2022-01-01T10:00:00",
                             "C/stock/stockuse.dat@2021-01-01T10:00:00" }
            << QString()
            << QStringList { "Stock/S.DAT=old:B/Stock/S.DAT",
                             "Stock/StockUse.Dat=old:B/Stock/StockUse.Dat",
                             "Stock/1/S.DAT=old:A/Stock/S.DAT", "Stock/2/S.DAT=old:C/stock/S.DAT",
                             "Stock/2/stockuse.dat=old:C/stock/stockuse.dat" }
            << QStringList() << 7 << 0;
        // The .brv file decides over the folder's name and its formula file: everything in it goes
        // to Formats, and no database USR5 is made.
        QTest::newRow("a formula folder with odour files is taken as odour descriptions")
            << QStringList()
            << QStringList { "Usr5/USR5.DAT", "Usr5/FORMULAS/F00001.KVF", "Usr5/FORMULAS/rose.brv",
                             "Formats/musk.kvc" }
            << QStringList() << QString()
            << QStringList { "Formats/rose.brv=old:Usr5/FORMULAS/rose.brv",
                             "Formats/musk.kvc=old:Formats/musk.kvc",
                             "Formats/F00001.KVF=old:Usr5/FORMULAS/F00001.KVF",
                             "User/USR5/USR5.DAT=-" }
            << QStringList() << 7 << 0;
        // An existing backup is never overwritten, so the present settings cannot be moved aside
        // and the copy is skipped. This is not counted as a failure.
        QTest::newRow("a present settings backup blocks the settings copy")
            << QStringList { "brelvik.ini", "brelvik.ini.bak" }
            << QStringList { "brelvik.ini", "Formats/a.brv" } << QStringList() << QString()
            << QStringList { "brelvik.ini=cur:brelvik.ini", "brelvik.ini.bak=cur:brelvik.ini.bak" }
            << QStringList() << 7 << 0;
        // The first file is copied, then moved to brelvik.ini.bak to make room for the second. The
        // target name is always written in lower case, whatever the spelling of the source.
        QTest::newRow("two settings files: the later one wins, the earlier is kept")
            << QStringList() << QStringList { "brelvik.ini", "sub/Brelvik.INI", "Formats/a.brv" }
            << QStringList() << QString()
            << QStringList { "brelvik.ini=old:sub/Brelvik.INI", "brelvik.ini.bak=old:brelvik.ini" }
            << QStringList() << 7 << 0;
        // A folder of that name cannot be copied as a file.
        QTest::newRow("an old settings file that cannot be copied is an error")
            << QStringList() << QStringList { "brelvik.ini/", "Formats/a.brv" } << QStringList()
            << QString() << QStringList { "brelvik.ini=-", "brelvik.ini.bak=-" } << QStringList() << 7
            << 1;
        // When the move aside fails the old settings must not be copied over the present ones, and
        // this time it counts as a failure.
        QTest::newRow("present settings that cannot be moved aside are an error")
            << QStringList { "brelvik.ini" } << QStringList { "brelvik.ini", "Formats/a.brv" }
            << QStringList() << "brelvik.ini"
            << QStringList { "brelvik.ini=cur:brelvik.ini", "brelvik.ini.bak=-" } << QStringList()
            << 7 << 1;
        // The database folder is the parent of the found FORMULAS folder, here Usr7. Cutting the
        // path at the first part of that name would go wrong, and the absent top.dat shows that
        // the files beside Usr7 are not taken.
        QTest::newRow("an ancestor named Formulas")
            << QStringList()
            << QStringList { "Formulas/Usr7/USR7.DAT", "Formulas/Usr7/FORMULAS/F00001.KVF",
                             "Formulas/top.dat" }
            << QStringList() << QString()
            << QStringList { "User/USR7/USR7.DAT=old:Formulas/Usr7/USR7.DAT",
                             "User/USR7/FORMULAS/F00001.KVF=old:Formulas/Usr7/FORMULAS/F00001.KVF",
                             "User/USR7/top.dat=-" }
            << QStringList() << 7 << 0;
        // One file that cannot be copied costs one failure; the rest of the folder is still
        // copied.
        QTest::newRow("a folder where a copied file must go")
            << QStringList { "User/USR1/USR1.DAT", "Formats/rose.brv/" }
            << QStringList { "Formats/rose.brv", "Formats/musk.brv" } << QStringList() << QString()
            << QStringList { "Formats/musk.brv=old:Formats/musk.brv",
                             "User/USR1/USR1.DAT=cur:User/USR1/USR1.DAT" }
            << QStringList() << 7 << 1;
        // If the current database cannot be moved away, the old Usr1 is skipped whole rather than
        // mixed into it: F00033.KVF must not appear, no backup name is stored and the code stays
        // 7. The unrelated Usr4 is imported all the same.
        QTest::newRow("the current folder cannot be renamed")
            << QStringList { "User/USR1/USR1.DAT", "User/USR1/FORMULAS/F00001.KVF" }
            << QStringList { "Usr1/USR1.DAT", "Usr1/FORMULAS/F00033.KVF", "Usr4/USR4.DAT",
                             "Usr4/FORMULAS/F00002.KVF" }
            << QStringList() << "USR1"
            << QStringList { "User/USR1/USR1.DAT=cur:User/USR1/USR1.DAT",
                             "User/USR1/FORMULAS/F00001.KVF=cur:User/USR1/FORMULAS/F00001.KVF",
                             "User/USR1/FORMULAS/F00033.KVF=-", "User/ORG1/ORG1.DAT=-",
                             "User/USR4/USR4.DAT=old:Usr4/USR4.DAT" }
            << QStringList() << 7 << 1;
        // The folder was already moved when one of its files refuses its new name, so that file
        // keeps the old name inside ORG1 and the import goes on. The code becomes 3, below the
        // starting 7: the value is replaced, not only raised.
        QTest::newRow("a database file cannot be renamed")
            << QStringList { "User/USR1/USR1.DAT", "User/USR1/USR1FORM.DAT" }
            << QStringList { "Usr1/USR1.DAT", "Usr1/FORMULAS/F00002.KVF" } << QStringList()
            << "USR1FORM.DAT"
            << QStringList { "User/ORG1/ORG1.DAT=cur:User/USR1/USR1.DAT",
                             "User/ORG1/USR1FORM.DAT=cur:User/USR1/USR1FORM.DAT",
                             "User/USR1/USR1.DAT=old:Usr1/USR1.DAT" }
            << QStringList { "ORG1=Ada Lind database backup 1" } << 3 << 1;
    }
    void import()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, oldTree);
        QFETCH(QStringList, times);
        QFETCH(QString, refused);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, names);
        QFETCH(int, lastCode);
        QFETCH(int, failures);
        makeTree(data(), current, "cur");
        makeTree(old(), oldTree, "old");
        // Must follow makeTree, since writing a file sets its time anew. Setting a file time needs
        // an open file, and ReadWrite opens it without emptying it.
        for (const QString &time : times) {
            const QStringList parts = time.split('@');
            QFile file(old() + '/' + parts.at(0));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromString(parts.at(1), Qt::ISODate),
                                     QFileDevice::FileModificationTime));
        }
        if (!refused.isEmpty())
            setImportRenameRefusal([refused](const QString &from, const QString &) {
                // Compares the whole last part of the source path, so "USR1" refuses the rename of
                // the folder but not that of USR1.DAT inside it.
                return QFileInfo(from).fileName() == refused;
            });

        LogCapture log;
        const QString question = importWithoutPage();
        QCOMPARE(m_bare->lastFailures(), failures);
        for (const QString &entry : expected) {
            // Splits at the first "=". For "User/USR1/Pictures/p.png=-" the path must not exist;
            // any other content is compared in full, and an absent file then fails as "<missing>".
            const int eq = entry.indexOf('=');
            const QString path = data() + entry.left(eq);
            const QString content = entry.mid(eq + 1);
            if (content == "-")
                QVERIFY2(!QFileInfo::exists(path), qPrintable(entry));
            else
                QCOMPARE(QString::fromUtf8(contents(path)), content);
        }
        QStringList stored;
        const auto dbNames = Singleton<BrelvikConfig>::instance()->databaseNames();
        for (auto it = dbNames.begin(); it != dbNames.end(); ++it)
            stored << it.key() + '=' + it.value();
        stored.sort();
        // Compares the full list, so an extra backup name fails the row as much as a lacking one.
        QCOMPARE(stored, names);
        QCOMPARE(TestGlobals::value("LastFormulaCode")->variant().toInt(), lastCode);
        // Set after an import with failures too, as the data folder has changed by then.
        QCOMPARE(TestGlobals::value("ImportedDB")->variant().toInt(), 1);

        const QString outcome = failures == 0
            ? QString("Database has imported successfully.")
            : QString("Database imported with %1 errors (see the log).").arg(failures);
        QCOMPARE(m_bare->value("DirectoryStatus")->toString(),
                 outcome + "\nProgram needs to be restarted");
        QCOMPARE(TestGlobals::value("Status")->toString(), outcome);
        QCOMPARE(question, outcome + "\nThe program needs to be restarted.\nRestart now?");
        QCOMPARE(log.containing("Number of imported databases:").size(), 1);
        // The old installation is only read.
        for (const QString &entry : oldTree) {
            // Proves that files were copied and not moved, and that none was altered. Folder
            // entries hold no text to compare.
            if (!entry.endsWith('/'))
                QCOMPARE(QString::fromUtf8(contents(old() + '/' + entry)), "old:" + entry);
        }
    }

    // A settings file of the old installation that is not a regular file
    // (a named pipe, which would block whoever opens it for reading; a
    // folder; a link to a pipe) is counted as not imported, the present
    // settings stay where they are, and the import ends.
    void settingsFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("link to a named pipe") << "link";
        QTest::newRow("folder") << "folder";
    }

    void settingsFileThatIsNoFile()
    {
        QFETCH(QString, kind);
        makeTree(data(), { "brelvik.ini" }, "cur");
        makeTree(old(), { "Formats/a.brv", "Formats/b.brv" }, "old");
        // In the "link" case the pipe lies under another name and brelvik.ini points to it;
        // otherwise the path is brelvik.ini itself.
        const QString pipe = kind == "link" ? old() + "/elsewhere.pipe" : old() + "/brelvik.ini";
        if (kind == "folder")
            QVERIFY(QDir().mkpath(old() + "/brelvik.ini/inside"));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (kind == "link")
            QVERIFY(QFile::link(pipe, old() + "/brelvik.ini"));
        // A copy that waits on the pipe would hold the test: a writer that
        // opens and closes it lets such a copy end, after the check.
        const auto unblock = qScopeGuard([pipe] {
            // With O_NONBLOCK, opening for writing fails at once when nobody reads from the pipe,
            // so the guard cannot block; for the folder the open fails as well. It has to run
            // before cleanup, which waits for the thread pool and would hang on a copy still stuck
            // there.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });

        LogCapture log;
        const QString question = importWithoutPage();
        QCOMPARE(m_bare->lastFailures(), 1);
        QCOMPARE(question, QString("Database imported with 1 errors (see the log).\n"
                                   "The program needs to be restarted.\nRestart now?"));
        QCOMPARE(log.containing("The settings file was not imported, it is not a regular file").size(), 1);
        QCOMPARE(contents(data() + "brelvik.ini"), QByteArray("cur:brelvik.ini"));
        QVERIFY(!QFileInfo::exists(data() + "brelvik.ini.bak"));
        // The refused settings file does not stop the rest of the import.
        QCOMPARE(contents(data() + "Formats/a.brv"), QByteArray("old:Formats/a.brv"));
    }

    // A named pipe where a file is copied from (put there between a listing
    // and the copy) is refused at once, never read from.
    void copyOfANamedPipeDoesNotWait()
    {
        const QString pipe = old() + "/pipe";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Atomic because the test thread polls it while the copy may still run. The plain "copied"
        // is read only after join, and it starts as true so that only an answer of false from
        // copyFile passes.
        std::atomic<bool> done { false };
        bool copied = true;
        std::thread copying([&] {
            copied = copyFile(pipe, data() + "copy", false);
            done = true;
        });
        const bool inTime = QTest::qWaitFor([&] { return done.load(); }, 3000);
        // A copy that waits on the pipe is let go by a writer that comes and goes.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        // The join comes after the pipe was released, or it could wait forever, and before the
        // checks: a failed QVERIFY returns from the test, and destroying a thread that was not
        // joined ends the program.
        copying.join();
        QVERIFY(inTime);
        QVERIFY(!copied);
        QVERIFY(!QFileInfo::exists(data() + "copy"));
    }

    void freeFunctions()
    {
        // Matches in any case and anywhere in the text: "/a/Stock" and "/b/STOCK/x" count,
        // "/c/stick" does not.
        QCOMPARE(countContaining({ "/a/Stock", "/b/STOCK/x", "/c/stick" }, "Stock"), 2);
        QStringList list { "a", "b", "a", "c" };
        QStringList remove { "a", "c", "z" };
        // Each entry to remove takes out one occurrence, so the second "a" stays. The second list
        // is emptied as well, even of "z", which matched nothing.
        removeAllOf(list, remove);
        QCOMPARE(list, (QStringList { "b", "a" }));
        QVERIFY(remove.isEmpty());

        makeTree(data(), { "User/ORG1/x.dat", "User/org2/", "User/USR1/USR1.DAT",
                           "User/USR1/USR1STOCK.TXT", "User/USR1/USR1.BAK" },
                 "cur");
        bool renamed = false;
        int failed = 0;
        // ORG1 and org2 are both taken, as case does not matter here, so 3 is the first free
        // number. The name comes back in upper case although "org" was passed in.
        QCOMPARE(renameToFreeName(data() + "User", "usr1", "org", &renamed, &failed),
                 QString("ORG3"));
        QVERIFY(renamed);
        QCOMPARE(failed, 0);
        // The folder was found as "USR1"; its files keep their names since
        // they hold the old name in another case.
        QCOMPARE(filesBelow(data() + "User/ORG3"),
                 (QStringList { "USR1.BAK", "USR1.DAT", "USR1STOCK.TXT" }));
        // The old name now has the files' own case, so .DAT and .TXT files change their prefix,
        // written in upper case, while USR1.BAK is left alone. The returned 0 is the number of
        // failed renames.
        QCOMPARE(renameDatabaseFiles(data() + "User/ORG3", "USR1", "org3"), 0);
        QCOMPARE(filesBelow(data() + "User/ORG3"),
                 (QStringList { "ORG3.DAT", "ORG3STOCK.TXT", "USR1.BAK" }));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included below it; without that the meta-object would be missing when linking.
BRELVIK_TEST_MAIN(TestImportDB)

#include "tst_importdb.moc"
