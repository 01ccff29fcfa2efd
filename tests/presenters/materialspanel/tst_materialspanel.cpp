/*
 * Drives the main presenter together with a real form, a store writing to a temporary folder and
 * the materials list, and checks what a user would see. Nearly all traffic goes through named
 * values and commands: a test writes a Value or runs a Command, then reads other Values, the model
 * or the store. One form and one database are set up at the start and shared, so the tests depend
 * on their order and put back what they change in the stored materials. Because old results stay
 * in the shared values, a test blanks a caption or address before the step that should fill it.
 */
#include "../../app/BuilderTestSupport.h"
#include "../brelvikpresenter/MainForm.h"
#include "../brelvikpresenter/StartedPresenter.h"

#include "BrelvikConfig.h"
#include "CsvFile.h"
#include "Currency.h"
#include "Holder.h"
#include "IRMService.h"
#include "KVFileRMService.h"
#include "LogCapture.h"
#include "MaterialsModel.h"
#include "MeasureUnits.h"
#include "Request.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "UndoStack.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Looks the value up among the presenter's own, not the shared ones. The name must exist, because
// the pointer is dereferenced straight away.
Value &own(BrelvikPresenter *p, const char *name)
{
    return *p->value(QString::fromLatin1(name));
}

// Commands here come from the shared repository; those reached through presenter()->command() are
// looked up on the presenter.
Command *globalCommand(const char *name)
{
    return (*Singleton<CommandRepository>::instance())[QString::fromLatin1(name)];
}

// A material with the identity the store would give it.
RawMaterial material(qint64 id, const QString &name, const QString &stockRef = QString())
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = stockRef;
    // The guid is worked out last, from the fields set above. A test that changes the record
    // afterwards has to calculate it again if the identity should follow.
    m.calculateGuid();
    return m;
}

// The database the panel loads: stock, natural and flavour materials, a
// hidden one.
struct Stored
{
    qint64 id;
    const char *name;
    // A trailing asterisk means in stock: R100* is, G200 is not.
    const char *stockRef;
    const char *classCode;
    // Filled for the two materials that the flavour toggle is expected to list.
    const char *fema;
    bool hidden;
};
// Four of the five are visible, which is the row count the tests expect after a load. ROSE
// ABSOLUTE and GERANIUM OIL share the first letter of their class code and are each other's
// alternatives in similarMaterials.
const Stored storedMaterials[] = {
    { 1, "ROSE ABSOLUTE", "R100*", "Rf", "2000", false },
    { 2, "GERANIUM OIL", "G200", "Rg", "", false },
    { 3, "VANILLIN", "V300*", "Vb", "3107", false },
    { 4, "HEDIONE", "H400", "Jf", "", false },
    { 5, "OLD BASE", "B500", "Wo", "", true },
};

// The columns of catalog.csv. A file with this line and no rows is already enough for an import to
// go through.
const QStringList catalogHeader
    = { "id", "sku", "name", "description", "image", "price", "IFRA_PDF", "category", "weight" };

} // namespace

// The materials list beside the grid and what the main presenter shows about
// the current material, over the composition root's store and a form bound as
// the main window binds it. The test answers the presenter's requests.
class TestMaterialsPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs the slots in the order declared here. This one has to come before any test that
    // calls reload(), which sets Initialized for good.
    void loadingWaitsForTheMainWindow();
    void loadingFillsTheListEvenWhenTheMergeFails();
    void catalogueOfTheLoadIsMergedBesideTheWindow();
    void noCatalogueIsNoError();
    void importCatalog_data();
    void importCatalog();
    void catalogueWhereTheMessageSays();
    void typingFiltersAfterTheDelay();
    void loadToggles();
    void similarMaterials_data();
    void similarMaterials();
    void search();
    void selection();
    void addedAndRenamedMaterials();
    void serviceAreaOpeners_data();
    void serviceAreaOpeners();
    void noCurrentMaterial();
    void sameMaterialRefreshesNothing();
    void briefLines_data();
    void briefLines();
    void picture_data();
    void picture();
    void odosetsModelsAreReleased();
    void stockToggle_data();
    void stockToggle();
    void infoFormat();
    void productPageKeepsTheCodeWhole();
    void pdfLinkStaysOnTheMakersHost_data();
    void pdfLinkStaysOnTheMakersHost();
    void viewInBrowser();

private:
    BrelvikPresenter *presenter() const { return m_form->presenter(); }
    MaterialsModel *model() const { return qobject_cast<MaterialsModel *>(proxy()->sourceModel()); }
    // The view shows the proxy, which filters by the typed text; the marks live in the source
    // model underneath.
    QSortFilterProxyModel *proxy() const
    {
        return qobject_cast<QSortFilterProxyModel *>(m_form->materials->model());
    }
    QString pattern() const { return proxy()->filterRegExp().pattern(); }
    // Names of the rows the last filter left unmarked, in row order.
    QStringList unmarked() const;
    // The presenter reacts to the shared holder, so setting it is all that is needed to make a
    // material current.
    void makeCurrent(const RawMaterial &m) { currentMaterialHolder.set(m); }
    void writeDatabase();
    void reload();
    // Binds a new form and answers its presenter's requests.
    void bind();

    // Declared before the form, so it is destroyed after it: members go in reverse order, and the
    // folder outlives the form that uses it.
    QTemporaryDir m_program;
    QTemporaryDir m_pictures;
    std::unique_ptr<MainForm> m_form;
    // The answer to the next requests: a path for a file, true / false for a
    // question. Every request's caption is recorded.
    QVariant m_answer;
    // Grows with each request; a test that checks it clears it first.
    QStringList m_asked;
    // Raised for each data row that needs a new name or Id. Without it a row could repeat the
    // current material, and the presenter would refresh nothing.
    int m_uniqueName = 0;
};

