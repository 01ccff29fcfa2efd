/*
 * Drives the odour wizard's Finish command end to end and checks what it leaves in the formula
 * grid, the formula store, the undo stack and the message Values. One material store serves the
 * whole run, while grid, formula browser, presenter and scripted answers are built anew before
 * each test row. A test fills the odour profile or restores a saved composition, queues the
 * answers to coming questions, executes Finish and reads the results. The engine is either the
 * real synthesis or a fake swapped in through gSyn. Saved formulas pile up in the shared store, so
 * the tests compare against counts taken before Finish.
 */
#include "ActiveSynthesis.h"
#include "Command.h"
#include "CommandRepository.h"
#include "DataDirectoryValue.h"
#include "Formula.h"
#include "FormulaGridModel.h"
#include "FormulaSynthesis.h"
#include "FormulasModel.h"
#include "GODGridModel.h"
#include "GridStores.h"
#include "KVFileFormulasService.h"
#include "LastCompose.h"
#include "LogCapture.h"
#include "ODWizardPresenter.h"
#include "ScriptedRequests.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "UndoCommand.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Hands out the repository's own entry, so a write through the pointer is seen by the wizard and
// everything else that reads this Value.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// A stand-in engine: answers fixed amounts for the first candidates (in
// candidate order), or what `answer` makes of the call, and records each call.
class FakeEngine : public IFormulaSynthesis
{
public:
    struct Call
    {
        Odosets target;
        int candidates = 0;
        Constraints constraints;
        // The Ids of the first candidates, in candidate order.
        QList<qint64> ids;
    };

    // The i-th amount goes to the i-th candidate. Used only while `answer` is unset.
    QList<double> amounts;
    std::function<QList<double>(const Call &)> answer;
    QList<Call> calls;

    // The result is keyed by material GUID, which is why the tests have to translate it back to
    // Ids before comparing. Amounts beyond the number of candidates are dropped, and an empty list
    // gives an empty result, which Finish takes as no formula.
    FormulaValues solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                 const Constraints &constraints) override
    {
        Call call { target, int(materials.size()), constraints, {} };
        // Four Ids are enough, because no test lets the fake hand out more than three amounts.
        for (int i = 0; i < 4 && i < materials.size(); ++i)
            call.ids.append(qint64(materials.at(i).Id));
        // The call is recorded before it is answered, so calls.size() counts the requests that got
        // an empty answer too.
        calls.append(call);
        const QList<double> chosen = answer ? answer(call) : amounts;
        FormulaValues values;
        for (int i = 0; i < chosen.size() && i < materials.size(); ++i)
            values.insert(RawMaterial::GUID(materials.at(i).guid), chosen.at(i));
        return values;
    }
};

// A composition as the last-composition file keeps it.
QJsonObject storedVariant(const QString &gender, const QString &family, const QString &name,
                          const QString &target)
{
    // Gender and family are each written under two keys, and the tone and notes are the same for
    // every variant. The "bergamot" top note comes back in lastCompositionKept, where it shows
    // whether the composition reached the engine's constraints.
    return QJsonObject { { "gender", gender },  { "family", family },       { "target", target },
                         { "name", name },      { "resFamily", family },    { "sex", gender },
                         { "tone", "radiant" }, { "topNotes", "bergamot" }, { "heartNotes", "rose" },
                         { "baseNotes", "musk" } };
}

// Returns false when the file can't be opened or nothing was written. The file is closed as the
// function returns, so the content is on disk before a caller lets the wizard read it.
bool writeLastCompose(const QJsonArray &variants)
{
    const QString path = lastComposePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The comparison with 0 binds more tightly than &&, so it tests the byte count of the write
    // and not the whole expression.
    return file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(QJsonObject { { "brief", "spring walk" },
                                                  { "variants", variants } })
                          .toJson())
        > 0;
}

// Amounts by material Id, as the grid's column holds them.
QMap<qint64, double> columnById(FormulaGridModel *grid, int column)
{
    // A QMap keyed by Id compares with QCOMPARE whatever order the column's own container has.
    QMap<qint64, double> byId;
    const FormulaValues values = grid->columnValues(column);
    for (auto it = values.begin(); it != values.end(); ++it)
        byId.insert(qint64(rmService()->materialByGuid(RawMaterial::GUID(it.key())).Id), it.value());
    return byId;
}

// Gives a stored formula the same shape as columnById gives a grid column, so the two can be
// compared directly. If a material stood on two lines, only the later amount would remain.
QMap<qint64, double> linesById(const Formula &formula)
{
    QMap<qint64, double> byId;
    const QList<MaterialPair> lines = formula.Data;
    for (const MaterialPair &line : lines)
        byId.insert(qint64(line.material.Id), line.amount);
    return byId;
}

// The column's amounts of the call's first candidates, in candidate order;
// the column holds nothing else.
QList<double> inCandidateOrder(FormulaGridModel *grid, int column, const FakeEngine::Call &call)
{
    // A working copy: each candidate found is taken out, so whatever is left at the end belongs to
    // no candidate.
    QMap<qint64, double> held = columnById(grid, column);
    QList<double> amounts;
    for (qint64 id : call.ids) {
        if (held.contains(id))
            amounts.append(held.take(id));
    }
    // A negative entry makes the comparison fail when the column holds a foreign material. With
    // candidates 1 to 4, a column {1: 75, 2: 25} gives {75, 25}; a further material 9 would give
    // {75, 25, -1}.
    if (!held.isEmpty())
        amounts.append(-1);
    return amounts;
}

