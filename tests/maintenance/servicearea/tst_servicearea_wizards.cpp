/*
 * Drives the service area dialog through its bound widgets and the presenter's named values and
 * commands, then checks the outcome in the wizard page, the materials model, the store and the
 * file on disk. One dialog and one store over a temporary file of three materials serve the whole
 * run, so a material created or renamed by one test is still there for the next and the order of
 * the tests matters. Confirmations arrive as Request objects, which a handler records and answers
 * by a flag. Save failures are produced by swapping the write function of AtomicFile, which has to
 * be put back afterwards.
 */
#include "RequiredChild.h"
#include "ServiceAreaFixture.h"

#include "AtomicFile.h"
#include "Currency.h"
#include "Holder.h"
#include "KVFileRMService.h"
#include "MaterialRecord.h"
#include "MaterialsModel.h"
#include "Request.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ServiceAreaFixture;

Q_DECLARE_METATYPE(QList<int>)

namespace {

// The source for the copy test. Its price, stock code, SKU and picture are filled on purpose: a
// new material that wrongly took them over would show it, which empty source fields could not.
RawMaterial rose()
{
    RawMaterial m;
    m.Id = 1;
    m.Name = QStringLiteral("ROSE");
    m.StockRef6 = QStringLiteral("0RS001");
    m.ArtPrice = 12.5;
    m.CLass2 = QStringLiteral("F");
    m.Synonyms = QStringLiteral("Rose otto");
    m.OdourDescription = QStringLiteral("Deep floral, honeyed");
    m.PerfumeUses = QStringLiteral("Fine fragrance");
    m.FlavourUses = QStringLiteral("Turkish delight");
    m.OccursIn = QStringLiteral("Damask rose");
    m.BlendsWith = QStringLiteral("Jasmine, sandalwood");
    m.odoset_description = QStringLiteral("rosy");
    m.Description = QStringLiteral("Steam distilled");
    m.CasNo = QStringLiteral("8007-01-0");
    m.SKU = QStringLiteral("SKU-ROSE");
    m.CatalogName = QStringLiteral("Rose Otto Bulgaria");
    m.Image = QStringLiteral("rose.png");
    m.PdfLink = QStringLiteral("rose.pdf");
    return m;
}

// The synonyms matter to the rename test: one material starts with none, the other with a text
// that already contains its name.
RawMaterial plain(qint64 id, const char *name, const char *synonyms)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QString::fromLatin1(name);
    m.CLass2 = QStringLiteral("RM");
    m.Synonyms = QString::fromLatin1(synonyms);
    return m;
}

// The buffer is zeroed first, so bytes that encodeRecord does not write are zero in the file.
QByteArray record(const RawMaterial &m)
{
    QByteArray bytes(MaterialRecord::Size, '\0');
    encodeRecord(bytes.data(), m);
    return bytes;
}

// Fields a new material does not take from the material it is made from.
const QStringList notCopied = { "Name",  "StockRef6",   "ArtPrice", "Id",    "Position", "Private",
                                "SKU",   "CatalogName", "Image",    "PdfLink", "Synonyms",
                                "DbId",  "CreatedNow",  "guid",     "UniqueRef" };

// Gathers the names of differing fields instead of stopping at the first, so one failed comparison
// against an empty list shows them all. Names listed in notCopied are passed over.
template<class T> void sameField(QStringList &differ, const char *name, const T &a, const T &b)
{
    if (!notCopied.contains(QLatin1String(name)) && !(a == b))
        differ << QLatin1String(name);
}

// A plain function wins over the template for an exact match, so fields of type Odosets land here
// and are not compared.
void sameField(QStringList &, const char *, const Odosets &, const Odosets &) { }

} // namespace

class TestServiceAreaWizards : public QObject
{
    Q_OBJECT

    FakeMainWindow window;
    // Declared before the store, so it is destroyed after it and the folder outlives the object
    // that uses the files in it.
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<KVFileRMService> store;
    // The dialog finds this model through the MaterialsList value, which holds its address as an
    // integer. The object must therefore stay in place as long as that value is set.
    MaterialsModel materials;
    ServiceArea *dialog = nullptr;
    // Read at the moment a request arrives, so a test sets it before the click that leads to the
    // question.
    bool answerYes = true;
    // Captions of the requests in the order they came. An empty list proves that no question was
    // put.
    QStringList asked;

