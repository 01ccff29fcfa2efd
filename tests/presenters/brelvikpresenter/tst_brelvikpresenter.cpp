/*
 * Changes Values, clicks buttons or replaces the main presenter, then checks the captions, paths,
 * grid contents, settings and files that should follow. The composition root is built once, in
 * initTestCase, and its Values, Commands and settings are singletons that live through the whole
 * run. The tests run in the order of their declaration and build on that shared state, so several
 * of them put back what they changed, and moving one can break another. Where a presenter's start
 * or end is the subject, the bound presenter is deleted and a new form binds the next one.
 */
#include "../../app/BuilderTestSupport.h"

#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "BrelvikPresenter.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Currency.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "Formula.h"
#include "HttpService.h"
#include "IFormulasService.h"
#include "LogCapture.h"
#include "MainForm.h"
#include "StartedPresenter.h"
#include "OpenFormulaFromDb.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TranslationsManager.h"
#include "UndoStack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Saves an empty formula in the current database's formula store.
void saveFormula(const QString &code, const QString &name)
{
    // The folder belongs to the database chosen at the moment and may not exist yet, so a caller
    // picks the database first. A failed check here leaves this helper alone; the calling test
    // runs on, marked as failed.
    QVERIFY(QDir().mkpath(globalText("FormulasDir")));
    Formula formula(name, code);
    QVERIFY(formulasService()->saveFormula(formula));
}

// A materials store whose "saved as modified" answer the test sets.
class ModifiedStore : public FakeMaterialsStore
{
public:
    // To be set before the presenter is deleted: destructorDeletesHistory expects this answer to
    // decide whether new backup generations are made.
    bool modified = false;
    bool wasModified() override { return modified; }
};

} // namespace

// The main presenter bound from a form as the main window binds it, over the
// composition root's Values, Commands and services.
class TestBrelvikPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void columnCommandsAndValues();
    void undoAndRedoStartDisabled();
    void formulaNameTitlesColumnCommands();
    void defaults_data();
    void defaults();
    void settingsAreKept();
    void quickStartNotifiesEveryPress();
    void networkThreadAtLowPriority();
    void pathsFollowTheDataDirectory();
    void splashShowsMaterialsProgress();
    void usrNameReplaysHistoryAndRefreshesCurrency();
    void storedPriceFactorBelowOne_data();
    void storedPriceFactorBelowOne();
    void missingGridIsLoggedAndInitGoesOn();
    void destructorDeletesHistory_data();
    void destructorDeletesHistory();

private:
    // Deletes the bound presenter and its form and binds a new one.
    void rebind(bool withGrid = true);

    // Declared before the form, so the program folder is removed after the form is gone.
    QTemporaryDir m_program;
    std::unique_ptr<MainForm> m_form;
};

void TestBrelvikPresenter::initTestCase()
{
    constructRoot(m_program.path());
    // A QVERIFY that fails inside constructRoot returns from that function alone, so the failure
    // has to be asked for here before a form is bound over a half-built root.
    if (QTest::currentTestFailed())
        return;
    m_form = std::make_unique<MainForm>();
    QVERIFY(m_form->presenter());
    QVERIFY(m_form->gridModel());
    // The data-directory presenter's first pass.
    QTRY_COMPARE(globalText("StockDir"), globalText("Directory") + "Stock/");
}

void TestBrelvikPresenter::rebind(bool withGrid)
{
    // The presenter goes first, while the form and its grid model still exist for its destructor.
    // The explicit reset matters too: assigning the new form directly would construct it while the
    // old one was still bound to the same Commands.
    delete m_form->presenter();
    m_form.reset();
    m_form = std::make_unique<MainForm>(withGrid);
    QVERIFY(m_form->presenter());
}

