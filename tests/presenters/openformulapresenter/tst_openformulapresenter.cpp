/*
 * Steers a fake formulas store and checks how the presenter loads, saves, deletes, searches and
 * prices formulas. A test sets the store's switches, calls a presenter method, then checks what
 * reached the store, what the model and its proxy list, and what the named values and commands
 * show. Every test gets a new store and presenter, but values, commands and the currency live in
 * singletons for the whole run, so a test has to set the ones it depends on. Loads and searches
 * may end after the call returns, which is why results are awaited with QTRY checks.
 */
#include "Command.h"
#include "CommandRepository.h"
#include "Currency.h"
#include "FakeFormulasStore.h"
#include "FormulasModel.h"
#include "MeasureUnits.h"
#include "OpenFormulaPresenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QFutureInterface>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// Gives the repository's own object, so assigning through the pointer changes what later tests see
// under that name too.
Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// A store over FakeFormulasStore whose answers a test can steer: a first
// index read that waits for a go-ahead, a save that fails or throws, a
// formula file that cannot be read, and searches answered with set futures.
class SteeredStore : public FakeFormulasStore
{
public:
    // With holdFirstRead set, call 0 signals firstReadStarted, blocks until goAhead is released
    // and then answers firstList. This works only if the load runs off the test thread, because
    // the test thread is the one that releases goAhead.
    QList<Formular> formulas() override
    {
        // The counter is atomic because overlapping loads and the tests themselves call this. A
        // test's own call uses up a number as well, so a test that holds the first read must not
        // call formulas() beforehand.
        const int call = calls++;
        if (call == 0 && holdFirstRead) {
            firstReadStarted.release();
            goAhead.acquire();
            return firstList;
        }
        return FakeFormulasStore::formulas();
    }
    // Counts the attempt before it can fail: a throwing or refused save raises saves but leaves
    // saved empty. An accepted entry is only recorded here, as the base class is not called.
    bool saveHeader(Formular &entry) override
    {
        ++saves;
        if (saveThrows)
            throw std::runtime_error("disk gone");
        if (!saveAnswer)
            return false;
        saved.append(Formular(entry.Name, entry.Code, entry.Memo, entry.Price, entry.Created,
                              entry.Rating, entry.Id, entry.Artical, entry.Hidden));
        return true;
    }
    // PRI00009 alone gets a material line: 1.0 of a material priced 4.0, so its cost per unit is 4
    // at an exchange rate of 1.
    FormulaData formulaData(const QString &code) override
    {
        if (unreadable.contains(code))
            throw std::runtime_error("Can't read formula file");
        FormulaData data(QStringLiteral("memo of ") + code);
        if (code == QLatin1String("PRI00009")) {
            RawMaterial priced;
            priced.Name = QStringLiteral("Priced");
            priced.ArtPrice = 4.0;
            data.lines.append(MaterialPair(priced, 1.0));
        }
        return data;
    }
    // The future is finished and cancelled without holding a result, so its reader has to cope
    // with there being no list to take.
    QFuture<QList<Formular>> formulasWithMaterial(qint64) override
    {
        QFutureInterface<QList<Formular>> cancelled;
        cancelled.reportStarted();
        cancelled.reportCanceled();
        cancelled.reportFinished();
        return cancelled.future();
    }
    // The future is already finished when returned and carries found as it stood at the call, so
    // found must be set before the search starts.
    QFuture<QList<Formular>> deepSearchFormulas(const QString &) override
    {
        QFutureInterface<QList<Formular>> answer;
        answer.reportStarted();
        answer.reportResult(found);
        answer.reportFinished();
        return answer.future();
    }

    std::atomic<int> calls { 0 };
    bool holdFirstRead = false;
    QList<Formular> firstList;
    QSemaphore firstReadStarted;
    QSemaphore goAhead;
    bool saveAnswer = true;
    bool saveThrows = false;
    int saves = 0;
    QList<Formular> saved;
    QStringList unreadable;
    QList<Formular> found;
};

} // namespace

class TestOpenFormulaPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newestLoadWins();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void cancelledSearchFindsNothing();
    void deleteActsOnTheFormulaAsked();
    void failedDeleteChangesNoRow();
    void unreadableFormulaSavesNothing();
    void memoText_data();
    void memoText();
    void currencyChangeRebuildsCost();
    void importedCodeNotListedOpensNothing();
    void anotherFileShowsAllItsRows_data();
    void anotherFileShowsAllItsRows();

private:
    void load();
    QModelIndex rowOfCode(const QString &code) const;

    // Declared before the presenter, so that even without cleanup() the presenter is destroyed
    // first and the store it works on outlives it.
    std::unique_ptr<SteeredStore> store;
    std::unique_ptr<OpenFormulaPresenter> presenter;
    FormulasModel *model = nullptr;
    QSortFilterProxyModel *proxy = nullptr;
    // A QPointer turns null when its request is deleted, so an entry cannot dangle.
    QList<QPointer<Request>> requests;
};

void TestOpenFormulaPresenter::initTestCase()
{
    // Runs once, ahead of the first init(), so the catalogue's values exist before a presenter is
    // built.
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
}

void TestOpenFormulaPresenter::init()
{
    store = std::make_unique<SteeredStore>();
    const QDateTime created(QDate(2024, 3, 1), QTime(10, 0));
    for (const char *code : { "AMB00001", "CIT00002", "ROS00003" })
        store->add(QString::fromLatin1(code), created);
    // Set before the presenter is constructed, so that it finds this test's store as the service.
    setFormulasService(store.get());
    presenter = std::make_unique<OpenFormulaPresenter>();
    proxy = presenter->createProxyModel(QStringLiteral("Formulas:FormulasModel:FormulasProxyModel"));
    model = qobject_cast<FormulasModel *>(presenter->model(QStringLiteral("Formulas")));
    // A failure here makes QtTest skip the test function, so the tests can use both pointers
    // unchecked.
    QVERIFY(model && proxy);
    presenter->init();
    requests.clear();
    // Requests are kept, not answered, which lets a test change the list between the question and
    // accept(). Connecting after presenter->init() leaves out requests raised during it.
    connect(presenter.get(), &Presenter::request, this, [this](Request *r) { requests << r; });
}

void TestOpenFormulaPresenter::cleanup()
{
    // The order matters: the user of the store goes first, then the global pointer to it, and the
    // store itself last.
    presenter.reset();
    setFormulasService(nullptr);
    store.reset();
}

void TestOpenFormulaPresenter::load()
{
    // The load may still be running when the call returns, so this waits until the model has as
    // many rows as the store.
    presenter->onFormulasFile(QString());
    QTRY_COMPARE(model->rowCount(), store->formulas().size());
}

// Searches column 1, which holds the code, but returns the column 0 index of the proxy. The index
// is invalid when the code is filtered out or unknown. Rows move when the list changes, so look
// the code up again after a relist.
QModelIndex TestOpenFormulaPresenter::rowOfCode(const QString &code) const
{
    for (int i = 0; i < proxy->rowCount(); ++i) {
        if (proxy->index(i, 1).data().toString() == code)
            return proxy->index(i, 0);
    }
    return QModelIndex();
}

void TestOpenFormulaPresenter::newestLoadWins()
{
    store->holdFirstRead = true;
    store->firstList = { Formular(QStringLiteral("Old database"), QStringLiteral("OLD00001"),
                                  QString(), 0, QDateTime::currentDateTime(), 1, 99, 0, false) };
    presenter->onFormulasFile(QStringLiteral("old"));
    // Makes sure the old load is inside its read before the new one starts; otherwise the new load
    // could become call 0 and be held instead.
    store->firstReadStarted.acquire();
    presenter->onFormulasFile(QStringLiteral("new"));
    QTRY_COMPARE(model->rowCount(), 3);
    store->goAhead.release();
    // Runs the event loop so that the late answer can arrive. Without the wait the checks below
    // would pass before it had a chance to replace the list.
    QTest::qWait(100);
    QCOMPARE(model->rowCount(), 3);
    // Id 99 exists only in firstList, so -1 shows that the old list did not get in.
    QCOMPARE(model->rowOfId(99), -1);
}

