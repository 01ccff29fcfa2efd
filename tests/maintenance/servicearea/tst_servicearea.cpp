/*
 * Drives the ServiceArea dialog with the presenter bound to it and checks their bindings,
 * captions, pages, list filters, search fields and saved geometry. initTestCase registers the
 * globals, fills one material list, makes one dialog and binds it, and the tests share these
 * three. Most input goes in through a global Value, a Command or a simulated click or key, and the
 * result is read back from the widgets. Because the dialog, the list and the globals live on from
 * test to test, what a test leaves behind is the start state of the next one, so several put back
 * the filter or the list they changed. The read-me and geometry tests make a second, unbound
 * dialog to see what a fresh one does by itself.
 */
#include "RequiredChild.h"
#include "ServiceAreaFixture.h"

#include "BrelvikConfig.h"
#include "Holder.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "ModalAnswer.h"
#include "ModelTexts.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace ServiceAreaFixture;

namespace {

// Translates nothing; installing it only announces a language change.
class SilentTranslator : public QTranslator
{
public:
    // A QTranslator with nothing loaded reports itself empty, and installing an empty one sends no
    // LanguageChange event. Returning false here is what makes the announcement happen.
    bool isEmpty() const override { return false; }
    // A null string means "no translation here", so Qt falls back to the source text. An empty but
    // non-null string would count as a translation and blank the captions.
    QString translate(const char *, const char *, const char * = nullptr, int = -1) const override
    {
        return QString();
    }
};

// Builds a material with just an id, a name and the bin flag; the name is read as Latin-1.
RawMaterial material(qint64 id, const char *name, bool inBin = false)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QString::fromLatin1(name);
    m.Hidden = inBin;
    // Called last, when id, name and bin flag already have their final values.
    m.calculateGuid();
    return m;
}

// Five materials: two in the bin, one (outside it) marked by the last filter.
QList<RawMaterial> fiveMaterials()
{
    // A material's place in this list is its id minus one, and tests use that: at(2) is Vanillin
    // with id 3, at(4) is Linalool with id 5. Ids 2 and 4 are in the bin. The mark is not part of
    // the data; markRow sets it once a model holds the list.
    return { material(1, "Rose Absolute"), material(2, "Rose Oxide", true), material(3, "Vanillin"),
             material(4, "Old Musk", true), material(5, "Linalool") };
}

// Sets the mark that filter kind 2 hides. The material has to be in the model already, since its
// row is looked up by id; indexOfId takes an int, hence the narrowing, which the small ids used
// here survive.
void markRow(MaterialsModel &model, qint64 id)
{
    model.setData(model.indexOfId(int(id)), true, MaterialsModel::MarkRole);
}

// The visible names in alphabetical order, so that a comparison tests which rows are shown and not
// how the model sorts them. Expected lists therefore have to be written in sorted order too.
QStringList shownNames(QListView *view)
{
    QStringList names = shownRows(view);
    names.sort();
    return names;
}

} // namespace

// The test object. Qt Test calls the private slots in the order they are declared, and a slot
// ending in _data fills the table for the slot of the same name. The order matters: startState
// expects the pages as binding left them, so it has to stay ahead of the tests that switch pages.
class TestServiceArea : public QObject
{
    Q_OBJECT

    FakeMainWindow window;
    // The program-wide list, handed to the dialog and the presenter by address through the global
    // MaterialsList, so it has to outlive the dialog.
    MaterialsModel materials;
    // Made in initTestCase as a child of window and deleted in cleanupTestCase.
    ServiceArea *dialog = nullptr;
    // Both flags are written once, by the handler connected in initTestCase, when
    // BackupListEnabled first turns true; startTimers reads them much later.
    bool listEnabledSeen = false;
    bool quietWhenListEnabled = false;

    // Searches the shared dialog. Tests that make a second dialog have to call findChild on that
    // one instead.
    template<class T> T *child(const char *name) const { return requiredChild<T>(dialog, name); }
    // Outer page 0 is the read-me page. Outer page 1 goes with the inner pages: 0 for new
    // materials, 1 for editing, 2 for import and restore. Wizard page 0 is the choice of what to
    // do.
    int outerPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    int innerPage() const { return child<QStackedWidget>("stackedWidget_2")->currentIndex(); }
    int wizardPage() const { return child<QStackedWidget>("stackedWidget_3")->currentIndex(); }
    QListView *list() const { return child<QListView>("materials"); }
    // Fetches the row's widget, property and text and compares them.
    void propertyText();

private slots:
    void initTestCase();
    void cleanupTestCase();

    void createdAndBoundByName();
    void boundWidgets_data();
    void boundWidgets();
    void captions_data();
    void captions();
    void startState();
    void pageButtons_data();
    void pageButtons();
    void presenterSwitchesPages();
    void materialRowFilters_data();
    void materialRowFilters();
    void countFollowsTheList();
    void newPatternKeepsTheKind();
    void proxyRebuiltOnEveryList();
    void restoreListFilter();
    void currentMaterialFollowed();
    void selectAllTint();
    void selectedDbNumber_data();
    void selectedDbNumber();
    void renamedBackupItem_data();
    void renamedBackupItem();
    void searchFieldsMirrored();
    void searchFieldEnter();
    void statusTipsInTheStatusLine();
    void startTimers();
    void solutionNameEnablesFinish_data();
    void solutionNameEnablesFinish();
    void readmeFromProgramFolder();
    void geometryKept_data();
    void geometryKept();
};

