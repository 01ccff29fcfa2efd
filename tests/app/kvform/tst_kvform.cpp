/*
 * Drives the start-up form that lists the database folders and lets one be entered or the program
 * be left. Each test first lays out folders below its own temporary data directory and then makes
 * the form, since the rows are read from disk. What the form did is read back from its combo box,
 * from named global values such as UsrName, from the KVPresenter held by AutoConnector and from a
 * small main window of the test's own. The global values live through the whole run, so init()
 * resets three of them, and cleanup() removes form and presenter before the next row.
 */
#include "AutoConnector.h"
#include "DataDirectoryValue.h"
#include "Presenter.h"
#include "DatabaseList.h"
#include "KVForm.h"
#include "KVPresenter.h"
#include "SplashScreen2.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// Gives a reference to the live Value, so an assignment changes what the program itself reads. The
// pointer is dereferenced unchecked: the name must have gone through define() first.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// Registers a named global Value, as the program's builder does.
void define(const QString &name, const Value &initial)
{
    // The repository gets a bare pointer and nothing here deletes it, so the Value outlasts the
    // single test.
    auto *value = new Value(initial);
    value->setObjectName(name);
    Singleton<ValueRepository>::instance()->insert(name, value);
}

// The parent folder must exist, as QFile makes none. Opening truncates, so a second call replaces
// the content, and the file is closed on return, before a form reads it. A failed open marks the
// test failed but returns from this helper alone.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A main window that counts its shows and closes, and may refuse to close
// as the real one does when its exit question is declined.
class WindowDouble : public QWidget
{
public:
    bool refuseClose = false;
    int shows = 0;
    // UsrName as it stood when the window was shown, kept so a test can tell whether the choice
    // became current before or after that.
    QString usrNameAtShow;

protected:
    void showEvent(QShowEvent *) override
    {
        ++shows;
        usrNameAtShow = global("UsrName").toString();
        // What the real window's first show does.
        global("Initialized").setVarValue(Value(1));
    }
    void closeEvent(QCloseEvent *event) override
    {
        // A close event starts out accepted; ignoring it makes QWidget::close() return false and
        // leaves the widget as it was.
        if (refuseClose)
            event->ignore();
    }
};

QPixmap splashPicture()
{
    QPixmap picture(200, 100);
    picture.fill(Qt::white);
    return picture;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so no row sees the folders, form or
// presenter of another.
class TestKVForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listing_data();
    void listing();
    void readOnlyFolderIsNotListed();
    void rowText_data();
    void rowText();
    void pickedRowBecomesCurrentAfterTheMainWindowShows();
    void shownAgainListsTheCountsOfNow();
    void returnEnters();
    void leaving_data();
    void leaving();
    void declinedExitKeepsTheProgram();
    void errorBoxWhileHidden();

private:
    void makeDatabases(const QStringList &names);
    // Ends in a slash, so callers append folder names directly.
    QString users() const { return m_data->path() + "/User/"; }

    std::unique_ptr<QTemporaryDir> m_data;
    // Empty until a test has made its folders and creates the form; combo() must not be called
    // before that.
    std::unique_ptr<KVForm> m_form;
    QComboBox *combo() const { return m_form->findChild<QComboBox *>("comboBox"); }
};

void TestKVForm::initTestCase()
{
    define("UserDirName", QStringLiteral("User/"));
    define("FormulasDirName", QStringLiteral("FORMULAS/"));
    define("MaterialsFileSuffix", QStringLiteral(".DAT"));
    // These start out empty; init() then sets the first three again before each test.
    for (const char *name : { "UsrName", "ProgramEntered", "Initialized", "Copied", "ErrorP",
                              "ErrorCaption", "SplashText" })
        define(QString::fromLatin1(name), Value(QString()));
}

void TestKVForm::init()
{
    // Assigning the new directory deletes the one of the test before, with all its databases. The
    // data directory must be redirected before a form is made, or the form would list the old
    // place.
    m_data = std::make_unique<QTemporaryDir>();
    useDataDirectory(m_data->path());
    QVERIFY(QDir().mkpath(users()));
    global("UsrName") = QStringLiteral("USR1");
    global("ProgramEntered") = 0;
    global("Initialized") = 0;
}

