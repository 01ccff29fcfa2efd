/*
 * Drives the form that edits the design wizard's definitions, with real clicks, typed cells and
 * answered dialogs. A factory creates the page, a connector joins it to its presenter, and the
 * presenter moves data between the list, the letter grid and an INI file through the key-value
 * store. Tests check the two models, the buttons, the shared status and error texts, and what the
 * file holds. Each test gets its own directory, store and page, built in that order and taken down
 * in reverse.
 */
#include "../OdourGridTable.h"
#include "AutoConnector.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "HighDpi.h"
#include "KVFileDatabase.h"
#include "ModalAnswer.h"
#include "ODWModel.h"
#include "RequiredChild.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SpinBoxDelegate.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"
#include "WDPresenter.h"
#include "WizardDefinitions.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The presenter leaves its status and error messages in these shared values, which is where the
// tests read them.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Call this before the click that opens the dialog: the click does not return until the dialog is
// closed.
void answerText(const QString &text)
{
    whenModal([text](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        input->setTextValue(text);
        input->accept();
    });
}

// `shown` is filled while the dialog is open, so the string has to live until the click that
// opened it returns. Title and text are joined by a bar, to be compared in one go.
void answerQuestion(QMessageBox::StandardButton button, QString *shown = nullptr)
{
    whenModal([button, shown](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        if (shown)
            *shown = box->windowTitle() + " | " + box->text();
        // The box must contain the requested button, as button() returns null for one it does not
        // have.
        box->button(button)->click();
    });
}

// The two GOD groups belong to the wizard and must not be listed. Both definitions sum to 100, and
// ROSE also has the key "lower", which is no letter and must not reach the grid.
const QByteArray definitionsFile = "[GODSynonyms]\nCEDAR=VETIVER\n\n[GODVariables]\nWeight=2\n\n"
                                   "[ROSE]\nR=80\nM=20\nlower=5\n\n[VETIVER]\nW=70\nE=30\n";

} // namespace

class TestWizardDefinitions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<KVFileDatabase> store;
    // Declared last, so it is also destroyed first, before the store and the directory that the
    // store's files are in.
    std::unique_ptr<WizardDefinitions> page;

    QString ini() const { return dir->filePath("godwizard.ini"); }
    template<class T> T *child(const char *name) const { return requiredChild<T>(page.get(), name); }
    // Looked up by name on each call, because cleanup deletes the presenter and the next test
    // works with another one.
    WDPresenter *presenter() const
    {
        return qobject_cast<WDPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("WDPresenter"));
    }
    // Taken from the view itself, so its indexes can be handed to that view without mapping.
    ODWModel *list() const
    {
        return qobject_cast<ODWModel *>(child<QListView>("listView")->model());
    }
    GODGridModel *grid() const
    {
        return qobject_cast<GODGridModel *>(child<QTableView>("tableView")->model());
    }
    QPushButton *newButton() const { return child<QPushButton>("pushButton_2"); }
    QPushButton *removeButton() const { return child<QPushButton>("pushButton_3"); }
    QPushButton *saveButton() const { return child<QPushButton>("pushButton_4"); }
    QPushButton *scaleButton() const { return child<QPushButton>("pushButton"); }
    // Opens the settings anew on each call, so the answer reflects the file after the latest save;
    // it includes the wizard's own groups.
    QStringList groups() const { return QSettings(ini(), QSettings::IniFormat).childGroups(); }
    QStringList keysOf(const QString &group) const
    {
        QSettings settings(ini(), QSettings::IniFormat);
        settings.beginGroup(group);
        QStringList keys = settings.childKeys();
        // Sorted so that the comparisons do not depend on the order of keys.
        keys.sort();
        return keys;
    }
    void create(const QString &name)
    {
        // The answer is arranged first, since click() blocks while the name dialog is open.
        answerText(name);
        newButton()->click();
    }
    // Clicks the middle of the row as a user would, so the row has to exist and be visible in the
    // viewport.
    void select(int row)
    {
        QListView *view = child<QListView>("listView");
        const QModelIndex index = list()->index(row, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // The grid shows the letters in two blocks of 13 rows, with values in columns 1 and 3. 'E' -
    // 'A' is 4 and goes to row 4, column 1; 'W' - 'A' is 22 and goes to row 9, column 3.
    void type(int letter, double number)
    {
        typeIntoCell(child<QTableView>("tableView"),
                     grid()->index(letter % 13, letter < 13 ? 1 : 3), number);
    }
    // Gives -1 when no row is current.
    int selectedRow() const { return child<QListView>("listView")->currentIndex().row(); }

private slots:
    void init();
    void cleanup();

    void listsTheDefinitionsOnly();
    void duplicateSelectsTheListedOne_data();
    void duplicateSelectsTheListedOne();
    void newEditScaleSave();
    void scaledDefinitionCanBeSaved();
    void allZeroSavesNoLetter();
    void removeAsksFirst();
    void refusedNames_data();
    void refusedNames();
    void recreatingReloadsFromTheFile();
    void missingModelsAreLogged();
    void formSettings();
    void rowHeights_data();
    void rowHeights();
};

void TestWizardDefinitions::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QFile file(ini());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(definitionsFile);
    // Closed before the store is made, so that the content is flushed to disk by then.
    file.close();
    store = std::make_unique<KVFileDatabase>(ini(), dir->filePath("stock"),
                                             dir->filePath("MeasureUnits.ini"),
                                             dir->filePath("CurrencySettings.ini"));
    // The store has to be in place before the page is connected, because the definitions are read
    // through it. The message texts below outlive a test, so they are emptied to keep an old
    // message from satisfying a check.
    setKvDatabase(store.get());
    *global("Status") = QString();
    *global("Error") = QString();
    *global("ErrorCaption") = QString();

    QWidget *created = Singleton<Factory<QWidget>>::instance()->create("WizardDefinitions");
    QVERIFY(qobject_cast<WizardDefinitions *>(created));
    page.reset(static_cast<WizardDefinitions *>(created));
    page->setProperty("NeedsInputHandler", true);
    Singleton<AutoConnector>::instance()->uiConnector(page.get(), true);
    page->resize(529, 468);
    page->show();
    // Mouse clicks need a window that is shown and laid out, or visualRect() would not match the
    // rows.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QVERIFY(presenter());
    // The first selection call finds no index.
    QTRY_VERIFY(!saveButton()->isEnabled());
    // The button states may change only once the event loop has run, hence the retries.
    QTRY_VERIFY(!removeButton()->isEnabled());
    QTRY_VERIFY(!scaleButton()->isEnabled());
}

