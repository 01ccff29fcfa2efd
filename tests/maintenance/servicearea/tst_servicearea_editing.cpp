// The service area over a temporary materials file: editing and clearing of
// a material's data, find, the recycle bin and the solution wizard, through
// the bound dialog, the real store, MaterialsModel and RMFilter.

#include "ServiceAreaFixture.h"

#include "AtomicFile.h"
#include "CsvFile.h"
#include "Currency.h"
#include "Holder.h"
#include "KVFileRMService.h"
#include "MaterialRecord.h"
#include "MaterialTaggedText.h"
#include "MaterialsModel.h"
#include "MeasureUnits.h"
#include "Request.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ServiceAreaFixture;

namespace {

// StockRef6 is the id padded to three digits behind "0RM", so 6 becomes "0RM006", the reference
// the CSV import test uses, while 1234 is longer than the padding and becomes "0RM1234".
// Everything else in the record keeps its default.
RawMaterial material(qint64 id, const char *name, const char *classCode, double price,
                     const char *synonyms, bool binned = false)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QString::fromLatin1(name);
    m.CLass2 = QString::fromLatin1(classCode);
    m.ArtPrice = price;
    m.Synonyms = QString::fromLatin1(synonyms);
    m.StockRef6 = QStringLiteral("0RM%1").arg(id, 3, 10, QLatin1Char('0'));
    m.OdourDescription = QStringLiteral("Odour of %1").arg(QLatin1String(name));
    m.Hidden = binned;
    // A fixed date in 2020 lets the tests tell the invented date from the one a save or an import
    // sets.
    m.CreatedNow = QDateTime(QDate(2020, 3, 4), QTime(5, 6, 7));
    return m;
}

// Invented materials: three woody ones, two citrus ones, three solvents (one
// of them in the recycle bin) and one more binned material.
QList<RawMaterial> invented()
{
    // ROSE is the record the saving, clearing and solution tests work on. Its price of 200, its
    // synonym, its supplier and its profile are all compared literally there, so a change here has
    // to be followed in those tests.
    RawMaterial rose = material(1, "ROSE", "F", 200, "Rose otto");
    Odosets profile;
    // The index counts from the letter A: entry 5 is F and entry 0 is A. After a save the profile
    // reads back as "A=20 F=80 ", in the order of the letters and not in the order of setting.
    profile[5] = 80;
    profile[0] = 20;
    rose.Class = profile;
    rose.Suppliers = QStringLiteral("Petal Farms");
    // Many tests rely on these counts: ten records in all, eight outside the bin, three with
    // "woody" and two with "citrus" in their synonyms, and two binned. Adding or changing a record
    // shifts the expected row counts and the lists of names.
    return { rose,
             material(2, "Dipropylene Glycol (DPG)", "Z", 10, "Solvent"),
             material(3, "Sweet Almond - Fixed Oil (cold)", "Z", 4, "Carrier"),
             material(4, "Lemon Oil", "C", 30, "citrus peel"),
             material(5, "Bergamot", "C", 40, "citrus fresh"),
             material(6, "Vetiver", "W", 90, "woody earthy"),
             material(7, "Sandalwood", "W", 150, "woody creamy"),
             material(1234, "CEDARWOOD ATLAS", "W", 20, "woody dry"),
             material(8, "Benzyl Benzoate", "Z", 6, "Solvent old", true),
             material(9, "Old Musk", "M", 70, "musk", true) };
}

// The file image is simply the records one after another in list order, with nothing before or
// between them. Each buffer is made at the full record size and filled with zeros first, since
// encodeRecord writes into memory it is handed. The position says nothing about the id: record
// 1234 is the eighth.
QByteArray fileOf(const QList<RawMaterial> &materials)
{
    QByteArray bytes;
    for (const RawMaterial &m : materials) {
        QByteArray record(MaterialRecord::Size, '\0');
        encodeRecord(record.data(), m);
        bytes += record;
    }
    return bytes;
}