void TestKVForm::cleanup()
{
    // The form goes while its presenter still exists. If no presenter was registered, value()
    // yields null and the delete does nothing.
    m_form.reset();
    // A new form gets a new presenter, which lists the folders again.
    delete Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("KVPresenter"));
    // A quit asked for by the form ends the next loop; let it pass here.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // Returns at once in either case: a pending quit ends it, and without one the zero timer does.
    QCoreApplication::exec();
}

void TestKVForm::makeDatabases(const QStringList &names)
{
    // A failed check returns from this helper alone, leaving the later names unmade and the test
    // marked failed.
    for (const QString &name : names)
        QVERIFY(QDir().mkpath(users() + name));
}

void TestKVForm::listing_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("comboEnabled");
    QTest::addColumn<QString>("selected");

    // The .old suffix is matched with its case: USR1.old is dropped here, while X.OLD in the next
    // row stays. With one folder or none there is nothing to choose, so the combo box is expected
    // disabled.
    QTest::newRow("USR1, another and a copy")
        << QStringList { "USR1", "Second", "USR1.old" } << QStringList { "USR1", "Second" }
        << true << "USR1";
    QTest::newRow("capital OLD is listed, usr1 is no default")
        << QStringList { "X.OLD", "usr1" } << QStringList { "X.OLD", "usr1" } << true << "";
    QTest::newRow("one folder") << QStringList { "USR1" } << QStringList { "USR1" } << false
                                << "USR1";
    QTest::newRow("none") << QStringList {} << QStringList {} << false << "";
}

void TestKVForm::listing()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, listed);
    QFETCH(bool, comboEnabled);
    QFETCH(QString, selected);

    makeDatabases(folders);
    m_form = std::make_unique<KVForm>();

    // The order of the file system is not fixed, so both lists are sorted before they are
    // compared. The row check further down calls databaseFolders() afresh, because it needs the
    // unsorted order.
    QStringList found = databaseFolders();
    found.sort();
    listed.sort();
    QCOMPARE(found, listed);
    QCOMPARE(combo()->count(), listed.size());
    QCOMPARE(combo()->isEnabled(), comboEnabled);
    // Holds for every row, even with no database at all.
    QVERIFY(m_form->findChild<QPushButton *>("pushButton")->isEnabled());
    // The rows stand in the order the file system gives.
    for (int row = 0; row < combo()->count(); ++row)
        QVERIFY(combo()->itemText(row).startsWith(
            QStringLiteral("   (%1,").arg(databaseFolders().value(row))));
    // An empty combo box has the current index -1, which the comparison below, expecting 0 or a
    // folder's position, would reject.
    if (listed.isEmpty())
        return;
    QCOMPARE(combo()->currentIndex(),
             selected.isEmpty() ? 0 : int(databaseFolders().indexOf(selected)));
}

void TestKVForm::readOnlyFolderIsNotListed()
{
    if (::geteuid() == 0)
        QSKIP("every folder is writable for root");
    makeDatabases({ "USR1", "Locked" });
    // Owner and user keep read and execute, so the folder can still be entered and listed; the
    // lack of write permission is what must keep it out.
    QVERIFY(QFile::setPermissions(users() + "Locked",
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser
                                      | QFile::ExeUser));
    m_form = std::make_unique<KVForm>();
    QCOMPARE(databaseFolders(), QStringList { "USR1" });
    QFile::setPermissions(users() + "Locked", QFile::ReadOwner | QFile::WriteOwner
                              | QFile::ExeOwner);
}

