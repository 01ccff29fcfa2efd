/*
 * Drives the formula browser page with simulated keys and clicks against a file store in a
 * temporary folder. initTestCase() registers the global values and commands, saves twelve
 * formulas, builds the page through the factory and lets the AutoConnector tie it to its
 * presenter. The tests act on the widgets and read the outcome from the proxy model, the table's
 * hidden rows, the global values and the files on disk. Questions from the presenter land in a
 * list that the tests answer themselves. Store and page live through the whole run, so later tests
 * see what earlier ones saved.
 */
#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeMaterialsStore.h"
#include "FormulasModel.h"
#include "HighDpi.h"
#include "KVFileFormulasService.h"
#include "OpenFormula.h"
#include "OpenFormulaPresenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TableView2.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

// Looks the value up by name on every call, so a test always reads the current content; the names
// used here have to be registered by initTestCase() first.
Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

Command *globalCommand(const char *name)
{
    return (*Singleton<CommandRepository>::instance())[QString::fromLatin1(name)];
}

// One row of the fixture. Plain C strings keep the table constant data; initTestCase() turns them
// into QString when it saves the formulas.
struct Spec
{
    const char *name;
    const char *memo;
    int rating;
};

// Twelve formulas; three memos name musk, in three letter cases.
const Spec specs[] = {
    { "Amber Night", "Warm amber with MUSK", 1 },  { "Bergamot Splash", "Fresh citrus", 2 },
    { "Cedar Walk", "Dry woods", 3 },              { "Dune Rose", "Rose on sand, soft musk", 2 },
    { "Evening Iris", "Powdery iris", 1 },         { "Fig Leaf", "Green and milky", 1 },
    { "Green Tea", "Light and clear", 3 },         { "Hay Field", "Sweet hay, a Musk base", 2 },
    { "Incense Hall", "Resins and smoke", 1 },     { "Jasmine Night", "White flowers", 1 },
    { "Kumquat Zest", "Bitter peel, candied rind and a green leaf; for the winter line", 3 },          { "Lavender Cut", "Aromatic lavender", 1 },
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and the formulas on disk are not
// rebuilt between them. A test that deletes a formula therefore has to bring it back, because
// init() insists on twelve rows before the next one.
class TestOpenFormula : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void binKeepsTheWholeMemo();
    void filterLineWaitsForTwoCharacters();
    void clearButtonFollowsTheLine();
    // Must stay ahead of classField(): it moves Green Tea from class 3 to class 2, and the row "2"
    // there counts that formula.
    void editAndSave();
    void deleteAskedAndRestored();
    void deepSearchHighlights();
    void classField_data();
    void classField();
    void keysInTheTable();
    void scrollsToTheTypedCode();
    void denseScreenRowHeight();

private:
    // The AutoConnector holds the presenter under its class name. The cast gives null until
    // uiConnector() has run, which is why initTestCase() checks it before going on.
    OpenFormulaPresenter *presenter() const
    {
        return qobject_cast<OpenFormulaPresenter *>(
                Singleton<AutoConnector>::instance()->presenters.value("OpenFormulaPresenter"));
    }
    // Rows removed by the name filter are missing from this model, while others may still be in it
    // but hidden in the table; shownRows() takes both into account.
    QSortFilterProxyModel *proxy() const
    {
        return qobject_cast<QSortFilterProxyModel *>(presenter()->model("FormulasProxy"));
    }
    // Finds a widget by object name and type, so renaming a widget in the form makes this return
    // null and the test using it crash.
    template<typename T> T *child(const char *name) const
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    int shownRows() const;
    int rowOf(const QString &name) const;
    void clickRow(int row);
    Request *lastRequest();

    // Declared first and therefore destroyed last: the folder outlives the store that works in it.
    QTemporaryDir dir;
    FakeMaterialsStore materials;
    std::unique_ptr<KVFileFormulasService> store;
    std::unique_ptr<QWidget> host;
    // Owned by `host` through its layout, so it is deleted with the host and must not be used
    // after cleanupTestCase().
    QWidget *page = nullptr;
    // QPointer turns null when a request is deleted, yet the entry stays. The size of the list
    // thus still tells how many questions were asked.
    QList<QPointer<Request>> requests;
};