QStringList TestMaterialsPanel::unmarked() const
{
    // Reads the source model, so a typed filter does not change the result; only the marks do.
    QStringList names;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (!index.data(MaterialsModel::MarkRole).toBool())
            names << index.data().toString();
    }
    return names;
}

void TestMaterialsPanel::initTestCase()
{
    constructRoot(m_program.path());
    // A failed check inside constructRoot leaves only that function, so the failure has to be
    // asked for here before anything is built on it.
    if (QTest::currentTestFailed())
        return;
    bind();
    QVERIFY(presenter());
    QVERIFY(model());
    // The folder may appear only after events have run, hence the retry. Directory ends in a slash
    // of its own, as the expected text shows.
    QTRY_COMPARE(globalText("StockDir"), globalText("Directory") + "Stock/");
    // Kept well below the 200 ms that typingFiltersAfterTheDelay waits to show that no filter
    // follows.
    global("FilterDelay") = 60;
    // The product page and PDF tests expect this host in the addresses they get.
    Singleton<BrelvikConfig>::instance()->settings()->setValue("WebSiteAddress",
                                                               "https://maker.example");
    writeDatabase();
}

void TestMaterialsPanel::bind()
{
    // The old presenter goes first, then the old form, and only then is the new pair made.
    // Presenters react to shared values, so two alive at once would both act on each change.
    if (m_form)
        delete presenter();
    m_form.reset();
    m_form = std::make_unique<MainForm>(true, false);
    // Requests are answered on the spot, so the command that raised one finishes without a user. A
    // question reads m_answer as yes or no; other kinds take it as their value, such as a path. An
    // unset answer counts as no.
    connect(presenter(), &Presenter::request, this, [this](Request *request) {
        m_asked << request->caption();
        if (request->kind == Request::Question) {
            if (m_answer.toBool())
                request->accept();
            else
                request->reject();
        } else {
            request->accept(m_answer);
        }
    });
}

void TestMaterialsPanel::writeDatabase()
{
    const QString file = globalText("MaterialsFile");
    // The folder has to exist before the store can write its file there.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    // The store follows the path Value from its next change on.
    global("MaterialsFile") = file;
    IRMService *store = rmService();
    store->loadMaterials();
    for (const Stored &s : storedMaterials) {
        RawMaterial m;
        m.Id = s.id;
        m.Name = QString::fromLatin1(s.name);
        m.StockRef6 = QString::fromLatin1(s.stockRef);
        m.CLass2 = QString::fromLatin1(s.classCode);
        m.FEMA = QString::fromLatin1(s.fema);
        m.Hidden = s.hidden;
        m.Position = -1;
        // saveMaterial reports failure by returning false, which it also does while writes are
        // held.
        QVERIFY(store->saveMaterial(m, false));
    }
    // Shows that the store wrote to the path just given and not somewhere else.
    QVERIFY(QFileInfo(file).size() > 0);
}

// Loads the list as the main window's first show does.
void TestMaterialsPanel::reload()
{
    // Has to come before the path: while this is 0, writing MaterialsFile does not fill the list.
    global("Initialized") = 1;
    // The text is the same as before; the assignment itself starts the load.
    global("MaterialsFile") = globalText("MaterialsFile");
    // The catalogue check runs on a worker; the store saves again after it.
    auto *store = dynamic_cast<KVFileRMService *>(rmService());
    QVERIFY(store);
    // Until the hold is lifted the store refuses saves, and a test that went on at once could fail
    // on its first saveMaterial.
    QTRY_VERIFY(!store->writesHeld());
}

void TestMaterialsPanel::loadingWaitsForTheMainWindow()
{
    QCOMPARE(global("Initialized").variant().toInt(), 0);
    // Set to another number first, so the 7 below can only come from writing the path. It is the
    // number the ReadMe command uses too.
    global("SAwhat") = 0;
    global("MaterialsFile") = globalText("MaterialsFile");
    QCOMPARE(global("SAwhat").variant().toInt(), 7);
    // The path was written but Initialized is still 0, so no material has been listed.
    QCOMPARE(model()->rowCount(), 0);
    // The progress of the coming load reaches the splash, once per change.
    QSignalSpy splash(&global("SplashText"), qOverload<const Value &>(&Value::valueChanged));
    global("MaterialsFile") = globalText("MaterialsFile");
    // 42.0 appears as "42 %", without decimals, and the text changes once although the path was
    // written again as well.
    global("MaterialsProgress") = 42.0;
    QCOMPARE(globalText("SplashText"), QString("Loading materials: 42 %"));
    QCOMPARE(splash.count(), 1);
}

void TestMaterialsPanel::loadingFillsTheListEvenWhenTheMergeFails()
{
    // The catalogue lies one folder above the database.
    const QString catalog
        = QFileInfo(globalText("MaterialsFile")).absolutePath() + "/../catalog.csv";
    // A catalogue without its key columns.
    QFile broken(catalog);
    // Truncating replaces whatever catalogue is there; the next test overwrites this broken one in
    // turn.
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("nothing;of;use\n1;2;3\n");
    broken.close();
    QSignalSpy filter(globalCommand("MaterialsFilter"), &Command::triggered);
    QSignalSpy pictures(globalCommand("CheckPictures"), &Command::triggered);
    global("ErrorCaption") = QString();
    reload();
    QCOMPARE(globalText("ErrorCaption"), QString("Update from CSV"));
    QCOMPARE(globalText("Error"), QString("CSV file does not exist or is incorrect."));
    // Four of the five stored materials: the hidden one is left out, as the lookup of Id 5
    // confirms.
    QCOMPARE(model()->rowCount(), 4);
    QVERIFY(!model()->indexOfId(5).isValid());
    // The filter may run more than once during a load, but the picture check must run exactly
    // once, even after a failed merge.
    QVERIFY(filter.count() >= 1);
    QCOMPARE(pictures.count(), 1);
}