// Reads an expected text from the source folder of these tests. The file is opened without text
// mode, so its line ends are compared as they are. A file that cannot be opened ends the whole run
// through qFatal, because a data function has no useful value to go on with.
QString golden(const char *name)
{
    QFile file(QStringLiteral(BRELVIK_SERVICEAREA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no golden file %s", name);
    return QString::fromUtf8(file.readAll());
}

// The search advice with the searched words put in. Typing delivers it through the "Info" value
// and the Find request through "Error", so both tests compare against this one text, including its
// runs of spaces and the blank before a line break.
QString tips(const QString &text)
{
    return QStringLiteral("No results found for %1\nTips:\n-try different spellings\n"
                          "-split the name or description with spaces\n"
                          "hex en ol cis 3      fresh cut grass \nphen eth alc ol     rose soft")
        .arg(text);
}

} // namespace

// All tests share one dialog, made once in initTestCase, while the file, the store and the rows of
// the model are made anew before each test. A test drives the dialog through its bound widgets or
// its presenter's commands and values, then checks three places: the presenter's and global
// values, the list as shown, and the file as a second store reads it. Since the dialog and the
// globals live on from test to test, init has to bring them back to a neutral state.
class TestServiceAreaEditing : public QObject
{
    Q_OBJECT

    FakeMainWindow window;
    // The temporary directory and all that the tests write in it go when the test object is
    // destroyed.
    QTemporaryDir dir;
    // The database's folder, below the one with the catalogue files.
    QString folder;
    QString file;
    // The store is owned here, while the service pointer set through setRmService does not own it.
    // Whoever replaces the store has to withdraw that pointer first, as reset does.
    std::unique_ptr<KVFileRMService> store;
    // The model's address is handed on as a number through the "MaterialsList" global, so the
    // object has to stay in place for the dialog's whole life. Only its rows are replaced between
    // tests.
    MaterialsModel materials;
    // Created in initTestCase and deleted in cleanupTestCase, before the window, store and model
    // members are destroyed.
    ServiceArea *dialog = nullptr;
    // How the next requests are answered: accepted (with the text for a text
    // request) or rejected.
    bool answerYes = true;
    QString answerText;
    // The captions of the requests since init, in order, whether accepted or rejected. An empty
    // list is how a test shows that nothing was asked.
    QStringList asked;
    // The texts belonging to the captions in asked, at the same positions.
    QStringList askedTexts;

    // Finds a widget by the property that is bound and the name of the command or value it is
    // bound to, so the tests do not depend on the widgets' object names.
    template<class T> T *bound(const char *property, const char *name) const
    {
        return boundWidget<T>(dialog, property, name);
    }
    QAbstractButton *button(const char *command) const
    {
        return bound<QAbstractButton>("Command", command);
    }
    QTextEdit *editor() const { return bound<QTextEdit>("Value", "RMEdit"); }
    QLineEdit *searchField() const { return bound<QLineEdit>("Value", "Material"); }
    QListView *list() const { return dialog->findChild<QListView *>(QStringLiteral("materials")); }
    SAPresenter *sa() const { return presenter(); }
    QString text(const char *name) const { return sa()->value(QLatin1String(name))->toString(); }
    void click(const char *command) { QTest::mouseClick(button(command), Qt::LeftButton); }
    // Sets the holder directly, as a choice made elsewhere would, and leaves the list's own
    // selection out of it. An id of 0 sets an empty material, which stands for no selection.
    // Binned materials can be chosen this way too, even when the list does not show them.
    void select(qint64 id) { currentMaterialHolder.set(id ? store->materialById(id) : RawMaterial()); }
    // The names the dialog's list shows, sorted as it shows them.
    QStringList shown() const { return shownRows(list()); }
    // The count of materials the dialog shows beside its list.
    QString count() const { return dialog->findChild<QLabel *>(QStringLiteral("label_3"))->text(); }
    // A store reading the file afresh.
    RawMaterial stored(qint64 id)
    {
        // This second store gets an ini file of its own and not the ModifiedMaterials.ini of the
        // store under test. What it returns comes from the materials file, so a change that exists
        // only in the first store's memory is not mistaken for a saved one.
        KVFileRMService fresh(dir.filePath("fresh.ini"), file, "Backups", "BACKUP.DAT",
                              "UpdateOptions.ini");
        fresh.loadMaterials();
        // A handle outlives the store; a clone would drop the Id.
        RawMaterial handle = fresh.materialById(id);
        return handle;
    }
    // Makes the file, the store and the model's rows anew. It is called once before the dialog
    // exists and then before each test.
    void reset();
    // A shared way into the solution wizard. It ends on page 10 with the solute and the
    // concentration taken over and the solvent still to be chosen.
    void toSolventPage(qint64 solute, const QString &concentration);

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void selectionFillsEditor();
    void typingEnablesSaving();
    void savingWritesTheRecord();
    void changedBehindThePage_data();
    void changedBehindThePage();
    void priceTermsChangeWhileShown_data();
    void priceTermsChangeWhileShown();
    void savingRefusedDuringWizard();
    void savingWithoutMaterial();
    void savingReportsFailure();
    void clearingTemplate_data();
    void clearingTemplate();
    void clearingAsksOnlyOnce();

    void typingFinds();
    void typingWithoutMatch();
    void emptyFieldListsAll();
    void typingInBinReloadsIt();
    void findRequest_data();
    void findRequest();

    void binView();
    void deleteAndRestore();
    void failingDeleteKeepsAll();
    void binButtonActsOnItsOwnView_data();
    void binButtonActsOnItsOwnView();
    void listClickMakesCurrent();

    void concentration_data();
    void concentration();
    void solventNames_data();
    void solventNames();
    void solventPageListsSolvents();
    void solutionFinished();
    void solutionNeedsTwoStoredMaterials();
    void solutionSecondSaveChecked();
    void proposedPriceAtExchangeRate();
};

void TestServiceAreaEditing::initTestCase()
{
    // The globals come first, because reset below and the dialog both use them.
    registerGlobals();
    Singleton<CommandRepository>::instance()->quietly(QStringLiteral("LoadFound"));
    SAPresenter::setStartTimers(40, 200);
    QVERIFY(dir.isValid());
    folder = dir.filePath("USR1");
    QVERIFY(QDir().mkpath(folder));
    file = folder + "/USR1.DAT";
    // The store and the model have to be in place before the dialog is created and bound to them.
    reset();

    dialog = createDialog(&window);
    QVERIFY(dialog);
    bind(dialog);
    QVERIFY(sa());
    // From here on no request waits for a user: each is recorded and then answered from answerYes
    // and answerText. A request with onValue set is a text request and gets answerText; another
    // one is merely accepted.
    answerRequests(this, [this](Request *request) {
        asked << request->caption();
        askedTexts << request->text();
        if (!answerYes)
            request->reject();
        else if (request->onValue)
            request->accept(answerText);
        else
            request->accept();
    });
    // Lets whatever creating and binding the dialog has queued run now, so that it does not fall
    // into the first test.
    QCoreApplication::processEvents();
}

// The file as invented, loaded by the store into the list.
void TestServiceAreaEditing::reset()
{
    // The assignment to store below destroys the former store, so the service pointer is withdrawn
    // before that and set again only once the new store exists.
    setRmService(nullptr);
    // Nothing of an earlier test stays: no journal, loop file or marks.
    for (const QString &path : { dir.path(), folder }) {
        // Only files directly in the two folders are removed. entryList does not descend, so the
        // subfolders stay, among them the database's own folder.
        QDir here(path);
        for (const QString &name : here.entryList(QDir::Files))
            here.remove(name);
    }
    writeBytes(file, fileOf(invented()));
    store = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"), file,
                                              "Backups", "BACKUP.DAT", "UpdateOptions.ini");
    setRmService(store.get());
    // The store loads ten records, but the list it returns for the model leaves out the two binned
    // ones, which init checks as eight rows.
    materials.setMaterials(store->loadMaterials());
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
}

void TestServiceAreaEditing::init()
{
    // The data is renewed first; the steps after it then bring the dialog back to rest over the
    // fresh store and not over the one of the last test.
    reset();
    // Ten invented records less the two in the bin.
    QCOMPARE(materials.rowCount(), 8);
    asked.clear();
    askedTexts.clear();
    answerYes = true;
    answerText.clear();
    // Globals outlive a test. A message left over from the previous one could satisfy a comparison
    // in the next, or spoil a check that nothing was reported.
    for (const char *name : { "ErrorCaption", "Error", "InfoCaption", "Info", "Status", "Message",
                              "Status2" })
        *global(QLatin1String(name)) = QString();
    *sa()->value("Status") = QString();
    Singleton<Currency>::instance()->setExchangeRate(1.0);
    // The bin view is left before the search field is emptied, because a change of the field while
    // the bin is shown switches the view off and on again.
    sa()->command("RMBin")->setChecked(false);
    sa()->command("EditMaterials")->setChecked(true);
    *sa()->value("NRMIndex") = QString();
    searchField()->setText(QString());
    // With no material selected, the editor shows its placeholder and a clearing left pending by
    // the previous test is dropped.
    select(0);
}

void TestServiceAreaEditing::cleanupTestCase()
{
    // The dialog goes while the service, the model and the window it works with still exist; only
    // then is the service withdrawn.
    delete dialog;
    setRmService(nullptr);
}

// --- editing -----------------------------------------------------------------