// Order matters here: the globals must exist before the dialog and the presenter use them, and
// MaterialsList must hold the list's address before the dialog is made, so that both start with
// the five materials.
void TestServiceArea::initTestCase()
{
    registerGlobals();
    // Set ahead of bind(), so the presenter starts with these values. startTimers waits for the
    // outcome with QTRY macros, which give up after five seconds by default.
    SAPresenter::setStartTimers(40, 200);
    QList<RawMaterial> list = fiveMaterials();
    materials.setMaterials(list);
    // Linalool is the marked material; this is why kind 2 leaves it out in the filter tests.
    markRow(materials, 5);
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));

    dialog = createDialog(&window);
    QVERIFY(dialog);
    // A page other than the read-me page before binding: binding shows the read-me page.
    child<QPushButton>("btnEditMaterials")->setChecked(true);
    // No presenter is bound yet, so this also shows that checking the button turns the page
    // without one.
    QCOMPARE(outerPage(), 1);
    bind(dialog);
    QVERIFY(presenter());
    // Connected after bind(), because there is no presenter to ask before it, and ahead of
    // processEvents(), so that the first change to true is not missed. The quiet state is read
    // inside the handler, since it may have ended by the time a test looks.
    connect(presenter()->value("BackupListEnabled"), qOverload<bool>(&Value::valueChanged), this,
            [this](bool enabled) {
                if (enabled && !listEnabledSeen) {
                    listEnabledSeen = true;
                    quietWhenListEnabled = presenter()->isQuietStart();
                }
            });
    // The queued first calls of the binder.
    QCoreApplication::processEvents();
}

void TestServiceArea::cleanupTestCase()
{
    // Deleted here and not left to window: members are destroyed in reverse order, materials
    // first, so a dialog that waited for its parent's destructor would outlive the list its models
    // read from.
    delete dialog;
}