void TestMaterialsPanel::catalogueOfTheLoadIsMergedBesideTheWindow()
{
    const QString folder = QFileInfo(globalText("MaterialsFile")).absolutePath() + "/../";
    // Only the name is filled in. Id 2 and G200 tie the row to the stored GERANIUM OIL.
    QVERIFY(CsvFile::write(folder + "catalog.csv",
                           { catalogHeader, { "2", "G200", "GERANIUM BOURBON", "", "", "", "", "", "" } },
                           CsvFile::Quoting::Always));
    QVERIFY(CsvFile::write(folder + "brelvik.csv", { { "id", "Reference", "Synonym" }, { "2", "G200", "pelargonium" } },
                           CsvFile::Quoting::Always));
    // A failed check returns from the test early; the guard still removes both files, so later
    // loads do not merge them.
    auto restore = qScopeGuard([folder] {
        QFile::remove(folder + "catalog.csv");
        QFile::remove(folder + "brelvik.csv");
    });
    QSignalSpy pictures(globalCommand("CheckPictures"), &Command::triggered);
    global("ErrorCaption") = QString();
    // reload() is not used here because it waits for the worker, and this test looks at the state
    // before the worker is done.
    global("Initialized") = 1;
    global("MaterialsFile") = globalText("MaterialsFile");

    // The list is there at once; the merge runs on a worker, and meanwhile
    // the store writes nothing over it.
    auto *store = dynamic_cast<KVFileRMService *>(rmService());
    QVERIFY(store);
    QCOMPARE(model()->rowCount(), 4);
    const QModelIndex geranium = model()->indexOfId(2);
    QVERIFY(geranium.isValid());
    QVERIFY(store->writesHeld());
    RawMaterial held = store->materialById(4);
    // While the merge runs a save is refused, not queued: the caller gets false and has to try
    // again later.
    QVERIFY(!store->saveMaterial(held, false));
    QTRY_VERIFY(!store->writesHeld());
    // The hold may end before the list shows the new name, so this is retried separately.
    QTRY_COMPARE(model()->indexOfId(2).data().toString(), QString("GERANIUM BOURBON"));
    QCOMPARE(QString(store->materialById(2).Synonyms), QString("pelargonium"));
    QCOMPARE(globalText("ErrorCaption"), QString());
    QCOMPARE(pictures.count(), 1);
    // Saves go through again; the database gets its name back for the
    // other tests.
    RawMaterial back = store->materialById(2);
    back.Name = QString("GERANIUM OIL");
    back.CatalogName = QString();
    back.Synonyms = QString();
    QVERIFY(store->saveMaterial(back, false));
}

// At load a missing catalogue is passed over in silence. An import that the user starts fails
// without it.
void TestMaterialsPanel::noCatalogueIsNoError()
{
    const QString folder = QFileInfo(globalText("MaterialsFile")).absolutePath() + "/../";
    QFile::remove(folder + "catalog.csv");
    QFile::remove(folder + "brelvik.csv");
    global("ErrorCaption") = QString();
    global("Error") = QString();
    reload();
    QCOMPARE(globalText("ErrorCaption"), QString());
    QCOMPARE(globalText("Error"), QString());
    QCOMPARE(model()->rowCount(), 4);
}

// Both ways in, the command and the dropped file, are crossed with a file that exists and one that
// does not.
void TestMaterialsPanel::importCatalog_data()
{
    QTest::addColumn<bool>("throughCommand");
    QTest::addColumn<bool>("exists");
    QTest::newRow("dropped file") << false << true;
    QTest::newRow("dropped file missing") << false << false;
    QTest::newRow("chosen file") << true << true;
    QTest::newRow("chosen file missing") << true << false;
}

// A catalogue merged by command or dropped on the window refills the list and
// says how it went.
void TestMaterialsPanel::importCatalog()
{
    QFETCH(bool, throughCommand);
    QFETCH(bool, exists);
    reload();
    const QString folder = QFileInfo(globalText("MaterialsFile")).absolutePath();
    // Present in all four cases, so a failure can only be due to the import file.
    QVERIFY(
        CsvFile::write(folder + "/../catalog.csv", { catalogHeader }, CsvFile::Quoting::Always));
    QTemporaryDir dir;
    const QString path = dir.filePath(exists ? "import.csv" : "absent.csv");
    // The data row's name goes into the material, as in "IMPORTED CHOSEN FILE", so each successful
    // row adds one of its own.
    const QString name = QStringLiteral("IMPORTED %1").arg(QTest::currentDataTag()).toUpper();
    if (exists) {
        QVERIFY(CsvFile::write(path,
                               { { "id", "Reference", "Artical", "Class2" },
                                 { "", QStringLiteral("IM%1").arg(++m_uniqueName), name, "Ab" } },
                               CsvFile::Quoting::Always));
    }
    // Counted anew because earlier data rows have already added to the list.
    const int rowsBefore = model()->rowCount();
    global("InfoCaption") = QString();
    global("ErrorCaption") = QString();

    if (throughCommand) {
        m_asked.clear();
        m_answer = path;
        presenter()->command("ImportRMCSV")->execute();
        // Exactly one request, for the file. A dropped file brings its path along and skips this
        // step.
        QCOMPARE(m_asked, QStringList { "Select a CSV-file" });
    } else {
        presenter()->importCatalogCsv(path);
    }

    const QString file = QFileInfo(path).fileName();
    if (exists) {
        QCOMPARE(globalText("InfoCaption"), QString("Materials updated"));
        QCOMPARE(globalText("Info"),
                 QString("Imported / updated raw materials from %1.").arg(file));
        QCOMPARE(model()->rowCount(), rowsBefore + 1);
        // match stops at the first hit by default, so a size of 1 means the name is present, not
        // that it is unique.
        QVERIFY(model()->match(model()->index(0, 0), Qt::DisplayRole, name).size() == 1);
    } else {
        QCOMPARE(globalText("ErrorCaption"), QString("Update failed"));
        // The folder is shown cleaned up and with the platform's separators: "/a/db/.." reads
        // "/a".
        QCOMPARE(globalText("Error"),
                 QString("Couldn't import materials from %1.\nMake sure catalog.csv is present in %2.")
                     .arg(file, QDir::toNativeSeparators(QDir::cleanPath(folder + "/.."))));
        QCOMPARE(model()->rowCount(), rowsBefore);
    }
}