void TestServiceAreaEditing::selectionFillsEditor()
{
    select(1);
    // The expectation is built with the same function and the same two flags as the editor's text,
    // so this test is about the text arriving in both views and not about its format.
    const QString expected = toTaggedText(store->materialById(1), false, true);
    QVERIFY(expected.contains("Hidden"));
    QCOMPARE(text("RMEdit"), expected);
    QCOMPARE(text("NRMInfo"), expected);
    // The value changes at once, but the widget may follow later, hence the wait here and the
    // plain comparison above.
    QTRY_COMPARE(editor()->toPlainText(), expected);
    // If filling the editor counted as typing, the save button would become enabled while pending
    // events run. They are run first, so that the check does not pass merely by being early.
    QCoreApplication::processEvents();
    QVERIFY(!button("SaveChanges")->isEnabled());
    QVERIFY(button("Delete")->isEnabled());
    QCOMPARE(dialog->findChild<QLabel *>("label_2")->text(), QString("1"));
    QVERIFY(text("LastSaved").startsWith("Date last saved: "));
    QCOMPARE(text("Material4Solution"), QString("ROSE"));

    // Going back to no selection has to replace both texts by the placeholder and empty each value
    // derived from the material, or the wizards could start from one that is no longer selected.
    select(0);
    const QString none = "Select a material from the list to display its data";
    QCOMPARE(text("RMEdit"), none);
    QCOMPARE(text("NRMInfo"), none);
    for (const char *name :
         { "Selected4NameChange", "Material4Solution", "Solvent4Solution", "NewFromSimilar",
           "Status1", "LastSaved" })
        QVERIFY2(text(name).isEmpty(), name);
    QCoreApplication::processEvents();
    QVERIFY(!button("SaveChanges")->isEnabled());
    QVERIFY(!button("Delete")->isEnabled());
    QVERIFY(!sa()->current().isValid());
}

void TestServiceAreaEditing::typingEnablesSaving()
{
    select(6);
    QCoreApplication::processEvents();
    QVERIFY(!button("SaveChanges")->isEnabled());
    // The cursor goes to the end so that the key adds a letter to the text and replaces none of
    // it.
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor(), Qt::Key_X);
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
}

void TestServiceAreaEditing::savingWritesTheRecord()
{
    select(1);
    QString edited = editor()->toPlainText();
    // If the tag were not found, replace would leave the text as it was, nothing would count as
    // edited and the wait for the save button below would fail.
    edited.replace("<Synonyms=>Rose otto", "<Synonyms=>Rose absolute");
    editor()->setPlainText(edited);
    // The presenter's value has to have taken over the widget's text before the click. The wait
    // for the button then shows that the edit was noticed as well.
    QTRY_COMPARE(text("RMEdit"), edited);
    QTRY_VERIFY(button("SaveChanges")->isEnabled());

    // The main window hears of the save, so that formulas holding the
    // material follow it.
    QSignalSpy announced(global("RMSaved"), qOverload<int>(&Value::valueChanged));
    click("SaveChanges");
    QVERIFY(asked.isEmpty());
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), 1);
    QCOMPARE(text("Status"), QString("Material ROSE saved."));
    QCOMPARE(global("Status")->toString(), QString("Material ROSE saved."));
    QVERIFY(store->isMarkedModified(1));
    QVERIFY(!button("SaveChanges")->isEnabled());
    // Read back from the file by a second store, so the comparisons below cover the writing and
    // not only the record in memory.
    const RawMaterial read = stored(1);
    QCOMPARE(QString(read.Synonyms), QString("Rose absolute"));
    // What the text did not change stays.
    QCOMPARE(QString(read.Name), QString("ROSE"));
    QCOMPARE(double(read.ArtPrice), 200.0);
    // The profile went out as text and was parsed back in the save; equal numbers show that this
    // round trip loses nothing.
    QCOMPARE(read.Class.value().toString(), QString("A=20 F=80 "));
    // The preview beside the new-materials wizards shows the saved record at
    // once, not the one from before the edit.
    QVERIFY2(text("NRMInfo").contains("<Synonyms=>Rose absolute"), qPrintable(text("NRMInfo")));
}

void TestServiceAreaEditing::changedBehindThePage_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("synonyms");
    QTest::addColumn<QString>("suppliers");
    // A rename puts the former name in front of the synonyms: "Vetiver" and "woody earthy" become
    // "Vetiver : woody earthy". The other two ways keep the name and set the synonyms outright.
    QTest::newRow("renamed in the wizard")
        << "rename" << "Vetiver Bourbon" << "Vetiver : woody earthy" << "";
    QTest::newRow("CSV import, area opened again")
        << "csv" << "Vetiver" << "csv synonym" << "Csv Supplies";
    QTest::newRow("record replaced, area opened again")
        << "replace" << "Vetiver" << "replaced synonym" << "";
}

// The editor's text is read back into the record on saving: a text older
// than the stored record would undo whatever changed it in the meantime.
void TestServiceAreaEditing::changedBehindThePage()
{
    QFETCH(QString, way);
    QFETCH(QString, name);
    QFETCH(QString, synonyms);
    QFETCH(QString, suppliers);
    select(6);
    QTRY_VERIFY(editor()->toPlainText().contains("<Synonyms=>woody earthy\n"));
    // The former date is kept to show later that the page took over the record's new date and not
    // only its text.
    const QString formerDate = text("LastSaved");
    QVERIFY(formerDate.contains("2020"));

    if (way == "rename") {
        sa()->command("NewMaterials")->setChecked(true);
        click("ChangeName");
        click("Next_1_1");
        bound<QLineEdit>("Value", "ChangeNameTo")->setText(name);
        click("Next_1_2");
        click("Finish_1");
        // The rename asks exactly one question. The list is emptied further down so that the save
        // at the end can be checked to ask nothing.
        QCOMPARE(asked, QStringList { "CHANGE NAME TO:" });
        QCOMPARE(text("Status"), "Material Vetiver renamed to " + name);
        // Back to the choice page, then to the editor.
        click("Back_1_3");
        click("Back_1_2");
        click("Back_1_1");
        // Saving is refused while the wizard stands on a later page, as savingRefusedDuringWizard
        // shows with page 9. The way back therefore has to reach page 0 before the editor is used.
        QCOMPARE(int(*sa()->value("NRMIndex")), 0);
        asked.clear();
        click("EditMaterials");
    } else {
        // The dialog is closed meanwhile and opened again afterwards.
        globalCommand("ServiceArea")->execute();
        if (way == "csv") {
            const QString csv = dir.filePath("changes.csv");
            // The row names record 6 by its id and its reference, "0RM006" as material() builds
            // it. Synonyms, suppliers and the brief description come from the table, and all three
            // have to survive the later save from the editor.
            QVERIFY(CsvFile::write(
                csv,
                { { "id", "Reference", "Synonym", "Supplier", "BriefDescription" },
                  { "6", "0RM006", synonyms, suppliers, "from the table" } },
                CsvFile::Quoting::Always));
            // A catalogue with its header line only: the merge finds the file but no product in
            // it, so what changes comes from the table above.
            QVERIFY(CsvFile::write(dir.filePath("catalog.csv"),
                                   { { "id", "sku", "name", "description", "image", "price",
                                       "IFRA_PDF", "category", "weight" } },
                                   CsvFile::Quoting::Always));
            QVERIFY(store->mergeCatalog(true, csv));
        } else {
            RawMaterial replacement = store->materialById(6).clone();
            // The clone comes without an Id, so the Id is set again; with it the store replaces
            // record 6.
            replacement.Id = 6;
            replacement.Synonyms = synonyms;
            QVERIFY(store->replaceMaterial(replacement));
        }
        // The model holds the rows it was given and learns of the store's change only by being
        // given them again. This happens before the dialog is opened by the second execute.
        materials.setMaterials(store->visibleMaterials());
        globalCommand("ServiceArea")->execute();
    }

    // Shown as stored now, with nothing to save.
    const RawMaterial now = store->materialById(6);
    QCOMPARE(QString(now.Synonyms), synonyms);
    QCOMPARE(text("RMEdit"), toTaggedText(now, false, true));
    QCOMPARE(text("NRMInfo"), text("RMEdit"));
    QTRY_COMPARE(editor()->toPlainText(), text("RMEdit"));
    QCOMPARE(QString(sa()->current().Name), name);
    QCOMPARE(text("Selected4NameChange"), name);
    // The date shown has moved on from 2020, so the page shows the record as it is now in this
    // respect too.
    QVERIFY(text("LastSaved") != formerDate);
    QCoreApplication::processEvents();
    QVERIFY(!button("SaveChanges")->isEnabled());

    // One more letter in the description keeps all that changed.
    QString edited = editor()->toPlainText();
    edited.replace("<Odour=>Odour of Vetiver", "<Odour=>Odour of Vetivers");
    // Guards the replacement above: if the tag or its text were different, replace would change
    // nothing and the test would end up saving an unedited text.
    QVERIFY(edited != editor()->toPlainText());
    editor()->setPlainText(edited);
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QVERIFY(asked.isEmpty());
    QCOMPARE(text("Status"), "Material " + name + " saved.");
    const RawMaterial read = stored(6);
    QCOMPARE(QString(read.Name), name);
    QCOMPARE(QString(read.Synonyms), synonyms);
    // The suppliers can come back with white space around them after the passage through the text,
    // so only the trimmed text is compared.
    QCOMPARE(QString(read.Suppliers).trimmed(), suppliers);
    QCOMPARE(QString(read.OdourDescription), QString("Odour of Vetivers"));
    if (way == "csv")
        QCOMPARE(QString(read.BriefDescription), QString("from the table"));
    // The date of this save.
    QCOMPARE(text("LastSaved"),
             "Date last saved: " + QLocale().toString(read.CreatedNow.value(), QLocale::LongFormat));
}