// Checks what the creation by class name and the binding have set up: the dialog's name, parent
// and flags, the presenter, and the models the two share.
void TestServiceArea::createdAndBoundByName()
{
    QCOMPARE(dialog->objectName(), QString("ServiceArea"));
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(presenter()->objectName(), QString("SAPresenter"));
    // The presenter belongs to the application, so deleting the dialog does not delete it as a
    // child.
    QCOMPARE(presenter()->parent(), qApp);
    // The presenter follows the program-wide list and the dialog's filter model.
    QCOMPARE(presenter()->materials(), &materials);
    QCOMPARE(presenter()->materialsFilterModel(),
             static_cast<QAbstractItemModel *>(dialog->materialsFilterModel()));
    // These models come from the binding "RestoreMaterials:MaterialsModel" on rMaterials: the
    // presenter holds the list under the first name and its filter model under that name with
    // "Proxy" added.
    QVERIFY(qobject_cast<MaterialsModel *>(presenter()->model("RestoreMaterials")));
    auto *restoreProxy
        = qobject_cast<QSortFilterProxyModel *>(presenter()->model("RestoreMaterialsProxy"));
    QVERIFY(restoreProxy);
    QCOMPARE(restoreProxy->sortCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(restoreProxy->filterCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(child<QListView>("rMaterials")->model(), restoreProxy);
}

// The text a widget's property holds, for the two tables of the form: the
// bindings and the captions.
void TestServiceArea::propertyText()
{
    QFETCH(QString, widget);
    QFETCH(QString, property);
    QFETCH(QString, text);
    // findChild looks below the dialog and does not return the dialog itself, so rows that name
    // the dialog need this case.
    QObject *object
        = widget == dialog->objectName() ? dialog : dialog->findChild<QObject *>(widget);
    QVERIFY2(object, qPrintable(widget));
    // A property that is missing gives an invalid variant, whose text is empty. The texts in both
    // tables are non-empty, so a lost property fails here.
    QCOMPARE(object->property(property.toLatin1()).toString(), text);
}

void TestServiceArea::boundWidgets_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text"); // the binding
    // The row's tag is widget and property, as in "textEdit_4 Value". The widget alone would not
    // do, since some widgets have two bindings.
    auto row = [](const char *w, const char *p, const char *b) {
        QTest::addRow("%s %s", w, p) << QString(w) << QString(p) << QString(b);
    };
    // Command and Value name things the presenter holds, GlobalCommand and GlobalValue things in
    // the program-wide repositories. The same name can exist on both sides: the presenter's
    // ServiceRestoreMaterial and the global one are separate Values, as searchFieldsMirrored
    // shows.
    row("ServiceArea", "Presenter", "SAPresenter");
    row("ServiceArea", "NeedsInputHandler", "1");
    row("btnReadMe", "Command", "ReadMe");
    row("btnNewMaterials", "Command", "NewMaterials");
    row("btnEditMaterials", "Command", "EditMaterials");
    row("btnImportRestore", "Command", "ImportRestore");
    row("textEdit", "Value", "ReadmeText");
    row("pushButton", "Command", "LoadAllMats");
    row("pushButton_2", "Command", "Find");
    row("material", "Value", "Material");
    row("materials", "ItemActivated", "SelectedMaterial");
    row("btnDelete", "Command", "Delete");
    row("pushButton_4", "Command", "RMBin");
    row("groupBox", "Value", "NRMTitle");
    row("stackedWidget_3", "Value", "NRMIndex");
    row("commandLinkButton", "Command", "ChangeName");
    row("commandLinkButton_2", "Command", "AddNew");
    row("commandLinkButton_3", "Command", "MakeSolution");
    row("lineEdit", "Value", "Selected4NameChange");
    row("pushButton_7", "Command", "Back_1_1");
    row("pushButton_8", "Command", "Next_1_1");
    row("label_6", "Value", "Text_1_2");
    row("lineEdit_2", "Value", "ChangeNameTo");
    row("pushButton_9", "Command", "Back_1_2");
    row("pushButton_10", "Command", "Next_1_2");
    row("label_7", "Value", "Text_1_3");
    row("pushButton_11", "Command", "Back_1_3");
    row("pushButton_12", "Command", "Finish_1");
    row("lineEdit_3", "Value", "NewMatName");
    row("pushButton_13", "Command", "Back_2_1");
    row("pushButton_14", "Command", "Next_2_1");
    row("radioButton", "Command", "NewBlank");
    row("radioButton_2", "Command", "NewSimilar");
    row("pushButton_15", "Command", "Back_2_2");
    row("pushButton_16", "Command", "Next_2_2");
    row("lineEdit_4", "Value", "NewFromSimilar");
    row("pushButton_17", "Command", "Back_2_3");
    row("pushButton_18", "Command", "Next_2_3");
    row("label_11", "Value", "Text_2_4");
    row("lineEdit_5", "Value", "NewStockCode");
    row("doubleSpinBox", "Value", "NewPrice");
    row("pushButton_19", "Command", "Back_2_4");
    row("pushButton_20", "Command", "Finish_2");
    row("lineEdit_6", "Value", "Material4Solution");
    row("pushButton_21", "Command", "Back_3_1");
    row("pushButton_22", "Command", "Next_3_1");
    row("comboBox_2", "Value", "Concentration");
    row("pushButton_23", "Command", "Back_3_2");
    row("pushButton_24", "Command", "Next_3_2");
    row("lineEdit_7", "Value", "Solvent4Solution");
    row("pushButton_25", "Command", "Back_3_3");
    row("pushButton_26", "Command", "Next_3_3");
    row("lineEdit_9", "Value", "SolName");
    row("lineEdit_8", "Value", "SolStockCode");
    row("doubleSpinBox_2", "Value", "SolPrice");
    row("pushButton_27", "Command", "Back_3_4");
    row("pushButton_28", "Command", "FinishSolution");
    row("textEdit_2", "Value", "NRMInfo");
    row("textEdit_3", "Value", "RMEdit");
    row("label_21", "Value", "LastSaved");
    row("pushButton_3", "Command", "SaveChanges");
    row("pushButton_29", "Command", "ClearData");
    row("comboBox", "Value", "BackupList");
    row("leDbName", "Value", "SelectedDBDisplayedName");
    row("pushButton_31", "Command", "RenameDatabase");
    row("restoreMaterial", "Value", "ServiceRestoreMaterial");
    row("rMaterials", "ProxyModel", "RestoreMaterials:MaterialsModel");
    row("rMaterials", "ItemActivated", "SelectedRestoreMaterial");
    row("textEdit_4", "Visibility", "IRDataVisible");
    row("textEdit_4", "Value", "IRData");
    row("checkBox", "GlobalCommand", "RSelectAll");
    row("checkBox_2", "Command", "RNoDoubles");
    row("pushButton_5", "Command", "ShowRMData");
    row("pushButton_30", "Command", "ImportRM");
    row("pushButton_6", "Command", "Restore");
    row("lblDirName", "Value", "DbDirectoryName");
    row("statusText", "Value", "Status");
    row("label_2", "Value", "Status1");
    row("label_3", "GlobalValue", "Status2");
    // Has to stay the last row: boundWidgets recognises it by its tag and does the count there.
    row("btnFinished", "Command", "Finished");
}

void TestServiceArea::boundWidgets()
{
    propertyText();
    // A failed check in propertyText returns from that function alone, so the failure has to be
    // asked for here before going on.
    if (QTest::currentTestFailed())
        return;

    // Nothing bound that the table does not list: counted once, on the last row.
    if (QByteArray(QTest::currentDataTag()) != "btnFinished Command")
        return;
    // Counts properties that exist, whatever their value. The dialog is added by hand because
    // findChildren leaves it out, and it carries two bindings of its own, Presenter and
    // NeedsInputHandler.
    int bindings = 0;
    QList<QObject *> all = dialog->findChildren<QObject *>();
    all << dialog;
    for (QObject *o : qAsConst(all)) {
        for (const char *p :
             { "Presenter", "NeedsInputHandler", "Command", "GlobalCommand", "Value", "GlobalValue",
               "ItemActivated", "ProxyModel", "Visibility" })
            bindings += o->property(p).isValid() ? 1 : 0;
    }
    // One for each row of the table, which has 80. A new binding in the form needs a new row and a
    // higher number here.
    QCOMPARE(bindings, 80);
}

void TestServiceArea::captions_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    // Texts are compared as the property stores them, so "&" before a mnemonic letter, the doubled
    // "&&" for a visible ampersand, and leading or trailing blanks all count.
    auto row = [](const char *w, const char *p, const QString &e) {
        QTest::addRow("%s %s", w, p) << QString(w) << QString(p) << e;
    };
    row("ServiceArea", "windowTitle", "The Brelvik Set-Up Area -  Add - Edit -  Raw Material Data");
    row("btnReadMe", "text", "&Read Me");
    row("btnReadMe", "statusTip",
        "Readme files | Set-Up Info | Warnings | Safety | Alternative browser links | Support");
    row("btnNewMaterials", "text", "&New Raw Materials");
    row("btnEditMaterials", "text", "Edit Raw Material &Data");
    row("btnImportRestore", "text", "&Import && Restore Data");
    row("btnImportRestore", "statusTip",
        "Import materials from other Kestova databases or Restore data from Back Ups");
    row("pushButton", "text", "&Load All");
    row("pushButton_2", "text", "&Find");
    row("btnDelete", "text", "Delete");
    row("pushButton_4", "text", "RM &Bin");
    // The title is also bound to the presenter's NRMTitle, so this row reads what it holds after
    // binding and before a test has entered the wizard.
    row("groupBox", "title", "New Materials, Change Names or Make Solutions");
    row("label", "text", "What do you want to do?");
    row("commandLinkButton", "text", "Change Main ID Names");
    row("commandLinkButton", "description",
        "Change the main name used for a material. e.g. use an abbreviation.");
    row("commandLinkButton_2", "text", "Add New Materials");
    row("commandLinkButton_3", "text", "Make a Solution/Dilution");
    row("pushButton_7", "text", " < &Back   ");
    row("pushButton_8", "text", "   Ne&xt > ");
    row("pushButton_7", "statusTip", "Go to previous step");
    row("pushButton_8", "statusTip", "Go to next step");
    row("pushButton_12", "text", " Confirm - Change Main Identity Name ");
    row("radioButton", "text", "Add Blank Record");
    row("radioButton_2", "text", "Use Similar RM Data");
    row("pushButton_20", "text", " Confirm - Add a New Raw Material ");
    row("label_20", "text", "%");
    row("pushButton_28", "text", " Confirm - Make a Solution ");
    row("groupBox_2", "title", "Edit Raw Material Data - then <Save Changes>");
    row("pushButton_3", "text", "  &Save Changes  ");
    row("pushButton_29", "text", "  Clear Data  ");
    row("groupBox_3", "title", "Import or Restore Data");
    row("label_4", "text",
        "To restore your raw material data from a back up\nClick <Restore Database>");
    row("pushButton_31", "text", "Rename");
    row("checkBox", "text", "Select All");
    row("checkBox_2", "text", "No Doubles");
    row("pushButton_5", "text", "&Show RM Data");
    row("pushButton_30", "text", " <<< I&mport data ");
    row("pushButton_6", "text", " Restore Database ");
    row("btnFinished", "text", "Close");
    row("btnFinished", "statusTip", "Close Service Area");
    row("statusText", "statusTip",
        "WATCH THIS SPACE as you put the mouse cursor over each button for instructions or tips");
}