void TestBrelvikPresenter::undoAndRedoStartDisabled()
{
    QCOMPARE(m_form->caption("Undo"), QString("Can't undo"));
    QCOMPARE(m_form->caption("Redo"), QString("Can't redo"));
    QVERIFY(!m_form->buttons["Undo"]->isEnabled());
    QVERIFY(!m_form->buttons["Redo"]->isEnabled());

    // An edit makes undo possible, its undo makes redo possible.
    FormulaGridModel *grid = m_form->gridModel();
    // The command names the formula by its code, so the formula has to be in the store before the
    // push, which opens it in column 1 at once.
    saveFormula("ROS00001", "New rose");
    grid->undoStack()->push(
        new OpenFormulaFromDb("Create formula", grid, 1, "ROS00001", "New rose"));
    QCOMPARE(grid->formulaCode(1), QString("ROS00001"));
    QCOMPARE(m_form->caption("Undo"), QString("Undo Create formula"));
    QVERIFY(m_form->buttons["Undo"]->isEnabled());
    // Clicking the bound button, rather than calling the stack, also covers the way from button to
    // Command to undo stack.
    QTest::mouseClick(m_form->buttons["Undo"], Qt::LeftButton);
    QCOMPARE(grid->formulaCode(1), QString());
    QCOMPARE(m_form->caption("Undo"), QString("Can't undo"));
    QVERIFY(!m_form->buttons["Undo"]->isEnabled());
    QCOMPARE(m_form->caption("Redo"), QString("Redo Create formula"));
    QVERIFY(m_form->buttons["Redo"]->isEnabled());
    // Drops the undone step, which could still be redone, so that the shared form goes to the next
    // test with an empty stack.
    grid->undoStack()->clear();
}

void TestBrelvikPresenter::columnCommandsAndValues()
{
    // Columns count from 1, and %1 takes the column number: "CalculateTotal%1" becomes
    // CalculateTotal10 for the last one.
    for (int n = 1; n <= 10; ++n) {
        for (const char *pattern : { "CalculateTotal%1", "PrintFormulaMono%1", "PdfFormulaMono%1",
                                     "ExportFormulaKVO%1", "ExportFormulaCSV%1",
                                     "PreviewFormula%1", "OrderSample%1" }) {
            const QString name = QString::fromLatin1(pattern).arg(n);
            Command *c = findCommand(name);
            QVERIFY2(c, qPrintable(name));
            QCOMPARE(c->objectName(), name);
        }
        // The sample-order page wires these, not the main presenter.
        QVERIFY(!QObject::disconnect(findCommand(QString("OrderSample%1").arg(n)),
                                     &Command::triggered, m_form->presenter(), nullptr));
        // There is no MixFrom1, so for n = 1 both sides are false; from 2 to 10 both are true.
        QCOMPARE(findCommand(QString("MixFrom%1").arg(n)) != nullptr, n >= 2);

        Value *name = Singleton<ValueRepository>::instance()->find(QString("FormulaName%1").arg(n));
        QVERIFY(name);
        QCOMPARE(name->toString(), QString("Formula '%1'").arg(n));
        QCOMPARE(name->objectName(), QString::number(n));
    }
    QCOMPARE(globalText("FormulaColumnsCount"), QString("10"));
    QCOMPARE(m_form->caption("SetFilterDelay"), QString("Filter delay (900 ms)"));
    QCOMPARE(m_form->caption("SetLinesPerPage"), QString("Print Formula Lines/page 35"));
    QCOMPARE(m_form->caption("RoundOffValue"), QString("Round off Formula '1' Value 100"));
    QCOMPARE(m_form->caption("SetFontFamily"), QString("Font family ()"));
    QCOMPARE(m_form->gridModel()->roundOffValue(), 100.0);
    // The Value carries the grid model's address as a 64-bit number, so it must equal the pointer
    // of the model the form's table shows.
    QCOMPARE(global("FormulaGrid").variant().toULongLong(),
             quint64(quintptr(m_form->gridModel())));
    QVERIFY(global("MaterialsList").variant().toULongLong() != 0);
}