// Without the catalogue the import fails and names the folder to put it in;
// put there, it lets the same import through.
void TestMaterialsPanel::catalogueWhereTheMessageSays()
{
    reload();
    const QString databaseFolder = QFileInfo(globalText("MaterialsFile")).absolutePath();
    // An earlier import test left a catalogue here; without removing it the first import would
    // succeed.
    QFile::remove(databaseFolder + "/../catalog.csv");
    QTemporaryDir dir;
    const QString path = dir.filePath("import.csv");
    QVERIFY(CsvFile::write(path,
                           { { "id", "Reference", "Artical", "Class2" },
                             { "", QStringLiteral("IM%1").arg(++m_uniqueName), "PLACED CATALOGUE", "Ab" } },
                           CsvFile::Quoting::Always));
    global("ErrorCaption") = QString();
    presenter()->importCatalogCsv(path);
    QCOMPARE(globalText("ErrorCaption"), QString("Update failed"));
    const QString error = globalText("Error");
    const QString prefix = "Make sure catalog.csv is present in ";
    const int at = error.indexOf(prefix);
    QVERIFY2(at >= 0 && error.endsWith('.'), qPrintable(error));
    // Takes what follows the prefix and drops the closing full stop, so "present in /a." gives
    // "/a". The test then follows the message as a user would, instead of working out the folder
    // itself.
    const QString named = QDir::fromNativeSeparators(error.mid(at + prefix.size()).chopped(1));

    QVERIFY(CsvFile::write(named + "/catalog.csv", { catalogHeader }, CsvFile::Quoting::Always));
    global("InfoCaption") = QString();
    // The same file as before; the catalogue is the only thing that has changed.
    presenter()->importCatalogCsv(path);
    QCOMPARE(globalText("InfoCaption"), QString("Materials updated"));
    QVERIFY(model()->match(model()->index(0, 0), Qt::DisplayRole, "PLACED CATALOGUE").size() == 1);
}

void TestMaterialsPanel::typingFiltersAfterTheDelay()
{
    reload();
    // The data-directory presenter's first pass (its timers run out 400 ms
    // after binding and reload the list, which clears the filter) and what
    // the reload queued end first, so the spies see only the typing.
    QTest::qWait(500);
    Value &typed = own(presenter(), "Material");
    QSignalSpy scrolled(globalCommand("Scroll2Selected"), &Command::triggered);
    QSignalSpy highlighted(globalCommand("HighlightRmInfo"), &Command::triggered);

    // Fast typing: only the last text is applied, once, after the delay.
    typed = QString("ge");
    typed = QString("ger");
    typed = QString("gera");
    QCOMPARE(pattern(), QString());
    QTRY_COMPARE(pattern(), QString("gera"));
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(highlighted.count(), 1);
    // "gera" finds "GERANIUM OIL", so the match ignores case.
    QCOMPARE(proxy()->rowCount(), 1);
    QCOMPARE(proxy()->index(0, 0).data().toString(), QString("GERANIUM OIL"));

    // A single character stops the pending filter and starts nothing.
    typed = QString("ro");
    typed = QString("r");
    QTest::qWait(200);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(pattern(), QString("gera"));

    // Deleting the text clears the filter at once.
    typed = QString();
    QCOMPARE(pattern(), QString());
    QCOMPARE(proxy()->rowCount(), model()->rowCount());
}

void TestMaterialsPanel::loadToggles()
{
    reload();
    Command *stock = globalCommand("LoadStock");
    Command *natural = presenter()->command("LoadNatural");
    Command *flavour = presenter()->command("LoadFlavour");
    // Starts from "all listed" without triggering the command, so only the toggles below act on
    // the list.
    globalCommand("LoadAll")->setCheckedSilently(true);
    // Typed text that the first toggle is expected to clear.
    own(presenter(), "Material") = QString("ros");

    stock->setChecked(true);
    QCOMPARE(unmarked(), QStringList({ "ROSE ABSOLUTE", "VANILLIN" }));
    QCOMPARE(own(presenter(), "Material").toString(), QString());
    // Two toggles: only what meets both.
    natural->setChecked(true);
    QCOMPARE(unmarked(), QStringList { "ROSE ABSOLUTE" });
    stock->setChecked(false);
    QCOMPARE(unmarked(), QStringList({ "ROSE ABSOLUTE", "GERANIUM OIL" }));
    // The flavour toggle goes on before the natural one goes off, so at no point between are all
    // toggles off.
    flavour->setChecked(true);
    natural->setChecked(false);
    QCOMPARE(unmarked(), QStringList({ "ROSE ABSOLUTE", "VANILLIN" }));

    // No toggle left: everything is listed again, and the next toggle works.
    flavour->setChecked(false);
    // With no toggle on, nothing stays marked, rather than everything failing an empty condition.
    QCOMPARE(unmarked().size(), model()->rowCount());
    stock->setChecked(true);
    QCOMPARE(unmarked(), QStringList({ "ROSE ABSOLUTE", "VANILLIN" }));
    stock->setChecked(false);
    QCOMPARE(unmarked().size(), model()->rowCount());
}