void TestServiceArea::captions()
{
    propertyText();
}

// initTestCase had checked the Edit button, so finding the read-me page, its button and its
// command active shows that binding switched back to them.
void TestServiceArea::startState()
{
    QCOMPARE(outerPage(), 0);
    QVERIFY(child<QPushButton>("btnReadMe")->isChecked());
    QVERIFY(!child<QPushButton>("btnEditMaterials")->isChecked());
    QVERIFY(presenter()->command("ReadMe")->isChecked());
    QVERIFY(child<QTextEdit>("textEdit")->toPlainText().contains("ALWAYS FULLY TEST"));

    auto *concentration = child<QComboBox>("comboBox_2");
    QCOMPARE(cellTexts(*concentration->model()), QStringList({ "0.1", "1", "3", "5", "10", "50" }));
    // No entry is preselected, and because the box is editable a value outside the list, such as
    // 3.5, can be typed. The typed text reaches the presenter as ConcentrationText, apart from the
    // chosen entry.
    QCOMPARE(concentration->currentIndex(), -1);
    QVERIFY(concentration->isEditable());
    concentration->setEditText("3.5");
    QCOMPARE(presenter()->value("ConcentrationText")->toString(), QString("3.5"));

    QVERIFY(child<QCheckBox>("checkBox_2")->isChecked());
    QVERIFY(!child<QCheckBox>("checkBox")->isChecked());
    QVERIFY(!child<QPushButton>("pushButton_8")->isEnabled());
}

// Only "new materials" resets the wizard to its choice page; the other three leave it at the step
// it was on. "read me" turns the outer stack alone, so the inner page of the row before it stays.
void TestServiceArea::pageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("wizard");
    // -1: the page of that stack is left as it was.
    QTest::newRow("new materials") << "btnNewMaterials" << 1 << 0 << 0;
    QTest::newRow("edit") << "btnEditMaterials" << 1 << 1 << -1;
    QTest::newRow("import and restore") << "btnImportRestore" << 1 << 2 << -1;
    QTest::newRow("read me") << "btnReadMe" << 0 << -1 << -1;
}