// Texts are in stack order, oldest first. Callers note the count before Finish and cut the list
// there with mid(), which leaves the steps Finish added.
QStringList undoTexts(FormulaGridModel *grid)
{
    QStringList texts;
    for (int i = 0; i < grid->undoStack()->count(); ++i)
        texts << grid->undoStack()->command(i)->text();
    return texts;
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each data row. State that must not
// leak between rows therefore belongs in init, while materials and stores are made once.
class TestODWizardFinish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scopeOptions_data();
    void scopeOptions();
    void interlocks_data();
    void interlocks();

    void oneFormulaFromTheProfile();
    void amountsScaledToRoundOff_data();
    void amountsScaledToRoundOff();
    void scopeSize_data();
    void scopeSize();
    void finishRefusals();
    void startNewFormula_data();
    void startNewFormula();

    void aiVariations_data();
    void aiVariations();
    void tenOfTwelveJobs();
    void occupiedColumns_data();
    void occupiedColumns();
    void skippedJobStoresNothing();
    void folderThatRefusesWrites_data();
    void folderThatRefusesWrites();
    void secondFinishIgnored();
    void lastCompositionKept_data();
    void lastCompositionKept();

private:
    // Valid between init and cleanup only, since the presenter is replaced for each row.
    ODWizardPresenter *wizard() { return m_presenter.get(); }
    GODGridModel *profile()
    {
        // The model is created in init under this name. The cast gives null if the presenter
        // returns a model of another type.
        return qobject_cast<GODGridModel *>(m_presenter->model("GrdGODClass"));
    }
    void addMaterials();
    // Starts a formula in column 1 of the grid, as the main presenter does.
    void startFormula(const QString &name);
    // Restores a composition of these variants as the resume offer does.
    void restoreComposition(const QJsonArray &variants);
    // Writes the Values with their signals blocked, so the interlocks between the boxes don't run.
    void setTicked(const QStringList &names, bool on);
    QStringList storedCodes();

    QTemporaryDir m_data;
    // Lives for the whole run, so formulas saved by one test are still there for the next.
    std::unique_ptr<GridStores> m_stores;
    std::unique_ptr<FormulaGridModel> m_grid;
    std::unique_ptr<FormulasModel> m_browser;
    std::unique_ptr<ODWizardPresenter> m_presenter;
    std::unique_ptr<ScriptedRequests> m_requests;
    // Shared, because gSyn holds the engine as well once a test has installed it.
    std::shared_ptr<FakeEngine> m_fake;
    // The name the stand-in of the main presenter's new-formula dialog gets;
    // empty: the dialog is cancelled.
    QString m_newFormulaName;
    // Counts the requests for a new formula, including cancelled ones.
    int m_newFormulaAsked = 0;
};

// The Values are registered first, because init and the tests look them up by name. The stores
// have to exist before addMaterials, which saves through them.
void TestODWizardFinish::initTestCase()
{
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    useDataDirectory(m_data.path());
    registerValue("FormatsDirectory", m_data.filePath("Formats"));
    registerValue("FormatsFile", m_data.filePath("FormatDB.DAT"));
    FormulaGridModel::registerTypes();
    m_stores = std::make_unique<GridStores>();
    addMaterials();

    // The main presenter's answer to NewFileFromGOD: the name dialog, then
    // the new formula in column 1.
    connect(globalCommand("NewFileFromGOD"), &Command::triggered, this, [this] {
        // Counted before the name is looked at, so a cancelled dialog can be told from one that
        // was never opened.
        ++m_newFormulaAsked;
        if (!m_newFormulaName.isEmpty())
            startFormula(m_newFormulaName);
    });
}

// The materials run through the eight classes in turn, so the first six classes get four materials
// and the last two get three. Several tests rest on these numbers: 30 candidates in all, 20 of
// them in stock.
void TestODWizardFinish::addMaterials()
{
    // 30 materials over eight odour classes; the first 20 are in stock.
    const char *const profiles[] = { "R=100 J=30", "J=100 M=40", "C=100 F=30", "W=100 X=20",
                                     "X=100 Q=30", "Q=100 V=40", "G=100 H=30", "S=100 W=20" };
    // Parallel to the profiles above and read with the same index; each code is the two class
    // letters of its profile, such as RJ for "R=100 J=30". Change both arrays together.
    const char *const codes[] = { "RJ", "JM", "CF", "WX", "XQ", "QV", "GH", "SW" };
    for (int i = 0; i < 30; ++i) {
        RawMaterial m;
        m.Id = i + 1;
        m.Name = QStringLiteral("Material %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // As in the catalogue, the stock reference carries the class code.
        m.CLass2 = QLatin1String(codes[i % 8]);
        // The first material gets "0RJ00001*" and the 21st "0XQ00021". The trailing star is what
        // sets the first 20 apart, and the stock row of scopeSize expects just those 20.
        m.StockRef6 = QStringLiteral("0") + m.CLass2.value()
            + QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))
            + (i < 20 ? QStringLiteral("*") : QString());
        m.Class = Odosets::fromString(QLatin1String(profiles[i % 8]), false);
        // Impact repeats every 7 materials and the class every 8, so materials that share a class
        // differ in impact.
        m.Impact = 50 + 10 * (i % 7);
        m.ClassHr = 4 + 9 * i;
        m.DoseFraMax = 40;
        m.KVPrice = 10 + i;
        // Calculated once the other fields are set and before saving, since engine results and
        // grid columns refer to a material by its GUID.
        m.calculateGuid();
        QVERIFY(m_stores->materials->saveMaterial(m, false));
    }
}

// Sets up one data row. Values go back to their start values first, then the grid and browser are
// published, and the presenter that works with them is built last.
void TestODWizardFinish::init()
{
    // Undoes the options and switches that earlier rows changed.
    for (const CatalogueValue &value : fixedValueCatalogue())
        global(QString::fromLatin1(value.name))->setVarValue(Value(value.startValue()));
    // Cleared so that a text found after Finish was written during this row, and an empty one
    // shows that nothing was reported.
    for (const char *name : { "Message", "Status", "ErrorCaption", "Error", "GODSuggestedName" })
        *global(name) = QString();
    *global("AIProvider") = QStringLiteral("openai-compat");
    *global("AIBaseUrl") = QStringLiteral("http://127.0.0.1:9/v1");
    *global("AIModel") = QStringLiteral("test-model");
    *global("UseAIDescribe") = false;
    // A composition left by an earlier test would upset the checks on whether the file exists.
    clearLastCompose();

    // The wizard finds its grid through the FormulaGrid Value, which carries the object's address
    // as a number. The object must outlive that published address; cleanup sets it to 0 first.
    m_grid = std::make_unique<TempHistoryGrid>();
    *global("FormulaGrid") = qulonglong(quintptr(m_grid.get()));
    // Links the sort command to this row's grid, which the check of the row order after Finish
    // relies on. The empty qOverload picks the sort() that takes no arguments.
    for (const char *sort : { "SortOdosets" })
        connect(globalCommand(sort), &Command::triggered, m_grid.get(),
                qOverload<>(&FormulaGridModel::sort));
    m_browser = std::make_unique<FormulasModel>();
    *global("FormulasModel") = qulonglong(quintptr(m_browser.get()));

    m_fake = std::make_shared<FakeEngine>();
    // Tests run with the real synthesis unless they install the fake themselves. This also takes
    // out a fake that the previous row left in place.
    gSyn.replace(std::make_shared<FormulaSynthesis>());

    // Built after the grid and the browser are published, so it can find both. Its models are
    // created before init(), the order the second presenter in finishRefusals follows too.
    m_presenter = std::make_unique<ODWizardPresenter>();
    m_presenter->createProxyModel(QStringLiteral("PerfumeDB:PerfumeModel"));
    m_presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    m_presenter->createModel(QStringLiteral("GODPie"));
    m_presenter->init();
    // With no delay the completion status follows as soon as events are processed, which the short
    // waits in the tests count on.
    m_presenter->setCompletionDelay(0);
    // Takes the presenter's questions, replies from the queued `answers` and records captions,
    // texts and defaults. Answers must be queued before the command that asks.
    m_requests = std::make_unique<ScriptedRequests>(m_presenter.get());
    m_newFormulaName.clear();
    m_newFormulaAsked = 0;
}