// The page goes first because its views use the models. The presenter is deleted separately, and
// the service pointer is cleared before the store behind it is destroyed. Deleting a null
// presenter does nothing, so this also works after a failed init.
void TestWizardDefinitions::cleanup()
{
    page.reset();
    delete presenter();
    setKvDatabase(nullptr);
    store.reset();
    dir.reset();
}

void TestWizardDefinitions::listsTheDefinitionsOnly()
{
    QStringList names = list()->names();
    names.sort();
    QCOMPARE(names, QStringList({ "ROSE", "VETIVER" }));
    // No definition is selected at the start, so the grid is empty.
    QVERIFY(grid()->odosets().isNull());

    const int rose = list()->indexOf("ROSE");
    select(rose);
    QCOMPARE(presenter()->definitionName(), QString("ROSE"));
    QCOMPARE(grid()->rowData('R' - 'A'), 80.0);
    QCOMPARE(grid()->rowData('M' - 'A'), 20.0);
    // 80 + 20; had the key "lower" been read as a value, the total would be 105.
    QCOMPARE(grid()->total(), 100.0);
    QVERIFY(removeButton()->isEnabled());
    QVERIFY(scaleButton()->isEnabled());
    // Filling the grid from the file is not an edit, so Save stays off.
    QVERIFY(!saveButton()->isEnabled());
}

void TestWizardDefinitions::duplicateSelectsTheListedOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("other case") << "rose";
    QTest::newRow("blanks around") << " Rose ";
}

void TestWizardDefinitions::duplicateSelectsTheListedOne()
{
    QFETCH(QString, name);
    // Another definition is selected first, so the jump to ROSE can be seen.
    select(list()->indexOf("VETIVER"));
    // Names are compared without case and outer blanks. A match adds no row but reports the error
    // and selects the definition already listed.
    create(name);
    QCOMPARE(global("ErrorCaption")->toString(), QString("Wizard Definitions"));
    QCOMPARE(global("Error")->toString(), QString("Definition with such name already exists."));
    QCOMPARE(list()->rowCount(), 2);
    QCOMPARE(selectedRow(), list()->indexOf("ROSE"));
    QCOMPARE(presenter()->definitionName(), QString("ROSE"));
    QCOMPARE(grid()->rowData('R' - 'A'), 80.0);
}