    template<class T> T *child(const char *name) const { return requiredChild<T>(dialog, name); }
    // The widget of the form bound to the Value or Command of that name.
    template<class T> T *bound(const char *property, const char *name) const
    {
        return boundWidget<T>(dialog, property, name);
    }
    QAbstractButton *button(const char *command) const
    {
        return bound<QAbstractButton>("Command", command);
    }
    QLineEdit *field(const char *value) const { return bound<QLineEdit>("Value", value); }
    // The wizard pages lie in the innermost of three stacks: they are in view when the outer stack
    // is on 1 and the inner one on 0, as the rows of whatTask show.
    int wizardPage() const { return child<QStackedWidget>("stackedWidget_3")->currentIndex(); }
    int outerPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    int innerPage() const { return child<QStackedWidget>("stackedWidget_2")->currentIndex(); }
    SAPresenter *sa() const { return presenter(); }
    // Jumps by writing the page number, without clicking through the steps before it. Numbers
    // outside 0 to 11 can be written too, which titles makes use of.
    void page(int index) { *sa()->value("NRMIndex") = index; }
    void click(const char *command) { QTest::mouseClick(button(command), Qt::LeftButton); }
    // Id 0 stands for no selection: the holder then gets a default-constructed material.
    void select(qint64 id)
    {
        currentMaterialHolder.set(id ? store->materialById(id) : RawMaterial());
    }
    void choose(const char *command)
    {
        // The two choices of step 2 exclude each other.
        auto *radio = qobject_cast<QRadioButton *>(button(command));
        // Set directly rather than clicked, so the choice can be made while another wizard page is
        // showing, as moves does.
        radio->setChecked(true);
    }
    // Runs the new-material wizard up to step 4.
    void toStepFour(const QString &name, bool similar);

private slots:
    // Qt Test runs these slots in the order of declaration. Tests that rely on the names Vanillin
    // and Linalool come before renameKeepsOldName, which changes both for good.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void titles_data();
    void titles();
    void moves_data();
    void moves();
    void whatTask_data();
    void whatTask();
    void serviceAreaLeavesTheBin();
    void selectionById();
    void selectionWithoutModel();

    void takenNamesRefused_data();
    void takenNamesRefused();
    void stepsNeedInput();
    void blankMaterialCreated();
    void similarMaterialCopied();
    void priceStoredInverse();
    void failingStoreSavesNothing();

    void renameStart();
    void renameUnchangedName_data();
    void renameUnchangedName();
    void renameTakenName_data();
    void renameTakenName();
    void renameKeepsOldName();
    void renameReportsFailure();
};

// The store and the model are in place before the dialog is created and bound, so whatever looks
// them up while starting finds them. The request handler is installed last, before the first event
// loop pass.
void TestServiceAreaWizards::initTestCase()
{
    registerGlobals();
    SAPresenter::setStartTimers(40, 200);
    QVERIFY(dir.isValid());
    file = dir.filePath("USR1.DAT");
    writeBytes(file, record(rose()) + record(plain(2, "Vanillin", "Vanillin crystals"))
                         + record(plain(3, "Linalool", "")));
    store = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"), file,
                                              "Backups", "BACKUP.DAT", "UpdateOptions.ini");
    setRmService(store.get());
    QList<RawMaterial> loaded = store->loadMaterials();
    QCOMPARE(loaded.size(), 3);
    materials.setMaterials(loaded);
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));

    dialog = createDialog(&window);
    QVERIFY(dialog);
    bind(dialog);
    QVERIFY(sa());
    // Confirmations are answered here, not by message boxes.
    answerRequests(this, [this](Request *request) {
        // Noted before answering, so a rejected question is in the list as well.
        asked << request->caption();
        if (answerYes)
            request->accept();
        else
            request->reject();
    });
    QCoreApplication::processEvents();
}

// Resets the selection, page, messages, answer and exchange rate, but not the store, the model or
// the file: materials made by earlier tests stay.
void TestServiceAreaWizards::init()
{
    asked.clear();
    answerYes = true;
    *global("ErrorCaption") = QString();
    *global("Status") = QString();
    *sa()->value("Status") = QString();
    // At a rate of 1 a typed price equals the stored one. This also undoes the rate of 2 that
    // priceStoredInverse leaves behind.
    Singleton<Currency>::instance()->setExchangeRate(1.0);
    select(0);
    sa()->command("NewMaterials")->setChecked(true);
    page(0);
}