void TestOpenFormulaPresenter::failedSaveIsReported_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("answers false") << false;
    QTest::newRow("throws") << true;
}

void TestOpenFormulaPresenter::failedSaveIsReported()
{
    QFETCH(bool, throws);
    load();
    presenter->onSelectedFormula(rowOfCode("CIT00002"));
    *presenter->value("EditName") = QStringLiteral("Citrus Cologne");
    QVERIFY(presenter->command("Save")->isEnabled());
    store->saveAnswer = false;
    // The throw comes before saveAnswer is looked at, so the two rows take different paths. Status
    // outlives a test and is emptied so that the message checked below must come from this save.
    store->saveThrows = throws;
    *global("Status") = QString();
    presenter->onSave();
    QCOMPARE(store->saves, 1);
    QCOMPARE(global("Status")->toString(), QStringLiteral("Couldn't save formula"));
    // The edit is still unsaved, so the user must be able to try again.
    QVERIFY(presenter->command("Save")->isEnabled());
}

void TestOpenFormulaPresenter::cancelledSearchFindsNothing()
{
    load();
    presenter->onFindRMInFormulas(0);
    QTRY_VERIFY(!presenter->searchRunning());
    QCOMPARE(global("Message")->toString(), QStringLiteral("Formulas found: 0"));
    QCOMPARE(int(*global("Status4")), 0);
}

void TestOpenFormulaPresenter::deleteActsOnTheFormulaAsked()
{
    load();
    presenter->onSelectedFormula(rowOfCode("CIT00002"));
    // Taken before the question is asked, because the row of this formula changes before the
    // answer.
    const qint64 asked = presenter->currentId();
    presenter->onDeleteFormula();
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests.at(0)->text().contains(QStringLiteral("CIT00002")));
    // Another formula arrives before the answer and takes the asked row.
    store->add(QStringLiteral("BAS00004"), QDateTime::currentDateTime());
    presenter->onRelist();
    // Row 1 now holds BAS00004, so a delete that remembered the row instead of the id would hide
    // the wrong formula.
    QCOMPARE(proxy->index(1, 1).data().toString(), QStringLiteral("BAS00004"));
    requests.at(0)->accept();
    QCOMPARE(store->saved.size(), 1);
    QCOMPARE(qint64(store->saved.at(0).Id), asked);
    // Deleting means saving the header with Hidden set, so it reaches the store through
    // saveHeader().
    QVERIFY(bool(store->saved.at(0).Hidden));
    QCOMPARE(presenter->currentId(), -1);
}

void TestOpenFormulaPresenter::failedDeleteChangesNoRow()
{
    load();
    presenter->onSelectedFormula(rowOfCode("ROS00003"));
    store->saveAnswer = false;
    presenter->onDeleteFormula();
    QCOMPARE(requests.size(), 1);
    requests.at(0)->accept();
    QCOMPARE(global("Status")->toString(), QStringLiteral("Couldn't save formula"));
    // ROS00003 is the third formula added and has id 3. The model must still show it as not
    // hidden, since the store refused the change.
    QVERIFY(!bool(model->formularById(model->formular(model->index(model->rowOfId(3), 0)).Id).Hidden));
    QCOMPARE(proxy->rowCount(), 3);
}