// Tears down in reverse: the presenter goes before the grid and browser it uses, and their
// published addresses are zeroed before the objects are destroyed, so no Value points to a dead
// object.
void TestODWizardFinish::cleanup()
{
    m_requests.reset();
    m_presenter.reset();
    *global("FormulaGrid") = qulonglong(0);
    *global("FormulasModel") = qulonglong(0);
    m_browser.reset();
    m_grid.reset();
    // Delivers events that are still pending here, so they don't run in the middle of the next
    // row.
    QCoreApplication::processEvents();
}

// Saves the formula first and then opens it in column 1. The name is stored in capitals.
void TestODWizardFinish::startFormula(const QString &name)
{
    Formula formula(name.toUpper(), QString());
    // A failed check inside a helper returns from the helper only. The test is marked as failed
    // but goes on, so later failures may just follow from this one.
    QVERIFY(formulasService()->saveFormula(formula));
    m_grid->openFormula(formula, 1);
    m_grid->setOpened(1, false);
}

void TestODWizardFinish::restoreComposition(const QJsonArray &variants)
{
    QVERIFY(writeLastCompose(variants));
    // Queued first, because offerResumeIfAny asks its question while the call runs.
    m_requests->answers << true;
    wizard()->offerResumeIfAny();
    // value(0) gives an empty string if no question came, so the check fails with a message where
    // at() would stop the program.
    QCOMPARE(m_requests->captions.value(0), QString("Resume last composition?"));
    QCOMPARE(wizard()->successfulVariants().size(), variants.size());
    QCOMPARE(wizard()->shownVariant(), 0);
    // Restoring switches the AI description on. A test that wants it off has to clear it after
    // this helper, as lastCompositionKept does.
    QVERIFY(bool(*global("UseAIDescribe")));
    // Forgets the resume question, so the checks after Finish see only what Finish itself asked.
    m_requests->reset();
}

void TestODWizardFinish::setTicked(const QStringList &names, bool on)
{
    for (const QString &name : names) {
        // AllergenFree is held in the global repository, the other boxes by the wizard.
        Value *v = name == QLatin1String("AllergenFree") ? global(name) : wizard()->value(name);
        // Blocks one Value at a time and is released at the end of each pass, so later writes to
        // the same Value run the interlocks again.
        const QSignalBlocker quiet(v);
        *v = on;
    }
}

QStringList TestODWizardFinish::storedCodes()
{
    QStringList codes;
    for (const Formular &entry : formulasService()->formulas())
        codes << QString(entry.Code);
    return codes;
}

// The options and the application number of the candidate search, one
// table: the Values are set without their interlocks running.
void TestODWizardFinish::scopeOptions_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("application");
    QTest::newRow("nothing") << QStringList() << 0 << 0;
    // "All" overrides the stock box: both are ticked, yet no stock bit is expected.
    QTest::newRow("all with stock") << QStringList { "MatAll", "MatStock" } << 0 << 0;
    // The allergen-free bit is independent of "all" and stays set beside it.
    QTest::newRow("all, allergen-free")
        << QStringList { "MatAll", "MatStock", "AllergenFree" } << 0x4000 << 0;
    // Under "all" the application box gives neither its bit nor an application number.
    QTest::newRow("all with the perfume application")
        << QStringList { "MatAll", "MatPerfumeApp" } << 0 << 0;
    QTest::newRow("stock") << QStringList { "MatStock" } << 0x1 << 0;
    QTest::newRow("natural") << QStringList { "MatNatural" } << 0x2 << 0;
    QTest::newRow("flavour") << QStringList { "MatFlavour" } << 0x4 << 0;
    // The application number is the chosen index plus one: scopeOptions() sets the perfume index
    // to 3 and the flavour index to 6, which gives 4 here and 7 in the next row.
    QTest::newRow("perfume application") << QStringList { "MatPerfumeApp" } << 0x8 << 4;
    QTest::newRow("flavour application") << QStringList { "MatFlavourApp" } << 0x10 << 7;
    // The bits add up, 0x8 + 0x10 = 0x18, but there is room for one application number and the
    // flavour one wins.
    QTest::newRow("both applications")
        << QStringList { "MatPerfumeApp", "MatFlavourApp" } << 0x18 << 7;
    QTest::newRow("water") << QStringList { "Water" } << 0x20 << 0;
    QTest::newRow("ethanol") << QStringList { "Ethanol" } << 0x40 << 0;
    QTest::newRow("propylene glycol") << QStringList { "PG" } << 0x80 << 0;
    QTest::newRow("oil") << QStringList { "Oil" } << 0x100 << 0;
    QTest::newRow("quenaris") << QStringList { "MatQuen" } << 0x400 << 0;
    QTest::newRow("norvex") << QStringList { "MatNorvex" } << 0x800 << 0;
    // 0x1 for stock, 0x2 for natural and 0x4000 for allergen-free make 0x4003.
    QTest::newRow("stock, natural, allergen-free")
        << QStringList { "MatStock", "MatNatural", "AllergenFree" } << 0x4003 << 0;
}

void TestODWizardFinish::scopeOptions()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, options);
    QFETCH(int, application);
    *wizard()->value("PerfumeAppIndex") = 3;
    *wizard()->value("FlavourAppIndex") = 6;
    setTicked(ticked, true);
    // Starts at a value no row expects, so an expected 0 must really have been written by the
    // call.
    int number = -1;
    QCOMPARE(int(wizard()->scopeOptions(&number)), options);
    QCOMPARE(number, application);
}