// The dialog is deleted while the window, model and store still exist, and the service pointer is
// cleared before the store is destroyed along with this object.
void TestServiceAreaWizards::cleanupTestCase()
{
    delete dialog;
    setRmService(nullptr);
}

void TestServiceAreaWizards::titles_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    const char *titles[] = { "New Materials, Change Names or Make Solutions",
                             "Change Main ID Name, Step 1",
                             "Change Main ID Name, Step 2",
                             "Change Main ID Name, Step 3",
                             "Add a New Material, Step 1",
                             "Add a New Material, Step 2",
                             "Add a New Material, Step 3",
                             "Add a New Material, Step 4",
                             "Make a Solution, Step 1",
                             "Make a Solution, Step 2",
                             "Make a Solution, Step 3",
                             "Make a Solution, Step 4" };
    for (int i = 0; i < 12; ++i)
        QTest::addRow("%d", i) << i << QString::fromLatin1(titles[i]);
    // 12 is one past the last page and -1 one before the first. Both must fall back to the title
    // of page 0.
    QTest::newRow("12") << 12 << QString::fromLatin1(titles[0]);
    QTest::newRow("-1") << -1 << QString::fromLatin1(titles[0]);
}

void TestServiceAreaWizards::titles()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    page(index);
    QCOMPARE(sa()->value("NRMTitle")->toString(), title);
    QCOMPARE(bound<QGroupBox>("Value", "NRMTitle")->title(), title);
    // For a number outside the range only the title is defined here, so the page actually shown is
    // not compared.
    if (index >= 0 && index < 12)
        QCOMPARE(wizardPage(), index);
}

void TestServiceAreaWizards::moves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<int>("to");
    QTest::newRow("change name link") << 0 << "ChangeName" << true << 1;
    QTest::newRow("add new link") << 0 << "AddNew" << true << 4;
    QTest::newRow("solution link") << 0 << "MakeSolution" << true << 8;
    QTest::newRow("back 1") << 1 << "Back_1_1" << true << 0;
    QTest::newRow("back 2") << 2 << "Back_1_2" << true << 1;
    QTest::newRow("back 3") << 3 << "Back_1_3" << true << 2;
    QTest::newRow("back 4") << 4 << "Back_2_1" << true << 0;
    QTest::newRow("back 5") << 5 << "Back_2_2" << true << 4;
    QTest::newRow("back 6") << 6 << "Back_2_3" << true << 5;
    // The blank column decides only this step. A blank material skips the choice of a source on
    // page 6, so going back from 7 leads to 5, while a similar one returns to 6.
    QTest::newRow("back 7 blank") << 7 << "Back_2_4" << true << 5;
    QTest::newRow("back 7 similar") << 7 << "Back_2_4" << false << 6;
    QTest::newRow("back 8") << 8 << "Back_3_1" << true << 0;
    QTest::newRow("back 9") << 9 << "Back_3_2" << true << 8;
    QTest::newRow("back 10") << 10 << "Back_3_3" << true << 9;
    QTest::newRow("back 11") << 11 << "Back_3_4" << true << 10;
}