void TestServiceArea::pageButtons()
{
    QFETCH(QString, button);
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, wizard);
    // Start from a wizard step, so that a reset to the choice shows.
    child<QStackedWidget>("stackedWidget_3")->setCurrentIndex(5);
    // Read before the click, as the value to expect in the row whose inner page is -1.
    const int innerBefore = innerPage();

    auto *clicked = dialog->findChild<QPushButton *>(button);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QVERIFY(clicked->isChecked());
    int checked = 0;
    // Adds up the checked buttons; a sum of 1 together with the check above means the clicked one
    // has released the other three.
    for (const char *name :
         { "btnReadMe", "btnNewMaterials", "btnEditMaterials", "btnImportRestore" })
        checked += child<QPushButton>(name)->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(outerPage(), outer);
    QCOMPARE(innerPage(), inner < 0 ? innerBefore : inner);
    QCOMPARE(wizardPage(), wizard < 0 ? 5 : wizard);

    // A click on the checked button leaves it checked and the pages as they are.
    child<QStackedWidget>("stackedWidget_3")->setCurrentIndex(3);
    // The wizard now stands on 3, neither the choice page nor the 5 used before, so a second reset
    // by btnNewMaterials would show up as 0.
    const int innerNow = innerPage();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QVERIFY(clicked->isChecked());
    QCOMPARE(outerPage(), outer);
    QCOMPARE(innerPage(), innerNow);
    QCOMPARE(wizardPage(), 3);
    // The command's name is taken from the button's own binding, for example NewMaterials for
    // btnNewMaterials.
    QCOMPARE(presenter()->command(clicked->property("Command").toString())->isChecked(), true);
}

// The opposite direction to pageButtons: checking a presenter's command has to check its button,
// turn the pages and release the command checked before. The test ends on the read-me page, where
// it began.
void TestServiceArea::presenterSwitchesPages()
{
    presenter()->command("ImportRestore")->setChecked(true);
    QVERIFY(child<QPushButton>("btnImportRestore")->isChecked());
    QCOMPARE(outerPage(), 1);
    QCOMPARE(innerPage(), 2);
    QVERIFY(!presenter()->command("ReadMe")->isChecked());
    presenter()->command("ReadMe")->setChecked(true);
    QCOMPARE(outerPage(), 0);
    QVERIFY(!child<QPushButton>("btnImportRestore")->isChecked());
}

// Kind 0 hides the bin (ids 2 and 4), kind 1 shows nothing but the bin, and kind 2 hides the bin
// and the marked id 5. The row with 7 stands for a number without a meaning of its own, which is
// treated like 0.
void TestServiceArea::materialRowFilters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("normal view") << 0 << QStringList({ "Linalool", "Rose Absolute", "Vanillin" });
    QTest::newRow("recycle bin") << 1 << QStringList({ "Old Musk", "Rose Oxide" });
    QTest::newRow("unmarked outside the bin") << 2 << QStringList({ "Rose Absolute", "Vanillin" });
    QTest::newRow("other kind as normal")
        << 7 << QStringList({ "Linalool", "Rose Absolute", "Vanillin" });
}

void TestServiceArea::materialRowFilters()
{
    QFETCH(int, kind);
    QFETCH(QStringList, shown);
    *global("SMFilter") = QString();
    *global("ServiceMaterialFilter") = kind;
    // The kind hides rows in the view and does not take them out of the model, so the model still
    // has five rows whichever kind is set. The search pattern is what removes rows from the model.
    QCOMPARE(list()->model()->rowCount(), 5);
    QCOMPARE(shownNames(list()), shown);
    // label_3 shows the global Status2, the count of rows left visible: "2" for kind 2, not the
    // model's 5.
    QCOMPARE(child<QLabel>("label_3")->text(), QString::number(shown.size()));
    *global("ServiceMaterialFilter") = 0;
}

// A material added to the list or taken from it (a new material, a
// solution) is counted, and filtered, as soon as it is in.
void TestServiceArea::countFollowsTheList()
{
    *global("SMFilter") = QString();
    *global("ServiceMaterialFilter") = 2;
    // Rose Absolute and Vanillin are left under kind 2. Hedione, neither marked nor in the bin,
    // raises the count to 3; Ambrox is in the bin and leaves it at 3.
    QCOMPARE(child<QLabel>("label_3")->text(), QString("2"));
    materials.appendMaterial(material(6, "Hedione"));
    // The new count may arrive only once the event loop has run, so it is waited for.
    QTRY_COMPARE(child<QLabel>("label_3")->text(), QString("3"));
    QVERIFY(shownNames(list()).contains("Hedione"));
    materials.appendMaterial(material(7, "Ambrox", true));
    QTRY_VERIFY(!shownNames(list()).contains("Ambrox"));
    QCOMPARE(child<QLabel>("label_3")->text(), QString("3"));
    // The row is looked up by id right before the removal. Both added materials have to go again,
    // since later tests count on exactly five.
    materials.removeMaterial(materials.material(materials.indexOfId(6)));
    QTRY_COMPARE(child<QLabel>("label_3")->text(), QString("2"));
    materials.removeMaterial(materials.material(materials.indexOfId(7)));
    *global("ServiceMaterialFilter") = 0;
}