void TestODWizardFinish::interlocks_data()
{
    // `before` is ticked silently, then `changed` is set with its signals on. A box that stands in
    // neither of the two result lists isn't checked.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("to");
    QTest::addColumn<QStringList>("afterTrue");
    QTest::addColumn<QStringList>("afterFalse");

    // The boxes that ticking "all" clears. MatNorvex and AllergenFree are left out on purpose, as
    // they may stand beside it.
    const QStringList ten { "MatQuen", "MatStock", "MatNatural", "MatFlavour", "MatPerfumeApp",
                            "MatFlavourApp", "Water", "Ethanol", "PG", "Oil" };
    QTest::newRow("all clears the ten")
        << ten + QStringList { "MatNorvex", "AllergenFree" } << "MatAll" << true
        << QStringList { "MatAll", "MatNorvex", "AllergenFree" } << ten;
    QTest::newRow("all off changes nothing")
        << QStringList { "MatStock", "Water" } << "MatAll" << false
        << QStringList { "MatStock", "Water" } << QStringList { "MatAll" };
    // Each of these four narrows the search, so ticking one takes "all" away.
    for (const char *box : { "MatQuen", "MatStock", "MatNatural", "MatFlavour" })
        QTest::newRow(box) << QStringList { "MatAll" } << box << true << QStringList { box }
                           << QStringList { "MatAll" };
    QTest::newRow("norvex leaves all") << QStringList { "MatAll" } << "MatNorvex" << true
                                       << QStringList { "MatAll", "MatNorvex" } << QStringList();
    // The rule works in one direction: ticking "all" clears Water, but ticking Water afterwards
    // leaves "all" on.
    QTest::newRow("water leaves all") << QStringList { "MatAll" } << "Water" << true
                                      << QStringList { "MatAll", "Water" } << QStringList();
    // Ticking an application clears "all", the other application and NoneAppVisible, and leaves
    // its own visibility flag on.
    QTest::newRow("perfume application on")
        << QStringList { "MatAll", "MatFlavourApp", "NoneAppVisible", "PerfumeAppVisible" }
        << "MatPerfumeApp" << true << QStringList { "MatPerfumeApp", "PerfumeAppVisible" }
        << QStringList { "MatAll", "MatFlavourApp", "NoneAppVisible" };
    // Unticking takes down the box's own visibility flag and leaves the other application's flag
    // as it was.
    QTest::newRow("perfume application off")
        << QStringList { "MatPerfumeApp", "PerfumeAppVisible", "FlavourAppVisible" }
        << "MatPerfumeApp" << false << QStringList { "FlavourAppVisible" }
        << QStringList { "MatPerfumeApp", "PerfumeAppVisible" };
    QTest::newRow("flavour application on")
        << QStringList { "MatAll", "MatPerfumeApp", "NoneAppVisible", "FlavourAppVisible" }
        << "MatFlavourApp" << true << QStringList { "MatFlavourApp", "FlavourAppVisible" }
        << QStringList { "MatAll", "MatPerfumeApp", "NoneAppVisible" };
    QTest::newRow("flavour application off")
        << QStringList { "MatFlavourApp", "FlavourAppVisible", "PerfumeAppVisible" }
        << "MatFlavourApp" << false << QStringList { "PerfumeAppVisible" }
        << QStringList { "MatFlavourApp", "FlavourAppVisible" };
}

void TestODWizardFinish::interlocks()
{
    QFETCH(QStringList, before);
    QFETCH(QString, changed);
    QFETCH(bool, to);
    QFETCH(QStringList, afterTrue);
    QFETCH(QStringList, afterFalse);
    setTicked(before, true);
    *wizard()->value(changed) = to;
    // Reads a box from the same place that setTicked writes it to.
    auto read = [this](const QString &name) {
        return bool(name == QLatin1String("AllergenFree") ? *global(name) : *wizard()->value(name));
    };
    for (const QString &name : afterTrue)
        QVERIFY2(read(name), qPrintable(name));
    for (const QString &name : afterFalse)
        QVERIFY2(!read(name), qPrintable(name));
}

// Runs with the real synthesis, so exact amounts aren't known. The test checks properties instead:
// positive amounts, two decimals, a total near 100, rows sorted by class and one undo step.
void TestODWizardFinish::oneFormulaFromTheProfile()
{
    startFormula("Evening");
    profile()->setOdosets(Odosets::fromString("R=40 J=30 W=20 X=10", false));
    wizard()->insertAfterLabel(wizard()->templateLabel(ODWizardPresenter::HeartNotesLabel),
                               QStringLiteral(" rose, jasmine"));
    const QString text = wizard()->value("GODMatsText")->toString();
    // Cut out before Finish runs and used below as the expected memo, so the text must not change
    // in between.
    const QString section = ODWizardPresenter::sectionText(
        text, "<Odour Description>", wizard()->templateLabel(ODWizardPresenter::SeparatorLabel),
        text.length(), QString(), true);
    QVERIFY(section.contains("rose, jasmine"));
    const int undoBefore = m_grid->undoStack()->count();
    QSignalSpy quickStart(globalCommand("QuickStart"), &Command::triggered);

    wizard()->command("Finish")->execute();

    const QMap<qint64, double> amounts = columnById(m_grid.get(), 1);
    QVERIFY(amounts.size() > 1);
    double total = 0;
    for (double amount : amounts) {
        QVERIFY(amount > 0);
        // Amounts carry at most two decimals, so rounding once more changes nothing.
        QCOMPARE(std::round(amount * 100) / 100, amount);
        total += amount;
    }
    // Rounding can move each amount by up to 0.005, so the allowed gap grows with the number of
    // lines; ten lines may miss 100 by just under 0.05.
    QVERIFY2(std::fabs(total - 100) < 0.005 * amounts.size(), qPrintable(QString::number(total)));
    // The rows follow the odour classes.
    QStringList classes;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        classes << QString(m_grid->material(row).CLass2);
    QStringList sorted = classes;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(classes, sorted);
    // With one or two classes the order could be right by chance, so the sort check needs at least
    // three to mean something.
    QVERIFY(QSet<QString>(classes.begin(), classes.end()).size() > 2);
    QCOMPARE(m_grid->formulaMemo(1), section);
    const QStringList added = undoTexts(m_grid.get()).mid(undoBefore);
    QCOMPARE(added.count("Wizard created formula"), 1);
    QCOMPARE(m_grid->formulaCode(1).isEmpty(), false);

    // The status is set after Finish has returned, so the check keeps processing events until it
    // appears. The QuickStart count is read after that, when the completion has run.
    QTRY_COMPARE(global("Status")->toString(),
                 QString("The Wizard has completed it's calculations."));
    QCOMPARE(quickStart.count(), 1);
    QCOMPARE(global("Message")->toString(),
             QString("This appears to be the best match to your request based on your current "
                     "database"));
}