void TestOpenFormula::initTestCase()
{
    // The values have to exist before the page is created and connected, as the lines below assign
    // to them and the tests read them by name.
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    // The global Commands the composition root creates for the formula browser.
    for (const char *name : { "ClearFormulaFilters", "HighlightMemo", "FormulaScroll",
                              "FormulasDeepSearch", "ExportFormula", "SetFormulaFilters",
                              "OpenFormula", "NewFileOF" })
        Singleton<CommandRepository>::instance()->insert(QString::fromLatin1(name),
                                                        new Command(QString::fromLatin1(name)));
    registerValue("FormulasFile", QString());
    registerValue("FormulasDir", QString());
    *global("FilterDelay") = 150;
    // The store gets this folder as its place for formula files, so it is created beforehand. The
    // test macros return on failure, which ends the setup here.
    QVERIFY(QDir(dir.path()).mkdir("FORMULAS"));
    setRmService(&materials);
    // A single material is enough: each formula below consists of one line with material 11.
    materials.add(11, QStringLiteral("Musk ketone"), 5.0);
    store = std::make_unique<KVFileFormulasService>(dir.filePath("FORMULAS") + '/',
                                                     dir.filePath("USRFORM.DAT"));
    // The CSV and text copies of every save go beside the formulas, not
    // into the working folder.
    store->setArchiveDir(dir.filePath("ARCHIVE"));
    // Kept in the temporary folder for the same reason as the archive, so a run leaves nothing
    // behind elsewhere.
    store->setRecoveryDir(dir.filePath("RECOVERY"));
    for (const Spec &s : specs) {
        Formula f(QString::fromLatin1(s.name), QString());
        f.Data = { MaterialPair(materials.byId[11], 1.0) };
        f.Memo = QString::fromLatin1(s.memo);
        f.Rating = s.rating;
        QVERIFY(store->saveFormula(f));
    }
    // Hands over a raw pointer while `store` stays the owner; cleanupTestCase() takes it back
    // before the store is destroyed.
    setFormulasService(store.get());

    host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    page = Singleton<Factory<QWidget>>::instance()->create("OpenFormula", host.get());
    QVERIFY(qobject_cast<OpenFormula *>(page));
    layout->addWidget(page);
    // Ties the widgets to the presenter by name. The page must already sit in its host, and
    // presenter() finds nothing before this call.
    Singleton<AutoConnector>::instance()->uiConnector(page, true);
    QVERIFY(presenter());
    // Questions are answered by the test, not by a message box.
    disconnect(presenter(), &Presenter::request, nullptr, nullptr);
    // The line above drops every receiver of the signal, so this lambda is the one left. A request
    // stays open until a test calls accept() or reject() on it.
    connect(presenter(), &Presenter::request, this, [this](Request *r) { requests << r; });
    host->resize(900, 520);
    host->show();
    // clickRow() needs real row positions, which the table has once the window is laid out and
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));

    *global("FormulasFile") = dir.filePath("USRFORM.DAT");
    // Setting the file name starts the listing. The comparison is repeated for a while, since the
    // rows need not be there when the assignment returns.
    QTRY_COMPARE(proxy()->rowCount(), 12);
    QTRY_COMPARE(global("Status4")->toString(), QStringLiteral("12"));
}

void TestOpenFormula::cleanupTestCase()
{
    // The page goes first, while both services are still installed; the pointers are cleared
    // afterwards so that none is left to an object about to be destroyed.
    host.reset();
    setFormulasService(nullptr);
    setRmService(nullptr);
}