// Pattern and kind work one after the other: the pattern decides which rows the model has, the
// kind which of them the view shows.
void TestServiceArea::newPatternKeepsTheKind()
{
    *global("SMFilter") = QString("Vanillin");
    *global("ServiceMaterialFilter") = 1;
    // The pattern lets one row through, Vanillin, but it is not in the bin, so nothing is shown
    // and the count is 0.
    QCOMPARE(shownNames(list()), QStringList());
    QCOMPARE(child<QLabel>("label_3")->text(), QString("0"));

    // The rows the new pattern lets through come under the bin filter too.
    *global("SMFilter") = QString("rose");
    // The pattern ignores case: "rose" matches Rose Absolute and Rose Oxide, and the bin filter
    // then leaves Rose Oxide.
    QCOMPARE(list()->model()->rowCount(), 2);
    QCOMPARE(shownNames(list()), QStringList({ "Rose Oxide" }));
    QCOMPARE(child<QLabel>("label_3")->text(), QString("1"));
    *global("SMFilter") = QString();
    QCOMPARE(shownNames(list()), QStringList({ "Old Musk", "Rose Oxide" }));

    // MaterialsFilter empties the pattern.
    dialog->materialsFilterModel()->setFilterRegExp("Linalool");
    // SMFilter is already empty at this point, so the pattern was put straight on the filter
    // model. The one row proves it took effect; the five rows below prove that the command cleared
    // it.
    QCOMPARE(list()->model()->rowCount(), 1);
    globalCommand("MaterialsFilter")->execute();
    QCOMPARE(list()->model()->rowCount(), 5);
    *global("ServiceMaterialFilter") = 0;
}

// Assigning MaterialsList makes a new filter model even when the address is the same as before.
// Whatever refers to the filter model has to move to the new one: the view, the presenter and the
// global SAMaterialsProxy, which carries its address as a number.
void TestServiceArea::proxyRebuiltOnEveryList()
{
    MaterialsProxyModel *before = dialog->materialsFilterModel();
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
    MaterialsProxyModel *after = dialog->materialsFilterModel();
    QVERIFY(after && after != before);
    QCOMPARE(after->parent(), dialog);
    QCOMPARE(list()->model(), after);
    QCOMPARE(after->sourceModel(), &materials);
    QCOMPARE(after->filterCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(global("SAMaterialsProxy")->variant().toULongLong(),
             static_cast<qulonglong>(reinterpret_cast<quintptr>(after)));
    QCOMPARE(presenter()->materialsFilterModel(), static_cast<QAbstractItemModel *>(after));
    // Sorted by name.
    QCOMPARE(after->index(0, 0).data().toString(), QString("Linalool"));
    // The old model is expected to go once events run, not during the assignment: it must still
    // exist when this QPointer is made. QTRY_VERIFY then runs the event loop until the pointer is
    // cleared.
    QPointer<MaterialsProxyModel> old(before);
    QTRY_VERIFY(!old);
}

// The restore list has its own model, filled here with the same five materials but with Vanillin
// marked instead of Linalool. Executing the command hides bin and marked rows, ids 2, 4 and 3,
// which leaves two.
void TestServiceArea::restoreListFilter()
{
    auto *restore = qobject_cast<MaterialsModel *>(presenter()->model("RestoreMaterials"));
    QVERIFY(restore);
    QList<RawMaterial> list = fiveMaterials();
    restore->setMaterials(list);
    markRow(*restore, 3);
    globalCommand("ServiceRestoreMaterialFilter")->execute();
    QCOMPARE(shownNames(child<QListView>("rMaterials")),
             QStringList({ "Linalool", "Rose Absolute" }));
    // Both lists report their count through Status2, so label_3 shows that of the list filtered
    // last.
    QCOMPARE(global("Status2")->variant().toInt(), 2);
    QCOMPARE(child<QLabel>("label_3")->text(), QString("2"));

    // With no rows left the count has to be written as 0 and not stay at the earlier 2.
    restore->clear();
    globalCommand("ServiceRestoreMaterialFilter")->execute();
    QCOMPARE(global("Status2")->variant().toInt(), 0);
}

// The holder is program-wide; setting it moves the current row in the dialog's list and the
// presenter's current material along with it.
void TestServiceArea::currentMaterialFollowed()
{
    currentMaterialHolder.set(fiveMaterials().at(2));
    QCOMPARE(list()->currentIndex().data().toString(), QString("Vanillin"));
    QCOMPARE(presenter()->current().Id, qint64(3));
    // No row has id 99, so the list must give up its current row and not stay on Vanillin.
    currentMaterialHolder.set(material(99, "Not Listed"));
    QVERIFY(!list()->currentIndex().isValid());
    // After a rebuild the follower works on the new filter model, once.
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
    // Linalool remains the current material after this test, and searchFieldEnter asks the
    // presenter whether its current one is valid.
    currentMaterialHolder.set(fiveMaterials().at(4));
    QCOMPARE(list()->currentIndex().data().toString(), QString("Linalool"));
    QCOMPARE(list()->currentIndex().model(), dialog->materialsFilterModel());
}

void TestServiceArea::selectAllTint()
{
    // The palette belongs to the whole application, so the old one is kept and put back at the
    // end.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Highlight, QColor(100, 50, 200));
    QApplication::setPalette(palette);

    auto *selectAll = child<QCheckBox>("checkBox");
    auto *restoreList = child<QListView>("rMaterials");
    QTest::mouseClick(selectAll, Qt::LeftButton);
    QVERIFY(globalCommand("RSelectAll")->isChecked());
    // The expected colour is three times each part of the highlight colour, capped at 255: 100
    // gives 300 and so 255, 50 gives 150, 200 gives 600 and so 255. The second click unchecks the
    // box and empties the style sheet.
    QCOMPARE(restoreList->styleSheet(), QString("background:rgb(255, 150, 255)"));
    QTest::mouseClick(selectAll, Qt::LeftButton);
    QCOMPARE(restoreList->styleSheet(), QString());
    QApplication::setPalette(saved);
}

// The name can be edited when the number is 0 or more and the folder has something other than
// blanks in it. Number 0 is a real database; -1 stands for none, even with a folder set.
void TestServiceArea::selectedDbNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no database") << -1 << "USR1" << false;
    QTest::newRow("database with folder") << 0 << "USR1" << true;
    QTest::newRow("blank folder") << 2 << "   " << false;
    QTest::newRow("no folder") << 1 << "" << false;
}