void TestKVForm::rowText_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");

    // The 2041 is the text of USR1LOOP.DAT, and the 12 are the .KVF files F0 to F11; notes.txt
    // beside them must not count.
    QTest::newRow("counts from the loop file")
        << "USR1" << "   (USR1, 2041 RMs, 12 Formulas)";
    QTest::newRow("name from dbnames.ini") << "Second" << "My own base   (Second, 0 RMs, 0 Formulas)";
    // Third has no loop file, so its count comes from the size of Third.DAT: 3 * 5120 + 100 =
    // 15460 bytes hold 3 whole records of 5120, and the 100 bytes left over do not count.
    QTest::newRow("count from the materials file")
        << "Third" << "   (Third, 3 RMs, 0 Formulas)";
    // No file written by rowText() holds this name, so it has to come from the program.
    QTest::newRow("supplied by the maker") << "FLV2" << "Flavour materials   (FLV2, 0 RMs, 0 Formulas)";
}

void TestKVForm::rowText()
{
    QFETCH(QString, folder);
    QFETCH(QString, text);

    makeDatabases({ "USR1", "Second", "Third", "FLV2" });
    writeFile(users() + "USR1/USR1LOOP.DAT", "2041");
    QVERIFY(QDir().mkpath(users() + "USR1/FORMULAS"));
    for (int i = 0; i < 12; ++i)
        writeFile(users() + QStringLiteral("USR1/FORMULAS/F%1.KVF").arg(i), "x");
    writeFile(users() + "USR1/FORMULAS/notes.txt", "x");
    writeFile(users() + "Third/Third.DAT", QByteArray(3 * 5120 + 100, 'a'));
    writeFile(m_data->path() + "/dbnames.ini", "Second=My own base\n");

    m_form = std::make_unique<KVForm>();
    QStringList rows;
    for (int row = 0; row < combo()->count(); ++row)
        rows << combo()->itemText(row);
    // The whole row is searched for among all rows, since its position depends on the file system.
    QVERIFY2(rows.contains(text), qPrintable(rows.join(" | ")));
    // The display name is what stands before the three blanks and the bracket: "My own base
    // (Second, ..." gives "My own base", and a row that begins with the blanks gives an empty
    // name.
    QCOMPARE(databaseDisplayNames().value(folder), text.left(text.indexOf("   (")));
}

void TestKVForm::pickedRowBecomesCurrentAfterTheMainWindowShows()
{
    makeDatabases({ "USR1", "Second" });
    WindowDouble window;
    SplashScreen2 splash(splashPicture(), Qt::SplashScreen);
    m_form = std::make_unique<KVForm>();
    m_form->setMainWindow(&window);
    splash.setMainWindow(&window);
    m_form->setSplash(&splash);
    splash.show();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    // Rows follow databaseFolders(), so a folder's position there is also its row.
    const int second = databaseFolders().indexOf("Second");
    combo()->setCurrentIndex(second);
    auto *presenter = qobject_cast<KVPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("KVPresenter")));
    QVERIFY(presenter);
    // Picking a row reaches the presenter at once, but UsrName keeps the old database until the
    // button is clicked.
    QCOMPARE(presenter->selected(), QStringLiteral("Second"));
    QCOMPARE(global("UsrName").toString(), QStringLiteral("USR1"));

    QTest::mouseClick(m_form->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(window.shows, 1);
    QVERIFY(window.isVisible());
    // The window was already shown when the choice became current.
    QCOMPARE(window.usrNameAtShow, QStringLiteral("USR1"));
    QCOMPARE(global("UsrName").toString(), QStringLiteral("Second"));
    QCOMPARE(global("ProgramEntered").variant().toInt(), 1);
    // Waited for, as the splash may go only once the event loop runs; the checks above must hold
    // as soon as the click returns.
    QTRY_VERIFY(!splash.isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
}

// A change of database shows the form again: a count changed meanwhile (a
// restore, an import) shows there, and the row picked last stays picked.
void TestKVForm::shownAgainListsTheCountsOfNow()
{
    makeDatabases({ "USR1", "Second" });
    writeFile(users() + "Second/SecondLOOP.DAT", "40");
    m_form = std::make_unique<KVForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const int second = databaseFolders().indexOf("Second");
    QCOMPARE(combo()->itemText(second), QString("   (Second, 40 RMs, 0 Formulas)"));
    combo()->setCurrentIndex(second);
    m_form->hide();

    writeFile(users() + "Second/SecondLOOP.DAT", "12");
    // A third folder appears while the form is hidden, so the second show has to read the folders
    // again and not just the counts.
    QVERIFY(QDir().mkpath(users() + "USR3"));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(combo()->count(), 3);
    // Looked up again because USR3 may stand before Second and shift its row.
    const int again = databaseFolders().indexOf("Second");
    QCOMPARE(combo()->itemText(again), QString("   (Second, 12 RMs, 0 Formulas)"));
    QCOMPARE(combo()->currentIndex(), again);
    auto *presenter = qobject_cast<KVPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("KVPresenter")));
    QVERIFY(presenter);
    QCOMPARE(presenter->selected(), QStringLiteral("Second"));
}