void TestWizardDefinitions::newEditScaleSave()
{
    create("Amber");
    QCOMPARE(list()->rowCount(), 3);
    QCOMPARE(list()->names().last(), QString("Amber"));
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(global("Status")->toString(), QString("Created new definition Amber"));
    QVERIFY(grid()->odosets().isNull());
    QVERIFY(!saveButton()->isEnabled());
    // A new definition exists just in the list until it is saved.
    QVERIFY(!groups().contains("Amber"));

    type(0, 10);
    QVERIFY(saveButton()->isEnabled());
    type(2, 30);
    // The sum is 10 + 30 = 40, so A becomes 10 / 40 = 25 % and C 30 / 40 = 75 %.
    scaleButton()->click();
    QCOMPARE(grid()->index(0, 1).data().toString(), QString("25.00"));
    QCOMPARE(grid()->index(2, 1).data().toString(), QString("75.00"));
    QCOMPARE(grid()->index(GODGridModel::TotalRow, 3).data().toDouble(), 100.0);
    QCOMPARE(global("Status")->toString(), QString("Sum total changed to 100% for Amber"));
    // Scaling changed the numbers, so there is still something to save.
    QVERIFY(saveButton()->isEnabled());

    saveButton()->click();
    QVERIFY(!saveButton()->isEnabled());
    QCOMPARE(global("Status")->toString(), QString("Definitions for Amber saved"));
    QVERIFY(groups().contains("Amber"));
    // Letters that are zero get no key.
    QCOMPARE(keysOf("Amber"), QStringList({ "A", "C" }));
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("Amber/C").toDouble(), 75.0);
    // The wizard's own groups are untouched.
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("GODSynonyms/CEDAR").toString(),
             QString("VETIVER"));
}

void TestWizardDefinitions::scaledDefinitionCanBeSaved()
{
    // ROSE already sums to 100: scaling changes nothing and Save stays off.
    select(list()->indexOf("ROSE"));
    scaleButton()->click();
    QVERIFY(!saveButton()->isEnabled());

    create("Amber");
    type(0, 10);
    type(2, 30);
    // Saved unscaled, so the file holds 10 and 30.
    saveButton()->click();
    QVERIFY(!saveButton()->isEnabled());
    // Going to ROSE and back loads Amber again, so the change that turns Save on afterwards comes
    // from scaling alone.
    select(list()->indexOf("ROSE"));
    select(list()->indexOf("Amber"));
    QCOMPARE(grid()->rowData(2), 30.0);
    QVERIFY(!saveButton()->isEnabled());
    scaleButton()->click();
    QCOMPARE(grid()->rowData(2), 75.0);
    QVERIFY(saveButton()->isEnabled());
    saveButton()->click();
    QCOMPARE(QSettings(ini(), QSettings::IniFormat).value("Amber/C").toDouble(), 75.0);
}

void TestWizardDefinitions::allZeroSavesNoLetter()
{
    select(list()->indexOf("VETIVER"));
    type('W' - 'A', 0);
    type('E' - 'A', 0);
    QVERIFY(saveButton()->isEnabled());
    saveButton()->click();
    QVERIFY(!saveButton()->isEnabled());
    // W and E were in the file before, so saving has to delete the keys of letters that are now
    // zero and not merely skip them.
    QCOMPARE(keysOf("VETIVER"), QStringList());
    // A scale of an all-zero definition changes nothing but still reports.
    scaleButton()->click();
    QVERIFY(grid()->odosets().isNull());
    QCOMPARE(global("Status")->toString(), QString("Sum total changed to 100% for VETIVER"));
}

void TestWizardDefinitions::removeAsksFirst()
{
    const int rose = list()->indexOf("ROSE");
    select(rose);
    QString shown;
    // The refusal comes first: group and row must both survive a No.
    answerQuestion(QMessageBox::No, &shown);
    removeButton()->click();
    QCOMPARE(shown,
             QString("Wizard Definitions | Do you want to remove the definitions for ROSE?"));
    QVERIFY(groups().contains("ROSE"));
    QCOMPARE(list()->rowCount(), 2);

    // The second removal opens a new dialog, which needs an answer of its own.
    answerQuestion(QMessageBox::Yes);
    removeButton()->click();
    QVERIFY(!groups().contains("ROSE"));
    QVERIFY(groups().contains("VETIVER"));
    QCOMPARE(list()->names(), QStringList { "VETIVER" });
    QCOMPARE(global("Status")->toString(), QString("Definition for ROSE has removed"));
    // The selection does not move on to the remaining VETIVER: the grid is empty, the name is
    // blank and the three buttons are off.
    QVERIFY(grid()->odosets().isNull());
    QVERIFY(!removeButton()->isEnabled());
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!scaleButton()->isEnabled());
    QCOMPARE(presenter()->definitionName(), QString());
}