// `engine` is what the fake answers and `column` what must stand in the grid. An empty `column`
// means that Finish makes no formula.
void TestODWizardFinish::amountsScaledToRoundOff_data()
{
    QTest::addColumn<QList<double>>("engine");
    QTest::addColumn<double>("roundOff");
    QTest::addColumn<QList<double>>("column");
    const double inf = std::numeric_limits<double>::infinity();
    // The sum is 4 and the target 100, so each amount is multiplied by 25.
    QTest::newRow("1, 1, 2") << QList<double> { 1, 1, 2 } << 100.0 << QList<double> { 25, 25, 50 };
    QTest::newRow("1, 1, 2 to 1,000")
            << QList<double> { 1, 1, 2 } << 1000.0 << QList<double> { 250, 250, 500 };
    // The sum is 5, and 7.5 / 5 = 1.5 gives 3, 1.5 and 3.
    QTest::newRow("2, 1, 2 to 7.5") << QList<double> { 2, 1, 2 } << 7.5 << QList<double> { 3, 1.5, 3 };
    // Each third is rounded on its own to 33.33. The total stays at 99.99, as the missing 0.01 is
    // not handed to any line.
    QTest::newRow("thirds") << QList<double> { 1, 1, 1 } << 100.0
                            << QList<double> { 33.33, 33.33, 33.33 };
    QTest::newRow("thirds of 1,000") << QList<double> { 1, 1, 1 } << 1000.0
                                     << QList<double> { 333.33, 333.33, 333.33 };
    // With a sum of 0 there is no factor to scale by. The rows below refuse a negative, infinite,
    // undefined or missing sum in the same way.
    QTest::newRow("0, 0") << QList<double> { 0, 0 } << 100.0 << QList<double>();
    QTest::newRow("sum below 0") << QList<double> { 1, -3 } << 100.0 << QList<double>();
    QTest::newRow("infinite") << QList<double> { 1, inf } << 100.0 << QList<double>();
    QTest::newRow("not a number") << QList<double> { 1, std::nan("") } << 100.0 << QList<double>();
    QTest::newRow("nothing") << QList<double>() << 100.0 << QList<double>();
}

void TestODWizardFinish::amountsScaledToRoundOff()
{
    QFETCH(QList<double>, engine);
    QFETCH(double, roundOff);
    QFETCH(QList<double>, column);
    gSyn.replace(m_fake);
    m_fake->amounts = engine;
    const double roundOffBefore = double(*global("RoundOff"));
    *global("RoundOff") = roundOff;
    // A failing check returns from the test at once; the guard puts RoundOff back in that case
    // too.
    const auto restore = qScopeGuard([roundOffBefore] { *global("RoundOff") = roundOffBefore; });
    startFormula("Scaled");
    profile()->setOdosets(Odosets::fromString("R=100", false));
    QSignalSpy quickStart(globalCommand("QuickStart"), &Command::triggered);
    QSignalSpy actions(m_grid.get(), &FormulaGridModel::lastAction);
    const int undoBefore = m_grid->undoStack()->count();

    wizard()->command("Finish")->execute();

    // The engine is asked once whatever it answers. Unusable amounts don't lead to a second try.
    QCOMPARE(m_fake->calls.size(), 1);
    const QList<double> written = inCandidateOrder(m_grid.get(), 1, m_fake->calls.first());
    QCOMPARE(written, column);
    for (double amount : written)
        QVERIFY(std::isfinite(amount));
    // Gives a pending completion time to run, so that the zero QuickStart count and the empty
    // status below mean it never came.
    QTest::qWait(20);
    if (column.isEmpty()) {
        QCOMPARE(actions.last().at(0).toString(), QString("The Wizard couldn't create formula"));
        // A refused result must leave no step on the undo stack.
        QCOMPARE(undoTexts(m_grid.get()).mid(undoBefore), QStringList());
        QCOMPARE(quickStart.count(), 0);
        QCOMPARE(global("Status")->toString(), QString());
    } else {
        QCOMPARE(quickStart.count(), 1);
        QCOMPARE(global("Status")->toString(),
                 QString("The Wizard has completed it's calculations."));
    }
}

void TestODWizardFinish::scopeSize_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("candidates");
    QTest::newRow("20 in stock") << QStringList { "MatStock" } << 20;
    QTest::newRow("all 30") << QStringList { "MatAll" } << 30;
    // None of the materials made for these tests matches this box, so the search comes back empty.
    QTest::newRow("no Norvex material") << QStringList { "MatNorvex" } << 0;
}

void TestODWizardFinish::scopeSize()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, candidates);
    gSyn.replace(m_fake);
    m_fake->amounts = { 3, 1 };
    // The limit lies above the 30 materials, so it reaches the engine as a constraint without
    // cutting the candidates.
    QCOMPARE(int(*global("MaxMaterials")), 50);
    setTicked(ticked, true);
    startFormula("Scope");
    profile()->setOdosets(Odosets::fromString("R=100", false));
    const int undoBefore = m_grid->undoStack()->count();

    wizard()->command("Finish")->execute();

    // An empty search ends Finish before the engine is asked. The message about looking for
    // materials stays, because nothing later replaces it.
    if (candidates == 0) {
        QCOMPARE(global("ErrorCaption")->toString(), QString("Error"));
        QCOMPARE(global("Error")->toString(), QString("No materials found for selected options"));
        QCOMPARE(m_fake->calls.size(), 0);
        QCOMPARE(undoTexts(m_grid.get()).mid(undoBefore), QStringList());
        QVERIFY(m_grid->columnValues(1).isEmpty());
        QCOMPARE(global("Message")->toString(), QString("Looking for suitable materials..."));
    } else {
        QCOMPARE(m_fake->calls.size(), 1);
        QCOMPARE(m_fake->calls.first().candidates, candidates);
        QCOMPARE(m_fake->calls.first().constraints.maxMaterials, 50);
        QCOMPARE(inCandidateOrder(m_grid.get(), 1, m_fake->calls.first()),
                 (QList<double> { 75, 25 }));
        QCOMPARE(global("Error")->toString(), QString());
    }
}