void TestBrelvikPresenter::formulaNameTitlesColumnCommands()
{
    // The spies have to exist before the Value changes, since they count from their creation on.
    // The name PrintFormulaMono1 is a prefix of PrintFormulaMono10, so a loose match of names
    // would show up in the spy on column 1.
    QSignalSpy print(findCommand("PrintFormulaMono10"), &Command::textChanged);
    QSignalSpy mix(findCommand("MixFrom10"), &Command::textChanged);
    QSignalSpy sort(findCommand("SortFormula10"), &Command::textChanged);
    QSignalSpy otherColumn(findCommand("PrintFormulaMono1"), &Command::textChanged);
    global("FormulaName10") = QString("ROSE ROS00001");
    QCOMPARE(print.count(), 1);
    QCOMPARE(print.at(0).at(0).toString(), QString("Print Formula '&10' ROSE ROS00001"));
    QCOMPARE(mix.at(0).at(0).toString(), QString(".. from formula '&10' ROSE ROS00001"));
    QCOMPARE(sort.at(0).at(0).toString(), QString("by '&10' ROSE ROS00001"));
    QCOMPARE(otherColumn.count(), 0);

    // Column 1 has no mixing command to title.
    QSignalSpy total(findCommand("CalculateTotal1"), &Command::textChanged);
    global("FormulaName1") = QString("FIRST");
    QCOMPARE(total.at(0).at(0).toString(), QString(".. for Formula '&1' FIRST"));
    QVERIFY(!findCommand("MixFrom1"));
}

void TestBrelvikPresenter::defaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The Values are compared as text. The rows hold as long as no earlier test changes them;
    // settingsAreKept, which writes LinesPerPage, runs later and sets it back to 35.
    QTest::newRow("FilterDelay") << "FilterDelay" << "900";
    QTest::newRow("LinesPerPage") << "LinesPerPage" << "35";
    QTest::newRow("GridRowHeight") << "GridRowHeight" << "100";
    QTest::newRow("FontSize") << "FontSize" << "100";
    QTest::newRow("RoundOff") << "RoundOff" << "100";
    QTest::newRow("PriceFactor") << "PriceFactor" << "1";
    QTest::newRow("WS") << "WS" << "1";
    QTest::newRow("CompanyName") << "CompanyName" << "Kestova";
    QTest::newRow("CompanyWebSite") << "CompanyWebSite" << "https://www.brelvik.example/";
    QTest::newRow("ShippingPhone") << "ShippingPhone" << "Tel:";
    QTest::newRow("NoteBias") << "NoteBias" << "1.5";
    QTest::newRow("RespectIFRA") << "RespectIFRA" << "true";
    // Yesterday, worked out when the table is built. The row below likewise reads its expected
    // folder from another Value, as DocDir differs between machines.
    QTest::newRow("NextUpdate") << "NextUpdate"
                                << QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    QTest::newRow("LastSaveDirectory") << "LastSaveDirectory" << globalText("DocDir");
}

void TestBrelvikPresenter::defaults()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(globalText(name), expected);
}

void TestBrelvikPresenter::settingsAreKept()
{
    // The change must reach the settings at once, without a save call. The default is put back at
    // the end, because missingGridIsLoggedAndInitGoesOn expects 35 in the caption of a newly bound
    // form.
    global("LinesPerPage") = 42;
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("LinesPerPage").toInt(), 42);
    global("LinesPerPage") = 35;
}

void TestBrelvikPresenter::quickStartNotifiesEveryPress()
{
    // valueChanged is overloaded, hence qOverload. Both clicks set the same 7, so a Value that
    // signalled on a real change alone would give one signal instead of two.
    QSignalSpy selected(&global("QuickStartSelect"), qOverload<int>(&Value::valueChanged));
    QTest::mouseClick(m_form->buttons["QS_7"], Qt::LeftButton);
    QTest::mouseClick(m_form->buttons["QS_7"], Qt::LeftButton);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(0).at(0).toInt(), 7);
    QCOMPARE(selected.at(1).at(0).toInt(), 7);
}

void TestBrelvikPresenter::networkThreadAtLowPriority()
{
    auto *thread = Singleton<BackgroundThread<HttpService>>::instance();
    // The wait comes first because QThread reports InheritPriority for a thread that isn't
    // running; once the object exists, the thread has started.
    QTRY_VERIFY(thread->object() != nullptr);
    QCOMPARE(thread->priority(), QThread::LowPriority);
}