void TestOpenFormulaPresenter::unreadableFormulaSavesNothing()
{
    load();
    presenter->onSelectedFormula(rowOfCode("AMB00001"));
    // Shows that the memo field was filled once, so the empty one below was cleared by the failed
    // read.
    QCOMPARE(presenter->value("EditMemo")->toString(), QStringLiteral("memo of AMB00001"));
    store->unreadable << QStringLiteral("CIT00002");
    presenter->onSelectedFormula(rowOfCode("CIT00002"));
    QCOMPARE(presenter->value("FormulaMemo")->toString(), QStringLiteral("Can't read formula file"));
    QCOMPARE(presenter->value("EditMemo")->toString(), QString());
    *presenter->value("EditName") = QStringLiteral("Changed");
    // An edited name must not enable Save while the formula is unread, and calling onSave()
    // directly must not get round that either.
    QVERIFY(!presenter->command("Save")->isEnabled());
    presenter->onSave();
    QCOMPARE(store->saves, 0);
}

void TestOpenFormulaPresenter::memoText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QString>("headStart");
    QTest::addColumn<QString>("costPerUnit");

    // Names are padded to 25 characters: 4 for Rose plus 21 spaces. The cost is (2 * 8 + 2 * 2) /
    // 4 = 5.
    QTest::newRow("short name is padded")
            << "Rose" << QList<double> { 2, 2 }
            << QStringLiteral("Rose") + QString(21, ' ') + QStringLiteral(" : ROS00003 : ") << "5";
    // At 30 characters the name exceeds the padding width and must not be cut. One material at 8
    // gives a cost of 8.
    const QString longName = QStringLiteral("A very long formula name of 30");
    QTest::newRow("long name is whole")
            << longName << QList<double> { 1 } << longName + QStringLiteral(" : ROS00003 : ") << "8";
    // The amounts add up to 0, so a plain division would give nan; the expected cost is 0.
    QTest::newRow("zero total") << "Rose" << QList<double> { 0, 0 }
                                << QStringLiteral("Rose") + QString(21, ' ') << "0";
}

void TestOpenFormulaPresenter::memoText()
{
    QFETCH(QString, name);
    QFETCH(QList<double>, amounts);
    QFETCH(QString, headStart);
    QFETCH(QString, costPerUnit);

    // The currency is shared between tests, and the expected costs hold only at a rate of 1.
    Singleton<Currency>::instance()->setExchangeRate(1.0);
    const Formular entry(name, QStringLiteral("ROS00003"), QString(), 0,
                         QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 1, 3, 0, false);
    FormulaData data(QStringLiteral("Soft rose"));
    RawMaterial first;
    first.Name = QStringLiteral("Rose oxide");
    first.ArtPrice = 8.0;
    RawMaterial second;
    second.Name = QStringLiteral("Bergamot");
    second.ArtPrice = 2.0;
    data.lines.append(MaterialPair(first, amounts.at(0)));
    if (amounts.size() > 1)
        data.lines.append(MaterialPair(second, amounts.at(1)));

    const QString text = OpenFormulaPresenter::memoText(entry, data);
    QVERIFY2(text.startsWith(headStart), qPrintable(text));
    const QString unit = Singleton<MeasureUnits>::instance()->displayedUnit().abbreviation();
    const QString firstLine = text.section('\n', 0, 0);
    QVERIFY2(firstLine.endsWith(QStringLiteral(" : %1/%2 ").arg(costPerUnit, unit)
                                + QString(39, '=')),
             qPrintable(firstLine));
    QVERIFY(!text.contains(QStringLiteral("nan")));
    QVERIFY(text.contains(QStringLiteral("\nSoft rose\n")));
    // Amounts are printed with four decimals, so 2 appears as 2.0000.
    QVERIFY(text.contains(QStringLiteral("    %1 : Rose oxide\n").arg(amounts.at(0), 6, 'f', 4)));
}