void TestMaterialsPanel::similarMaterials_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestMaterialsPanel::similarMaterials()
{
    QFETCH(bool, yes);
    reload();
    makeCurrent(RawMaterial(rmService()->materialById(1)));
    // Written after the material is made current, because that step puts the material's name into
    // this value.
    global("Material") = QString("kept");
    // Starts with nothing marked, so that a refusal can be seen to leave every row listed.
    model()->clearMarks();
    m_asked.clear();
    m_answer = yes;
    globalCommand("LoadSimilar")->setChecked(true);
    QCOMPARE(m_asked, QStringList { "Suggest Alternatives to ROSE ABSOLUTE?" });
    if (yes) {
        // The material asked about stays in the list beside its alternative, and the typed text is
        // cleared. A refusal touches neither marks nor text.
        QCOMPARE(unmarked(), QStringList({ "ROSE ABSOLUTE", "GERANIUM OIL" }));
        QCOMPARE(globalText("Material"), QString());
    } else {
        QCOMPARE(unmarked().size(), model()->rowCount());
        QCOMPARE(globalText("Material"), QString("kept"));
    }
    // Unchecking asks nothing.
    m_asked.clear();
    globalCommand("LoadSimilar")->setChecked(false);
    QVERIFY(m_asked.isEmpty());
}

void TestMaterialsPanel::search()
{
    reload();
    QSignalSpy loadAll(globalCommand("LoadAll"), &Command::triggered);
    QSignalSpy loadFound(globalCommand("LoadFound"), &Command::triggered);
    global("InfoCaption") = QString();

    // A search without a hit falls back to the full list and gives tips; LoadFound is not
    // triggered.
    global("SearchMaterial") = QString("zzqx");
    QCOMPARE(globalText("InfoCaption"), QString("Search"));
    QCOMPARE(globalText("Info"),
             QString("No results found for zzqx\nTips:\n-try different spellings\n"
                     "-split the name or description with spaces\n"
                     "hex en ol cis 3      fresh cut grass \nphen eth alc ol     rose soft"));
    QCOMPARE(loadAll.count(), 1);
    QCOMPARE(loadFound.count(), 0);
    QCOMPARE(globalText("Message"), QString("Materials found: 0"));

    global("SearchMaterial") = QString("hedi");
    QCOMPARE(loadFound.count(), 1);
    // Holds the number of hits.
    QCOMPARE(global("Status2").variant().toInt(), 1);
    QCOMPARE(unmarked(), QStringList { "HEDIONE" });
    // The current material was let go before the search.
    QVERIFY(!currentMaterialHolder.value.isValid());
    // Lets the next test start with every row listed.
    model()->clearMarks();
}

void TestMaterialsPanel::selection()
{
    reload();
    // The selection arrives as an index of the proxy, as the view would deliver it, so the source
    // index is mapped first.
    const QModelIndex vanillin = proxy()->mapFromSource(model()->indexOfId(3));
    own(presenter(), "SelectedMaterial") = Value(vanillin);
    QCOMPARE(QString(currentMaterialHolder.value.Name), QString("VANILLIN"));
    QCOMPARE(globalText("CurrentMaterialName"), QString("VANILLIN"));
    // An index that names no row changes nothing.
    own(presenter(), "SelectedMaterial") = Value(QModelIndex());
    // A text does not convert to a model index and is handled like an invalid one.
    own(presenter(), "SelectedMaterial") = Value(QString("not an index"));
    QCOMPARE(QString(currentMaterialHolder.value.Name), QString("VANILLIN"));
}

void TestMaterialsPanel::addedAndRenamedMaterials()
{
    reload();
    FormulaGridModel *grid = m_form->gridModel();
    RawMaterial rose = rmService()->materialById(1);
    // Adding to the grid also moves the selection: the new row's cell in column 4 is selected and
    // the list is told the material's Id.
    grid->addMaterial(rose, "10");
    const int row = grid->findRow(rose);
    QVERIFY(row >= 0);
    const QModelIndex cell = own(presenter(), "SelectedCell").variant().toModelIndex();
    QCOMPARE(cell.row(), row);
    QCOMPARE(cell.column(), 4);
    QCOMPARE(global("SelectMaterialsList").variant().toLongLong(), 1LL);

    // A rename reaches the grid's name cell only for a material in the grid.
    const QStringList before = [&] {
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r)
            names << grid->index(r, 3).data().toString();
        return names;
    }();
    // The store is renamed first and then RMRenamed passes on the Id. HEDIONE is not in the grid,
    // so its rename must leave each name there alone.
    QVERIFY(rmService()->renameMaterial(4, "HEDIONE HC"));
    global("RMRenamed") = 4;
    for (int r = 0; r < grid->rowCount(); ++r)
        QCOMPARE(grid->index(r, 3).data().toString(), before.at(r));
    QVERIFY(rmService()->renameMaterial(1, "ROSE ABSOLUTE TURKEY"));
    global("RMRenamed") = 1;
    QCOMPARE(grid->index(row, 3).data().toString(), QString("ROSE ABSOLUTE TURKEY"));
    // Later tests compare these names, so the store gets the old ones back.
    QVERIFY(rmService()->renameMaterial(1, "ROSE ABSOLUTE"));
    QVERIFY(rmService()->renameMaterial(4, "HEDIONE"));
    // The form is shared with the next test, which should find neither rows nor undo steps.
    grid->undoStack()->clear();
    grid->clearAll();
}

void TestMaterialsPanel::serviceAreaOpeners_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("what");
    // A number that none of the commands sets. Rows expecting it say that the command leaves SAid
    // as it was.
    const int unset = 99;
    QTest::newRow("EditRM") << "EditRM" << unset << 0;
    // Uses the same SAwhat as EditRM; only the Id of -1 tells them apart.
    QTest::newRow("RMSetup") << "RMSetup" << -1 << 0;
    QTest::newRow("AddRM") << "AddRM" << 0 << 1;
    QTest::newRow("RenameRM") << "RenameRM" << unset << 2;
    QTest::newRow("MakeSolution") << "MakeSolution" << unset << 3;
    QTest::newRow("DeleteRM") << "DeleteRM" << unset << 4;
    QTest::newRow("RestoreRM") << "RestoreRM" << 0 << 5;
    QTest::newRow("ImportRM") << "ImportRM" << -1 << 6;
    QTest::newRow("ReadMe") << "ReadMe" << unset << 7;
}