// The data-directory presenter made by the main presenter follows the sources.
void TestBrelvikPresenter::pathsFollowTheDataDirectory()
{
    const QString d = globalText("Directory");
    QTRY_COMPARE(globalText("StockDir"), d + "Stock/");
    QCOMPARE(m_form->presenter()->findChildren<Presenter *>("DirectoriesPresenter").size(), 1);
    QTRY_COMPARE(global("CurrentPicture").variant(), QVariant(101));
    const QStringList searched = Singleton<TranslationsManager>::instance()->searchPaths();
    QVERIFY(searched.contains(globalText("SharedDir") + "/Translations/"));
    QVERIFY(searched.contains(d + "/Translations/"));
    QCOMPARE(Singleton<TranslationsManager>::instance()->applicationName(), QString("brelvik"));
    QVERIFY(QFileInfo(d + "User/USR1/FORMULAS").isDir());
}

void TestBrelvikPresenter::splashShowsMaterialsProgress()
{
    BrelvikPresenter *p = m_form->presenter();
    // The fraction is cut off, not rounded: 42.7 shows as 42. After 98 the text is still the
    // percentage at first and turns to "Initialization..." later, from the event loop, hence the
    // waiting comparison at the end.
    p->materialsProgress(42.7);
    QCOMPARE(globalText("SplashText"), QString("Loading materials: 42 %"));
    p->materialsProgress(98);
    QCOMPARE(globalText("SplashText"), QString("Loading materials: 98 %"));
    QTRY_COMPARE(globalText("SplashText"), QString("Initialization..."));
}

// After an abnormal end the database's history is still there; choosing the
// database replays it into the grid.
void TestBrelvikPresenter::usrNameReplaysHistoryAndRefreshesCurrency()
{
    // Before the main window is set up a database change leaves the grid alone
    // (the paths follow it all the same).
    UndoStack *stack = m_form->gridModel()->undoStack();
    const QString before = stack->fileName();
    // Precondition of the first half: no earlier test may have set Initialized, or the change of
    // UsrName below would reach the grid straight away.
    QCOMPARE(global("Initialized").variant().toInt(), 0);
    global("UsrName") = QString("LAB");
    QCOMPARE(stack->fileName(), before);
    const QString database = globalText("Directory") + "User/LAB/";
    QCOMPARE(globalText("FormulasDir"), database + "FORMULAS/");

    const QString history = database + "HISTORY.DAT";
    saveFormula("LAB00001", "Lab rose");
    {
        // Plays the earlier session: pushing a step on a stack with a file name writes that step
        // to the history file. The scope ends this model before the file is replayed. The formula
        // was saved in LAB beforehand, since the replay opens it by its code.
        FormulaGridModel earlier;
        earlier.undoStack()->setFileName(history);
        earlier.undoStack()->push(
            new OpenFormulaFromDb("Create formula", &earlier, 1, "LAB00001", "Lab rose"));
    }
    QVERIFY(QFileInfo::exists(history));
    {
        // QSettings writes its pending changes at the latest when it is destroyed, so the scope
        // makes sure the file is complete before the presenter reads it.
        QSettings currency(database + "CurrencySettings.ini", QSettings::IniFormat);
        currency.setValue("StoredCurrencySign", "EUR");
        currency.setValue("DisplayedCurrencySign", "GBP");
        currency.setValue("ExchangeRate", 2);
    }

    // The history and the currency file must be in place by now, because this assignment makes the
    // presenter apply the database.
    global("Initialized") = 1;
    // The database chosen before the initialisation is applied now, once.
    QCOMPARE(stack->fileName(), history);
    QCOMPARE(m_form->gridModel()->formulaCode(1), QString("LAB00001"));
    const int replayed = stack->count();
    QCOMPARE(m_form->caption("SetGridRowHeight"), QString("&Grid Row Reight 100%"));
    QCOMPARE(m_form->caption("SetFontSize"), QString("&Font size 100%"));
    QCOMPARE(globalText("SplashText"), QString());

    // Made after the database was applied for the first time, so the counts of 1 below belong to
    // the second choice alone. That choice sets the name UsrName already has and must take effect
    // all the same.
    QSignalSpy title(findCommand("SetCurrencySign"), &Command::textChanged);
    QSignalSpy updateMU(findCommand("UpdateMU"), &Command::triggered);
    global("UsrName") = QString("LAB");

    FormulaGridModel *grid = m_form->gridModel();
    QCOMPARE(grid->undoStack()->fileName(), history);
    QCOMPARE(grid->formulaCode(1), QString("LAB00001"));
    QCOMPARE(grid->formulaName(1), QString("Lab rose"));
    // Choosing it again replays the history anew, not on top of the first time.
    QCOMPARE(grid->undoStack()->count(), replayed);

    Currency *currency = Singleton<Currency>::instance();
    QCOMPARE(currency->displayedSign(), QString("GBP"));
    QCOMPARE(currency->exchangeRate(), 2.0);
    // The stored sign is the setting's, not the file's.
    QCOMPARE(currency->storedSign(), QString("$"));
    QCOMPARE(title.count(), 1);
    // The first sign comes from the setting and the second from the file: "$" and "GBP" give
    // ($/GBP). The EUR written to the file must not appear.
    QCOMPARE(title.at(0).at(0).toString(), QString("&Currency Sign ($/GBP)"));
    QCOMPARE(updateMU.count(), 1);

    // A database name that leads out of the databases' folder keeps no
    // history there, and replays none from there.
    grid->undoStack()->clear();
    QVERIFY(QDir().mkpath(globalText("Directory") + "Outside"));
    const QString outside = globalText("Directory") + "Outside/HISTORY.DAT";
    {
        // Puts a real history with one step where "../Outside", taken from the User folder, would
        // lead. If it were replayed, the count below would be 1 and not 0; the bytes are compared
        // to show that the file was left as it was.
        FormulaGridModel elsewhere;
        elsewhere.undoStack()->setFileName(outside);
        elsewhere.undoStack()->push(
            new OpenFormulaFromDb("Create formula", &elsewhere, 1, "LAB00001", "Lab rose"));
    }
    const QByteArray left = fileBytes(outside);
    QVERIFY(!left.isEmpty());
    global("UsrName") = QString("../Outside");
    // An empty file name means that the stack keeps no history on disk.
    QVERIFY(grid->undoStack()->fileName().isEmpty());
    QCOMPARE(grid->undoStack()->count(), 0);
    QCOMPARE(fileBytes(outside), left);

    grid->undoStack()->clear();
    // The destructor test looks for the history and data files of USR1, so that database has to be
    // the current one again.
    global("UsrName") = QString("USR1");
}

