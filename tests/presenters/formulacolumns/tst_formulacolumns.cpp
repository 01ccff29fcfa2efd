/*
 * Drives a presenter through its formula commands and checks the grid, the global Values, the
 * recorded requests and what reaches the formula store. A test queues answers in requests(), calls
 * a presenter slot, then compares captions, texts and m_store->saves with what it expects.
 * SwitchableStore stands between the presenter and the real store, so a test can count saves or
 * make them fail, and read the real store directly through m_store->real. initTestCase() must have
 * filled the material store and built that wrapper before init() can install it. Grid, undo stack
 * and globals are shared by the tests and reset in init(), while formulas saved by one test stay
 * in the store for the next.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include "Currency.h"
#include "FormulaAnalysis.h"
#include "FormulaMarkers.h"
#include "FormulasModel.h"
#include "Holder.h"
#include "IFormulasService.h"
#include "IRMService.h"
#include "KVFileFormulasService.h"
#include "MaterialsModel.h"
#include "MeasureUnits.h"
#include "Request.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QDir>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// The pointer from value() is dereferenced unchecked, so the name must be one the presenter knows.
// This reaches the presenter's own Values, as opposed to the global ones read with global() and
// globalText().
Value &own(BrelvikPresenter *p, const char *name)
{
    return *p->value(QString::fromLatin1(name));
}

// Looks in the shared CommandRepository, not in the presenter. Commands that belong to a fixed
// column, such as MixFrom2 or CalculateTotal1, are found here, while presenter()->command() serves
// the others.
Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// The real formula store, whose saving the test can make refuse or raise.
class SwitchableStore : public IFormulasService
{
public:
    // CopyMissing: saved, but the store says a copy could not be written.
    enum Mode { Pass, Refuse, Raise, CopyMissing };
    // Keeps a plain pointer and does not own the store. The same pointer is what cleanup()
    // installs again, so it must stay valid for the whole run.
    explicit SwitchableStore(IFormulasService *real) : real(real) { }
    QList<Formular> formulas() override { return real->formulas(); }
    Formular formular(const QString &code) override { return real->formular(code); }
    QFuture<QList<Formular>> formulasWithMaterial(qint64 id) override { return real->formulasWithMaterial(id); }
    QFuture<QList<Formular>> deepSearchFormulas(const QString &t) override { return real->deepSearchFormulas(t); }
    bool saveHeader(Formular &entry) override { return real->saveHeader(entry); }
    // The attempt is counted before the mode is looked at, so a refused or raising save counts as
    // well. Refuse and Raise return before the real store is reached, leaving nothing written;
    // Pass and CopyMissing both save for real.
    bool saveFormula(Formula &formula, QString *message = nullptr) override
    {
        ++saves;
        if (mode == Refuse)
            return false;
        if (mode == Raise)
            throw std::runtime_error("Couldn't open file: nowhere");
        const bool saved = real->saveFormula(formula, message);
        // Replaces whatever the real store wrote into the message, but only if the caller passed
        // one; the result stays the real one. Both %1 marks are filled by the single arg(), so
        // code ABC gives "Formula ABC saved, but its copy nowhere/ABC.CSV ...".
        if (mode == CopyMissing && message)
            *message = QStringLiteral("Formula %1 saved, but its copy nowhere/%1.CSV could not be written")
                           .arg(QString(formula.Code));
        return saved;
    }
    FormulaData formulaData(const QString &code) override { return real->formulaData(code); }
    QString memo(const Formular &entry) override { return real->memo(entry); }
    QDate createdDate(const QString &code) override { return real->createdDate(code); }
    Formula formula(const QString &code, const QString &name) override { return real->formula(code, name); }
    QList<Formular> &lastResults() override { return real->lastResults(); }

    IFormulasService *real;
    Mode mode = Pass;
    // Goes up with creations too, not just with explicit saves: after startFormula() it is already
    // 1. Tests therefore take the count first and compare with count + 1.
    int saves = 0;
};

// The price is per stored unit; the expected prices in figures() and compoundedMaterial() are
// worked out from it.
struct Stored
{
    qint64 id;
    const char *name;
    double price;
};
// Tests refer to these by place, counted from 1, and their order fixes the grid rows that
// startFormula() makes. A changed price or order breaks the hand-computed figures, such as 35 / 40
// for 10 of the first and 30 of the second.
const Stored storedMaterials[] = {
    { 1, "ROSE ABSOLUTE", 2.0 },
    { 2, "GERANIUM OIL", 0.5 },
    { 3, "VANILLIN", 0.25 },
};

} // namespace

// Starting, opening, saving and clearing formula columns, the current
// column's figures and the compounded material of a saved formula, over the
// composition root's stores on a temporary folder. The test answers the
// presenter's requests.
class TestFormulaColumns : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, and init() and cleanup() around each test,
    // once per row where a matching _data slot exists. The slots without such a partner run a
    // single time.
    void initTestCase();
    void init();
    void cleanup();
    void newFormula();
    void newFormulaRefusals();
    void newFormulaFromTheWizard_data();
    void newFormulaFromTheWizard();
    void openProposesAFreeColumn();
    void openRefusals();
    void saveNeedsAFormulaWithATotal();
    void saveAsksBeforeOverwritingAnOpenedFormula();
    void saveMakesAndRefreshesTheMaterial();
    void savedQuantitiesReopenInAnyUnit_data();
    void savedQuantitiesReopenInAnyUnit();
    void saveAs();
    void saveAsThatTheStoreRefuses_data();
    void saveAsThatTheStoreRefuses();
    void saveWithoutItsCopy();
    void saveAsIsReplayedAfterAnAbnormalEnd();
    void replayedWorkCountsAsModified_data();
    void replayedWorkCountsAsModified();
    void wizardMessageSaves_data();
    void wizardMessageSaves();
    void clearScreen_data();
    void clearScreen();
    void cutColumnAsksToSaveFirst_data();
    void cutColumnAsksToSaveFirst();
    void cutRowNamesTheGridRow();
    void compoundedMaterial();
    void figures();
    void commandStates_data();
    void commandStates();
    void memoStaysWithTheColumnLeft();
    void openedColumnOneEnablesItsCommands();

private:
    BrelvikPresenter *presenter() const { return m_app.presenter(); }
    FormulaGridModel *grid() const { return m_app.grid(); }
    // The answers to the next requests, in order; a request without an answer
    // is refused. Every request's caption, text and default are recorded.
    ScriptedRequests &requests() const { return *m_app.requests; }
    MaterialsModel *materials() const
    {
        // The view shows the list through a sort and filter proxy, so its row count could depend
        // on a filter. Unwrapping to the source model makes the counts and lookups cover the whole
        // list.
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_app.form->materials->model());
        return qobject_cast<MaterialsModel *>(proxy->sourceModel());
    }
    // The stored material of the table below, by its place there (1 to 3).
    RawMaterial stored(int n) const
    {
        // Asks the material service again at each call, so the result reflects what is stored now.
        // n is counted from 1 and not checked: only 1 to 3 lie inside the table.
        return rmService()->materialByName(QString::fromLatin1(storedMaterials[n - 1].name), false);
    }
    // Column 1 holds a new formula of that name with the given quantities of
    // the stored materials 1 to 3.
    void startFormula(const QString &name, const QList<double> &quantities);
    // Saves a formula with one material into the store and answers its code.
    QString storeFormula(const QString &name, double quantity);
    void select(int row, int column)
    {
        // Takes the row counted from 0 and the formula column counted from 1. The offset skips the
        // model columns that stand before the formula columns.
        presenter()->onSelectedCell(grid()->index(row, column + FormulaGridModel::FormulaColumnOffset));
    }
    QString errorCaption() const { return globalText("ErrorCaption"); }
    // The program ended without its normal end: the next start chooses the
    // database again, and its history (written after every edit) is replayed
    // into a grid that knows nothing of the edits made before.
    void restartAfterAbnormalEnd();
    // The amount of the stored material n in the store's formula of that code.
    double storedAmount(const QString &code, int n) const;

    // Declared before m_store and so destroyed after it, since members go in reverse order.
    StartedPresenter m_app;
    std::unique_ptr<SwitchableStore> m_store;
};

// The order matters: the services exist only after start(), the materials must be stored before
// they can be looked up, and the wrapper needs the running formula store to wrap.
void TestFormulaColumns::initTestCase()
{
    m_app.start();
    // A failed check inside start() leaves only that function, so the failure has to be asked for
    // here; otherwise the setup would go on with a half-started program. The same holds after
    // store() below.
    if (QTest::currentTestFailed())
        return;
    QList<RawMaterial> toStore;
    for (const Stored &s : storedMaterials)
        toStore << pricedMaterial(s.id, s.name, s.price);
    m_app.store(toStore);
    if (QTest::currentTestFailed())
        return;
    for (int n = 1; n <= 3; ++n) {
        // A material must be known both to the service and to the list model, because the tests
        // add rows from the first and count rows in the second.
        QVERIFY(stored(n).isValid());
        QVERIFY(materials()->indexOfId(int(qint64(stored(n).Id))).isValid());
    }
    // compoundedMaterial() expects this name as the supplier of the material made from a formula.
    global("User") = QString("Anna Perfumer");
    // Only builds the wrapper around the store in use at this moment. init() installs it, so
    // calling formulasService() later, during a test, gives the wrapper and not the real store.
    m_store = std::make_unique<SwitchableStore>(formulasService());
}

// Brings the shared state back to a known start. Tests that leave a global changed, such as
// PriceFactor at 2 or NewFromGOD at true, rely on this to keep the next one unaffected.
void TestFormulaColumns::init()
{
    m_store->mode = SwitchableStore::Pass;
    m_store->saves = 0;
    setFormulasService(m_store.get());
    grid()->clearAll();
    // Comes after clearAll(), so that no step, including one the clearing may have added, can be
    // undone into the next test.
    grid()->undoStack()->clear();
    requests().reset();
    global("ErrorCaption") = QString();
    global("Error") = QString();
    global("NewFromGOD") = false;
    global("PriceFactor") = 1;
}

// Qt Test calls this even when the test failed half way, so the wrapper is taken out and the units
// are back in grams whatever happened. The tests that expect "/g" in a price depend on it.
void TestFormulaColumns::cleanup()
{
    setFormulasService(m_store->real);
    Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("g"));
    Singleton<MeasureUnits>::instance()->setStoredUnit(QStringLiteral("g"));
}

// Creates the formula through the presenter, so it gets a real code and its creation goes through
// the store; the mode must be Pass at that time. Quantity i belongs to stored material i + 1,
// which allows three at most. An empty list gives a named formula with total 0.
void TestFormulaColumns::startFormula(const QString &name, const QList<double> &quantities)
{
    requests().answers = { name };
    presenter()->onNewFile();
    // A failure here ends only this helper; the calling test carries on and fails at its own
    // checks.
    QVERIFY(!grid()->formulaCode(1).isEmpty());
    for (int i = 0; i < quantities.size(); ++i) {
        const RawMaterial m = stored(i + 1);
        grid()->addMaterial(m.guid);
        grid()->setData(m.guid, 1, quantities.at(i), true, true);
    }
    grid()->calculateParameters();
    // Drops the record of the name question, so that captions checked by the caller begin with its
    // own requests.
    requests().forget();
}

// Writes straight to the store, leaving the grid and the undo stack alone. It uses material 2 as
// the only line, which is why later checks look for GERANIUM OIL. The save passes through the
// wrapper and raises its count.
QString TestFormulaColumns::storeFormula(const QString &name, double quantity)
{
    auto *lines = new FormulaData(QString());
    lines->lines << MaterialPair(stored(2), quantity);
    Formular entry;
    // Starts without a code. saveFormula() takes the formula by reference and the code is read
    // from f afterwards.
    Formula f(lines, entry);
    f.Name = name;
    f.Memo = QString::fromUtf8(privateNotesMarker);
    // A failed save gives an empty code, so a caller's comparison with the grid's code has nothing
    // valid to match.
    if (!formulasService()->saveFormula(f))
        return QString();
    // The returned list is dropped; the call is made for its effect on the store, so that the new
    // entry can be opened by its code.
    formulasService()->formulas();
    return f.Code;
}

void TestFormulaColumns::newFormula()
{
    // setLastCode() belongs to the concrete store, so the cast goes to the wrapped one; the
    // wrapper itself would not match the type.
    auto *store = dynamic_cast<KVFileFormulasService *>(m_store->real);
    QVERIFY(store);
    // Makes the next code predictable: 12 gives number 13, padded to five digits after the first
    // three letters of ROSE WATER, hence ROS00013.
    store->setLastCode(12);
    FormulasModel list;
    // The global carries the list's address as a number. The list is a local object, so the value
    // is put back to 0 at the end, before the address stops being valid.
    global("FormulasModel") = quint64(quintptr(&list));

    // The blanks around the name and its lower case are deliberate: grid and store get the trimmed
    // name in capitals, while the presenter's FormulaName keeps the case as typed.
    requests().answers = { QString("  rose water ") };
    presenter()->onNewFile();
    QCOMPARE(requests().captions, QStringList { "New formula name" });
    QCOMPARE(grid()->formulaCode(1), QString("ROS00013"));
    QCOMPARE(grid()->formulaName(1), QString("ROSE WATER"));
    QCOMPARE(m_store->real->formular("ROS00013").Name.value(), QString("ROSE WATER"));
    QCOMPARE(own(presenter(), "FormulaName").toString(), QString("rose water"));
    QCOMPARE(own(presenter(), "FormulaId").toString(), QString("ROS00013"));
    QCOMPARE(own(presenter(), "FormulaColumn").variant().toInt(), 1);
    QCOMPARE(globalText("Status"), QString("Created new formula ROSE WATER"));
    // Not opened means that a later save will not ask about overwriting, although the creation
    // already put the formula into the store. It counts as modified all the same.
    QVERIFY(!grid()->isOpened(1));
    QVERIFY(grid()->isModified());
    // Searches every cell, so the check does not depend on which column of the list shows the
    // code.
    bool listed = false;
    for (int row = 0; row < list.rowCount(); ++row)
        for (int column = 0; column < list.columnCount(); ++column)
            listed = listed || list.index(row, column).data().toString() == "ROS00013";
    QVERIFY(listed);
    global("FormulasModel") = quint64(0);
}

void TestFormulaColumns::newFormulaRefusals()
{
    // An empty name stores nothing.
    requests().answers = { QString("   ") };
    // Three blanks trim to an empty name. This refusal is told in the status line and not through
    // ErrorCaption and Error, and it happens before the store is called.
    presenter()->onNewFile();
    QCOMPARE(globalText("Status"), QString("Error: No name entered!"));
    QVERIFY(grid()->formulaCode(1).isEmpty());
    QCOMPARE(m_store->saves, 0);

    // Column 1 taken: no question.
    startFormula("Lilac", {});
    // The taken column is noticed before the name is asked for, so the answer list may stay empty.
    // startFormula() has cleared the record, which makes the empty captions below meaningful.
    presenter()->onNewFile();
    QCOMPARE(errorCaption(), QString("CLEAR Column Formula '1' FIRST"));
    QCOMPARE(globalText("Error"), QString("Column Formula '1' is not empty. Please clear first.\n"
                                          "(Cut-column or Clear Screen toolbar buttons)"));
    QVERIFY(requests().captions.isEmpty());
}

void TestFormulaColumns::newFormulaFromTheWizard_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("offered");
    // The blanks go first and the cut to 18 characters follows, giving "Fresh green citrus".
    // Cutting first would spend two of the 18 on the leading blanks.
    QTest::newRow("the wizard's name") << "  Fresh green citrus accord X " << QString("Fresh green citrus accord X").left(18);
    // The Value holds its own name until the wizard has suggested one.
    QTest::newRow("none suggested yet") << "GODSuggestedName" << QString();
}

// No answers are queued, so both requests are refused and no formula is made; only the offered
// defaults matter. The first request offers the wizard's name, the second, from the ordinary
// command, must be empty even though the suggestion is still set.
void TestFormulaColumns::newFormulaFromTheWizard()
{
    QFETCH(QString, suggested);
    QFETCH(QString, offered);
    global("GODSuggestedName") = suggested;
    presenter()->onNewFileFromGOD();
    QCOMPARE(requests().defaults.value(0).toString(), offered);
    QVERIFY(global("NewFromGOD").variant().toBool());
    presenter()->onNewFile();
    QCOMPARE(requests().defaults.value(1).toString(), QString());
}

// Fills columns 2 to 10, so that 1 is the only column left to propose. The three openings then
// show a request left unanswered, a successful one, and a full grid where no request is made.
void TestFormulaColumns::openProposesAFreeColumn()
{
    const QString code = storeFormula("MUSK", 3);
    global("FormulaFile") = code;
    global("FormulaName") = QString("MUSK");
    for (int c = 2; c <= 10; ++c)
        grid()->setFormulaName(c, QString("F%1").arg(c), QString("F%1").arg(c), QString(), true);
    // An invalid QVariant opens nothing: the next opening still finds column 1 free.
    requests().answers = { QVariant() };
    presenter()->onOpenFormula();
    QCOMPARE(requests().captions, QStringList { "Open formula: MUSK" });
    QCOMPARE(requests().defaults.value(0).toInt(), 1);
    QVERIFY(requests().texts.value(0).contains("Enter '1' to '10'"));
    // A leftover %1 would mean that a placeholder of the request's text was never filled in.
    QVERIFY(!requests().texts.value(0).contains("%1"));

    requests().answers = { 1 };
    presenter()->onOpenFormula();
    QCOMPARE(grid()->formulaCode(1), code);
    // The stored formula has a single line of 3, so the total equals that quantity.
    QCOMPARE(grid()->total(1), 3.0);

    requests().captions.clear();
    presenter()->onOpenFormula();
    QCOMPARE(errorCaption(), QString("Warning!"));
    QCOMPARE(globalText("Error"), QString("All formula columns is not empty\nPlease clear first"));
    QVERIFY(requests().captions.isEmpty());
}

// The named formula exists nowhere in the store, yet the first opening complains about the column.
// The column is thus checked before the formula is read, and only the second opening, into a free
// column, gets as far as the store.
void TestFormulaColumns::openRefusals()
{
    grid()->setFormulaName(2, "TAKEN", "TAK00001", QString(), true);
    global("FormulaName") = QString("GHOST");
    global("FormulaFile") = QString("GHO99999");
    requests().answers = { 2 };
    presenter()->onOpenFormula();
    QCOMPARE(errorCaption(), QString("Warning"));
    QCOMPARE(globalText("Error"), QString("Formula Column '2' is not empty\nPlease clear first"));

    // A formula whose file is missing: the store's message, and nothing to undo.
    const int steps = grid()->undoStack()->count();
    requests().answers = { 3 };
    presenter()->onOpenFormula();
    QCOMPARE(errorCaption(), QString("Couldn't open formula"));
    QVERIFY(globalText("Error").contains("GHO99999"));
    QVERIFY(grid()->formulaCode(3).isEmpty());
    QCOMPARE(grid()->undoStack()->count(), steps);
}

// The formula does have a name and a code here; it is the total of 0 that makes both commands
// refuse with the text about a missing name. Save as stops before asking for a new name and leaves
// out the note.
void TestFormulaColumns::saveNeedsAFormulaWithATotal()
{
    startFormula("Empty", {});
    presenter()->onSaveFile();
    QCOMPARE(errorCaption(), QString("Information Save Column Formula '1'"));
    QCOMPARE(globalText("Error"),
             QString("There is no Formula name in Column Formula '1' to Save!\n\n"
                     "Note: For safety, only column Formula '1' can be changed and saved.\n"
                     "To start a formula click 'New Formula' (in the 'OPEN' window) or NEW icon on the toolbar."));
    QCOMPARE(m_store->saves, 1); // the creation only
    presenter()->onSaveFileAs();
    QCOMPARE(globalText("Error"), QString("There is no Formula name in Column Formula '1' to Save!"));
    QVERIFY(requests().captions.isEmpty());
}

// Covers the flag that tells an opened formula from a new one. Refusing the question must leave
// both the store and the flag alone; a confirmed save clears the flag, so saving again would no
// longer be an overwrite to warn about.
void TestFormulaColumns::saveAsksBeforeOverwritingAnOpenedFormula()
{
    const QString code = storeFormula("AMBER", 2);
    global("FormulaFile") = code;
    global("FormulaName") = QString("AMBER");
    requests().answers = { 1 };
    presenter()->onOpenFormula();
    QVERIFY(grid()->isOpened(1));
    requests().captions.clear();
    // Captions and texts are separate records; without clearing this one, value(0) would still be
    // the text of the opening request.
    requests().texts.clear();
    // Taken after the opening, because storeFormula() has already raised the count.
    const int saves = m_store->saves;
    requests().answers = { false };
    presenter()->onSaveFile();
    QCOMPARE(requests().captions, QStringList { "Warning!" });
    // The date is today's, since storeFormula() wrote the formula a moment ago. It is formatted
    // with the default QLocale, so the test holds under other language settings.
    QCOMPARE(requests().texts.value(0),
             QString("Saving this formula will overwrite the old one with the same name and code (AMBER : %1)\n"
                     "that was last saved on :- %2")
                 .arg(code, QLocale().toString(QDate::currentDate(), QLocale::LongFormat)));
    QCOMPARE(m_store->saves, saves);
    QVERIFY(grid()->isOpened(1));

    // Two questions follow: true confirms the overwriting, false declines making a raw material
    // from the formula.
    requests().answers = { true, false };
    presenter()->onSaveFile();
    QCOMPARE(m_store->saves, saves + 1);
    QVERIFY(!grid()->isOpened(1));
}

// The raw material is tied to its formula by name: the formula's name in capitals, a blank, and
// the code. That name decides whether a save asks to create a material or quietly refreshes the
// one there is.
void TestFormulaColumns::saveMakesAndRefreshesTheMaterial()
{
    startFormula("Jasmine", { 10, 30 });
    const QString code = grid()->formulaCode(1);
    const QString name = "JASMINE " + code;
    global("Modified") = true;
    const int listed = materials()->rowCount();
    QVERIFY(!rmService()->materialByName(name, false).isValid());

    requests().answers = { true };
    presenter()->onSaveFile();
    QCOMPARE(requests().captions, QStringList { "Raw material from formula creation" });
    QCOMPARE(requests().texts.value(0), QString("Do you want to create a new raw material from this formula?"));
    QVERIFY(!global("Modified").variant().toBool());
    const RawMaterial made = rmService()->materialByName(name, false);
    QVERIFY(made.isValid());
    QCOMPARE(materials()->rowCount(), listed + 1);
    // Id and position are kept as plain numbers to compare after the second save, which must
    // change the price without replacing or moving the entry.
    const qint64 id = made.Id;
    const qint64 position = made.Position;

    // The second save refreshes it in place, without a question.
    requests().captions.clear();
    // Adds 60 of VANILLIN, so the price moves from (20 + 15) / 40 = 0.875 to (20 + 15 + 15) / 100
    // = 0.5. Without a changed price the last check could not tell a refresh from doing nothing.
    grid()->setData(stored(3).guid, 1, 60, true, true);
    presenter()->onSaveFile();
    QVERIFY(requests().captions.isEmpty());
    const RawMaterial refreshed = rmService()->materialByName(name, false);
    QCOMPARE(qint64(refreshed.Id), id);
    QCOMPARE(qint64(refreshed.Position), position);
    QCOMPARE(materials()->rowCount(), listed + 1);
    QVERIFY(double(refreshed.ArtPrice) != double(made.ArtPrice));
}

void TestFormulaColumns::savedQuantitiesReopenInAnyUnit_data()
{
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("kg shown, g stored") << "kg" << "g";
    QTest::newRow("g shown, kg stored") << "g" << "kg";
    QTest::newRow("grams") << "g" << "g";
}

// Saves a formula under a pair of units and reads it back into another column, expecting the same
// displayed numbers. A conversion made on only one of the two ways would turn 0.5 into 500 or
// 0.0005 when kg and g are mixed.
void TestFormulaColumns::savedQuantitiesReopenInAnyUnit()
{
    QFETCH(QString, displayed);
    // This local name hides the member function stored(), hence the this-> in the last checks.
    QFETCH(QString, stored);
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    // Both units are registered before either is selected; 1 and 1000 are their sizes in grams.
    units->addUnit("g", "gram", 1, "weight");
    units->addUnit("kg", "kilogram", 1000, "weight");
    units->setStoredUnit(stored);
    units->setDisplayedUnit(displayed);

    startFormula("Unit", { 0.5, 12.25 });
    requests().answers = { false };
    presenter()->onSaveFile();
    const QString code = grid()->formulaCode(1);
    // Empties the grid so that the quantities compared below can come only from the store.
    grid()->clearAll();
    // The saved-formulas page reads the index again.
    formulasService()->formulas();
    global("FormulaFile") = code;
    global("FormulaName") = QString("UNIT");
    requests().answers = { 2 };
    presenter()->onOpenFormula();
    QCOMPARE(errorCaption(), QString());
    QCOMPARE(requests().captions, (QStringList { "Raw material from formula creation", "Open formula: UNIT" }));
    QCOMPARE(grid()->formulaCode(2), code);
    QCOMPARE(grid()->quantityAt(grid()->findRow(this->stored(1)), 2), 0.5);
    QCOMPARE(grid()->quantityAt(grid()->findRow(this->stored(2)), 2), 12.25);
}

// Follows the memo and the code through a save as: the column takes over the copy's name and code,
// the memo gains a line naming the source, and the stored original must stay without that line.
void TestFormulaColumns::saveAs()
{
    startFormula("Violet", { 5 });
    // Selecting the cell is what brings the column's memo into the global FormulaMemo, compared
    // below.
    select(0, 1);
    const QString marker = QString::fromUtf8(privateNotesMarker);
    QVERIFY2(grid()->formulaMemo(1).contains(marker), qPrintable(grid()->formulaMemo(1)));
    QCOMPARE(globalText("FormulaMemo"), grid()->formulaMemo(1));
    const QString oldCode = grid()->formulaCode(1);
    requests().answers = { false };
    presenter()->onSaveFile();
    requests().forget();

    // The first answer is the new name, the second agrees to a raw material, which is then
    // expected under the copy's name and code.
    requests().answers = { QString("Violet leaf"), true };
    presenter()->onSaveFileAs();
    QCOMPARE(requests().captions, (QStringList { "Save VIOLET as", "Raw material from formula creation" }));
    QCOMPARE(requests().defaults.value(0).toString(), QString("VIOLET"));
    const QString newCode = grid()->formulaCode(1);
    QVERIFY(!newCode.isEmpty());
    QVERIFY(newCode != oldCode);
    QCOMPARE(grid()->formulaName(1), QString("VIOLET LEAF"));
    QVERIFY(!grid()->isOpened(1));
    const QString memo = m_store->real->formulaData(newCode).memo;
    // The line about the source stands directly after the marker, and oldCode proves that it names
    // the original and not the copy.
    QVERIFY2(memo.contains(marker + "\nSaved from VIOLET (" + oldCode + ")\n"), qPrintable(memo));
    QVERIFY(rmService()->materialByName("VIOLET LEAF " + newCode, false).isValid());
    // The original stays as it was stored.
    QVERIFY(!m_store->real->formulaData(oldCode).memo.contains("Saved from"));
}

void TestFormulaColumns::saveAsThatTheStoreRefuses_data()
{
    QTest::addColumn<int>("mode");
    // The mode travels as an int, which the meta-type system knows without a declaration for the
    // enum.
    QTest::newRow("answers false") << int(SwitchableStore::Refuse);
    QTest::newRow("raises") << int(SwitchableStore::Raise);
}

// A failed save must leave no trace: the column keeps its code and name, the Modified flag stays
// set, and neither the formula list nor the material list grows. The raising row also shows that
// the exception does not escape from the presenter's slot.
void TestFormulaColumns::saveAsThatTheStoreRefuses()
{
    QFETCH(int, mode);
    startFormula("Iris", { 4 });
    const QString code = grid()->formulaCode(1);
    global("Modified") = true;
    FormulasModel list;
    global("FormulasModel") = quint64(quintptr(&list));
    const int materialCount = materials()->rowCount();
    // Set only after startFormula(), whose own creation needs a working saveFormula().
    m_store->mode = SwitchableStore::Mode(mode);

    // The true is there for a question that must not come. The captions below show that the raw
    // material is not offered once the save has failed.
    requests().answers = { QString("Iris copy"), true };
    presenter()->onSaveFileAs();
    QCOMPARE(grid()->formulaCode(1), code);
    QCOMPARE(grid()->formulaName(1), QString("IRIS"));
    QVERIFY(global("Modified").variant().toBool());
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(materials()->rowCount(), materialCount);
    QCOMPARE(requests().captions, QStringList { "Save IRIS as" });
    // Refused or raised, the user is told.
    QCOMPARE(errorCaption(), QString("Error"));
    QCOMPARE(globalText("Error"), QString("Couldn't save formula"));

    // saveFile stops the same way.
    requests().captions.clear();
    presenter()->onSaveFile();
    QVERIFY(requests().captions.isEmpty());
    QVERIFY(global("Modified").variant().toBool());
    global("FormulasModel") = quint64(0);
}

// Imitates the restart within the same process. The caller must have called onUsrName() before its
// edits, so that the stack already writes to a history file; the check on that file's existence
// guards this.
void TestFormulaColumns::restartAfterAbnormalEnd()
{
    UndoStack *stack = grid()->undoStack();
    // Read before the stack is pointed elsewhere, as the name is needed afterwards to prove that
    // the same history came back.
    const QString history = stack->fileName();
    QVERIFY(QFileInfo::exists(history));
    // Away from the file without writing it: every step is undone in the grid.
    QTemporaryDir elsewhere;
    stack->setFileName(elsewhere.filePath("HISTORY.DAT"));
    QCOMPARE(stack->count(), 0);
    QVERIFY(grid()->formulaCode(1).isEmpty());
    // With the flag down, a true value after the replay can only come from the replay itself.
    global("Modified") = false;
    // Giving the same user name again makes the stack return to that user's history file and bring
    // its steps back into the grid.
    presenter()->onUsrName(globalText("UsrName"));
    QCOMPARE(stack->fileName(), history);
}

// Reads from the real store and not from the grid, so it shows what was written. The result is 0
// both for a material that is not in the formula and for one stored with 0.
double TestFormulaColumns::storedAmount(const QString &code, int n) const
{
    const qint64 id = stored(n).Id;
    for (const MaterialPair &line : m_store->real->formulaData(code).lines) {
        if (qint64(line.material.Id) == id)
            return line.amount;
    }
    return 0;
}

// A formula saved under a new name and edited afterwards comes back after an
// abnormal end as the copy: saving it then writes the copy, and the formula
// it was copied from keeps its figures.
// A save that stands without one of its copies is a save; the status line
// tells what is missing.
void TestFormulaColumns::saveWithoutItsCopy()
{
    // Done while the mode is still Pass, so that the message checked below comes from the second
    // save and not from the creation.
    startFormula("Orris", { 4 });
    const QString code = grid()->formulaCode(1);
    global("Modified") = true;
    global("Status") = QString();
    m_store->mode = SwitchableStore::CopyMissing;
    requests().answers = { false };
    // The store returns true and only fills in the message. The presenter must therefore clear
    // Modified, raise no error caption and pass the text on to the status line.
    presenter()->onSaveFile();
    QVERIFY(!global("Modified").variant().toBool());
    QCOMPARE(errorCaption(), QString());
    QCOMPARE(globalText("Status"),
             QString("Formula %1 saved, but its copy nowhere/%1.CSV could not be written").arg(code));
}

void TestFormulaColumns::saveAsIsReplayedAfterAnAbnormalEnd()
{
    // Connects the undo stack with the user's history file before the first edit;
    // restartAfterAbnormalEnd() relies on that file.
    presenter()->onUsrName(globalText("UsrName"));
    const QString original = storeFormula("ROSE TEST", 2);
    global("FormulaFile") = original;
    global("FormulaName") = QString("ROSE TEST");
    requests().answers = { 1 };
    presenter()->onOpenFormula();
    QCOMPARE(grid()->formulaCode(1), original);
    requests().forget();

    requests().answers = { QString("Alt test"), false };
    presenter()->onSaveFileAs();
    const QString copy = grid()->formulaCode(1);
    QVERIFY(!copy.isEmpty());
    QVERIFY(copy != original);
    QCOMPARE(grid()->formulaName(1), QString("ALT TEST"));
    // Column 1 saves into the copy's index entry.
    const qint64 copyId = grid()->formula(1).Id;
    QVERIFY(copyId > 0);
    // This edit follows the save as, so it belongs to the copy alone: 7 must end up there while
    // the original keeps its 2.
    grid()->editCell(stored(2), 1, "7");
    QCOMPARE(grid()->quantityAt(grid()->findRow(stored(2)), 1), 7.0);
    requests().forget();

    restartAfterAbnormalEnd();
    QCOMPARE(grid()->formulaCode(1), copy);
    QCOMPARE(grid()->formulaName(1), QString("ALT TEST"));
    QCOMPARE(grid()->headerData(1 + FormulaGridModel::FormulaColumnOffset, Qt::Horizontal).toString(),
             QString("1 - " + copy));
    QCOMPARE(grid()->quantityAt(grid()->findRow(stored(2)), 1), 7.0);
    QVERIFY2(grid()->formulaMemo(1).contains("Saved from ROSE TEST (" + original + ")"),
             qPrintable(grid()->formulaMemo(1)));
    // The copy was just saved: nothing warns of overwriting an opened formula.
    QVERIFY(!grid()->isOpened(1));

    // A single answer is enough, since only the raw material question is expected. An overwrite
    // warning would show up as an extra caption.
    requests().answers = { false };
    presenter()->onSaveFile();
    QCOMPARE(requests().captions, QStringList { "Raw material from formula creation" });
    QCOMPARE(errorCaption(), QString());
    QCOMPARE(storedAmount(copy, 2), 7.0);
    QCOMPARE(storedAmount(original, 2), 2.0);
    QCOMPARE(qint64(grid()->formula(1).Id), copyId);
    // Counts the entries with the copy's code. Two would mean that the replayed column had lost
    // its link to the entry and saved a new one.
    int entries = 0;
    for (const Formular &entry : m_store->real->formulas())
        entries += QString(entry.Code) == copy ? 1 : 0;
    QCOMPARE(entries, 1);
    QVERIFY(!m_store->real->formulaData(original).memo.contains("Saved from"));

    // Undoing the save as names the original again, with the same figures.
    requests().forget();
    // The first undo takes back the edit to 7, the second the save as. The single redo then brings
    // back the copy's code and name, both in the column and in the Formula made from it.
    grid()->undoStack()->undo();
    grid()->undoStack()->undo();
    QCOMPARE(grid()->formulaCode(1), original);
    QCOMPARE(grid()->formulaName(1), QString("ROSE TEST"));
    QCOMPARE(grid()->formula(1).Code.value(), original);
    grid()->undoStack()->redo();
    QCOMPARE(grid()->formulaCode(1), copy);
    QCOMPARE(grid()->formula(1).Code.value(), copy);
}

void TestFormulaColumns::replayedWorkCountsAsModified_data()
{
    QTest::addColumn<bool>("undoneToTheStart");
    QTest::addColumn<QString>("question");
    QTest::newRow("edited formula") << false << "Save ?";
    QTest::newRow("history undone to its start") << true << "Are you sure?";
}

// Work the history brings back after an abnormal end is not in the store:
// leaving the program or clearing the screen asks to save it first.
void TestFormulaColumns::replayedWorkCountsAsModified()
{
    QFETCH(bool, undoneToTheStart);
    QFETCH(QString, question);
    presenter()->onUsrName(globalText("UsrName"));
    requests().answers = { QString("Recovered") };
    presenter()->onNewFile();
    const QString code = grid()->formulaCode(1);
    QVERIFY(!code.isEmpty());
    grid()->addMaterial(stored(1), "5");
    QCOMPARE(grid()->quantityAt(grid()->findRow(stored(1)), 1), 5.0);
    if (undoneToTheStart) {
        // This stack's index() is 0 while one step can still be undone, so the loop ends only when
        // it falls below 0. QUndoStack, by contrast, has 0 for nothing left to undo.
        while (grid()->undoStack()->index() >= 0)
            grid()->undoStack()->undo();
    }
    requests().forget();

    restartAfterAbnormalEnd();
    QCOMPARE(grid()->formulaCode(1), undoneToTheStart ? QString() : code);
    QCOMPARE(grid()->isModified(), !undoneToTheStart);
    QCOMPARE(global("Modified").variant().toBool(), !undoneToTheStart);

    // Two refusals cover whichever questions come up; only the caption of the first is compared.
    requests().answers = { false, false };
    presenter()->onClearScreen();
    QCOMPARE(requests().captions.value(0), question);
}

void TestFormulaColumns::wizardMessageSaves_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("saves");
    QTest::newRow("best match")
        << "Done. This appears to be the best match to your request based on your current database." << true;
    QTest::newRow("other text") << "Looking for ROSE..." << false;
    // Differs from the first row in the small first letter, and must not save: the phrase is
    // matched with its case. The first row shows that it may stand in the middle of a longer
    // message.
    QTest::newRow("other case")
        << "this appears to be the best match to your request based on your current database" << false;
}

void TestFormulaColumns::wizardMessageSaves()
{
    QFETCH(QString, message);
    QFETCH(bool, saves);
    // Needs a quantity, because a formula with total 0 would be refused before reaching the store
    // and the count could not rise.
    startFormula("Wizard", { 1 });
    const int before = m_store->saves;
    // Nothing is called here: assigning the global Message is itself what sets off the save.
    global("Message") = message;
    QCOMPARE(m_store->saves, before + (saves ? 1 : 0));
}

// Once the grid is modified, both answers clear the screen and the question only decides about
// saving. Refusing leaves the screen as it is only in the unmodified case.
void TestFormulaColumns::clearScreen_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("modified, save") << true << true << "Save ?" << true << true;
    QTest::newRow("modified, don't save") << true << false << "Save ?" << false << true;
    QTest::newRow("unmodified, yes") << false << true << "Are you sure?" << false << true;
    QTest::newRow("unmodified, no") << false << false << "Are you sure?" << false << false;
}

void TestFormulaColumns::clearScreen()
{
    QFETCH(bool, modified);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(bool, saved);
    QFETCH(bool, cleared);
    startFormula("Clear", { 2 });
    // A formula just created counts as modified, so the flag is set explicitly for the unmodified
    // rows.
    grid()->setModified(modified);
    const int before = m_store->saves;
    // The second answer declines the raw material that a save offers; without a save of a formula
    // it is merely spare.
    requests().answers = { answer, false };
    presenter()->onClearScreen();
    QCOMPARE(requests().captions.value(0), question);
    if (question == "Are you sure?")
        QCOMPARE(requests().texts.value(0), QString("Clear all formulas from screen?"));
    QCOMPARE(m_store->saves, before + (saved ? 1 : 0));
    QCOMPARE(grid()->formulaCode(1).isEmpty(), cleared);
}

void TestFormulaColumns::cutColumnAsksToSaveFirst_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// Saving or not, the column is cut once the last question is confirmed. The save itself brings the
// raw material question in between, which is why the two rows need answer lists of different
// length.
void TestFormulaColumns::cutColumnAsksToSaveFirst()
{
    QFETCH(bool, save);
    startFormula("Cut", { 2 });
    grid()->setModified(true);
    select(0, 1);
    const int before = m_store->saves;
    // In order: save, no raw material, cut; or don't save, cut. With one list for both rows, an
    // answer meant for the material would reach the cutting question.
    requests().answers = save ? QVariantList { true, false, true } : QVariantList { false, true };
    presenter()->onCutColumn();
    QStringList expected { "Save ?" };
    if (save)
        expected << "Raw material from formula creation";
    expected << "Clear Formula Column?";
    QCOMPARE(requests().captions, expected);
    QCOMPARE(requests().texts.last(), QString("Clear the column No 1 with:\nCUT"));
    QCOMPARE(m_store->saves, before + (save ? 1 : 0));
    QVERIFY(grid()->formulaCode(1).isEmpty());
}

void TestFormulaColumns::cutRowNamesTheGridRow()
{
    startFormula("Rows", { 1, 2, 3 });
    // Row index 1 is the second line, and the request counts from 1 for the user: "No 2", GERANIUM
    // OIL.
    select(1, 1);
    // A material chosen in the list does not change the row that is cut.
    currentMaterialHolder.set(stored(3));
    requests().answers = { true };
    presenter()->onCutRow();
    QCOMPARE(requests().captions, QStringList { "Remove Row / Line ?" });
    QCOMPARE(requests().texts.value(0), QString("Remove the Row / Line No 2 with:\nGERANIUM OIL"));
    // findRow() gives -1 for a material without a row, so this shows the right line gone, and the
    // next check that the material chosen in the list is still there.
    QCOMPARE(grid()->findRow(stored(2)), -1);
    QVERIFY(grid()->findRow(stored(3)) >= 0);
}

// Checks the fields of the raw material that saving makes from a formula. The texts on its uses
// are compared with those computed from the grid's formula, so the test does not fix their
// wording.
void TestFormulaColumns::compoundedMaterial()
{
    startFormula("Neroli", { 10, 30 });
    const QString code = grid()->formulaCode(1);
    requests().answers = { true };
    presenter()->onSaveFile();
    const RawMaterial m = rmService()->materialByName("NEROLI " + code, false);
    QVERIFY(m.isValid());
    QCOMPARE(QString(m.Name), "NEROLI " + code);
    const QString description = m.OdourDescription;
    QVERIFY2(description.startsWith("<Odour=>Heart notes: "), qPrintable(description));
    // The parts must come as heart, top, base. A missing top or base gives -1 from indexOf() and
    // breaks the chain of comparisons too, so one check covers both presence and order.
    const int heart = description.indexOf("Heart notes: ");
    const int top = description.indexOf("\nTop notes: ");
    const int base = description.indexOf("\nBase notes: ");
    QVERIFY(heart < top && top < base);
    QVERIFY(bool(m.Private));
    QCOMPARE(QString(m.Suppliers), QString("Anna Perfumer"));
    const Formula f = grid()->formula(1);
    QCOMPARE(QString(m.PerfumeUses), suitableApplicationsText(f, perfumeKind));
    QCOMPARE(QString(m.FlavourUses), suitableApplicationsText(f, flavourKind));
    // (10 × 2 + 30 × 0.5) / 40 per stored unit.
    QCOMPARE(double(m.ArtPrice), 35.0 / 40);
    QVERIFY(materials()->indexOfId(int(qint64(m.Id))).isValid());
}

// Selecting a cell makes its column the current one and writes that column's figures into the
// globals. The test goes through a filled column, an empty one that must change nothing, and a
// named one without materials.
void TestFormulaColumns::figures()
{
    startFormula("Figures", { 10, 30 });
    select(0, 1);
    QCOMPARE(globalText("TotalQ"), QString("40.0000"));
    QCOMPARE(global("MaterialsCount").variant().toInt(), 2);
    // Goes through the same Currency object as the presenter, so the expectation of 0.875 per gram
    // holds in whichever currency is displayed.
    const QString price = QString::number(Singleton<Currency>::instance()->toDisplayedPrice(35.0 / 40), 'f', 4);
    const QString sign = Singleton<Currency>::instance()->displayedSign();
    QCOMPARE(globalText("TotalPrice"), sign + price + "/g");
    QCOMPARE(globalText("MemoTitle"), "FIGURES: " + grid()->formulaCode(1));
    QVERIFY(!globalText("MemoDescription").isEmpty());

    // The price factor multiplies the price.
    global("PriceFactor") = 2;
    // Called explicitly after the factor has changed, with the same column still current: the
    // expected price is now twice 0.875, converted and then rounded to four places.
    presenter()->displayTotals();
    QCOMPARE(globalText("TotalPrice"),
             sign + QString::number(Singleton<Currency>::instance()->toDisplayedPrice(35.0 / 40) * 2, 'f', 4)
                 + "/g");

    // An empty column keeps the figures on show.
    select(0, 5);
    QCOMPARE(own(presenter(), "FormulaColumn").variant().toInt(), 1);
    QCOMPARE(globalText("TotalQ"), QString("40.0000"));

    // A column without materials.
    grid()->setFormulaName(3, "BARE", "BAR00001", QString(), false);
    select(0, 3);
    QCOMPARE(own(presenter(), "FormulaColumn").variant().toInt(), 3);
    QCOMPARE(globalText("TotalQ"), QString("0.0000"));
    // With a total of 0 there is no price per unit to work out; the text is a bare 0 without the
    // four decimals.
    QCOMPARE(globalText("TotalPrice"), sign + "0/g");
    QCOMPARE(global("CurrentFColumn").variant().toInt(), 3);
}

// Rounding is for column 1 alone and mixing from the current column for the others, both only with
// a total above 0. Cutting and editing need no total.
void TestFormulaColumns::commandStates_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("withMaterials");
    QTest::addColumn<bool>("cutColumn");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("total");
    QTest::addColumn<bool>("roundOff");
    QTest::addColumn<bool>("mixFromCurrent");
    QTest::newRow("column 1, filled") << 1 << true << true << true << true << true << false;
    QTest::newRow("column 1, total 0") << 1 << false << true << true << false << false << false;
    QTest::newRow("column 2, filled") << 2 << true << true << true << true << false << true;
    QTest::newRow("column 2, total 0") << 2 << false << true << true << false << false << false;
}

void TestFormulaColumns::commandStates()
{
    QFETCH(int, column);
    QFETCH(bool, withMaterials);
    QFETCH(bool, cutColumn);
    QFETCH(bool, edit);
    QFETCH(bool, total);
    QFETCH(bool, roundOff);
    QFETCH(bool, mixFromCurrent);
    startFormula("States", {});
    // Column 1 already has its formula from startFormula(); another column is given a name and
    // code directly in the grid, without a stored formula behind it.
    if (column != 1)
        grid()->setFormulaName(column, "OTHER", "OTH00001", QString(), false);
    // The row is added in any case, so a cell exists to select and CutRow has something to cut;
    // only the quantity decides whether the total is 0.
    grid()->addMaterial(stored(1).guid);
    if (withMaterials)
        grid()->setData(stored(1).guid, column, 5, true, true);
    grid()->calculateParameters();
    select(0, column);
    BrelvikPresenter *p = presenter();
    QCOMPARE(p->command("CutColumn")->isEnabled(), cutColumn);
    QCOMPARE(p->command("Edit")->isEnabled(), edit);
    QCOMPARE(p->command("CalculateTotal")->isEnabled(), total);
    QCOMPARE(p->command("PrintFormulaMono")->isEnabled(), total);
    QCOMPARE(p->command("RoundOff")->isEnabled(), roundOff);
    QCOMPARE(p->command("RoundOffDecimal")->isEnabled(), roundOff);
    QCOMPARE(p->command("MixFromCurrent")->isEnabled(), mixFromCurrent);
    QVERIFY(p->command("CutRow")->isEnabled());
    // These follow the selected column alone: MixFrom2 is expected enabled in column 2 even with
    // total 0, where MixFromCurrent is not. For column 1 all nine must be disabled, as the loop
    // starts at 2.
    for (int n = 2; n <= 10; ++n)
        QCOMPARE(globalCommand(QString("MixFrom%1").arg(n))->isEnabled(), n == column);
}

// The global FormulaMemo is what the window edits. On a change of column its text must first go
// back to the column being left and only then be replaced; the other order would lose the edit or
// give it to column 2.
void TestFormulaColumns::memoStaysWithTheColumnLeft()
{
    startFormula("Memo", { 1 });
    select(0, 1);
    grid()->setFormulaName(2, "OTHER", "OTH00001", "other memo", false);
    global("FormulaMemo") = QString("edited in the window");
    select(0, 2);
    QCOMPARE(grid()->formulaMemo(1), QString("edited in the window"));
    QCOMPARE(globalText("FormulaMemo"), QString("other memo"));
    QCOMPARE(grid()->formulaMemo(2), QString("other memo"));
}

// The commands are switched off beforehand, so that finding them enabled can only be the work of
// onFormulaOpened(). The grid is empty at this point, which shows that the column number given is
// enough.
void TestFormulaColumns::openedColumnOneEnablesItsCommands()
{
    const QStringList names { "CalculateTotal1", "OrderSample1", "PdfFormulaMono1", "ExportFormulaKVO1",
                              "ExportFormulaCSV1", "PrintFormulaMono1" };
    presenter()->command("SaveFile")->setEnabled(false);
    presenter()->command("SaveFileAs")->setEnabled(false);
    for (const QString &name : names)
        globalCommand(name)->setEnabled(false);
    presenter()->onFormulaOpened(1);
    QVERIFY(presenter()->command("SaveFile")->isEnabled());
    QVERIFY(presenter()->command("SaveFileAs")->isEnabled());
    for (const QString &name : names)
        QVERIFY2(globalCommand(name)->isEnabled(), qPrintable(name));
    // Opening also moves the selection: the presenter's SelectedCell carries a QModelIndex inside
    // its variant, here for the first row.
    const QModelIndex selected = own(presenter(), "SelectedCell").variant().value<QModelIndex>();
    QCOMPARE(selected.row(), 0);
    QCOMPARE(selected.column(), 4);
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp: the
// generated code has to be compiled where the class definition is visible.
BRELVIK_TEST_MAIN(TestFormulaColumns)
#include "tst_formulacolumns.moc"