void TestMaterialsPanel::serviceAreaOpeners()
{
    QFETCH(QString, command);
    QFETCH(int, id);
    QFETCH(int, what);
    global("SAid") = 99;
    global("SAwhat") = 99;
    QStringList order;
    QSignalSpy opened(globalCommand("ServiceArea"), &Command::triggered);
    // Both handlers write to one list, which shows the order between two signals; separate spies
    // could not.
    auto c1 = connect(globalCommand("ServiceArea"), &Command::triggered, this,
                      [&] { order << "ServiceArea"; });
    auto c2 = connect(&global("SAwhat"), qOverload<int>(&Value::valueChanged), this,
                      [&] { order << "SAwhat"; });
    presenter()->command(command)->execute();
    // The handlers hold a reference to the local list, so they have to be gone before the test
    // returns.
    disconnect(c1);
    disconnect(c2);
    QCOMPARE(opened.count(), 1);
    // The area is opened before it is told what to show, and each happens once.
    QCOMPARE(order, QStringList({ "ServiceArea", "SAwhat" }));
    QCOMPARE(global("SAid").variant().toInt(), id);
    QCOMPARE(global("SAwhat").variant().toInt(), what);
}

// Runs first among the current-material tests: nothing was current yet.
void TestMaterialsPanel::noCurrentMaterial()
{
    // Earlier tests made materials current: start from a fresh presenter.
    bind();
    // Attached after bind(), since it has to watch the new presenter's command.
    QSignalSpy listCaption(presenter()->command("ListCurrRM"), &Command::textChanged);
    // Old content in both values shows that an empty material really resets them.
    global("Status1") = QString("x");
    global("CurrentPicture") = 0;
    makeCurrent(RawMaterial());
    QCOMPARE(globalText("Status1"), QString());
    // The picture shown when nothing is current: a number, not a file name.
    QCOMPARE(global("CurrentPicture").variant(), QVariant(101));
    for (const char *name :
         { "AddMaterial", "EditRM", "RenameRM", "MakeSolution", "DeleteRM", "PrintRMMono",
           "PdfRMMono", "PreviewRM", "ListCurrRM", "AddRemoveStock" })
        QVERIFY2(!presenter()->command(name)->isEnabled(), name);
    QVERIFY(!globalCommand("LoadSimilar")->isEnabled());
    QCOMPARE(listCaption.last().at(0).toString(), QString("List of formulas with selected RM"));

    // A valid one enables them; an empty one later refreshes the one held.
    makeCurrent(material(7, "CITRAL", "C700"));
    QVERIFY(presenter()->command("EditRM")->isEnabled());
    QVERIFY(globalCommand("LoadSimilar")->isEnabled());
    QCOMPARE(listCaption.last().at(0).toString(), QString("List of formulas with CITRAL"));
    // Both are blanked so that the refresh by the empty material can be seen to write them again.
    global("CurrentMaterialName") = QString();
    global("Status1") = QString();
    // Once a material is held, an empty one does not clear it: CITRAL and its Id 7 come back and
    // the commands stay enabled.
    makeCurrent(RawMaterial());
    QCOMPARE(globalText("CurrentMaterialName"), QString("CITRAL"));
    QCOMPARE(globalText("Status1"), QString("7"));
    QVERIFY(presenter()->command("EditRM")->isEnabled());
}

void TestMaterialsPanel::sameMaterialRefreshesNothing()
{
    RawMaterial m = material(8, "LINALOOL", "L800");
    makeCurrent(m);
    // Each refresh writes MBIName, so this signal counts refreshes.
    QSignalSpy refreshed(&global("MBIName"), qOverload<const Value &>(&Value::valueChanged));
    // The same guid.
    makeCurrent(material(8, "LINALOOL", "L800"));
    QCOMPARE(refreshed.count(), 0);
    // No guid, the same Id.
    RawMaterial sameId;
    sameId.Id = 8;
    sameId.Name = "LINALOOL";
    makeCurrent(sameId);
    QCOMPARE(refreshed.count(), 0);
    // Another guid with the same Id is another material.
    makeCurrent(material(8, "LINALOOL SYNTHETIC", "L800"));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(globalText("MBIName"), QString("LINALOOL SYNTHETIC"));
}

void TestMaterialsPanel::briefLines_data()
{
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("classCode");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("levels");
    // Impact and odour life: without them no function words are derived.
    QTest::addColumn<double>("impact");
    QTest::addColumn<QString>("impactLine");
    // Numbers below ten are padded to two places, hence the two blanks before the 5.
    const QString impact5 = "Impact:  5 Life: 48  Hours";

    // The brief text and the function are joined by "used as a". The price has two decimals: 12.5
    // becomes 12.50.
    QTest::newRow("brief and function")
        << "Fresh rose"
        << "modifier"
        << "Rw" << 12.5 << "Fresh rose used as a modifier"
        << "Use levels: 0.5  - 10   Price: $ 12.50 / g" << 5.0 << impact5;
    // Without a brief text the class code supplies the sentence and the function is left out. A
    // price of 0 leaves the amount blank instead of showing 0.00.
    QTest::newRow("no brief: the odour sentence alone")
        << ""
        << "modifier"
        << "Rw" << 0.0 << "Rosey woody note "
        << "Use levels: 0.5  - 10   Price: $  / g" << 5.0 << impact5;
    // "note " is dropped like an empty text, but the function is still added, so the line begins
    // with a blank.
    QTest::newRow("note counts as empty")
        << "note "
        << "blender"
        << "Rw" << 1.0 << " used as a blender"
        << "Use levels: 0.5  - 10   Price: $ 1.00 / g" << 5.0 << impact5;
    // An empty class code reads "note ", which counts as empty too.
    QTest::newRow("nothing at all")
        << ""
        << ""
        << "" << 0.0 << ""
        << "Use levels: 0.5  - 10   Price: $  / g" << 0.0 << "Impact:  0 Life:  0  Hours";
}