void TestBrelvikPresenter::storedPriceFactorBelowOne_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("caption");
    // Zero and negative factors fall back to 1, whereas 1.25 is kept.
    QTest::newRow("zero") << QVariant(0) << "1" << "Price Factor (1)";
    QTest::newRow("negative") << QVariant(-2) << "1" << "Price Factor (1)";
    QTest::newRow("kept") << QVariant(1.25) << "1.25" << "Price Factor (1.25)";
}

void TestBrelvikPresenter::storedPriceFactorBelowOne()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    QFETCH(QString, caption);
    // Written before rebind(), because the new presenter reads the setting when it starts.
    Singleton<BrelvikConfig>::instance()->settings()->setValue("PriceFactor", stored);
    rebind();
    QCOMPARE(globalText("PriceFactor"), expected);
    QCOMPARE(m_form->caption("EditPriceFactor"), caption);
    // The corrected factor is also written back: a stored -2 reads as 1 afterwards.
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("PriceFactor").toString(),
             expected);
}

void TestBrelvikPresenter::missingGridIsLoggedAndInitGoesOn()
{
    // Has to exist before rebind(), since the message is logged while the form is being bound.
    LogCapture log;
    rebind(false);
    QCOMPARE(log.containing("Critical error: No model for formula grid!").size(), 1);
    QCOMPARE(log.containing("Critical error: No model for materials!").size(), 0);
    QCOMPARE(m_form->caption("Undo"), QString("Can't undo"));
    QCOMPARE(m_form->caption("SetFilterDelay"), QString("Filter delay (900 ms)"));
    QCOMPARE(m_form->caption("SetLinesPerPage"), QString("Print Formula Lines/page 35"));
    QCOMPARE(m_form->presenter()->findChildren<Presenter *>("DirectoriesPresenter").size(), 1);
    rebind();
}