void TestServiceAreaWizards::moves()
{
    QFETCH(int, from);
    QFETCH(QString, command);
    QFETCH(bool, blank);
    QFETCH(int, to);
    choose(blank ? "NewBlank" : "NewSimilar");
    page(from);
    QCOMPARE(wizardPage(), from);
    // Created after the jump to the starting page, so it counts only the title change that the
    // click causes. Exactly one change means that no page in between was passed through.
    QSignalSpy titled(sa()->value("NRMTitle"), qOverload<const QString &>(&Value::valueChanged));
    QTest::mouseClick(button(command.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(wizardPage(), to);
    // An empty text reads as the number 0. From page 4, for example, NRMIndex holds an empty text,
    // this comparison sees 0, and the string comparison below tells it from a written 0.
    QCOMPARE(int(*sa()->value("NRMIndex")), to);
    QCOMPARE(titled.count(), 1);
    // Back to the choice from the first step of a wizard writes an empty text.
    if (from == 4 || from == 8)
        QCOMPARE(sa()->value("NRMIndex")->toString(), QString());
}

void TestServiceAreaWizards::whatTask_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("wizard");
    // -1: not looked at.
    QTest::newRow("edit") << 0 << qint64(1) << 1 << 1 << -1;
    QTest::newRow("add") << 1 << qint64(1) << 1 << 0 << 4;
    // With a material selected the task opens at step 2, page 2, since step 1 would only ask for
    // that material. Without one it opens at page 1. The solution wizard follows the same rule
    // with pages 9 and 8.
    QTest::newRow("rename") << 2 << qint64(2) << 1 << 0 << 2;
    QTest::newRow("rename without material") << 2 << qint64(0) << 1 << 0 << 1;
    QTest::newRow("solution") << 3 << qint64(2) << 1 << 0 << 9;
    QTest::newRow("solution without material") << 3 << qint64(0) << 1 << 0 << 8;
    QTest::newRow("delete") << 4 << qint64(1) << 1 << 0 << 0;
    QTest::newRow("bin") << 5 << qint64(0) << 1 << 0 << 0;
    QTest::newRow("import") << 6 << qint64(0) << 1 << 2 << -1;
    QTest::newRow("read me") << 7 << qint64(0) << 0 << -1 << -1;
}

// Each row writes a task number to SAwhat and checks the three page stacks, the bin command, the
// filter and the questions asked. The state set up first differs from the expected result, so a
// write without effect cannot pass.
void TestServiceAreaWizards::whatTask()
{
    QFETCH(int, what);
    QFETCH(qint64, current);
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, wizard);
    sa()->command("ReadMe")->setChecked(true);
    sa()->command("RMBin")->setChecked(false);
    // No row expects page 6, so a wizard that fails to move is noticed.
    page(6);
    select(current);
    *global("ServiceMaterialFilter") = 2;
    QSignalSpy deleted(sa()->command("Delete"), &Command::triggered);
    // The deletion's question is answered no: the material stays.
    answerYes = false;

    *global("SAwhat") = what;
    answerYes = true;

    QCOMPARE(outerPage(), outer);
    if (inner >= 0)
        QCOMPARE(innerPage(), inner);
    if (wizard >= 0)
        QCOMPARE(wizardPage(), wizard);
    QCOMPARE(deleted.count(), what == 4 ? 1 : 0);
    QCOMPARE(sa()->command("RMBin")->isChecked(), what == 5);
    // The read-me page lists all materials, the bin view the binned ones.
    const QString filter = what == 7 ? QString() : what == 5 ? QString("1") : QString("2");
    // The filter was set to 2 beforehand. Task 7 has to empty it, task 5 has to set it to 1, and
    // the other tasks must leave it as it was.
    QCOMPARE(global("ServiceMaterialFilter")->toString(), filter);
    if (what == 4)
        QCOMPARE(asked, QStringList { "Confirm Delete ROSE" });
    if (what == 2 && current) {
        QCOMPARE(field("ChangeNameTo")->text(), QString("Vanillin"));
        QVERIFY(sa()->value("Text_1_2")->toString().contains("Vanillin"));
    }
    if (what == 3)
        QCOMPARE(sa()->value("ConcentrationIndex")->variant().toInt(), -1);
    // The bin row leaves this checked and init does not reset it.
    sa()->command("RMBin")->setChecked(false);
}

// Executing the ServiceArea command must uncheck the bin, and a second execution must not toggle
// it back on.
void TestServiceAreaWizards::serviceAreaLeavesTheBin()
{
    *global("SAid") = 0;
    *global("SAwhat") = 5;
    QVERIFY(sa()->command("RMBin")->isChecked());
    globalCommand("ServiceArea")->execute();
    QVERIFY(!sa()->command("RMBin")->isChecked());
    // Not checked: it stays so.
    globalCommand("ServiceArea")->execute();
    QVERIFY(!sa()->command("RMBin")->isChecked());
}