void TestMaterialsPanel::briefLines()
{
    QFETCH(QString, brief);
    QFETCH(QString, function);
    QFETCH(QString, classCode);
    QFETCH(double, price);
    QFETCH(QString, description);
    QFETCH(QString, levels);
    QFETCH(double, impact);
    QFETCH(QString, impactLine);
    // Gives each row its own name and Id; a repeat could pass for the current material and leave
    // the old lines in place.
    const int unique = ++m_uniqueName;
    RawMaterial m = material(20 + unique, QStringLiteral("MATERIAL %1").arg(unique), "S1");
    m.BriefDescription = brief;
    m.ClassFunction = function;
    m.CLass2 = classCode;
    m.CatalogName = QString();
    m.Impact = impact;
    // The life in hours goes to 0 together with the impact, as the last data row expects.
    m.ClassHr = impact == 0 ? 0 : 48;
    m.DoseFraMin = 0.5;
    m.DoseFraMax = 10;
    m.ArtPrice = price;
    // Calculated again because the fields above were set after the first guid.
    m.calculateGuid();
    // All the lines below are written within this call, so no waiting is needed.
    makeCurrent(m);
    QCOMPARE(globalText("MBIDescription"), description);
    QCOMPARE(globalText("MBIImpact"), impactLine);
    QCOMPARE(globalText("MBILevels"), levels);
    QCOMPARE(globalText("MBIStockRef"), QString("Stock Ref: S1"));
    QCOMPARE(globalText("MBIName"), QString(m.Name));
    QCOMPARE(globalText("Material"), QString(m.Name));
    QCOMPARE(globalText("RMLink"), QString("S1"));
    QCOMPARE(global("CurrentMaterialId").variant().toLongLong(), qint64(m.Id));
}

// A path, an address and a bare name all come down to the last part, rose.png, which is looked for
// in the picture folder. A missing file, an empty text and a path ending in a slash have no usable
// file.
void TestMaterialsPanel::picture_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("found");
    QTest::newRow("path") << "pictures/rose.png" << true;
    QTest::newRow("address") << "https://maker.example/img/rose.png" << true;
    QTest::newRow("bare file name") << "rose.png" << true;
    QTest::newRow("missing file") << "pictures/none.png" << false;
    QTest::newRow("no image") << "" << false;
    QTest::newRow("folder only") << "pictures/" << false;
}

void TestMaterialsPanel::picture()
{
    QFETCH(QString, image);
    QFETCH(bool, found);
    // A real image on disk; "found" depends on the file being in PicDir.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_pictures.filePath("rose.png")));
    global("PicDir") = m_pictures.path();
    const int unique = ++m_uniqueName;
    RawMaterial m = material(40 + unique, QStringLiteral("PICTURED %1").arg(unique));
    m.Image = image;
    m.CLass2 = "Rw";
    makeCurrent(m);
    // The value changes type with the outcome: a text with a leading slash when the file exists,
    // otherwise the material's picture number.
    if (found)
        QCOMPARE(global("CurrentPicture").variant(), QVariant(QString("/rose.png")));
    else
        QCOMPARE(global("CurrentPicture").variant(), QVariant(m.pictureNumber()));
}

// Each refresh hands out a new profile model; the presenter owns them and
// lets the one replaced go.
void TestMaterialsPanel::odosetsModelsAreReleased()
{
    // The model is published as its address in a number. The cast back holds only as long as it is
    // published as this same type.
    const auto published = [] {
        return reinterpret_cast<QStandardItemModel *>(
            quintptr(global("OdosetsModel").variant().toULongLong()));
    };
    makeCurrent(material(60, "FIRST PROFILE"));
    // A QPointer turns null when its object is deleted, so it can show the release without
    // touching freed memory.
    QPointer<QStandardItemModel> first = published();
    QVERIFY(first);
    QCOMPARE(first->parent(), presenter());
    makeCurrent(material(61, "SECOND PROFILE"));
    QPointer<QStandardItemModel> second = published();
    QVERIFY(second && second != first);
    // The old model may go only once events run, so this is retried.
    QTRY_VERIFY(!first);
    QVERIFY(second);
}

// The two rows are opposites: one gains the asterisk, the other loses it, each with its own status
// text.
void TestMaterialsPanel::stockToggle_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("stockRef");
    QTest::addColumn<QString>("toggled");
    QTest::addColumn<QString>("status");
    QTest::newRow("not in stock") << qint64(2) << "G200"
                                  << "G200*"
                                  << "Raw material \"GERANIUM OIL\" has added to stock";
    QTest::newRow("in stock") << qint64(1) << "R100*"
                              << "R100"
                              << "Material \"ROSE ABSOLUTE\" has removed from stock";
}

void TestMaterialsPanel::stockToggle()
{
    QFETCH(qint64, id);
    QFETCH(QString, stockRef);
    QFETCH(QString, toggled);
    QFETCH(QString, status);
    IRMService *store = rmService();
    // Reads the file again, so the test starts from what is stored.
    store->loadMaterials();
    makeCurrent(RawMaterial(store->materialById(id)));
    QCOMPARE(globalText("MBIStockRef"), "Stock Ref: " + stockRef);
    // Noted beforehand, since changing the stock must not alter whether the material counts as
    // modified.
    const bool marked = store->isMarkedModified(int(id));

    presenter()->command("AddRemoveStock")->execute();
    QCOMPARE(globalText("Status"), status);
    QCOMPARE(globalText("MBIStockRef"), "Stock Ref: " + toggled);
    // Loading again shows that the change reached the file and not just the record in memory.
    store->loadMaterials();
    QCOMPARE(QString(store->materialById(id).StockRef6), toggled);
    QCOMPARE(store->isMarkedModified(int(id)), marked);

    // The second run has to undo the first exactly, which also leaves the database as later tests
    // expect it.
    presenter()->command("AddRemoveStock")->execute();
    QCOMPARE(globalText("MBIStockRef"), "Stock Ref: " + stockRef);
    store->loadMaterials();
    QCOMPARE(QString(store->materialById(id).StockRef6), stockRef);
    QCOMPARE(store->isMarkedModified(int(id)), marked);
}