void TestBrelvikPresenter::destructorDeletesHistory_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("material saved as modified") << true;
    QTest::newRow("nothing saved") << false;
}

// A normal end deletes the history; backup generations of the database's
// files go to its recovery folder only when something was saved.
void TestBrelvikPresenter::destructorDeletesHistory()
{
    QFETCH(bool, modified);
    ModifiedStore store;
    store.modified = modified;
    IRMService *previous = rmService();
    // The presenter's destructor will ask this local store, so the pointer must be set before the
    // delete and put back before the store goes out of scope.
    setRmService(&store);

    QTemporaryDir recoveryRoot;
    const QString recovery = recoveryRoot.path() + "/Recovery/USR1/";
    global("RecoveryDir") = recovery;
    const QString materials = globalText("MaterialsFile");
    const QString formulas = globalText("FormulasFile");
    const QString formulasDir = globalText("FormulasDir");
    QVERIFY(formulasDir.endsWith('/'));
    QVERIFY(QDir().mkpath(formulasDir));
    // Each file holds its own name as its content, so the text found in a backup generation tells
    // which file it was copied from.
    for (const QString &path : { materials, formulas, formulasDir + "ROS00001.KVF" }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QFileInfo(path).fileName().toUtf8());
    }
    // Two generations from an earlier day are kept: the oldest goes.
    global("MaxBackupCount") = 2;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const char *generation : { "000", "001" }) {
        const QString g = QString::fromLatin1(generation);
        QVERIFY(QDir().mkpath(recovery + "FORMULAS." + g));
        for (const QString &path : { recovery + "USR1." + g, recovery + "USR1FORM." + g,
                                     recovery + "FORMULAS." + g + "/OLD00001.KVF" }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("generation " + g.toLatin1());
            // Unwritten data would reach the disk after setFileTime and move the modification time
            // back to now.
            file.flush();
            QVERIFY(file.setFileTime(yesterday, QFileDevice::FileModificationTime));
        }
    }

    const QString history = globalText("Directory") + "User/USR1/HISTORY.DAT";
    {
        QFile file(history);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left over");
    }

    // Only the presenter ends here; its form stays until the checks are done. The history must be
    // gone in both rows of the table, whatever the store answers.
    delete m_form->presenter();
    QVERIFY(!QFileInfo::exists(history));
    QVERIFY(!QFileInfo::exists(recovery + "USR1.002"));
    if (modified) {
        // With room for two generations, old 000 is dropped, old 001 becomes 000, and the current
        // files are copied into 001. Hence 000 now reads "generation 001" and 001 holds
        // "USR1.DAT".
        QCOMPARE(fileText(recovery + "USR1.000"), QString("generation 001"));
        QCOMPARE(fileText(recovery + "USR1.001"), QString("USR1.DAT"));
        QCOMPARE(fileText(recovery + "USR1FORM.001"), QString("USR1FORM.DAT"));
        QCOMPARE(fileText(recovery + "FORMULAS.001/ROS00001.KVF"), QString("ROS00001.KVF"));
    } else {
        // Nothing was saved, so both old generations keep their numbers and contents and no
        // formula file is copied.
        QCOMPARE(fileText(recovery + "USR1.000"), QString("generation 000"));
        QCOMPARE(fileText(recovery + "USR1.001"), QString("generation 001"));
        QVERIFY(!QFileInfo::exists(recovery + "FORMULAS.001/ROS00001.KVF"));
    }
    global("MaxBackupCount") = 9;
    // The store's pointer goes back before a new presenter is bound. The form is then replaced by
    // hand, because rebind() begins by deleting the presenter, which is already gone.
    setRmService(previous);
    m_form.reset();
    m_form = std::make_unique<MainForm>();
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file
// and not in a header.
BRELVIK_TEST_MAIN(TestBrelvikPresenter)

#include "tst_brelvikpresenter.moc"