void TestServiceArea::selectedDbNumber()
{
    QFETCH(int, number);
    QFETCH(QString, folder);
    QFETCH(bool, enabled);
    auto *name = child<QLineEdit>("leDbName");
    // Starts from the opposite state, so that the expected one has to come from the change of
    // number. The folder is set before the number, because the test runs when the number changes
    // and reads the folder then.
    name->setEnabled(!enabled);
    *presenter()->value("DbDirectoryName") = folder;
    QCOMPARE(child<QLabel>("lblDirName")->text(), folder);
    *global("SASelectedDbNumber") = number;
    QCOMPARE(name->isEnabled(), enabled);
}

// A new name made of blanks, or no current item, leaves the list unchanged. Blanks matter for that
// decision alone: "  X  " is stored with them, not trimmed.
void TestServiceArea::renamedBackupItem_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    const QStringList before({ "Backup 1", "Backup 2" });
    QTest::newRow("blank text") << 1 << "   " << before;
    QTest::newRow("empty text") << 1 << "" << before;
    QTest::newRow("no current item") << -1 << "New" << before;
    QTest::newRow("kept with its blanks") << 1 << "  X  " << QStringList({ "Backup 1", "  X  " });
}

void TestServiceArea::renamedBackupItem()
{
    QFETCH(int, current);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    auto *backups = child<QComboBox>("comboBox");
    backups->clear();
    backups->addItems({ "Backup 1", "Backup 2" });
    // An index of -1 leaves the box without a current item, so the new text has nothing to rename.
    backups->setCurrentIndex(current);
    *global("SARenItem") = text;
    QCOMPARE(cellTexts(*backups->model()), items);
    backups->clear();
}

void TestServiceArea::searchFieldsMirrored()
{
    // The global's text appears in the field without a textChanged signal, so the presenter's own
    // Material is not overwritten by it. An echo here would make a mirrored text look like one the
    // user typed.
    QSignalSpy edits(child<QLineEdit>("material"), &QLineEdit::textChanged);
    const QString before = presenter()->value("Material")->toString();
    *global("ServiceMaterial") = QString("Rose Absolute");
    QCOMPARE(child<QLineEdit>("material")->text(), QString("Rose Absolute"));
    QCOMPARE(presenter()->value("Material")->toString(), before);
    QCOMPARE(edits.count(), 0);

    *global("ServiceRestoreMaterial") = QString("Musk");
    QCOMPARE(child<QLineEdit>("restoreMaterial")->text(), QString("Musk"));
    // This is the presenter's Value, not the global of the same name set above; it stays empty.
    QCOMPARE(presenter()->value("ServiceRestoreMaterial")->toString(), QString());
}

void TestServiceArea::searchFieldEnter()
{
    // Focus and key presses need a window on screen, so the dialog is shown here and hidden again
    // at the end.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *field = child<QLineEdit>("material");
    field->setFocus();
    field->setText("vanil");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(global("SearchMaterial")->toString(), QString("vanil"));

    // Delete in the list clicks the Delete button; the question it asks for
    // the current material is answered no.
    QSignalSpy deletes(presenter()->command("Delete"), &Command::triggered);
    QString question;
    // The answer has to be arranged before the key press, because the press does not return while
    // the message box is open. Without a valid current material no box is expected, so none is
    // waited for.
    if (presenter()->current().isValid())
        whenModal([&question](QWidget *box) {
            question = box->windowTitle();
            qobject_cast<QDialog *>(box)->reject();
        });
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(deletes.count(), 1);
    if (presenter()->current().isValid())
        QVERIFY2(question.startsWith("Confirm Delete "), qPrintable(question));
    dialog->hide();
}

// Moving the mouse over a widget copies its status tip into statusText. The event is sent straight
// to the widget, so neither a real pointer nor a visible dialog is needed.
void TestServiceArea::statusTipsInTheStatusLine()
{
    for (const char *name : { "btnDelete", "pushButton_28", "leDbName" }) {
        auto *widget = child<QWidget>(name);
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        QCOMPARE(child<QLabel>("statusText")->text(), widget->statusTip());
    }
}