// The two terms a displayed price depends on, each changed alone so that a failure names the one
// that is not followed.
void TestServiceAreaEditing::priceTermsChangeWhileShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("currency sign and rate") << "currency";
    QTest::newRow("displayed unit") << "unit";
}

// The editor shows prices in the displayed currency and unit and reads them
// back in those of the moment of saving. A change of either while a material
// is shown must not turn its price into 0 or into a price at the new rate.
void TestServiceAreaEditing::priceTermsChangeWhileShown()
{
    QFETCH(QString, change);
    Currency *currency = Singleton<Currency>::instance();
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    const QString sign = currency->displayedSign();
    const MeasureUnit shown = units->displayedUnit();
    const MeasureUnit kept = units->storedUnit();
    // QCOMPARE and QVERIFY leave the function when they fail. The guard puts the shared currency
    // and units back on that way out too, so one failure does not spread to later tests.
    const auto restore = qScopeGuard([currency, units, sign, shown, kept] {
        currency->setDisplayedSign(sign);
        currency->setExchangeRate(1.0);
        units->setStoredUnit(kept);
        units->setDisplayedUnit(shown);
    });
    // Both units have to be known before one can be set as stored or displayed. The factors make
    // one kilogram 1000 grams.
    units->addUnit("g", "grams", 1.0, "weight");
    units->addUnit("kg", "kilograms", 1000.0, "weight");
    QVERIFY(units->setStoredUnit("g"));
    QVERIFY(units->setDisplayedUnit("g"));

    select(1);
    QTRY_COMPARE(editor()->toPlainText(), toTaggedText(store->materialById(1), false, true));
    const QString before = text("RMEdit");
    // A price is shown multiplied by the rate and divided by it when read back. Were the old text
    // kept on the page, its 200 would be read at the new rate of 2 and saved as 100.
    if (change == "currency") {
        currency->setDisplayedSign("EUR");
        currency->setExchangeRate(2.0);
    } else {
        QVERIFY(units->setDisplayedUnit("kg"));
    }
    // Shown again in the new terms, with nothing to save.
    const QString now = toTaggedText(store->materialById(1), false, true);
    // Makes sure that the change reaches the text at all; otherwise the comparisons below would
    // hold with a page that never refreshed.
    QVERIFY(now != before);
    QCOMPARE(text("RMEdit"), now);
    QCOMPARE(text("NRMInfo"), now);
    QTRY_COMPARE(editor()->toPlainText(), now);
    QCoreApplication::processEvents();
    QVERIFY(!button("SaveChanges")->isEnabled());

    QString edited = editor()->toPlainText();
    edited.replace("<Synonyms=>Rose otto", "<Synonyms=>Rose absolute");
    editor()->setPlainText(edited);
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QCOMPARE(text("Status"), QString("Material ROSE saved."));
    const RawMaterial read = stored(1);
    QCOMPARE(QString(read.Synonyms), QString("Rose absolute"));
    // The stored price is the same 200 as before, although the text it was read from showed it in
    // other terms.
    QCOMPARE(double(read.ArtPrice), 200.0);
}

void TestServiceAreaEditing::savingRefusedDuringWizard()
{
    const QByteArray before = fileBytes(file);
    select(1);
    *sa()->value("NRMIndex") = 9;
    // The index of 9 set above is the solution wizard's concentration page, so a wizard is under
    // way. The button still becomes enabled by the edit; it is the save itself that refuses, with
    // an error and an untouched file.
    editor()->setPlainText(editor()->toPlainText().replace("Rose otto", "Changed"));
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QCOMPARE(global("ErrorCaption")->toString(), QString("No change allowed"));
    QVERIFY(global("Error")->toString().startsWith("Please complete the adding materials process"));
    QCOMPARE(fileBytes(file), before);
    *sa()->value("NRMIndex") = QString();
}

void TestServiceAreaEditing::savingWithoutMaterial()
{
    const QByteArray before = fileBytes(file);
    const int rows = materials.rowCount();
    // init has left no material selected, so this text belongs to no record. Typing enables the
    // button all the same, and the refusal comes on saving.
    editor()->setPlainText("<Synonyms=>typed into the placeholder");
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QCOMPARE(text("Status"), QString("Select a material first - not saved"));
    QVERIFY(!button("SaveChanges")->isEnabled());

    // A clearing without a material, then a save: nothing asked, nothing written.
    click("ClearData");
    // A clearing enables saving at once, without the wait that typing needs.
    QVERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QVERIFY(asked.isEmpty());
    QCOMPARE(text("Status"), QString("Select a material first - not saved"));
    QCOMPARE(fileBytes(file), before);
    // All ten records, the two binned ones included: neither attempt has added a nameless
    // material.
    QCOMPARE(store->allMaterials().size(), 10);
    QCOMPARE(materials.rowCount(), rows);
}