// An id of 0 clears both the list selection and the search text, while -1 clears the selection and
// keeps the text.
void TestServiceAreaWizards::selectionById()
{
    auto *list = child<QListView>("materials");
    for (int id : { 0, -1 }) {
        select(2);
        // Confirms that there is a selection to lose. Without this the check after the write could
        // pass for the wrong reason.
        QVERIFY(list->currentIndex().isValid());
        field("Material")->setText("van");
        *global("SAid") = id;
        QVERIFY2(!list->currentIndex().isValid(), qPrintable(QString::number(id)));
        QCOMPARE(field("Material")->text(), id == 0 ? QString() : QString("van"));
    }
    // The text survives the -1 case and init does not empty it, so it is cleared here for the
    // tests that follow.
    field("Material")->setText(QString());
}

void TestServiceAreaWizards::selectionWithoutModel()
{
    *global("MaterialsList") = qulonglong(0);
    const QStringList log = TestEnvironment::warningsDuring([] { *global("SAid") = 0; });
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
    // The model was put back before this check because a failing QVERIFY2 leaves the function at
    // once, and the later tests need the model.
    QVERIFY2(log.join('\n').contains("SAPresenter::onSAid: no materials model!"),
             qPrintable(log.join('\n')));
}

// Goes through pages 4, 5 and, for a similar material, 6 to page 7, with material 1 as the source.
// A failed check in here returns from this helper only, so the calling test carries on and may
// report further failures.
void TestServiceAreaWizards::toStepFour(const QString &name, bool similar)
{
    click("AddNew");
    field("NewMatName")->setText(name);
    click("Next_2_1");
    QCOMPARE(wizardPage(), 5);
    choose(similar ? "NewSimilar" : "NewBlank");
    click("Next_2_2");
    if (similar) {
        QCOMPARE(wizardPage(), 6);
        select(1);
        QVERIFY(button("Next_2_3")->isEnabled());
        QCOMPARE(field("NewFromSimilar")->text(), QString("ROSE"));
        click("Next_2_3");
    }
    QCOMPARE(wizardPage(), 7);
}

void TestServiceAreaWizards::takenNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("lower case") << "rose" << true;
    QTest::newRow("outer blanks") << " Rose " << true;
    QTest::newRow("trade mark") << "ROSE TM" << true;
    // Still free at this point because blankMaterialCreated, which stores a Rose2, runs later.
    QTest::newRow("new") << "Rose2" << false;
}

void TestServiceAreaWizards::takenNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    click("AddNew");
    QCOMPARE(wizardPage(), 4);
    field("NewMatName")->setText(name);
    // The button accepts a taken name as long as it is not blank. The comparison with the stored
    // names happens on the click, which then reports an error and stays on page 4.
    QVERIFY(button("Next_2_1")->isEnabled());
    click("Next_2_1");
    QCOMPARE(global("ErrorCaption")->toString(),
             taken ? QString("Unable to create material") : QString());
    // The message ends with the name on a line of its own, without its outer blanks: " Rose " is
    // reported as "Rose".
    if (taken)
        QVERIFY(global("Error")->toString().endsWith("\n" + name.trimmed()));
    QCOMPARE(wizardPage(), taken ? 4 : 5);
}