void TestOpenFormula::init()
{
    // Forgets the questions of the previous test without deleting the requests. Relisting then
    // drops its filter or search, and unchecking the button leaves the edit page.
    requests.clear();
    presenter()->onRelist();
    child<QPushButton>("btnEditRestore")->setChecked(false);
    // When this fails, Qt Test skips the test function, so a formula lost by an earlier test shows
    // up here and not as a puzzling count later.
    QCOMPARE(shownRows(), 12);
}

int TestOpenFormula::shownRows() const
{
    // Starts from the rows the proxy lets through and leaves out those hidden in the table. With
    // twelve proxy rows of which nine are hidden, the result is 3.
    auto *table = child<TableView2>("tableView");
    int shown = 0;
    for (int i = 0; i < proxy()->rowCount(); ++i)
        shown += table->isRowHidden(i) ? 0 : 1;
    return shown;
}

int TestOpenFormula::rowOf(const QString &name) const
{
    for (int i = 0; i < proxy()->rowCount(); ++i) {
        // The list shows names in capitals and may pad them, hence the trimming and the comparison
        // without case: "Fig Leaf" finds "FIG LEAF".
        if (proxy()->index(i, 0).data().toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Tests use -1 as the sign that a formula is gone, and clickRow() refuses it.
    return -1;
}

void TestOpenFormula::clickRow(int row)
{
    // A failed check in here returns to the caller, which then carries on, although the test is
    // already marked as failed.
    auto *table = child<TableView2>("tableView");
    QVERIFY2(row >= 0, "no such row");
    // The click goes to a point in the viewport, so the row has to be scrolled into view before
    // its rectangle is taken.
    table->scrollTo(proxy()->index(row, 1));
    const QRect rect = table->visualRect(proxy()->index(row, 1));
    QVERIFY2(rect.isValid(), qPrintable(QString::number(row)));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    // Waits until the presenter has taken over the selection; the tests read the fields of the
    // selected formula straight after this call.
    QTRY_COMPARE(presenter()->currentIndex().row(), row);
}

// Null when nothing was asked or when the latest request has been deleted since, so a test checks
// it before the first use.
Request *TestOpenFormula::lastRequest()
{
    return requests.isEmpty() ? nullptr : requests.last().data();
}

void TestOpenFormula::filterLineWaitsForTwoCharacters()
{
    auto *line = child<QLineEdit>("selectedFormula");
    line->setFocus();
    QTest::keyClicks(line, "d");
    // Twice the FilterDelay of 150 ms: if a single character started the filter, the list would
    // have shrunk by now.
    QTest::qWait(300);
    QCOMPARE(proxy()->rowCount(), 12);
    QTest::keyClicks(line, "u");
    // A third of the delay after the second character. The text is now "du", which Dune Rose alone
    // contains, but the filter must not have run yet.
    QTest::qWait(50);
    QCOMPARE(proxy()->rowCount(), 12); // still waiting
    QTRY_COMPARE(proxy()->rowCount(), 1);
    QTRY_COMPARE(global("Status4")->toString(), QStringLiteral("1"));
    line->clear();
    QCOMPARE(proxy()->rowCount(), 12); // at once
}

void TestOpenFormula::clearButtonFollowsTheLine()
{
    auto *line = child<QLineEdit>("selectedFormula");
    auto *clear = child<QToolButton>("toolButton");
    QVERIFY(!clear->isVisible());
    // Two characters are enough to filter, but the button has to appear with the text and not with
    // the delayed result.
    QTest::keyClicks(line, "ce");
    QVERIFY(clear->isVisible());
    QTRY_COMPARE(proxy()->rowCount(), 2); // Cedar Walk, Incense Hall
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(line->text(), QString());
    QVERIFY(!clear->isVisible());
    QCOMPARE(proxy()->rowCount(), 12);

    // A selection shows its line without filtering.
    clickRow(rowOf("Fig Leaf"));
    QVERIFY(line->text().startsWith(QStringLiteral("FIG LEAF")));
    QVERIFY(clear->isVisible());
    // The line now holds far more than two characters. Waiting past the delay shows that text set
    // by a selection does not count as typed text.
    QTest::qWait(300);
    QCOMPARE(proxy()->rowCount(), 12);
}

void TestOpenFormula::editAndSave()
{
    clickRow(rowOf("Green Tea"));
    auto *save = child<QPushButton>("pushButton_5");
    QVERIFY(child<QPushButton>("btnOpenFormula")->isEnabled());
    // Nothing has been changed yet, so there is nothing to save; the button is expected to come
    // alive after the edits below.
    QVERIFY(!save->isEnabled());
    QCOMPARE(child<QTextEdit>("editMemo")->toPlainText(), QStringLiteral("Light and clear"));
    QCOMPARE(child<QLineEdit>("leClassEdit")->text(), QStringLiteral("3"));

    child<QPushButton>("btnEditRestore")->click();
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    auto *name = child<QLineEdit>("editName");
    // Selecting the old text lets the typed keys replace it instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Matcha Tea");
    auto *rating = child<QLineEdit>("leClassEdit");
    rating->selectAll();
    QTest::keyClicks(rating, "2");
    child<QTextEdit>("editMemo")->setPlainText(QStringLiteral("Matcha and milk"));
    QTRY_VERIFY(save->isEnabled());
    save->click();
    QCOMPARE(global("Status")->toString(), QStringLiteral("Formula changes saved"));

    // A second service reads the same folder and index from disk, so the check covers what was
    // written and not what `store` holds in memory.
    KVFileFormulasService reader(dir.filePath("FORMULAS") + '/', dir.filePath("USRFORM.DAT"));
    bool found = false;
    for (const Formular &entry : reader.formulas()) {
        if (QString(entry.Name).trimmed().compare(QLatin1String("Matcha Tea"), Qt::CaseInsensitive) == 0) {
            found = true;
            QCOMPARE(int(entry.Rating), 2);
            QCOMPARE(reader.formulaData(entry.Code).memo, QStringLiteral("Matcha and milk"));
        }
    }
    // Without this flag the test would pass when the new name is missing, as the comparisons in
    // the loop would then never run.
    QVERIFY(found);
}

void TestOpenFormula::deleteAskedAndRestored()
{
    clickRow(rowOf("Kumquat Zest"));
    auto *remove = child<QPushButton>("btnDelete");
    remove->click();
    QVERIFY(lastRequest());
    QVERIFY(lastRequest()->text().startsWith(
            QStringLiteral("Are you sure you want to delete the formula\nKUMQUAT ZEST")));
    // A refusal must leave the list as it was; the same question is then raised again and
    // accepted.
    lastRequest()->reject();
    QCOMPARE(shownRows(), 12);

    clickRow(rowOf("Kumquat Zest"));
    remove->click();
    lastRequest()->accept();
    QCOMPARE(proxy()->rowCount(), 11);
    QCOMPARE(rowOf("Kumquat Zest"), -1);
    QCOMPARE(shownRows(), 11);
    QVERIFY(global("Status")->toString().startsWith(QStringLiteral("Formula deleted KUMQUAT ZEST")));
    // After a deletion no formula is current, so a further action cannot hit the row that moved up
    // into its place.
    QCOMPARE(presenter()->currentId(), -1);

    // The recycle bin holds it; Restore brings it back without asking.
    child<QPushButton>("btnEditRestore")->click();
    auto *recycle = child<QPushButton>("btnRecycle");
    QVERIFY(recycle->isVisible());
    recycle->click();
    QCOMPARE(remove->text(), QStringLiteral("&Restore"));
    QCOMPARE(proxy()->rowCount(), 1);
    clickRow(0);
    // Restoring must not add a request, so the count before the click is compared with the count
    // after it.
    const int asked = requests.size();
    remove->click();
    QCOMPARE(requests.size(), asked);
    QVERIFY(global("Status")->toString().startsWith(QStringLiteral("Formula restored KUMQUAT ZEST")));
    // Restoring the last formula leaves the bin as well: the button is released and the full list
    // of twelve comes back, which init() of the next test relies on.
    QVERIFY(!recycle->isChecked());
    QCOMPARE(proxy()->rowCount(), 12);
    QCOMPARE(shownRows(), 12);
}

// The index keeps only the head of a memo; going to the bin and back must
// leave the formula file's whole memo, also for a formula never selected (the
// first test: nothing was selected yet).
void TestOpenFormula::binKeepsTheWholeMemo()
{
    // Has to match the Kumquat Zest row of `specs` word for word.
    const QString memo = QStringLiteral("Bitter peel, candied rind and a green leaf; for the winter line");
    // Builds a new service on every call, so the memo comes from the files and not from an earlier
    // read. The text at the end tells a formula missing from the index apart from one with an
    // empty memo.
    const auto fileMemo = [this] {
        KVFileFormulasService fresh(dir.filePath("FORMULAS") + '/', dir.filePath("USRFORM.DAT"));
        for (const Formular &f : fresh.formulas()) {
            if (f.Name.value() == QStringLiteral("KUMQUAT ZEST"))
                return fresh.memo(f);
        }
        return QStringLiteral("(not listed)");
    };
    QCOMPARE(fileMemo(), memo);
    // As after a new start: a store that has read nothing but the index.
    KVFileFormulasService restarted(dir.filePath("FORMULAS") + '/', dir.filePath("USRFORM.DAT"));
    setFormulasService(&restarted);
    // Declared after `restarted`, so it runs before that object is destroyed. It also runs when a
    // check returns early, and the presenter is never left with a pointer to a dead service.
    const auto back = qScopeGuard([this] {
        setFormulasService(store.get());
        presenter()->onRelist();
    });
    presenter()->onRelist();
    QTRY_COMPARE(proxy()->rowCount(), 12);
    // Called directly and not through the button, so no question has to be answered and no row
    // gets selected on the way.
    presenter()->deleteRow(rowOf("Kumquat Zest"));
    QCOMPARE(rowOf("Kumquat Zest"), -1);
    // A formula in the bin is still expected among formulas(); otherwise the lambda would return
    // its "(not listed)" text.
    QCOMPARE(fileMemo(), memo);

    child<QPushButton>("btnEditRestore")->click();
    child<QPushButton>("btnRecycle")->click();
    QCOMPARE(proxy()->rowCount(), 1);
    // The same call restores when the bin is listed, where the formula is the single row 0.
    presenter()->deleteRow(0);
    QTRY_COMPARE(proxy()->rowCount(), 12);
    QCOMPARE(fileMemo(), memo);
}

void TestOpenFormula::deepSearchHighlights()
{
    auto *line = child<QLineEdit>("selectedFormula");
    line->setFocus();
    // No formula name contains "musk". The three hits come from the memos of Amber Night, Dune
    // Rose and Hay Field, which Return makes the search read.
    QTest::keyClicks(line, "musk");
    QTest::keyClick(line, Qt::Key_Return);
    // The search may still be running when the key press returns, so its end is awaited before any
    // result is read.
    QTRY_VERIFY(!presenter()->searchRunning());
    QTRY_COMPARE(global("Message")->toString(), QStringLiteral("Formulas found: 3"));
    QCOMPARE(shownRows(), 3);
    QCOMPARE(global("Status4")->toString(), QStringLiteral("3"));
    QCOMPARE(child<QToolButton>("toolButton_9")->text(), QStringLiteral("List All"));

    clickRow(rowOf("Amber Night")); // the memo writes MUSK in capitals
    QTextDocument *doc = child<QTextEdit>("textEdit")->document();
    // Found by its exact capitals, though "musk" was typed: the highlight has to ignore case as
    // the search does.
    const QTextCursor found = doc->find(QStringLiteral("MUSK"), 0, QTextDocument::FindCaseSensitively);
    QVERIFY(!found.isNull());
    QTextCursor inside(doc);
    // charFormat() describes the character before the cursor. One position past the start of the
    // match therefore gives the format of its first letter.
    inside.setPosition(found.selectionStart() + 1);
    QCOMPARE(inside.charFormat().background().color(), QColor(Qt::yellow));
    QCOMPARE(inside.charFormat().foreground().color(), QColor(Qt::black));

    child<QToolButton>("toolButton_9")->click();
    QCOMPARE(shownRows(), 12);
    QCOMPARE(child<QToolButton>("toolButton_9")->text(), QStringLiteral("Filter"));
}

void TestOpenFormula::classField_data()
{
    // `left` is the text that remains in the field after typing, `count` the formulas then shown,
    // and `button` the caption, which is "List All" while the list is narrowed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("button");
    QTest::newRow("2") << "2" << "2" << "4" << "List All"; // three, and the renamed Green Tea
    QTest::newRow("letter") << "x" << "" << "12" << "Filter";
    QTest::newRow("nothing") << "" << "" << "12" << "Filter";
}

void TestOpenFormula::classField()
{
    QFETCH(QString, typed);
    QFETCH(QString, left);
    QFETCH(QString, count);
    QFETCH(QString, button);
    auto *field = child<QLineEdit>("leClass");
    // Narrows the list to class 1 first. The next line is then a real change even for an empty
    // text, and a count of 12 proves that the narrowing was undone.
    field->setText(QStringLiteral("1"));
    field->setText(typed);
    QCOMPARE(field->text(), left);
    QCOMPARE(global("Status4")->toString(), count);
    QCOMPARE(shownRows(), count.toInt());
    QCOMPARE(child<QToolButton>("toolButton_9")->text(), button);
    field->clear();
}

void TestOpenFormula::keysInTheTable()
{
    auto *table = child<TableView2>("tableView");
    clickRow(rowOf("Cedar Walk"));
    // Created after the click, so that nothing but the Return key can add to its count.
    QSignalSpy opened(globalCommand("OpenFormula"), &Command::triggered);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    const int asked = requests.size();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(requests.size(), asked + 1);
    QVERIFY(lastRequest()->text().contains(QStringLiteral("CEDAR WALK")));
    // Refused, so Cedar Walk stays and the next test still starts with twelve formulas.
    lastRequest()->reject();
}

void TestOpenFormula::scrollsToTheTypedCode()
{
    auto *table = child<TableView2>("tableView");
    const int row = rowOf("Lavender Cut");
    // The store gives out the codes, so the test reads this one from column 1 instead of assuming
    // it.
    const QString code = proxy()->index(row, 1).data().toString();
    auto *line = child<QLineEdit>("selectedFormula");
    // Four characters in lower case: the beginning of a code must be enough, and case must not
    // matter.
    QTest::keyClicks(line, code.left(4).toLower());
    QTRY_COMPARE(table->currentIndex().data().toString().trimmed(), QStringLiteral("LAVENDER CUT"));
}

void TestOpenFormula::denseScreenRowHeight()
{
    // The faked 200 dpi is in place just while `dense` is constructed. Source and mode are reset
    // right after it, so that `plain` below is built as on an ordinary screen.
    setPhysicalDpiSource([] { return 200.0; });
    OpenFormula dense;
    setPhysicalDpiSource({});
    resetHighDpiModeForTest();
    auto *table = dense.findChild<TableView2 *>("tableView");
    // On a dense screen the row follows the font: a font 14 pixels high gives 20. The minimum has
    // to be the same, or rows could be made too low for their text.
    const int expected = QFontMetrics(table->font()).height() + 6;
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), expected);
    QCOMPARE(table->verticalHeader()->minimumSectionSize(), expected);

    OpenFormula plain;
    QCOMPARE(plain.findChild<TableView2 *>("tableView")->verticalHeader()->defaultSectionSize(), 18);
}

BRELVIK_TEST_MAIN(TestOpenFormula)
#include "tst_openformula.moc"