void TestServiceAreaEditing::savingReportsFailure()
{
    const QByteArray before = fileBytes(file);
    select(1);
    // A valid edit, so that the save gets as far as the write and fails there.
    editor()->setPlainText(editor()->toPlainText().replace("Rose otto", "Lost"));
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    QSignalSpy announced(global("RMSaved"), qOverload<int>(&Value::valueChanged));
    // A result of -1 is how QFile::write reports an error, so each write fails as on a full or
    // broken disk.
    AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
    click("SaveChanges");
    // Taken back directly after the click and before any comparison. A comparison that fails
    // leaves the function, and the failing writer would then stay in force for the tests that
    // follow.
    AtomicFile::setWriteFunction(nullptr);
    // Formulas holding the material must not be told of a record that was never written.
    QCOMPARE(announced.count(), 0);
    QCOMPARE(global("Status")->toString(), QString("Error occurred - not saved"));
    QCOMPARE(text("Status"), QString());
    QVERIFY(!button("SaveChanges")->isEnabled());
    QCOMPARE(fileBytes(file), before);
}

void TestServiceAreaEditing::clearingTemplate_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("golden");
    // The expected texts are read while the table is built. They end just before the date, which
    // the test appends itself because it changes from day to day.
    QTest::newRow("material 1234") << qint64(1234) << golden("clearing_template_1234.txt");
    QTest::newRow("no material") << qint64(0) << golden("clearing_template_none.txt");
}

void TestServiceAreaEditing::clearingTemplate()
{
    QFETCH(qint64, id);
    QFETCH(QString, golden);
    select(id);
    click("ClearData");
    const QString date = QLocale().toString(QDate::currentDate(), QStringLiteral("ddd MM d yyyy"));
    QCOMPARE(text("RMEdit"), golden + date);
    // All 26 letters are offered without a number, so a cleared profile can be filled in by hand.
    QVERIFY(text("RMEdit").contains(
        "\n<Odoset> a= b= c= d= e= f= g= h= i= j= k= l= m= n= o= p= q= r= s= t= u= v= w= x= y= z= \n"));
    QVERIFY(button("SaveChanges")->isEnabled());
}

void TestServiceAreaEditing::clearingAsksOnlyOnce()
{
    const QByteArray before = fileBytes(file);
    select(1);
    click("ClearData");
    // The first answer is no: the file stays as it was and the clearing stays pending, so the
    // button is still enabled and the next click asks again.
    answerYes = false;
    click("SaveChanges");
    QCOMPARE(asked, QStringList { "No Undo!" });
    QCOMPARE(askedTexts, QStringList { "Do you really want to clear all material data?" });
    QCOMPARE(fileBytes(file), before);
    QVERIFY(button("SaveChanges")->isEnabled());

    answerYes = true;
    click("SaveChanges");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(text("Status"), QString("Material ROSE saved."));
    // The name, the id and the place outside the bin survive a clearing; the descriptive fields,
    // the profile and the price are emptied, the price to 0.
    RawMaterial read = stored(1);
    QCOMPARE(QString(read.Name), QString("ROSE"));
    QCOMPARE(qint64(read.Id), qint64(1));
    QCOMPARE(QString(read.Synonyms), QString());
    QCOMPARE(QString(read.Suppliers).trimmed(), QString());
    QCOMPARE(QString(read.OdourDescription), QString());
    QCOMPARE(double(read.ArtPrice), 0.0);
    QCOMPARE(read.Class.value().toString(), QString());
    QVERIFY(!bool(read.Hidden));

    // The next ordinary save of the same material asks nothing.
    select(1);
    // The synonyms are empty after the clearing, so the text goes directly behind the bare tag.
    // The count of two requests below shows that the confirmed clearing is over and does not make
    // later saves ask.
    editor()->setPlainText(editor()->toPlainText().replace("<Synonyms=>", "<Synonyms=>Again"));
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(QString(stored(1).Synonyms), QString("Again"));

    // A clearing is dropped by selecting another material.
    click("ClearData");
    // Leaving the material and coming back brings its stored text again. Had the cleared template
    // stayed, there would be no "<Synonyms=>Again" to replace, and had only the pending mark
    // stayed, the save would ask a third time.
    select(4);
    select(1);
    editor()->setPlainText(editor()->toPlainText().replace("<Synonyms=>Again", "<Synonyms=>Kept"));
    QTRY_VERIFY(button("SaveChanges")->isEnabled());
    click("SaveChanges");
    QCOMPARE(asked.size(), 2);
    QCOMPARE(QString(stored(1).Synonyms), QString("Kept"));
}

// --- find ----------------------------------------------------------------------

void TestServiceAreaEditing::typingFinds()
{
    searchField()->setText("woody");
    // Vetiver, Sandalwood and CEDARWOOD ATLAS carry "woody" in their synonyms.
    QCOMPARE(int(*global("Status2")), 3);
    QCOMPARE(global("Message")->toString(), QString("Materials found: 3"));
    QCOMPARE(shown(), (QStringList { "CEDARWOOD ATLAS", "Sandalwood", "Vetiver" }));
    QCOMPARE(global("InfoCaption")->toString(), QString());
}

void TestServiceAreaEditing::typingWithoutMatch()
{
    searchField()->setText("woody");
    QCOMPARE(shown().size(), 3);
    // A second word narrows the search to nothing. The list must not go empty then: the marks are
    // taken off all rows, the eight materials are shown and the tips appear.
    searchField()->setText("woody zzqx");
    for (int row = 0; row < materials.rowCount(); ++row)
        QVERIFY(!materials.index(row, 0).data(MaterialsModel::MarkRole).toBool());
    QCOMPARE(shown().size(), 8);
    QCOMPARE(global("InfoCaption")->toString(), QString("Search"));
    QCOMPARE(global("Info")->toString(), tips("woody zzqx"));
    // The message still tells of the earlier search for "woody", since the failing one reports
    // through the tips alone.
    QCOMPARE(global("Message")->toString(), QString("Materials found: 3"));

    *global("InfoCaption") = QString();
    *global("Info") = QString();
    *global("Message") = QString();
    // Blanks alone count as an empty field and not as a search without a match, so neither tips
    // nor a message may appear.
    searchField()->setText("   ");
    QCOMPARE(global("Info")->toString(), QString());
    QCOMPARE(global("Message")->toString(), QString());
    QCOMPARE(shown().size(), 8);
}