void TestODWizardFinish::finishRefusals()
{
    gSyn.replace(m_fake);
    m_fake->amounts = { 1 };
    startFormula("Full");
    // A total alone makes the column count as occupied, even though the new formula has no lines.
    m_grid->setTotal(1, 12.5);
    wizard()->command("Finish")->execute();
    QCOMPARE(global("ErrorCaption")->toString(), QString("Column Formula '1' is not empty"));
    QCOMPARE(global("Error")->toString(),
             QString("Please clear the whole column first or, set a new total for the column to "
                     "zero to clear the current materials"));
    QCOMPARE(m_fake->calls.size(), 0);

    // Without a grid only the log knows.
    *global("ErrorCaption") = QString();
    *global("FormulaGrid") = qulonglong(0);
    // A second presenter, made after the published grid address was set to 0, so it has no grid to
    // find.
    ODWizardPresenter gridless;
    gridless.createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    gridless.init();
    QVERIFY(!gridless.formulaGrid());
    // Records the second presenter's own questions; the one made in init belongs to the other
    // presenter.
    ScriptedRequests asked(&gridless);
    LogCapture log;
    gridless.command("Finish")->execute();
    QCOMPARE(log.containing("ODWizardPresenter::onFinish: no fomula model!").size(), 1);
    // The caption from the first half was cleared above, so an empty one shows that no new error
    // was raised.
    QCOMPARE(global("ErrorCaption")->toString(), QString());
    QCOMPARE(asked.captions, QStringList());
    QCOMPARE(m_fake->calls.size(), 0);
}

// Column 1 without a formula: the question, then the main presenter's
// new-formula dialog; only a formula started there is written into.
void TestODWizardFinish::startNewFormula_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes and a name") << true << "Meadow" << true;
    // The empty name makes the connected handler cancel: the dialog is counted but no formula is
    // started.
    QTest::newRow("yes, name cancelled") << true << "" << false;
    QTest::newRow("no") << false << "Meadow" << false;
}

void TestODWizardFinish::startNewFormula()
{
    QFETCH(bool, yes);
    QFETCH(QString, typedName);
    QFETCH(bool, written);
    gSyn.replace(m_fake);
    m_fake->amounts = { 1, 1, 2 };
    profile()->setOdosets(Odosets::fromString("R=100", false));
    wizard()->insertAfterLabel("<Name>", "Green Hour");
    m_newFormulaName = typedName;
    m_requests->answers << yes;
    const QStringList codesBefore = storedCodes();
    const int undoBefore = m_grid->undoStack()->count();

    wizard()->command("Finish")->execute();

    QCOMPARE(m_requests->captions, QStringList { "Start New Formula?" });
    QCOMPARE(m_requests->texts.first(),
             QString("Please start a formula in Column Formula '1'\nDo you want to start a New "
                     "Formula Now?"));
    // The name from the wizard's text is offered in every row, also when the user then declines.
    QCOMPARE(global("GODSuggestedName")->toString(), QString("Green Hour"));
    QCOMPARE(m_newFormulaAsked, yes ? 1 : 0);
    QCOMPARE(m_fake->calls.size(), written ? 1 : 0);
    QCOMPARE(m_grid->formulaCode(1).isEmpty(), !written);
    if (written)
        QCOMPARE(inCandidateOrder(m_grid.get(), 1, m_fake->calls.first()),
                 (QList<double> { 25, 25, 50 }));
    else
        QVERIFY(m_grid->columnValues(1).isEmpty());
    QCOMPARE(undoTexts(m_grid.get()).mid(undoBefore).count("Wizard created formula"),
             written ? 1 : 0);
    // The one new entry comes from starting the formula. Finish fills that formula's column and
    // stores no second one.
    QCOMPARE(storedCodes().size(), codesBefore.size() + (written ? 1 : 0));
    // Finish must be usable again after each outcome, including the refused ones.
    QVERIFY(wizard()->command("Finish")->isEnabled());
}

void TestODWizardFinish::aiVariations_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("firstStored");
    // Expected names are cut to 18 characters. The middle dot counts as one of them although it
    // takes two bytes in UTF-8, so a cut by bytes would give a different text.
    QTest::newRow("first without a name") << "" << true << "SPRING (FEMALE · F";
    QTest::newRow("every variant named") << "Lumen" << false << "LUMEN (FEMALE · FL";
}

void TestODWizardFinish::aiVariations()
{
    QFETCH(QString, firstName);
    QFETCH(bool, asked);
    QFETCH(QString, firstStored);
    restoreComposition({ storedVariant("Female", "Floral", firstName, "R=50 J=30 M=20"),
                         storedVariant("Male", "Woody", "Tavelle", "W=60 X=25 S=15") });
    *global("GenerateAllVariants") = true;
    *global("GenerateLongevityVariants") = true;
    // The name from the wizard's text is only the suggested default of the question. The formulas
    // take the typed "Spring" instead.
    wizard()->insertAfterLabel("<Name>", "Meadow");
    m_requests->answers << QStringLiteral("Spring");
    const int formulasBefore = formulasService()->formulas().size();

    wizard()->command("Finish")->execute();

    if (asked) {
        QCOMPARE(m_requests->captions, QStringList { "Save variations" });
        QCOMPARE(m_requests->texts.first(),
                 QString("Base name for variations the AI did not name (the variant is appended "
                         "to each):"));
        QCOMPARE(m_requests->defaults.first().toString(), QString("Meadow"));
    } else {
        QCOMPARE(m_requests->captions, QStringList());
    }

    // Two variants with three versions each fill columns 1 to 6, variant by variant: light,
    // balanced, long. Column 4 is therefore the light version of the second variant.
    for (int column = 1; column <= 6; ++column) {
        QVERIFY2(!m_grid->formulaCode(column).isEmpty(), qPrintable(QString::number(column)));
        QVERIFY(!m_grid->columnValues(column).isEmpty());
    }
    QVERIFY(m_grid->formulaCode(7).isEmpty());
    QCOMPARE(m_grid->formulaName(4), QString("TAVELLE (MALE · WO"));

    const QList<Formular> stored = formulasService()->formulas();
    QCOMPARE(stored.size(), formulasBefore + 6);
    QCOMPARE(m_browser->rowCount(), stored.size());
    // Each stored formula is its column: the lines and the memo.
    for (int column = 1; column <= 6; ++column) {
        const QString code = m_grid->formulaCode(column);
        const Formula formula = formulasService()->formula(code, m_grid->formulaName(column));
        QCOMPARE(linesById(formula), columnById(m_grid.get(), column));
        QCOMPARE(QString(formula.Memo), m_grid->formulaMemo(column));
    }
    // The first line names the variant and its version, and the line on the AI provider follows.
    const QString memo = m_grid->formulaMemo(1);
    QVERIFY2(memo.startsWith("Variant: Female · Floral Light\n<<<AI: provider=openai-compat "),
             qPrintable(memo));
    QVERIFY(m_grid->formulaMemo(3).startsWith("Variant: Female · Floral Long\n"));
    QVERIFY(m_grid->formulaMemo(4).startsWith("Variant: Male · Woody Light\n"));

    // The index holds the name as whole characters, read back by a new store.
    KVFileFormulasService reread(m_stores->path("Formulas"), m_stores->path("USR1FORM.DAT"));
    // Stays empty if the code is missing from the index, and the comparison below then fails.
    QString firstReread;
    for (const Formular &entry : reread.formulas()) {
        if (QString(entry.Code) == m_grid->formulaCode(1))
            firstReread = entry.Name;
    }
    QCOMPARE(firstReread, firstStored);

    QTRY_COMPARE(global("Status")->toString(), QString("Generated 6 variations."));
    QCOMPARE(global("Message")->toString(),
             QString("6 variations are in the formula columns — compare them side by side."));
    // The composition file is removed once its variants have become formulas.
    QVERIFY(!QFile::exists(lastComposePath()));
}