void TestKVForm::returnEnters()
{
    makeDatabases({ "USR1" });
    WindowDouble window;
    m_form = std::make_unique<KVForm>();
    m_form->setMainWindow(&window);
    m_form->show();
    // Waits for the active window, not just an exposed one, because a key press follows. No splash
    // is set here: the form must also enter without one.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form.get(), Qt::Key_Return);
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!m_form->isVisible());
}

void TestKVForm::leaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

void TestKVForm::leaving()
{
    QFETCH(QString, how);
    makeDatabases({ "USR1" });
    WindowDouble window;
    // Shown beforehand, so that its being hidden at the end proves that leaving closed it.
    window.show();
    SplashScreen2 splash(splashPicture(), Qt::SplashScreen);
    m_form = std::make_unique<KVForm>();
    m_form->setMainWindow(&window);
    m_form->setSplash(&splash);
    splash.show();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
    bool quitAsked = false;
    // The quit ends the next loop run; a running loop shows it was asked.
    QTimer::singleShot(0, [&] {
        if (how == "cancel")
            QTest::mouseClick(m_form->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
        else
            m_form->close();
        // Fallback for a form that asks for no quit: exec() then ends with 1 after two seconds. A
        // quit ends it with 0, which is how the two are told apart.
        QTimer::singleShot(2000, [] { QCoreApplication::exit(1); });
    });
    quitAsked = QCoreApplication::exec() == 0;
    QVERIFY(quitAsked);
    QVERIFY(!window.isVisible());
    QVERIFY(!splash.isVisible());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
}

void TestKVForm::declinedExitKeepsTheProgram()
{
    makeDatabases({ "USR1" });
    WindowDouble window;
    // The window is never shown here, but close() sends the close event to a hidden widget too, so
    // the refusal still counts.
    window.refuseClose = true;
    m_form = std::make_unique<KVForm>();
    m_form->setMainWindow(&window);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    QTimer::singleShot(0, [&] {
        QTest::mouseClick(m_form->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    });
    // The 7 can come only from the timer above; a quit would have ended the loop earlier with 0.
    QCOMPARE(QCoreApplication::exec(), 7);
    QVERIFY(m_form->isVisible());
}

void TestKVForm::errorBoxWhileHidden()
{
    makeDatabases({ "USR1" });
    m_form = std::make_unique<KVForm>();
    QVERIFY(!m_form->isVisible());
    global("ErrorCaption") = QStringLiteral("Database trouble");

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    poll.setInterval(20);
    // The box runs its own event loop inside the assignment to ErrorP below, so the test cannot go
    // on to answer it. This timer fires within that loop, reads the box and accepts it.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    poll.start();
    // The caption is set before this, since this assignment opens the box. The comparisons follow
    // without waiting, so the box must have been answered when it returns; if none came, title and
    // text are still empty and the comparisons fail.
    global("ErrorP") = QStringLiteral("The materials file cannot be read.");
    QCOMPARE(title, QStringLiteral("Database trouble"));
    QCOMPARE(text, QStringLiteral("The materials file cannot be read."));
    QCOMPARE(icon, QMessageBox::Critical);
}

BRELVIK_TEST_MAIN(TestKVForm)
#include "tst_kvform.moc"