void TestServiceAreaEditing::emptyFieldListsAll()
{
    // The field needs a text first, since setting an empty field to empty would change nothing.
    searchField()->setText("citrus");
    QCOMPARE(shown().size(), 2);
    Command *loadAll = globalCommand("LoadAll");
    // Unchecked without a signal, so that the single trigger counted below can come only from
    // emptying the field.
    loadAll->setCheckedSilently(false);
    QSignalSpy loaded(loadAll, &Command::triggered);
    searchField()->setText(QString());
    QCOMPARE(loaded.count(), 1);
    QVERIFY(loadAll->isChecked());
    QCOMPARE(shown().size(), 8);
}

void TestServiceAreaEditing::typingInBinReloadsIt()
{
    sa()->command("RMBin")->setChecked(true);
    // The spy is made after the view was switched to the bin, so it counts only what the typing
    // causes: the command goes off first and is on again at the end.
    QSignalSpy switched(sa()->command("RMBin"), &Command::checkedChanged);
    searchField()->setText("musk");
    QVERIFY(switched.count() >= 2);
    QCOMPARE(switched.first().at(0).toBool(), false);
    QCOMPARE(switched.last().at(0).toBool(), true);
    // Both binned materials are listed although only one matches "musk": in the bin, typing
    // reloads the view and does not narrow it.
    QCOMPARE(shown(), (QStringList { "Benzyl Benzoate", "Old Musk" }));
}

void TestServiceAreaEditing::findRequest_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("found");
    QTest::newRow("two") << "citrus" << 2;
    QTest::newRow("none") << "zzqx" << 0;
}

void TestServiceAreaEditing::findRequest()
{
    QFETCH(QString, words);
    QFETCH(int, found);
    Command *loadAll = globalCommand("LoadAll");
    Command *loadFound = globalCommand("LoadFound");
    // Both commands start unchecked and without signals, so the one found checked at the end was
    // chosen by the request.
    loadAll->setCheckedSilently(false);
    loadFound->setCheckedSilently(false);
    *global("ServiceMaterialFilter") = 0;
    answerText = words;
    click("Find");
    QCOMPARE(asked, QStringList { "Find" });
    // Only the beginning and the end of the field list are fixed here, which leaves the entries
    // between them free to change.
    QVERIFY(askedTexts.first().startsWith("Search words from:\n\nMain Material Name\nSynonyms\n"));
    QVERIFY(askedTexts.first().endsWith("Specific FEMA No.\nRecord No.(00001)\n"));
    QCOMPARE(global("Message")->toString(), QString("%1 record found for: %2").arg(found).arg(words));
    if (found) {
        QVERIFY(loadFound->isChecked());
        QVERIFY(!loadAll->isChecked());
        QCOMPARE(int(*global("ServiceMaterialFilter")), 2);
        QCOMPARE(shown(), (QStringList { "Bergamot", "Lemon Oil" }));
        QCOMPARE(global("ErrorCaption")->toString(), QString());
    } else {
        // A fruitless request shows the tips as an error, where typing shows them as information,
        // and falls back to the full list.
        QCOMPARE(global("ErrorCaption")->toString(), QString("Search"));
        QCOMPARE(global("Error")->toString(), tips(words));
        QVERIFY(loadAll->isChecked());
        QVERIFY(!loadFound->isChecked());
    }
}

// --- recycle bin -----------------------------------------------------------------

void TestServiceAreaEditing::binView()
{
    sa()->command("RMBin")->setChecked(true);
    // One button serves both views. Its caption follows the view, while the command behind it
    // stays "Delete", which is why the restoring tests click "Delete" as well.
    QCOMPARE(button("Delete")->text(), QString("Restore"));
    QCOMPARE(shown(), (QStringList { "Benzyl Benzoate", "Old Musk" }));
    sa()->command("RMBin")->setChecked(false);
    QCOMPARE(button("Delete")->text(), QString("Delete"));
    QCOMPARE(shown().size(), 8);
    QVERIFY(!shown().contains("Old Musk"));
}

void TestServiceAreaEditing::deleteAndRestore()
{
    // The text is typed so that the deletion can be seen to empty the field. The seven names below
    // are then the whole list less ROSE and not a search result.
    searchField()->setText("ros");
    select(1);
    click("Delete");
    QCOMPARE(asked, QStringList { "Confirm Delete ROSE" });
    QCOMPARE(askedTexts, QStringList { "Delete ROSE from your database?" });
    QVERIFY(!shown().contains("ROSE"));
    QCOMPARE(shown().size(), 7);
    // The count beside the list follows the list at once.
    QTRY_COMPARE(count(), QString::number(7));
    QCOMPARE(searchField()->text(), QString());
    QVERIFY(!sa()->current().isValid());
    QVERIFY(!currentMaterialHolder.value.isValid());
    QCOMPARE(text("Status"), QString("Material ROSE deleted"));
    // A deletion only sets Hidden in the record; the data stays in the file, which is what makes
    // the restoring below possible.
    RawMaterial read = stored(1);
    QVERIFY(bool(read.Hidden));
    QCOMPARE(QString(read.Synonyms), QString("Rose otto"));

    sa()->command("RMBin")->setChecked(true);
    QVERIFY(shown().contains("ROSE"));
    select(1);
    click("Delete");
    // Restoring asks nothing, so the count stays at the one request of the deletion. The view then
    // leaves the bin by itself and shows the restored material among the eight.
    QCOMPARE(asked.size(), 1);
    QVERIFY(!sa()->command("RMBin")->isChecked());
    QCOMPARE(button("Delete")->text(), QString("Delete"));
    QVERIFY(shown().contains("ROSE"));
    QCOMPARE(shown().size(), 8);
    QTRY_COMPARE(count(), QString::number(8));
    QCOMPARE(text("Status"), QString("Material ROSE restored"));
    QVERIFY(!bool(stored(1).Hidden));
    QVERIFY(!sa()->current().isValid());
}

void TestServiceAreaEditing::failingDeleteKeepsAll()
{
    const QByteArray before = fileBytes(file);
    select(1);
    AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
    click("Delete");
    AtomicFile::setWriteFunction(nullptr);
    // The deletion was asked and confirmed before the write failed. The record in memory and the
    // list have to stay as they were too, or they would differ from the file.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(text("Status"), QString("Error - not saved"));
    QVERIFY(!bool(store->materialById(1).Hidden));
    QVERIFY(shown().contains("ROSE"));
    QCOMPARE(fileBytes(file), before);
}

void TestServiceAreaEditing::binButtonActsOnItsOwnView_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("binView");
    QTest::newRow("Restore on a material outside the bin") << qint64(1) << true;
    QTest::newRow("Delete on a material in the bin") << qint64(9) << false;
}