// Four variants with three versions each would make 12 jobs, but only the first 10 are carried
// out.
void TestODWizardFinish::tenOfTwelveJobs()
{
    gSyn.replace(m_fake);
    m_fake->amounts = { 1, 1 };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100"),
                         storedVariant("Male", "Woody", "B", "W=100"),
                         storedVariant("Unisex", "Fresh", "C", "C=100"),
                         storedVariant("Female", "Chypre", "D", "Q=100") });
    *global("GenerateLongevityVariants") = true;

    wizard()->command("Finish")->execute();

    QCOMPARE(m_fake->calls.size(), 10);
    // The bias runs through light, balanced and long for each variant. Call 9 has 9 / 3 = 3 and 9
    // % 3 = 0, so it is the light version of the fourth variant, whose target is Q=100.
    const double biases[] = { -1, 0, 1 };
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(m_fake->calls.at(i).constraints.longevityBias, biases[i % 3]);
        QVERIFY(!m_grid->formulaCode(i + 1).isEmpty());
    }
    QCOMPARE(m_fake->calls.at(9).target.toString(), Odosets::fromString("Q=100", false).toString());
    QCOMPARE(m_grid->formulaName(10), QString("D (FEMALE · CHYPRE"));
    QTRY_COMPARE(global("Status")->toString(), QString("Generated 10 variations."));
}

// A column other than 1 that holds a formula is named before it is replaced.
void TestODWizardFinish::occupiedColumns_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestODWizardFinish::occupiedColumns()
{
    QFETCH(bool, replace);
    gSyn.replace(m_fake);
    m_fake->amounts = { 1, 3 };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100"),
                         storedVariant("Male", "Woody", "B", "W=100"),
                         storedVariant("Unisex", "Fresh", "C", "C=100"),
                         storedVariant("Female", "Chypre", "D", "Q=100") });
    *global("GenerateLongevityVariants") = true;

    // Column 3 holds a formula of two other materials.
    Formula held(QStringLiteral("HELD"), QString());
    // Taken from the end of the list to keep them apart from the first candidates, which the fake
    // gives amounts to. Leftovers in column 3 would then show up.
    const QList<RawMaterial> visible = rmService()->visibleMaterials();
    const RawMaterial last = visible.last();
    const RawMaterial beforeLast = visible.at(visible.size() - 2);
    held.Data = QList<MaterialPair> { { last, 10 }, { beforeLast, 5 } };
    QVERIFY(formulasService()->saveFormula(held));
    m_grid->openFormula(held, 3);
    const QString heldCode = m_grid->formulaCode(3);
    // Read after the held formula was saved, so it is part of the starting state.
    const QStringList codesBefore = storedCodes();
    const int undoBefore = m_grid->undoStack()->count();
    m_requests->answers << replace;

    wizard()->command("Finish")->execute();

    QCOMPARE(m_requests->captions, QStringList { "Columns in use" });
    QCOMPARE(m_requests->texts.first(),
             QString("Formula columns 3 already hold formulas. Replace them?"));
    // Declining must leave everything as it was: no engine call, no stored formula, no undo step,
    // the column untouched and the composition file still there.
    if (!replace) {
        QCOMPARE(m_fake->calls.size(), 0);
        QCOMPARE(storedCodes(), codesBefore);
        QCOMPARE(m_grid->formulaCode(3), heldCode);
        QCOMPARE(columnById(m_grid.get(), 3),
                 (QMap<qint64, double> { { qint64(last.Id), 10 }, { qint64(beforeLast.Id), 5 } }));
        QCOMPARE(undoTexts(m_grid.get()).mid(undoBefore), QStringList());
        QVERIFY(m_grid->formulaCode(1).isEmpty());
        QVERIFY(QFile::exists(lastComposePath()));
        QVERIFY(wizard()->command("Finish")->isEnabled());
        return;
    }
    QCOMPARE(m_fake->calls.size(), 10);
    QVERIFY(m_grid->formulaCode(3) != heldCode);
    // Only the new formula's lines are left in the column.
    const QList<qint64> used = m_fake->calls.at(2).ids;
    // Column 3 belongs to the third job, which is call 2. Amounts of 1 and 3 scale to 25 and 75.
    QCOMPARE(columnById(m_grid.get(), 3),
             (QMap<qint64, double> { { used.at(0), 25 }, { used.at(1), 75 } }));
    // Ten are added and none is lost: the held formula leaves the column but stays in the store.
    QCOMPARE(storedCodes().size(), codesBefore.size() + 10);
}

void TestODWizardFinish::skippedJobStoresNothing()
{
    gSyn.replace(m_fake);
    // The balanced version of the second variant comes back empty.
    m_fake->answer = [](const FakeEngine::Call &call) {
        // Picks out the job by target and bias. It is the fifth of six, so its place is column 5.
        const bool skipped = call.target.toString() == Odosets::fromString("W=100", false).toString()
            && call.constraints.longevityBias == 0;
        return skipped ? QList<double>() : QList<double> { 2, 2 };
    };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100"),
                         storedVariant("Male", "Woody", "B", "W=100") });
    *global("GenerateLongevityVariants") = true;
    const QStringList codesBefore = storedCodes();

    wizard()->command("Finish")->execute();

    QCOMPARE(m_fake->calls.size(), 6);
    QCOMPARE(storedCodes().size(), codesBefore.size() + 5);
    // The column of the skipped job stays empty, and the next job keeps column 6 instead of moving
    // up.
    QVERIFY(m_grid->formulaCode(5).isEmpty());
    QVERIFY(m_grid->columnValues(5).isEmpty());
    QVERIFY(!m_grid->formulaCode(6).isEmpty());
    QCOMPARE(m_grid->formulaName(6), QString("B (MALE · WOODY LO"));
    QTRY_COMPARE(global("Status")->toString(), QString("Generated 5 variations."));
}