void TestWizardDefinitions::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    // QSettings uses the slash to separate groups and does not allow a backslash in names, so
    // neither can be part of a definition's group name.
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    // The wizard's own groups are refused in any case, as QSettings may treat names that differ in
    // case as the same.
    QTest::newRow("synonyms") << "godsynonyms";
    QTest::newRow("variables") << "GODVariables";
}

void TestWizardDefinitions::refusedNames()
{
    QFETCH(QString, name);
    // Compared byte for byte later, so even a rewrite that keeps the values but alters the layout
    // would show.
    const QByteArray before = fileBytes(ini());
    create(name);
    QCOMPARE(global("ErrorCaption")->toString(), QString("Wizard Definitions"));
    QCOMPARE(global("Error")->toString(), QString("This name cannot be used for a definition."));
    QCOMPARE(list()->rowCount(), 2);
    // A refused name selects nothing either.
    QCOMPARE(presenter()->definitionName(), QString());
    QFile file(ini());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestWizardDefinitions::recreatingReloadsFromTheFile()
{
    select(list()->indexOf("VETIVER"));
    type('W' - 'A', 5);
    QCOMPARE(grid()->rowData('W' - 'A'), 5.0);
    QVERIFY(saveButton()->isEnabled());
    // Asking for a listed name loads that definition from the file, so the unsaved 5 gives way to
    // the stored 70 and Save goes off.
    create("vetiver");
    QCOMPARE(grid()->rowData('W' - 'A'), 70.0);
    QVERIFY(!saveButton()->isEnabled());
    QCOMPARE(list()->rowCount(), 2);
}

void TestWizardDefinitions::missingModelsAreLogged()
{
    // A presenter without any bound models must get through init, report each of its two models
    // once, and still answer with an empty name.
    const QStringList warnings = TestEnvironment::warningsDuring([] {
        WDPresenter bare;
        bare.init();
        QCOMPARE(bare.definitionName(), QString());
    });
    QCOMPARE(warnings
                 .filter("Critical error: No model for Odoset grid view in GOD's Definitions "
                         "wizard!")
                 .size(),
             1);
    QCOMPARE(warnings.filter("Critical error: No model for wizard's definitions list").size(), 1);
}

void TestWizardDefinitions::formSettings()
{
    QCOMPARE(page->windowTitle(), QString("The Graphic Odour Design Wizard's Definitions"));
    QTableView *table = child<QTableView>("tableView");
    // A class template cannot carry Q_OBJECT, so qobject_cast cannot tell this delegate type apart
    // and dynamic_cast is used.
    QVERIFY(dynamic_cast<SpinBoxDelegate<double> *>(table->itemDelegate()));
    QCOMPARE(table->itemDelegate()->parent(), table);
    QCOMPARE(table->horizontalHeader()->defaultSectionSize(), 90);
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->minimumHeight(), 300);
    QCOMPARE(table->maximumHeight(), 340);
    auto *action = page->findChild<QAction *>("action100");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("100"));
    // The action belongs to the page, but no menu, toolbar or other widget shows it.
    QVERIFY(action->associatedWidgets().isEmpty());
    QCOMPARE(newButton()->text(), QString("&New"));
    QCOMPARE(scaleButton()->text(), QString("&100 %"));
    // A definition is renamed nowhere in the list: neither a double click nor
    // the edit key opens an editor on its name.
    QListView *view = child<QListView>("listView");
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex rose = list()->index(list()->indexOf("ROSE"), 0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(rose).center());
    QTest::keyClick(view, Qt::Key_F2);
    // An open editor would be a line edit inside the viewport.
    QVERIFY(!view->viewport()->findChild<QLineEdit *>());
    QStringList names = list()->names();
    names.sort();
    QCOMPARE(names, QStringList({ "ROSE", "VETIVER" }));
}

void TestWizardDefinitions::rowHeights_data()
{
    screenDensityRows();
}

void TestWizardDefinitions::rowHeights()
{
    QFETCH(double, dpi);
    QFETCH(bool, large);
    // Declared outside the block, so the form outlives the simulated screen density.
    std::unique_ptr<WizardDefinitions> form;
    {
        // The density holds just while the form is built, so the row height compared afterwards
        // must have been set in the constructor.
        ScreenDpi screen(dpi);
        form = std::make_unique<WizardDefinitions>();
        QCOMPARE(highDpiMode(), large);
    }
    compareRowHeight(requiredChild<QTableView>(form.get(), "tableView"), large, 18);
}

BRELVIK_TEST_MAIN(TestWizardDefinitions)
#include "tst_wizarddefinitions.moc"