// The current material may have been chosen in the other view (or in the
// main window): Delete and Restore leave a material of the other kind alone.
void TestServiceAreaEditing::binButtonActsOnItsOwnView()
{
    QFETCH(qint64, id);
    QFETCH(bool, binView);
    const QByteArray before = fileBytes(file);
    const bool binned = bool(store->materialById(id).Hidden);
    // Checks the table itself: the material must belong to the view that is not shown when the
    // button is clicked, or the test would exercise an ordinary deletion or restoring.
    QCOMPARE(binned, !binView);
    // The material is chosen in its own view and only then is the view switched. For record 1 the
    // bin is off at the choice and on at the click, so the button reads "Restore" over a material
    // that was never deleted.
    sa()->command("RMBin")->setChecked(!binView);
    select(id);
    QCOMPARE(qint64(sa()->current().Id), id);
    sa()->command("RMBin")->setChecked(binView);
    const QStringList listed = shown();
    QCOMPARE(button("Delete")->text(), QString(binView ? "Restore" : "Delete"));

    click("Delete");
    QVERIFY(asked.isEmpty());
    QCOMPARE(text("Status"), QString());
    QCOMPARE(bool(store->materialById(id).Hidden), binned);
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(shown(), listed);
    QCOMPARE(sa()->command("RMBin")->isChecked(), binView);
}

void TestServiceAreaEditing::listClickMakesCurrent()
{
    QSignalSpy current(&currentMaterialHolder, &SignalsSlots::changed);
    // The list shows the filter model's rows, so the index from the materials model has to be
    // mapped before it can be used with the view.
    const QModelIndex vetiver
        = dialog->materialsFilterModel()->mapFromSource(materials.indexOfId(6));
    QVERIFY(vetiver.isValid());
    // A click needs a point inside the viewport, so the row is scrolled into sight before its
    // rectangle is asked for.
    list()->scrollTo(vetiver);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(vetiver).center());
    QTRY_COMPARE(QString(sa()->current().Name), QString("Vetiver"));
    QCOMPARE(QString(currentMaterialHolder.value.Name), QString("Vetiver"));
    QVERIFY(current.count() >= 1);
}

// --- solution wizard ---------------------------------------------------------------

void TestServiceAreaEditing::concentration_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("50") << "50" << true;
    QTest::newRow("99.99") << "99.99" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-1") << "-1" << false;
    // Less than 100 and yet refused, while 99.99 is accepted: the upper limit lies between these
    // two.
    QTest::newRow("99.9999") << "99.9999" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("abc") << "abc" << false;
}

void TestServiceAreaEditing::concentration()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    sa()->command("NewMaterials")->setChecked(true);
    select(1);
    click("MakeSolution");
    click("Next_3_1");
    QCOMPARE(int(*sa()->value("NRMIndex")), 9);
    auto *box = bound<QComboBox>("Value", "Concentration");
    // A valid concentration enables the button first. A rejected text then has to disable it
    // again, where a button that was never enabled would pass unnoticed.
    box->setEditText("10");
    QTRY_VERIFY(button("Next_3_2")->isEnabled());
    box->setEditText(typed);
    // Waits until the typed text has arrived, so that the state of the button checked next belongs
    // to it and not to the 10 before it.
    QTRY_COMPARE(text("ConcentrationText"), typed);
    QTRY_COMPARE(button("Next_3_2")->isEnabled(), enabled);
}

// Runs the wizard to the solvent page with the solute and the concentration.
void TestServiceAreaEditing::toSolventPage(qint64 solute, const QString &concentration)
{
    sa()->command("NewMaterials")->setChecked(true);
    select(solute);
    click("MakeSolution");
    click("Next_3_1");
    bound<QComboBox>("Value", "Concentration")->setEditText(concentration);
    // The button follows the typed text with a delay, and a click on a disabled button would do
    // nothing.
    QTRY_VERIFY(button("Next_3_2")->isEnabled());
    click("Next_3_2");
    // A failure in here leaves only this helper; the calling test is marked as failed but runs on
    // from the next line.
    QCOMPARE(int(*sa()->value("NRMIndex")), 10);
}

void TestServiceAreaEditing::solventNames_data()
{
    QTest::addColumn<QString>("solvent");
    QTest::addColumn<QString>("concentration");
    QTest::addColumn<QString>("name");
    // A short abbreviation in parentheses stands for the whole solvent name, as DPG does. In the
    // next row TECIT, with five characters, is too long for that and the full name is kept.
    QTest::newRow("abbreviation") << "Dipropylene Glycol (DPG)" << "10" << "ROSE 10% in DPG";
    QTest::newRow("five characters")
        << "Triethyl Citrate (TECIT)" << "10" << "ROSE 10% in Triethyl Citrate (TECIT)";
    // The part in parentheses is dropped but the blank before it stays, so the expected name ends
    // in a space. With a hyphen, in the next row, everything from the blank before the hyphen is
    // dropped, "(cold)" included.
    QTest::newRow("fixed oil in parentheses")
        << "Jojoba (Fixed Oil)" << "3" << "ROSE 3% in Jojoba ";
    QTest::newRow("fixed oil after a hyphen")
        << "Sweet Almond - Fixed Oil (cold)" << "1" << "ROSE 1% in Sweet Almond";
    // The concentration goes into the name as typed and is not turned into a number first: "5.0"
    // and "5" give different names.
    QTest::newRow("as typed") << "Dipropylene Glycol (DPG)" << "5.0" << "ROSE 5.0% in DPG";
    QTest::newRow("as typed, shorter") << "Dipropylene Glycol (DPG)" << "5" << "ROSE 5% in DPG";
}

void TestServiceAreaEditing::solventNames()
{
    QFETCH(QString, solvent);
    QFETCH(QString, concentration);
    QFETCH(QString, name);
    toSolventPage(1, concentration);
    // A stored solvent is selected so that the wizard can go on. Only the text of the solvent
    // field is then replaced, because most of the names in the table belong to no stored material.
    select(2);
    // The name as the solvent field shows it.
    *sa()->value("Solvent4Solution") = solvent;
    click("Next_3_3");
    QCOMPARE(int(*sa()->value("NRMIndex")), 11);
    QCOMPARE(text("SolName"), name);
    QCOMPARE(bound<QLineEdit>("Value", "SolName")->text(), name);
}

void TestServiceAreaEditing::solventPageListsSolvents()
{
    Command *loadFound = globalCommand("LoadFound");
    loadFound->setCheckedSilently(false);
    QSignalSpy found(loadFound, &Command::triggered);
    toSolventPage(1, "10");
    // The two visible materials of class Z. Benzyl Benzoate has that class too but lies in the bin
    // and is not offered.
    QCOMPARE(shown(), (QStringList { "Dipropylene Glycol (DPG)", "Sweet Almond - Fixed Oil (cold)" }));
    // The main window's list shows the unmarked rows.
    QVERIFY(loadFound->isChecked());
    QCOMPARE(found.count(), 1);
    QStringList unmarked;
    for (int row = 0; row < materials.rowCount(); ++row) {
        const QModelIndex index = materials.index(row, 0);
        if (!index.data(MaterialsModel::MarkRole).toBool())
            unmarked << index.data().toString();
    }
    // The rows come in the model's order, so they are sorted before being compared with the sorted
    // names.
    unmarked.sort();
    QCOMPARE(unmarked, (QStringList { "Dipropylene Glycol (DPG)", "Sweet Almond - Fixed Oil (cold)" }));
    // Entering the page gives up the solute as the current material. Without that it would count
    // as the chosen solvent and the next step would be open at once.
    QVERIFY(!sa()->current().isValid());
    QVERIFY(!button("Next_3_3")->isEnabled());
}