// Finish over a formulas folder that cannot be written (a full disk) tells
// the user once and makes no variation; over an archive folder that cannot be
// written the variations stand and the status line says a copy is missing.
void TestODWizardFinish::folderThatRefusesWrites_data()
{
    QTest::addColumn<QString>("refusing");
    QTest::newRow("formulas folder") << "Formulas";
    QTest::newRow("archive folder") << "Archive";
}

void TestODWizardFinish::folderThatRefusesWrites()
{
    QFETCH(QString, refusing);
    gSyn.replace(m_fake);
    m_fake->amounts = { 1, 1 };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100"),
                         storedVariant("Male", "Woody", "B", "W=100") });
    *global("GenerateLongevityVariants") = true;
    const QStringList codesBefore = storedCodes();

    // A regular file where the folder should be refuses every write, the
    // superuser's too.
    QFile blocker(m_stores->path("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KVFileFormulasService *store = m_stores->formulas.get();
    const bool formulasRefused = refusing == "Formulas";
    if (formulasRefused)
        store->setFormulasDir(m_stores->path("blocker/Formulas"));
    else
        store->setArchiveDir(m_stores->path("blocker/Archive/"));
    // The store is shared with the tests that follow, so its folders must be put back even when a
    // check below returns early.
    const auto restore = qScopeGuard([this, store] {
        store->setFormulasDir(m_stores->path("Formulas"));
        store->setArchiveDir(m_stores->dir.path() + QStringLiteral("/Archive/"));
        QFile::remove(m_stores->path("blocker"));
    });

    bool thrown = false;
    // Turns an exception that escapes Finish into an ordinary failed check.
    try {
        wizard()->command("Finish")->execute();
    } catch (...) {
        thrown = true;
    }
    QVERIFY(!thrown);

    if (formulasRefused) {
        QCOMPARE(global("ErrorCaption")->toString(), QString("Couldn't save formula"));
        // Only the start of the message is compared, because the rest names the file that could
        // not be opened.
        QVERIFY2(global("Error")->toString().startsWith(
                     "Couldn't open file: " + m_stores->path("blocker/Formulas/")),
                 qPrintable(global("Error")->toString()));
        QCOMPARE(storedCodes(), codesBefore);
        for (int column = 1; column <= 6; ++column)
            QVERIFY(m_grid->formulaCode(column).isEmpty());
        QTest::qWait(20);
        QCOMPARE(global("Status")->toString(), QString());
        // The composition is kept for another try.
        QVERIFY(QFile::exists(lastComposePath()));
    } else {
        QCOMPARE(global("Error")->toString(), QString());
        QCOMPARE(storedCodes().size(), codesBefore.size() + 6);
        // The archive refuses all six copies, but the status line names just the first formula,
        // the one in column 1.
        const QString code = m_grid->formulaCode(1);
        QTRY_COMPARE(global("Status")->toString(),
                     QString("Generated 6 variations. Formula %1 saved, but its copy %2 could not "
                             "be written")
                         .arg(code, m_stores->path("blocker/Archive/") + code + ".CSV"));
    }
}

void TestODWizardFinish::secondFinishIgnored()
{
    gSyn.replace(m_fake);
    m_fake->amounts = { 1, 1 };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100"),
                         storedVariant("Male", "Woody", "B", "W=100") });
    *global("GenerateLongevityVariants") = true;
    const QStringList codesBefore = storedCodes();

    // A click that waits in the event queue reaches Finish during one of its
    // event passes.
    Command *finish = wizard()->command("Finish");
    int seen = 0;
    bool enabledThen = true;
    // A zero timer fires when events are next processed. The test itself processes none before its
    // checks, so the click can only arrive while Finish is running.
    QTimer::singleShot(0, this, [&] {
        ++seen;
        enabledThen = finish->isEnabled();
        finish->execute();
    });
    finish->execute();

    // Shows that the click did come in during the run. Without it the checks below would pass
    // without testing anything.
    QCOMPARE(seen, 1);
    QVERIFY(!enabledThen);
    // Six calls and not twelve: the second execute() started no run of its own.
    QCOMPARE(m_fake->calls.size(), 6);
    QCOMPARE(storedCodes().size(), codesBefore.size() + 6);
    QVERIFY(finish->isEnabled());
    QVERIFY(!wizard()->isFinishing());
}

// The last composition goes once its shown variant became a formula, and
// stays otherwise.
void TestODWizardFinish::lastCompositionKept_data()
{
    QTest::addColumn<bool>("useAI");
    QTest::addColumn<bool>("amounts");
    QTest::addColumn<bool>("kept");
    // The file exists, but the formula was made from the profile without it, so it stays for a
    // later resume.
    QTest::newRow("without AI") << false << true << true;
    QTest::newRow("shown variant made") << true << true << false;
    QTest::newRow("shown variant, no formula") << true << false << true;
}

void TestODWizardFinish::lastCompositionKept()
{
    QFETCH(bool, useAI);
    QFETCH(bool, amounts);
    QFETCH(bool, kept);
    gSyn.replace(m_fake);
    // A lone 0 can't be scaled to a total, so Finish makes no formula from it.
    m_fake->amounts = amounts ? QList<double> { 1, 1 } : QList<double> { 0 };
    restoreComposition({ storedVariant("Female", "Floral", "A", "R=100") });
    *global("UseAIDescribe") = useAI;
    startFormula("Single");

    wizard()->command("Finish")->execute();

    QCOMPARE(m_fake->calls.size(), 1);
    // The composition's notes go to the engine only while the AI description is on.
    QCOMPARE(m_fake->calls.first().constraints.topNotes, useAI ? QString("bergamot") : QString());
    QCOMPARE(m_grid->columnValues(1).isEmpty(), !amounts);
    QCOMPARE(QFile::exists(lastComposePath()), kept);
    // For a single formula the memo opens with the AI line itself; the "Variant:" line of the
    // variations is not put before it.
    if (amounts)
        QCOMPARE(m_grid->formulaMemo(1).startsWith("<<<AI: provider="), useAI);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// below, or the program would not link.
BRELVIK_TEST_MAIN(TestODWizardFinish)
#include "tst_odwizardfinish.moc"