void TestMaterialsPanel::infoFormat()
{
    RawMaterial m = material(70, "CRÈME BASE");
    makeCurrent(m);
    Command *formatted = globalCommand("MaterialInfoFormatted");
    formatted->setChecked(true);
    QCOMPARE(global("MaterialInfoHTML").variant().toBool(), true);
    // Kept to compare with the plain form, which must differ but still carry the accented name
    // intact.
    const QString page = globalText("MaterialFullInfoHtml");
    QVERIFY(page.contains("<a name=\"Top\">"));
    QVERIFY(page.contains("</body>"));
    QVERIFY(page.contains("CRÈME BASE"));
    formatted->setChecked(false);
    QCOMPARE(global("MaterialInfoHTML").variant().toBool(), false);
    QVERIFY(globalText("MaterialFullInfoHtml") != page);
    QVERIFY(globalText("MaterialFullInfoHtml").contains("CRÈME BASE"));
    QCOMPARE(globalText("Status1"), QString("70"));
}

void TestMaterialsPanel::productPageKeepsTheCodeWhole()
{
    RawMaterial m = material(80, "CODED MATERIAL", "X1");
    // Each sign has a meaning in an address: & starts another parameter, # starts the fragment and
    // + is read as a blank. The code has to arrive as a single value.
    m.SKU = "A&B#1+2";
    m.calculateGuid();
    makeCurrent(m);
    QVERIFY(globalCommand("RMLinkKV")->isEnabled());
    global("URL") = QString();
    globalCommand("RMLinkKV")->execute();
    // Strict mode rejects an address with unescaped characters instead of repairing it.
    const QUrl url(globalText("URL"), QUrl::StrictMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QString("https"));
    QCOMPARE(url.host(), QString("maker.example"));
    QCOMPARE(url.path(), QString("/view.php"));
    // An empty fragment shows that the # was encoded, and the single query item below shows the
    // same for the &.
    QCOMPARE(url.fragment(), QString());
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue("pro_id", QUrl::FullyDecoded), QString("A&B#1+2"));
    // A "+" left as it is would reach the server as a blank.
    QVERIFY(!url.query(QUrl::FullyEncoded).contains('+'));
}

void TestMaterialsPanel::pdfLinkStaysOnTheMakersHost_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "docs/rose.pdf"
                           << "/docs/rose.pdf";
    QTest::newRow("leading slash") << "/docs/rose.pdf"
                                   << "/docs/rose.pdf";
    // An address starting with two slashes would name a new host when resolved. Leading slashes
    // are reduced to one, so "other.example" becomes a folder on the maker's host.
    QTest::newRow("another host") << "//other.example/x.pdf"
                                  << "/other.example/x.pdf";
    QTest::newRow("many slashes") << "///other.example/x.pdf"
                                  << "/other.example/x.pdf";
}

void TestMaterialsPanel::pdfLinkStaysOnTheMakersHost()
{
    QFETCH(QString, link);
    QFETCH(QString, path);
    const int unique = ++m_uniqueName;
    RawMaterial m = material(90 + unique, QStringLiteral("LINKED %1").arg(unique));
    m.PdfLink = link;
    makeCurrent(m);
    QVERIFY(globalCommand("RMLinkPDF")->isEnabled());
    // Blanked so that the address checked below comes from this run of the command.
    global("URL") = QString();
    globalCommand("RMLinkPDF")->execute();
    const QUrl url(globalText("URL"));
    QCOMPARE(url.scheme(), QString("https"));
    QCOMPARE(url.host(), QString("maker.example"));
    QCOMPARE(url.path(), path);
}

void TestMaterialsPanel::viewInBrowser()
{
    RawMaterial m = material(100, "CRÈME BRÛLÉE ACCORD");
    makeCurrent(m);
    global("URL") = QString();
    globalCommand("ViewRMInBrowser")->execute();
    const QUrl url(globalText("URL"));
    QVERIFY(url.isLocalFile());
    const QFileInfo page(url.toLocalFile());
    // The page is written as a file in its own folder under the temporary path, and the address
    // points at it.
    QCOMPARE(page.fileName(), QString("index.html"));
    QVERIFY(page.dir().absolutePath().startsWith(QDir::tempPath()));
    QVERIFY(fileText(page.filePath()).contains("CRÈME BRÛLÉE ACCORD"));
    // The files that go with the page come from this archive, so each one must lie beside it under
    // the same relative name.
    const ZipArchive archive(":/rm.zip");
    QVERIFY(archive.isValid());
    int files = 0;
    for (const ZipArchive::Entry &entry : archive.entries()) {
        // Folder entries hold no content and are not counted.
        if (!entry.isFile)
            continue;
        ++files;
        QVERIFY2(QFileInfo::exists(page.dir().filePath(entry.name)), qPrintable(entry.name));
    }
    // An archive without files would pass the loop unnoticed.
    QVERIFY(files > 0);

    // Each page gets a folder of its own.
    globalCommand("ViewRMInBrowser")->execute();
    QVERIFY(QUrl(globalText("URL")).toLocalFile() != page.filePath());
    // The folders outlast the command, so the test removes both: the first through the page noted
    // above, the second through the address now in URL.
    QDir(page.dir()).removeRecursively();
    QFileInfo(QUrl(globalText("URL")).toLocalFile()).dir().removeRecursively();
}

BRELVIK_TEST_MAIN(TestMaterialsPanel)

#include "tst_materialspanel.moc"