void TestServiceAreaEditing::solutionFinished()
{
    toSolventPage(1, "10");
    select(2);
    QVERIFY(button("Next_3_3")->isEnabled());
    click("Next_3_3");
    QCOMPARE(text("SolName"), QString("ROSE 10% in DPG"));
    // The price is shared out by concentration: 10% of ROSE at 200 gives 20, 90% of the solvent at
    // 10 gives 9, together 29.
    QCOMPARE(double(*sa()->value("SolPrice")), 29.0);
    QCOMPARE(bound<QDoubleSpinBox>("Value", "SolPrice")->value(), 29.0);
    QCOMPARE(text("SolStockCode"), QString("-10"));
    QTRY_VERIFY(button("FinishSolution")->isEnabled());
    // The name may be edited, but not left blank.
    auto *nameField = bound<QLineEdit>("Value", "SolName");
    nameField->setText("   ");
    QVERIFY(!button("FinishSolution")->isEnabled());
    nameField->setText("ROSE 10% in DPG");
    QVERIFY(button("FinishSolution")->isEnabled());
    const int rows = materials.rowCount();

    click("FinishSolution");
    // The id of the new material is known only to the store, so it is looked up by name there; the
    // record is then read from the file by that id.
    const RawMaterial made = stored(store->materialByName("ROSE 10% in DPG", false).Id);
    QVERIFY(made.isValid());
    QCOMPARE(QString(made.StockRef6), QString("-10"));
    QCOMPARE(double(made.ArtPrice), 29.0);
    // The solution keeps the ids of its two parts together with the percentage.
    QCOMPARE(int(made.SoluteRec), 1);
    QCOMPARE(int(made.DiluentRec), 2);
    QCOMPARE(double(made.SolutePercent), 10.0);
    QVERIFY(bool(made.Private));
    // The reference ends in the new record's own id, so it has to agree with the id under which
    // the record was stored.
    QVERIFY(QString(made.UniqueRef).endsWith(QString::number(qint64(made.Id))));
    QCOMPARE(text("Status"), QString("Created new solution: ROSE 10% in DPG"));
    QCOMPARE(global("Status")->toString(), QString("Created new solution: ROSE 10% in DPG"));
    QCOMPARE(materials.rowCount(), rows + 1);
    QVERIFY(materials.indexOfId(int(made.Id)).isValid());
    // An empty index means that the wizard is over, which also allows saving in the editor again.
    QCOMPARE(text("NRMIndex"), QString());
    QCOMPARE(searchField()->text(), QString());
}

void TestServiceAreaEditing::solutionNeedsTwoStoredMaterials()
{
    const QByteArray before = fileBytes(file);
    // The solute chosen again as the solvent.
    toSolventPage(2, "10");
    select(2);
    click("Next_3_3");
    // The wizard still goes on to its last page and proposes a name; only the finishing is barred.
    QCOMPARE(int(*sa()->value("NRMIndex")), 11);
    QVERIFY(!text("SolName").trimmed().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!button("FinishSolution")->isEnabled());
    // A click on a disabled button would prove nothing about the command, so it is executed
    // directly and has to refuse by itself: no write, and the page stays.
    sa()->command("FinishSolution")->execute();
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(int(*sa()->value("NRMIndex")), 11);

    // A solute that is no stored material.
    RawMaterial unknown = material(999, "Not Stored", "F", 50, "");
    unknown.calculateGuid();
    sa()->command("NewMaterials")->setChecked(true);
    // Put into the holder directly, since select could only fetch a material that the store knows.
    // The wizard takes over its name, but there is no record 999 for a solution to refer to.
    currentMaterialHolder.set(unknown);
    click("MakeSolution");
    click("Next_3_1");
    bound<QComboBox>("Value", "Concentration")->setEditText("10");
    QTRY_VERIFY(button("Next_3_2")->isEnabled());
    click("Next_3_2");
    select(2);
    click("Next_3_3");
    QCOMPARE(text("SolName"), QString("Not Stored 10% in DPG"));
    QCoreApplication::processEvents();
    QVERIFY(!button("FinishSolution")->isEnabled());
    sa()->command("FinishSolution")->execute();
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(global("Status")->toString(), QString());
    QCOMPARE(int(*sa()->value("NRMIndex")), 11);
}

void TestServiceAreaEditing::solutionSecondSaveChecked()
{
    toSolventPage(1, "10");
    select(2);
    click("Next_3_3");
    QTRY_VERIFY(button("FinishSolution")->isEnabled());
    // The first write into the materials file goes through, later ones fail.
    static QString target;
    // The lambda captures nothing and reaches both variables because they are static. Statics keep
    // their values, so both are set again before use.
    static int writes;
    target = QFileInfo(file).fileName();
    writes = 0;
    AtomicFile::setWriteFunction([](QFile &out, const char *data, qint64 length) {
        // Only writes to the materials file are counted, as the name is compared before the
        // counter is raised. The first one finds the counter at 1 and goes through; from the
        // second on they fail.
        if (QFileInfo(out.fileName()).fileName() == target && ++writes > 1)
            return qint64(-1);
        return out.write(data, length);
    });
    click("FinishSolution");
    AtomicFile::setWriteFunction(nullptr);
    // Shows that finishing really wrote a second time; with a single write the failure would never
    // have been reached.
    QVERIFY(writes > 1);
    // The first write succeeded, yet the whole is reported as not saved, because the later write's
    // result is looked at as well.
    QCOMPARE(text("Status"), QString("Error occured - not saved"));
    QCOMPARE(global("Status")->toString(), QString("Error occured - not saved"));
}

void TestServiceAreaEditing::proposedPriceAtExchangeRate()
{
    // Set before the wizard starts, so the proposal on its last page is made at this rate.
    Singleton<Currency>::instance()->setExchangeRate(2.0);
    toSolventPage(1, "10");
    select(2);
    click("Next_3_3");
    // The stored price of 29 is shown at the rate of 2 as 58. On finishing it is turned back, so
    // the record holds 29 again and not the displayed number.
    QCOMPARE(double(*sa()->value("SolPrice")), 58.0);
    QTRY_VERIFY(button("FinishSolution")->isEnabled());
    click("FinishSolution");
    const RawMaterial made = stored(store->materialByName("ROSE 10% in DPG", false).Id);
    QVERIFY(made.isValid());
    QCOMPARE(double(made.ArtPrice), 29.0);
}

BRELVIK_TEST_MAIN(TestServiceAreaEditing)
#include "tst_servicearea_editing.moc"