void TestServiceAreaWizards::stepsNeedInput()
{
    click("AddNew");
    field("NewMatName")->setText("   ");
    QVERIFY(!button("Next_2_1")->isEnabled());
    field("NewMatName")->setText("Iris");
    QVERIFY(button("Next_2_1")->isEnabled());
    click("Next_2_1");

    // Neither choice: no way on, not even by executing the step.
    auto *blank = qobject_cast<QRadioButton *>(button("NewBlank"));
    auto *similar = qobject_cast<QRadioButton *>(button("NewSimilar"));
    // An auto-exclusive group does not let its checked button be unchecked. Exclusivity is lifted
    // so that neither choice is set, and restored below before a choice is made.
    blank->setAutoExclusive(false);
    similar->setAutoExclusive(false);
    blank->setChecked(false);
    similar->setChecked(false);
    QVERIFY(!sa()->command("Next_2_2")->isEnabled());
    QVERIFY(!button("Next_2_2")->isEnabled());
    // Bypasses the disabled button and calls the command itself, which must refuse to leave page 5
    // too.
    sa()->command("Next_2_2")->execute();
    QCOMPARE(wizardPage(), 5);
    blank->setAutoExclusive(true);
    similar->setAutoExclusive(true);
    choose("NewBlank");
    QVERIFY(button("Next_2_2")->isEnabled());

    // Entering step 4 empties both fields and offers Finish at once.
    field("NewStockCode")->setText("old");
    // The stale stock code and the disabled command give the entry into step 4 something to reset.
    // Otherwise the checks below would hold without it.
    sa()->command("Finish_2")->setEnabled(false);
    click("Next_2_2");
    QCOMPARE(field("NewStockCode")->text(), QString());
    QCOMPARE(sa()->value("NewPrice")->toString(), QString());
    QVERIFY(button("Finish_2")->isEnabled());
    QVERIFY(sa()->value("Text_2_4")->toString().contains("Iris"));

    // Rejected: step 4 as it was, nothing stored.
    field("NewStockCode")->setText("IR1");
    answerYes = false;
    const int rows = materials.rowCount();
    click("Finish_2");
    QCOMPARE(asked, QStringList({ "CONFIRM NEW MATERIAL NAME:" }));
    // Gives a page change or a save that might be queued the chance to happen before the checks
    // that nothing moved.
    QCoreApplication::processEvents();
    QCOMPARE(wizardPage(), 7);
    QCOMPARE(field("NewStockCode")->text(), QString("IR1"));
    QCOMPARE(materials.rowCount(), rows);
    QVERIFY(!store->materialByName("Iris", false).isValid());
}

// Follows one new material through the model, the raw bytes of the file and a second store. The
// typed name has outer blanks: the status repeats them, the stored name does not have them.
void TestServiceAreaWizards::blankMaterialCreated()
{
    const int records = int(fileBytes(file).size() / MaterialRecord::Size);
    const int rows = materials.rowCount();
    toStepFour(" Rose2 ", false);
    field("NewStockCode")->setText("0RS002");
    click("Finish_2");
    QTRY_COMPARE(materials.rowCount(), rows + 1);
    QCOMPARE(wizardPage(), 0);
    QCOMPARE(sa()->value("Status")->toString(), QString("Created new material:  Rose2 "));
    QCOMPARE(global("Status")->toString(), QString("Created new material:  Rose2 "));

    // Rows count from 0, so the former row count is the index of the appended row.
    const RawMaterial listed = materials.material(materials.index(rows, 0));
    QCOMPARE(QString(listed.Name), QString("Rose2"));
    const QByteArray bytes = fileBytes(file);
    QCOMPARE(bytes.size(), (records + 1) * MaterialRecord::Size);
    // The new record follows the old ones. With 3 records before, it starts at 3 times the record
    // size and is decoded as record number 4.
    const RawMaterial written
        = decodeRecord(bytes.constData() + qint64(records) * MaterialRecord::Size, records + 1);
    QCOMPARE(QString(written.Name), QString("Rose2"));
    QCOMPARE(written.Id.value(), listed.Id.value());

    // A separate store with its own settings file reads the materials file anew, so the values
    // come from disk and not from the memory of the first store.
    KVFileRMService fresh(dir.filePath("Other.ini"), file, "", "", "");
    fresh.loadMaterials();
    const RawMaterial reread = fresh.materialById(listed.Id);
    QVERIFY(reread.isValid());
    QCOMPARE(QString(reread.Name), QString("Rose2"));
    QCOMPARE(QString(reread.StockRef6), QString("0RS002"));
    // The price field was left empty, which is stored as 0.
    QCOMPARE(double(reread.ArtPrice), 0.0);
    QVERIFY(bool(reread.Private));
    QCOMPARE(QString(reread.Synonyms), QString());
}