void TestOpenFormulaPresenter::currencyChangeRebuildsCost()
{
    store->add(QStringLiteral("PRI00009"), QDateTime::currentDateTime());
    load();
    Currency *currency = Singleton<Currency>::instance();
    currency->setExchangeRate(1.0);
    presenter->onSelectedFormula(rowOfCode("PRI00009"));
    const QString before = presenter->value("FormulaMemo")->toString();
    currency->setExchangeRate(2.0);
    // The memo is expected to follow this signal, so it is emitted after the new rate is in place.
    emit currency->currencyChanged();
    const QString after = presenter->value("FormulaMemo")->toString();
    const double rate2 = currency->toDisplayedPrice(4.0);
    QVERIFY2(before.contains(QStringLiteral(" : 4/")), qPrintable(before));
    QVERIFY2(after.contains(QStringLiteral(" : %1/").arg(rate2)), qPrintable(after));
    // If both rates gave the same price, the check on the new memo would also pass for a memo that
    // was not rebuilt.
    QVERIFY(rate2 != 4.0);
    QCOMPARE(presenter->currentId(), qint64(model->formularByCode("PRI00009").Id));
    currency->setExchangeRate(1.0);
}

void TestOpenFormulaPresenter::importedCodeNotListedOpensNothing()
{
    load();
    Command *open = (*Singleton<CommandRepository>::instance())[QStringLiteral("OpenFormula")];
    QSignalSpy opened(open, &Command::triggered);
    // The spy counts across both imports, so the final count of 1 belongs to the listed code
    // alone.
    presenter->onImportedFormula(QStringLiteral("NOP00077"));
    QCOMPARE(opened.count(), 0);
    presenter->onImportedFormula(QStringLiteral("ROS00003"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(presenter->currentIndex().sibling(presenter->currentIndex().row(), 1).data().toString(),
             QStringLiteral("ROS00003"));
}

// The class has Q_OBJECT in a .cpp file, so its moc output is included after the class definition.
BRELVIK_TEST_MAIN(TestOpenFormulaPresenter)
#include "tst_openformulapresenter.moc"

void TestOpenFormulaPresenter::anotherFileShowsAllItsRows_data()
{
    QTest::addColumn<QStringList>("otherCodes");
    QTest::newRow("other formulas")
            << QStringList { "BAS00011", "LAV00012", "OUD00013", "VET00014" };
    // An empty list leaves the store untouched, so the same three formulas are loaded again.
    QTest::newRow("same formulas") << QStringList();
}

void TestOpenFormulaPresenter::anotherFileShowsAllItsRows()
{
    QFETCH(QStringList, otherCodes);
    load();
    store->found = { store->formular(QStringLiteral("CIT00002")) };
    *presenter->value("Formula") = QStringLiteral("Citrus");
    presenter->onFormulasDeepSearch();
    // The search must have narrowed the list to one row first, or there would be no old filter for
    // the new file to lift.
    QTRY_COMPARE(proxy->rowCount(), 1);

    if (!otherCodes.isEmpty()) {
        store->clear();
        for (const QString &code : otherCodes)
            store->add(code, QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
    }
    const int rows = store->formulas().size();
    // The page's filters run over the list of the new file, not the old one.
    Command *setFilters = (*Singleton<CommandRepository>::instance())[QStringLiteral("SetFormulaFilters")];
    // Declared before watching, so the connection is gone before the list that the lambda holds by
    // reference.
    QList<int> listedAtFilters;
    QObject watching; // ends the connection however the test ends
    connect(setFilters, &Command::triggered, &watching,
            [&] { listedAtFilters << proxy->rowCount(); });
    presenter->onFormulasFile(QStringLiteral("other"));
    // load() would not do here: with the same formulas the model has the right row count before
    // the new file is read.
    QTRY_VERIFY(!listedAtFilters.isEmpty());
    // One entry equal to rows proves two things: the filters were triggered once, and the proxy
    // already listed the whole new file, 4 or 3 rows, at that moment.
    QCOMPARE(listedAtFilters, QList<int> { rows });
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(proxy->rowCount(), rows);
    QCOMPARE(model->visibleCount(), rows);
    QCOMPARE(int(*global("Status4")), rows);
}