// Checks the order of the two start steps: the backup list is enabled while the presenter is still
// quiet, and the quiet start ends after that. The flags were recorded as it happened, so it does
// not matter how late this test runs.
void TestServiceArea::startTimers()
{
    QTRY_VERIFY(listEnabledSeen);
    QVERIFY(quietWhenListEnabled);
    QTRY_VERIFY(!presenter()->isQuietStart());
    QVERIFY(presenter()->value("BackupListEnabled")->variant().toBool());
}

void TestServiceArea::solutionNameEnablesFinish_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // Here no solute and solvent are stored materials: a name alone does not
    // enable Finish (the editing test covers the name with stored materials).
    QTest::newRow("name") << "10% Vanillin in DPG" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("empty") << "" << false;
}

void TestServiceArea::solutionNameEnablesFinish()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    auto *finish = child<QPushButton>("pushButton_28");
    // The button is enabled by hand first, so finding it disabled shows that the edit ran the
    // test. The stock code gets an "S" in front and is therefore not blank in any row.
    finish->setEnabled(!enabled);
    child<QLineEdit>("lineEdit_9")->setText(name);
    // Any change of the other two fields runs the same test.
    child<QLineEdit>("lineEdit_8")->setText("S" + name);
    QCOMPARE(finish->isEnabled(), enabled);
    QCOMPARE(presenter()->command("FinishSolution")->isEnabled(), enabled);
}

void TestServiceArea::readmeFromProgramFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + "/readme.html";
    // The test writes a file of this name and removes it afterwards, so it stops if one is there
    // already.
    QVERIFY2(!QFile::exists(path), "a readme.html is already in the test's folder");
    // Removes the file when the function is left, also when a failed check returns early, so that
    // later dialogs do not pick up the local page.
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove { path };
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The page is UTF-8 and ends at the NUL byte, so the last paragraph must not appear. The NUL
    // is added as a one-byte array because a literal converted to QByteArray would stop at it.
    file.write(QByteArray("<html><body><p>Local page \xc3\xa9t\xc3\xa9</p></body></html>")
               + QByteArray(1, '\0') + "<p>after the end</p>");
    file.close();

    FakeMainWindow otherWindow;
    // Declared after otherWindow, so it is destroyed before it; the other way round the window
    // would delete its child first and the pointer would delete it again. This dialog is not
    // bound: it reads the page by itself.
    std::unique_ptr<ServiceArea> other(createDialog(&otherWindow));
    auto *readme = other->findChild<QTextEdit *>("textEdit");
    QCOMPARE(readme->toPlainText(), QString::fromUtf8("Local page \xc3\xa9t\xc3\xa9"));

    // The form's texts come back on a language change, the page is read again.
    auto *label = other->findChild<QLabel *>("label_6");
    // Stands for a label whose %1 has been filled in. The language change has to bring back the
    // form's text with the placeholder.
    label->setText(
        "Type the new name that you want to use for\n Vanillin\n in the text line below.");
    SilentTranslator translator;
    // Installing and removing a translator both announce a language change. The application posts
    // it on to its windows, so events have to be processed after each step.
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(readme->toPlainText(), QString::fromUtf8("Local page \xc3\xa9t\xc3\xa9"));
    QCOMPARE(label->text(),
             QString("Type the new name that you want to use for\n %1\n in the text line below."));

    // The bound dialog, without the file: the built-in page again.
    QFile::remove(path);
    // The shared dialog also received the earlier language changes, while the file existed. This
    // round makes it look again and fall back to the built-in text.
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QVERIFY(child<QTextEdit>("textEdit")->toPlainText().contains("ALWAYS FULLY TEST"));
}

void TestServiceArea::geometryKept_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("main window's action") << "hide";
}

// However the dialog goes, it comes back at the size and place it had.
void TestServiceArea::geometryKept()
{
    QFETCH(QString, how);
    // Hiding the dialog in earlier tests may have stored these keys, so they are removed to make
    // sure that what is found later comes from this run.
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    settings->remove("ServiceArea_geometry");
    settings->remove("ServiceArea_position");
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The width depends on the length of the row's word, 1050 for "close", 1060 for "escape" and
    // 1040 for "hide", so a size left over from the row before would not match.
    const QSize size(1000 + 10 * how.size(), 560);
    dialog->resize(size);
    dialog->move(60, 50);
    QCOMPARE(dialog->size(), size);
    QSignalSpy finished(dialog, &QDialog::finished);
    if (how == "close")
        QVERIFY(dialog->close());
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->setVisible(false);
    // Closing and Escape end the dialog through reject(), which emits finished once; plain hiding
    // emits nothing. The geometry is expected in all three cases, so saving it cannot depend on
    // finished alone.
    QCOMPARE(finished.count(), how == "hide" ? 0 : 1);
    QVERIFY(!dialog->isVisible());
    settings = Singleton<BrelvikConfig>::instance()->settings();
    QVERIFY(settings->contains("ServiceArea_geometry"));
    QCOMPARE(settings->value("ServiceArea_position").toPoint(), dialog->pos());

    FakeMainWindow otherWindow;
    // The second dialog is not shown or bound, so size and place must already be restored when it
    // is created.
    std::unique_ptr<ServiceArea> other(createDialog(&otherWindow));
    QCOMPARE(other->size(), size);
    QCOMPARE(other->pos(), dialog->pos());
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included here, after the
// class.
BRELVIK_TEST_MAIN(TestServiceArea)
#include "tst_servicearea.moc"