void TestServiceAreaWizards::similarMaterialCopied()
{
    toStepFour("Rose Light", true);
    QVERIFY(sa()->value("Text_2_4")->toString().contains("ROSE"));
    click("Finish_2");
    QCOMPARE(asked, QStringList({ "CONFIRM NEW MATERIAL NAME:" }));
    QTRY_VERIFY(store->materialByName("Rose Light", false).isValid());

    KVFileRMService fresh(dir.filePath("Other2.ini"), file, "", "", "");
    fresh.loadMaterials();
    const RawMaterial made = fresh.materialByName("Rose Light", false);
    const RawMaterial source = fresh.materialById(1);
    QStringList differ;
#define SAME_FIELD(type, name, defaultValue) \
    sameField(differ, #name, static_cast<type>(made.name), static_cast<type>(source.name));
    // Expands to one comparison for each field in the list, so a field added there is covered
    // without a change here. One that a copy must not take over has to be named in notCopied.
    BRELVIK_RAWMATERIAL_FIELDS(SAME_FIELD)
#undef SAME_FIELD
    QCOMPARE(differ, QStringList());
    // The texts a plain copy of a record leaves out came along too.
    QVERIFY(QString(made.PerfumeUses).startsWith("Fine fragrance"));
    QVERIFY(QString(made.BlendsWith).startsWith("Jasmine, sandalwood"));
    QVERIFY(QString(made.OccursIn).startsWith("Damask rose"));
    // The source's name and synonyms are joined into a new text, so the field is neither copied
    // nor empty.
    QCOMPARE(QString(made.Synonyms), QString("Data used from ROSE : Rose otto"));
    for (const QString &text : { QString(made.SKU), QString(made.CatalogName), QString(made.Image),
                                 QString(made.PdfLink), QString(made.StockRef6) })
        QCOMPARE(text, QString());
    QCOMPARE(double(made.ArtPrice), 0.0);
    QVERIFY(made.Id.value() != 1);
    QVERIFY(bool(made.Private));
}

// The typed price is in the displayed currency and is divided by the rate for storing: 10 at a
// rate of 2 is kept as 5, and multiplying by the rate shows 10 again.
void TestServiceAreaWizards::priceStoredInverse()
{
    Singleton<Currency>::instance()->setExchangeRate(2.0);
    toStepFour("Rose Dear", false);
    bound<QDoubleSpinBox>("Value", "NewPrice")->setValue(10);
    click("Finish_2");
    QTRY_VERIFY(store->materialByName("Rose Dear", false).isValid());
    const RawMaterial made = store->materialByName("Rose Dear", false);
    QCOMPARE(double(made.ArtPrice), 5.0);
    QCOMPARE(Singleton<Currency>::instance()->toDisplayedPrice(made.ArtPrice), 10.0);
}

void TestServiceAreaWizards::failingStoreSavesNothing()
{
    const QByteArray before = fileBytes(file);
    const int rows = materials.rowCount();
    toStepFour("Rose Lost", false);
    // From here each write through AtomicFile reports an error, until the function is reset to
    // null.
    AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
    click("Finish_2");
    QTRY_COMPARE(global("Status")->toString(), QString("Error - not saved"));
    AtomicFile::setWriteFunction(nullptr);
    // The presenter's own status carries the success message in blankMaterialCreated, so it has to
    // stay empty after a failed save.
    QCOMPARE(sa()->value("Status")->toString(), QString());
    QCOMPARE(materials.rowCount(), rows);
    // The wizard returns to page 0 even though nothing was saved. A rejected confirmation, in
    // contrast, stays on page 7.
    QCOMPARE(wizardPage(), 0);
    QCOMPARE(fileBytes(file), before);
}

void TestServiceAreaWizards::renameStart()
{
    select(3);
    click("ChangeName");
    QCOMPARE(wizardPage(), 1);
    QCOMPARE(field("Selected4NameChange")->text(), QString("Linalool"));
    click("Next_1_1");
    QCOMPARE(wizardPage(), 2);
    QCOMPARE(field("ChangeNameTo")->text(), QString("Linalool"));
    // The proposed name is still the old one, so there is nothing to rename yet and both the next
    // step and Finish stay disabled.
    QVERIFY(!button("Next_1_2")->isEnabled());
    QVERIFY(!sa()->command("Finish_1")->isEnabled());
    // Nothing selected: the first step cannot be left.
    select(0);
    QVERIFY(!button("Next_1_1")->isEnabled());
}

void TestServiceAreaWizards::renameUnchangedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // Case and outer blanks do not count as a change: these texts are still the name Linalool, so
    // neither command may be enabled.
    QTest::newRow("case") << "LINALOOL" << false;
    QTest::newRow("outer blanks") << "  Linalool " << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("new") << "Linalol" << true;
}

void TestServiceAreaWizards::renameUnchangedName()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    select(3);
    *global("SAwhat") = 2;
    QCOMPARE(wizardPage(), 2);
    field("ChangeNameTo")->setText(name);
    QCOMPARE(button("Next_1_2")->isEnabled(), enabled);
    QCOMPARE(sa()->command("Finish_1")->isEnabled(), enabled);
}

void TestServiceAreaWizards::renameTakenName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("case") << "vanillin";
    QTest::newRow("trade mark") << "Vanillin TM";
}

void TestServiceAreaWizards::renameTakenName()
{
    QFETCH(QString, name);
    select(3);
    *global("SAwhat") = 2;
    field("ChangeNameTo")->setText(name);
    // A name taken by another material passes this step, because the check against the store comes
    // with Finish.
    click("Next_1_2");
    QCOMPARE(wizardPage(), 3);
    click("Finish_1");
    QCOMPARE(global("ErrorCaption")->toString(), QString("Unable to rename material"));
    // The refusal comes before the confirmation, so the user is not asked about a rename that
    // cannot be done.
    QCOMPARE(asked, QStringList());
    QCOMPARE(wizardPage(), 3);
    QCOMPARE(QString(store->materialById(3).Name), QString("Linalool"));
}

void TestServiceAreaWizards::renameKeepsOldName()
{
    QSignalSpy renamed(global("RMRenamed"), qOverload<int>(&Value::valueChanged));
    // Linalool's synonyms are empty; Vanillin's hold its name already.
    struct Case
    {
        qint64 id;
        QString typed;
        QString stored;
        QString synonyms;
    };
    // The old name is put in front of the synonyms unless they contain it already. Linalool's
    // empty text becomes "Linalool :" and what follows, while Vanillin's "Vanillin crystals" stays
    // as it is.
    const Case cases[] = {
        { 3, " Linalol Ex ", "Linalol Ex", "Linalool :" },
        { 2, "Vanillin Pure", "Vanillin Pure", "Vanillin crystals" },
    };
    for (const Case &c : cases) {
        select(c.id);
        *global("SAwhat") = 2;
        field("ChangeNameTo")->setText(c.typed);
        click("Next_1_2");
        // The confirmation page repeats the name as typed, blanks included. They are gone only
        // from the stored name.
        QVERIFY(sa()->value("Text_1_3")->toString().contains(" to: " + c.typed + "\n"));
        // Both cases run within one test function, so init does not clear the list between them.
        asked.clear();
        click("Finish_1");
        QCOMPARE(asked, QStringList({ "CHANGE NAME TO:" }));
        QTRY_COMPARE(QString(store->materialById(c.id).Name), c.stored);
        QCOMPARE(wizardPage(), 3);
        QCOMPARE(global("RMRenamed")->variant().toInt(), int(c.id));
        KVFileRMService fresh(dir.filePath("Other3.ini"), file, "", "", "");
        fresh.loadMaterials();
        QCOMPARE(QString(fresh.materialById(c.id).Name), c.stored);
        QVERIFY2(QString(fresh.materialById(c.id).Synonyms).startsWith(c.synonyms),
                 qPrintable(QString(fresh.materialById(c.id).Synonyms)));
        QVERIFY(store->isMarkedModified(int(c.id)));
    }
    // One announcement for each of the two renames.
    QCOMPARE(renamed.count(), 2);
    QCOMPARE(global("Status")->toString(),
             QString("Material Vanillin renamed to Vanillin Pure"));
}

// A rename whose save fails must leave the name ROSE in the store and report the error, with no
// success text in the presenter's own status.
void TestServiceAreaWizards::renameReportsFailure()
{
    select(1);
    *global("SAwhat") = 2;
    field("ChangeNameTo")->setText("Rosa");
    click("Next_1_2");
    QSignalSpy renamed(global("RMRenamed"), qOverload<int>(&Value::valueChanged));
    AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
    click("Finish_1");
    QTRY_COMPARE(global("Status")->toString(), QString("Error - not saved"));
    AtomicFile::setWriteFunction(nullptr);
    // The rename is announced once with id 1 although saving failed.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.first().first().toInt(), 1);
    QCOMPARE(QString(store->materialById(1).Name), QString("ROSE"));
    QCOMPARE(sa()->value("Status")->toString(), QString());
}

BRELVIK_TEST_MAIN(TestServiceAreaWizards)
#include "tst_servicearea_wizards.moc"
