/*
 * Drives the stock presenter without a window, over key-value files in a temporary directory. The
 * tests act as the user: they select list rows, set values, edit grids and answer requests, then
 * compare the presenter's values and models with what is on disk. The global values are made once
 * and outlive the tests; init builds store, materials, list and presenter anew, and cleanup takes
 * them down. Booking follows one path: select a material, fill in quantity, price and reference,
 * and set a global flag to false, upon which the movement is stored.
 */
#include "../StockTestSetup.h"
#include "AutoConnector.h"
#include "Command.h"
#include "Currency.h"
#include "Factory.h"
#include "KVFileDatabase.h"
#include "KVFileRMService.h"
#include "MeasureUnits.h"
#include "Presenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockDataModel.h"
#include "StockFormula.h"
#include "StockFormulasModel.h"
#include "StockInOutModel.h"
#include "StockPresenter.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The stock store, failing the reads of the Ids it is told to.
class StockStore : public KVFileDatabase
{
public:
    using KVFileDatabase::KVFileDatabase;
    // Empty at first, so the store behaves as its base class until a test adds an Id.
    QSet<qint64> failingReads;
    bool readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                       double defaultPrice) override
    {
        // Fails before touching the output arguments, so whatever the presenter passed in stays as
        // it was.
        if (failingReads.contains(id))
            return false;
        return KVFileDatabase::readStockInfo(id, info, movements, defaultPrice);
    }
};

// The pointer belongs to the shared repository and stays the same from test to test; the names are
// put in by initTestCase.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The C locale gives English month names on every machine, which the expected journal lines rely
// on.
QString today(const char *format)
{
    return QLocale::c().toString(QDate::currentDate(), QString::fromLatin1(format));
}

QStringList lines(const QString &path)
{
    // Skipping empty parts drops the piece after the last line break, so the list's size is the
    // number of written lines.
    return QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts);
}

// The order differs from the constructor's: balance comes before waste and price here, so that
// most calls can leave out the last two.
StockInOut movement(qint64 id, int daysAgo, double in, double out, double balance,
                    double waste = 0.0, double price = 0.0)
{
    // Dates count back from today because the yearly use depends on the current date; the fixed
    // hour keeps movements on their intended day.
    return StockInOut(id, QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(10, 0)), in, out,
                      price, waste, balance, QStringLiteral("ref"));
}

} // namespace

class TestStockPresenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<KVFileRMService> materials;
    // Owned here, while the code under test gets the bare pointer through setKvDatabase, so that
    // pointer must be cleared before this is destroyed.
    std::unique_ptr<StockStore> stock;
    std::unique_ptr<QStandardItemModel> list;
    // Made without a parent and deleted by cleanup; the guarded pointer turns null then.
    QPointer<StockPresenter> presenter;
    // Requests belong to others and may be gone after their answer; guarded pointers let
    // takeRequest step over those.
    QList<QPointer<Request>> requests;
    // Each change of the two global flags is recorded in order. A single true means a dialog was
    // asked for once.
    QList<bool> addStockIn, addStockOut;

    QString stockDir() const { return dir->filePath("Stock"); }
    QString docDir() const { return dir->filePath("Documents/Stock"); }
    StockDataModel *grid() const
    {
        return qobject_cast<StockDataModel *>(presenter->model("StockData"));
    }
    StockInOutModel *journal() const
    {
        return qobject_cast<StockInOutModel *>(presenter->model("StockInOut"));
    }
    StockFormulasModel *pending() const
    {
        return qobject_cast<StockFormulasModel *>(presenter->model("StockFormulas"));
    }
    QString own(const char *name) const { return presenter->value(name)->toString(); }

    // Saves the material and gives it a row in the list, with its Id under the role that select
    // searches. The saved record is returned because formulas need it as an ingredient.
    RawMaterial add(qint64 id, const QString &name, double price, const QString &stockRef = "",
                    const QString &class2 = "FA", bool hidden = false)
    {
        const RawMaterial saved
            = saveStockMaterial(*materials, id, name, price, stockRef, class2, hidden);
        QStandardItem *item = new QStandardItem(name);
        item->setData(id, 457);
        list->appendRow(item);
        return saved;
    }

    void writeStock(qint64 id, const StockInfo &info, const QList<StockInOut> &moves)
    {
        // The stock files also take the material's name and code, so add must have run for this Id
        // first.
        const RawMaterial m = materials->materialById(id);
        QVERIFY(stock->writeStockInfo(id, info, moves, m.Name, m.stockCode()));
    }

    StockInfo readStock(qint64 id, QList<StockInOut> *moves = nullptr)
    {
        // Reads through the store and not from the presenter, so the result shows what has reached
        // the disk. Amounts come back in the unit displayed at that moment.
        StockInfo info;
        QList<StockInOut> read;
        stock->readStockInfo(id, info, read, 0.0);
        if (moves)
            *moves = read;
        return info;
    }

    // A failure in this helper leaves just the helper; QtTest marks the test as failed, but the
    // caller's next lines still run.
    void select(qint64 id)
    {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->item(row)->data(457).toLongLong() == id) {
                presenter->onSelectedMaterial(list->index(row, 0));
                return;
            }
        }
        QFAIL("no such row");
    }

    // Answers the oldest open request of the kind.
    Request *takeRequest(int kind)
    {
        for (int n = 0; n < requests.size(); ++n) {
            Request *r = requests.at(n);
            if (r && r->kind == kind) {
                // Removed from the list before it is returned, so a second call finds the next
                // request and a test can check that none is left.
                requests.removeAt(n);
                return r;
            }
        }
        return nullptr;
    }

    // Does what the dialog does when it is confirmed: fill in the three values, then lower the
    // flag. The flag has to come last because lowering it triggers the booking with whatever the
    // values hold. Quantity and price are in the displayed unit, and no call of onIn or onOut is
    // needed before.
    void book(bool in, double quantity, double price, const QString &reference = "REF")
    {
        *presenter->value("StockQuantity") = quantity;
        *presenter->value("StockPrice") = price;
        *presenter->value("StockReference") = reference;
        *global(in ? "AddStockIn" : "AddStockOut") = false;
    }

private slots:
    void initTestCase()
    {
        // The presenter and the helpers look these up by name, so they have to exist before the
        // first presenter is made.
        for (const char *name : { "StockDir", "StockDocDir", "TextColor", "PriceFactor",
                                  "CurrencySign", "Status", "StockMaterial", "AddStockIn",
                                  "AddStockOut", "StockFormula", "StockSummaryMessage",
                                  "StockSummaryFile", "Initialized2", "Error", "ErrorCaption" }) {
            auto *v = new Value(QString());
            v->setObjectName(name);
            Singleton<ValueRepository>::instance()->insert(name, v);
        }
        // Connected once, since the values live as long as the repository; init only empties the
        // recorded lists.
        connect(global("AddStockIn"), qOverload<bool>(&Value::valueChanged), this,
                [this](bool b) { addStockIn << b; });
        connect(global("AddStockOut"), qOverload<bool>(&Value::valueChanged), this,
                [this](bool b) { addStockOut << b; });
    }

    // The order matters: units, materials and store first, then the global values, then the
    // presenter, which reads all of them as it starts.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath("Stock");
        // The units are shared by the whole process, and some tests switch them; without this a
        // later test would start in kilograms.
        useGramsAtRateOne();
        materials = openMaterialsIn(dir->path());
        stock = std::make_unique<StockStore>(QString(), stockDir(), QString(), QString());
        setKvDatabase(stock.get());
        list = std::make_unique<QStandardItemModel>();

        *global("StockDir") = stockDir();
        *global("StockDocDir") = docDir();
        *global("TextColor") = QStringLiteral("black");
        *global("PriceFactor") = 1;
        *global("CurrencySign") = QStringLiteral("€");
        *global("Status") = QString();
        *global("Error") = QString();
        // Emptied after the previous test's bookings, so each test sees its own flag changes and
        // nothing older.
        addStockIn.clear();
        addStockOut.clear();

        // Made by name through the factory, as a plugin of the program would be; a wrong type
        // gives null and ends the setup.
        presenter = qobject_cast<StockPresenter *>(
            Singleton<Factory<Presenter>>::instance()->create("StockPresenter", nullptr));
        QVERIFY(presenter);
        // A short delay keeps the test of the delayed pending list quick, yet long enough to see
        // the list still empty.
        presenter->setPendingListDelay(20);
        presenter->createModel("StockData:StockDataModel");
        QVERIFY(presenter->createProxyModel("StockInOut:StockInOutModel:StockInOutProxyModel"));
        QVERIFY(presenter->createProxyModel(
            "StockFormulas:StockFormulasModel:StockFormulasProxyModel"));
        // Connected before init, so that a request made while starting is caught as well and
        // thrown away with the others below.
        connect(presenter, &Presenter::request, this,
                [this](Request *r) { requests << QPointer<Request>(r); });
        presenter->init();
        // From here on, a global value set by a test reaches the presenter; book depends on it.
        Singleton<AutoConnector>::instance()->connectGlobals(presenter);
        presenter->value("SelectedMaterial");
        presenter->value("SelectedFormula");
        // The first calls the binder queues.
        QCoreApplication::processEvents();
        // Whatever the start-up asked is dropped, so takeRequest cannot hand a test an old
        // question.
        requests.clear();
    }

    void cleanup()
    {
        // The presenter goes first, while the store and the materials it works with still exist.
        // The shared pointers are cleared before their objects are destroyed, and the directory
        // goes last because the files lie in it.
        delete presenter;
        setKvDatabase(nullptr);
        setRmService(nullptr);
        stock.reset();
        materials.reset();
        list.reset();
        dir.reset();
    }

    void bindStartsEmpty()
    {
        QVERIFY(!presenter->material().isValid());
        QVERIFY(!presenter->command("In")->isEnabled());
        QVERIFY(!presenter->command("Confirm")->isEnabled());
        QCOMPARE(own("Synonym"), QStringLiteral("Select a material from the list"));
        // -1 stands for no selected formula here and in the later tests.
        QCOMPARE(presenter->selectedFormula(), qint64(-1));
    }

    void selectionLoadsStock()
    {
        // The two fields set below are changed on the returned record and not saved again. The
        // selection shows them all the same, because the record shares its data with the materials
        // service.
        RawMaterial rose = add(1, "ROSE", 2.5, "R1");
        // The names are separated by colons; the empty parts between and after them must not
        // become list items, so two items are expected.
        rose.Synonyms = QStringLiteral("a::b:");
        rose.Refer = QStringLiteral(" ");
        StockInfo info;
        info.setActualStock(7);
        writeStock(1, info, { movement(1, 30, 10, 0, 10), movement(1, 20, 0, 3, 7) });

        select(1);
        QCOMPARE(qint64(presenter->material().Id), qint64(1));
        QVERIFY(presenter->command("In")->isEnabled());
        QCOMPARE(global("StockMaterial")->toString(), QStringLiteral("ROSE"));
        QCOMPARE(own("StockRef"), QStringLiteral("R1"));
        QCOMPARE(own("MaterialPrice"), QStringLiteral("2.5000"));
        QCOMPARE(presenter->value("StockPrice")->variant().toDouble(), 2.5);
        QCOMPARE(journal()->rowCount(), 2);
        // Nothing is scheduled, so the free stock is the whole balance: 10 in less 3 out.
        QCOMPARE(presenter->value("FreeStock")->variant().toDouble(), 7.0);
        QCOMPARE(own("FreeStockColor"), QStringLiteral("red")); // below the default 1000
        // All use against the use of the last year; the one withdrawal of 3, 20 days ago, counts
        // in both.
        QCOMPARE(grid()->info().accumulatedUse(), QStringLiteral("3/3"));
        QCOMPARE(own("SynonymHtml"),
                 QStringLiteral("<html><head><body><p><b>Synonyms:</b><ul><li>a</li><li>b</li>"
                                "</ul></p></body></html>"));

        // A row whose Id the store does not know is no material.
        QStandardItem *unknown = new QStandardItem("GHOST");
        unknown->setData(999, 457);
        // The list can hold a row for which no material is saved; the selection then has to end
        // with nothing selected, not with ROSE still active.
        list->appendRow(unknown);
        presenter->onSelectedMaterial(unknown->index());
        QVERIFY(!presenter->material().isValid());
        QVERIFY(!presenter->command("Out")->isEnabled());
        // Empty text, not "0.00": with no material there is no amount to show.
        QCOMPARE(own("FreeStock"), QString());
    }

    void accumulatedUseAndMinimumLevel_data()
    {
        QTest::addColumn<QList<int>>("daysAgo");
        QTest::addColumn<QList<double>>("used");
        QTest::addColumn<double>("storedMinimum");
        QTest::addColumn<QString>("accumulated");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("written");
        // The cut-off day itself counts as older than a year.
        QTest::newRow("cut-off day") << QList<int> { 400, 365, 10 } << QList<double> { 3, 10, 5 }
                                     << 1000.0 << "18/5" << 1000.0 << false;
        QTest::newRow("day after cut-off") << QList<int> { 364 } << QList<double> { 10 } << 1000.0
                                           << "10/10" << 1000.0 << false;
        // 730 in a year is 2 a day, and the default lead time of 90 days makes 180. The level is
        // raised to that from 100, but 200 is already higher and is left alone.
        QTest::newRow("raised to 180") << QList<int> { 30 } << QList<double> { 730 } << 100.0
                                       << "730/730" << 180.0 << true;
        QTest::newRow("200 stays") << QList<int> { 30 } << QList<double> { 730 } << 200.0
                                   << "730/730" << 200.0 << false;
    }

    void accumulatedUseAndMinimumLevel()
    {
        QFETCH(QList<int>, daysAgo);
        QFETCH(QList<double>, used);
        QFETCH(double, storedMinimum);
        QFETCH(QString, accumulated);
        QFETCH(double, minimum);
        QFETCH(bool, written);
        add(1, "ROSE", 1, "R1");
        StockInfo info;
        info.setMinimumStockLevel(storedMinimum);
        info.setWeighingAdjustment(0);
        // A purchase older than the year covers all the withdrawals. It is no use itself, so it
        // stays out of both figures.
        QList<StockInOut> moves { movement(1, 500, 5000, 0, 5000) };
        double balance = 5000;
        for (int n = 0; n < daysAgo.size(); ++n) {
            // Every stored balance follows from the one before, so the loaded journal is
            // consistent.
            balance -= used.at(n);
            moves << movement(1, daysAgo.at(n), 0, used.at(n), balance);
        }
        writeStock(1, info, moves);
        const QString file = stockDir() + "/STK1.KVS";
        QFile before(file);
        // The whole file is kept as bytes before the selection, which is the step that may write.
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        select(1);
        QCOMPARE(grid()->info().accumulatedUse(), accumulated);
        QCOMPARE(grid()->info().minimumStockLevel(), minimum);
        QCOMPARE(readStock(1).minimumStockLevel(), minimum);
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Compares contents, not times: the file must change when the level was raised and be byte
        // for byte the same otherwise, so looking at a material does not rewrite it.
        QCOMPARE(after.readAll() != bytes, written);
    }

    void dilutionPrice_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("status");
        // A tenth of the solute at 50 and nine tenths of the solvent at 2 give 5 + 1.8 = 6.8. A
        // stored 5 lies below that and is raised; a stored 8 lies above and is kept.
        QTest::newRow("raised") << 5.0 << 6.8 << "red" << "Price updated, old value was 5";
        QTest::newRow("above") << 8.0 << 8.0 << "blue" << "SOL 10% in DPG not found in pending formulas";
    }

    void dilutionPrice()
    {
        QFETCH(double, stored);
        QFETCH(double, price);
        QFETCH(QString, colour);
        QFETCH(QString, status);
        add(1, "SOL", 50, "S1");
        // "DPG" in the dilution's name has to lead to this material, as the dilutent record
        // checked below shows.
        add(103, "Dipropylene Glycol", 2, "0ZW00165", "ZA");
        add(2, "SOL 10% in DPG", stored, "S2");
        add(3, "PLAIN", 1, "P3");

        select(2);
        // The new price is saved with the material itself, not just displayed.
        QVERIFY(std::fabs(double(materials->materialById(2).ArtPrice) - price) < 1e-9);
        QCOMPARE(own("MaterialPriceColor"), colour);
        QCOMPARE(own("Status"), status);
        if (colour == "red")
            QVERIFY(std::fabs(grid()->info().priceForCalculations() - 6.8) < 1e-9);
        // The percentage is taken from the name; a fresh record would say 100.
        QCOMPARE(grid()->info().solutePercent(), 10.0);
        QCOMPARE(grid()->info().dilutentRecord(), QStringLiteral("Dipropylene Glycol"));

        select(3);
        // A material that is no dilution gets the normal text colour back, whatever the one before
        // it left.
        QCOMPARE(own("MaterialPriceColor"), QStringLiteral("black"));
    }

    void editedGridIsStoredBeforeTheNextMaterial()
    {
        add(1, "ROSE", 1, "R1");
        add(2, "JASMIN", 1, "J2");
        select(1);
        QVERIFY(grid()->setData(grid()->index(StockDataModel::MinimumStockLevelRow, 0), 321.0));
        // Stored at once, before anything else happens.
        QCOMPARE(readStock(1).minimumStockLevel(), 321.0);
        select(2);
        // Read a second time because changing the selection may store too; it must neither undo
        // the edit nor write it to the wrong material.
        QCOMPARE(readStock(1).minimumStockLevel(), 321.0);
        QCOMPARE(grid()->info().minimumStockLevel(), 1000.0);
        // Looking at a material without stock data shows defaults and creates no file for it.
        QVERIFY(!QFile::exists(stockDir() + "/STK2.KVS"));
    }

    void unitChangeKeepsUnstoredEdits()
    {
        add(1, "ROSE", 1, "R1");
        writeStock(1, StockInfo(), { movement(1, 3, 40, 0, 40) });
        select(1);
        QVERIFY(grid()->setData(grid()->index(StockDataModel::MinimumStockLevelRow, 0), 500.0));
        // 500 g typed while grams were shown stay 500 g when kilograms are shown.
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("kg"));
        // The grid is loaded again in the new unit: 500 g reads as 0.5 kg, and the 40 g in the
        // journal as 0.04.
        QCOMPARE(grid()->info().minimumStockLevel(), 0.5);
        QCOMPARE(journal()->lastBalance(), 0.04);
        // Back to grams before reading, since the store converts to the displayed unit; a double
        // conversion would show as 0.5 or 500000.
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("g"));
        QCOMPARE(readStock(1).minimumStockLevel(), 500.0);
        QCOMPARE(readStock(1).actualStock(), 40.0);
    }

    void journalEditStoresTheBalance_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("actual");
        // Taking out all 50 leaves exactly 0. That is a real result and must replace the old 40,
        // not be passed over as if no balance were there.
        QTest::newRow("use edited to all of it") << int(StockInOutModel::OutColumn) << 50.0 << 0.0;
        QTest::newRow("stock check counts 0") << int(StockInOutModel::BalanceColumn) << 0.0 << 0.0;
        QTest::newRow("stock check counts 25") << int(StockInOutModel::BalanceColumn) << 25.0 << 25.0;
        // Without the purchase, the use of 10 leaves -10; a negative balance is stored as it is.
        QTest::newRow("purchase edited to 0") << int(StockInOutModel::InColumn) << 0.0 << -10.0;
    }

    void journalEditStoresTheBalance()
    {
        QFETCH(int, column);
        QFETCH(double, typed);
        QFETCH(double, actual);
        add(1, "ROSE", 1, "R1");
        StockInfo info;
        info.setActualStock(40);
        writeStock(1, info, { movement(1, 5, 50, 0, 50), movement(1, 3, 0, 10, 40) });
        select(1);
        // The purchase is the first row and the withdrawal the second; a purchase edit goes to the
        // former, the other cases to the latter.
        const int row = column == StockInOutModel::InColumn ? 0 : 1;
        QVERIFY(journal()->setData(journal()->index(row, column), typed));
        QCOMPARE(journal()->lastBalance(), actual);
        // Stored at once with the balance the journal ends in, 0 included.
        QCOMPARE(readStock(1).actualStock(), actual);
        // Selecting again reloads from disk, so the grid shows the stored amount and not one left
        // in memory.
        select(1);
        QCOMPARE(grid()->info().actualStock(), actual);
    }

    void failedReadDropsTheMaterial()
    {
        add(1, "ROSE", 1, "R1");
        add(2, "JASMIN", 1, "J2");
        writeStock(1, StockInfo(), { movement(1, 3, 40, 0, 40) });
        // Set after the files of the first material were written; only reads of the second one
        // fail.
        stock->failingReads << 2;
        select(1);
        // The first material has to be loaded with a movement, or there would be nothing that
        // could leak into the second.
        QCOMPARE(journal()->rowCount(), 1);

        select(2);
        QCOMPARE(own("Status"), QStringLiteral("Couldn't load info for current material"));
        QCOMPARE(journal()->rowCount(), 0);
        QCOMPARE(grid()->info().actualStock(), 0.0);
        QVERIFY(!presenter->material().isValid());
        QVERIFY(!presenter->command("In")->isEnabled());
        // Nothing of ROSE reaches JASMIN's files.
        emit journal()->modified();
        // The journal's signal and the booking slot are two ways to a write. With no material
        // selected, both must end without creating a file.
        presenter->onAddStockIn(false);
        QVERIFY(!QFile::exists(stockDir() + "/STK2.KVS"));
        QVERIFY(!QFile::exists(stockDir() + "/InOut2.KVS"));
    }

    void inAndOut_data()
    {
        QTest::addColumn<QString>("stockRef");
        QTest::addColumn<bool>("asksCode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("direction"); // "in", "out", "asked": dialog left open
        QTest::addColumn<double>("startBalance"); // NaN: no movement before
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("weighing");
        QTest::addColumn<double>("minimumUse");
        QTest::addColumn<QString>("codeAfter");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("average");
        QTest::addColumn<int>("movementsAfter");
        // Marks a material with no movement. NaN is not equal even to itself, so the test has to
        // ask with isnan.
        const double none = std::nan("");
        // An empty answer makes the presenter build a code: "#", the material's second class "FB"
        // and the Id 42 filled up to five digits.
        QTest::newRow("empty answer") << "" << true << "" << "in" << none << 10.0 << 3.0 << 1.0 << 0.1
                                      << "#FB00042" << 10.0 << 3.0 << 1;
        QTest::newRow("typed code") << "" << true << "123456789" << "out" << 50.0 << 10.0 << 3.0 << 0.0
                                    << 0.0 << "123456789" << 40.0 << 2.0 << 2;
        // The average is weighted by amount: (20 * 2 + 10 * 3) / 30 = 7 / 3.
        QTest::newRow("average") << "C1" << false << QString() << "in" << 20.0 << 10.0 << 3.0 << 1.0 << 0.1
                                 << "C1" << 30.0 << 7.0 / 3.0 << 2;
        // A negative balance counts by its size in the average: (5 * 2 + 10 * 3) / 15 = 40 / 15.
        // The balance itself is simply -5 + 10 = 5.
        QTest::newRow("negative balance") << "C1" << false << QString() << "in" << -5.0 << 10.0 << 3.0
                                          << 1.0 << 0.1 << "C1" << 5.0 << 40.0 / 15.0 << 2;
        // Nothing in stock and nothing added would divide by 0. The average stays 2, and the
        // movement is booked all the same.
        QTest::newRow("nothing to average") << "C1" << false << QString() << "in" << 0.0 << 0.0 << 3.0
                                            << 1.0 << 0.1 << "C1" << 0.0 << 2.0 << 2;
        // The waste is 1 percent of 100 plus the minimum of 0.1, so 200 - 100 - 1.1 = 98.9 is
        // left. Taking stock out leaves the average alone.
        QTest::newRow("waste") << "C1" << false << QString() << "out" << 200.0 << 100.0 << 3.0 << 1.0
                               << 0.1 << "C1" << 98.9 << 2.0 << 2;
        QTest::newRow("out to zero") << "C1" << false << QString() << "out" << 10.0 << 10.0 << 3.0 << 0.0
                                     << 0.0 << "C1" << 0.0 << 2.0 << 2;
        QTest::newRow("dialog left open") << "C1" << false << QString() << "asked" << 20.0 << 10.0 << 3.0
                                          << 1.0 << 0.1 << "C1" << 20.0 << 2.0 << 1;
    }

    void inAndOut()
    {
        QFETCH(QString, stockRef);
        QFETCH(bool, asksCode);
        QFETCH(QString, answer);
        QFETCH(QString, direction);
        QFETCH(double, startBalance);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, weighing);
        QFETCH(double, minimumUse);
        QFETCH(QString, codeAfter);
        QFETCH(double, balance);
        QFETCH(double, average);
        QFETCH(int, movementsAfter);

        add(42, "ROSE", 2, stockRef, "FB");
        StockInfo info;
        info.setAveragePrice(2);
        // Differs from every balance in the table, so the check on the stored amount can tell
        // whether booking replaced it with the journal's balance.
        info.setActualStock(99);
        info.setWeighingAdjustment(weighing);
        info.setMinimumStockUse(minimumUse);
        // The start balance is made by one movement, as a purchase if positive and as a withdrawal
        // if negative.
        if (!std::isnan(startBalance))
            writeStock(42, info,
                       { movement(42, 5, qMax(startBalance, 0.0), qMax(-startBalance, 0.0),
                                  startBalance) });
        else
            writeStock(42, info, {});
        select(42);

        // "asked" takes the path of a purchase and stops before booking.
        const bool in = direction != "out";
        in ? presenter->onIn() : presenter->onOut();
        // A text request is expected exactly when the material has no stock code; with one, the
        // dialog is opened straight away.
        Request *question = takeRequest(Request::Text);
        QCOMPARE(question != nullptr, asksCode);
        if (question) {
            QCOMPARE(question->caption(), QStringLiteral("No Stock Number"));
            question->accept(answer);
        }
        // The code is saved as soon as the question is answered, before any quantity is booked.
        QCOMPARE(QString(materials->materialById(42).StockRef6), codeAfter);
        // The flag becomes true once, after the answer if there was a question. That is what opens
        // the dialog.
        QCOMPARE(in ? addStockIn : addStockOut, QList<bool> { true });
        if (direction != "asked")
            book(in, quantity, price);

        QList<StockInOut> moves;
        const StockInfo stored = readStock(42, &moves);
        QCOMPARE(moves.size(), movementsAfter);
        // With the dialog still open nothing is written, so the 99 stays on disk although the last
        // movement says 20.
        const double actual = direction == "asked" ? 99.0 : balance;
        QVERIFY2(std::fabs(stored.actualStock() - actual) < 1e-9,
                 qPrintable(QString::number(stored.actualStock())));
        QVERIFY(std::fabs(moves.last().balance() - balance) < 1e-9);
        QVERIFY2(std::fabs(stored.averagePrice() - average) < 1e-4,
                 qPrintable(QString::number(stored.averagePrice())));
        // The free stock follows the last balance of the journal, even in the case where the
        // stored amount is still 99.
        QVERIFY(std::fabs(presenter->value("FreeStock")->variant().toDouble() - balance) < 1e-9);
        if (direction == "out") {
            const double waste = weighing * quantity / 100 + minimumUse;
            QVERIFY(std::fabs(moves.last().waste() - waste) < 1e-9);
            QCOMPARE(moves.last().stockOut(), quantity);
        } else if (direction == "in") {
            // The last purchase price is the price paid, not the average.
            QCOMPARE(stored.priceLastPurchase(), price);
        }
    }

    void noMaterialNoMovement()
    {
        // A refused purchase puts its message into the global error; neither direction may ask for
        // a code or open a dialog.
        presenter->onIn();
        QCOMPARE(global("Error")->toString(), QStringLiteral("Choose a material first"));
        presenter->onOut();
        QVERIFY(requests.isEmpty());
        QVERIFY(addStockIn.isEmpty() && addStockOut.isEmpty());
    }

    void priceIsStoredPerStoredUnit()
    {
        // Shown in kilograms, stored in grams: 3 a kilogram is 0.003 a gram.
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("kg"));
        // 0.002 a gram is shown as 2 a kilogram.
        add(1, "ROSE", 0.002, "R1");
        select(1);
        QCOMPARE(own("MaterialPrice"), QStringLiteral("2.0000"));
        book(true, 2, 3);
        QList<StockInOut> moves;
        const StockInfo stored = readStock(1, &moves);
        QCOMPARE(moves.size(), 1);
        QVERIFY(std::fabs(stored.averagePrice() - 0.003) < 1e-12);
        QVERIFY(std::fabs(stored.priceLastPurchase() - 0.003) < 1e-12);
        // Kilograms are still displayed, so the store returns 2; after the switch at the end the
        // same stock reads 2000.
        QCOMPARE(moves.first().stockIn(), 2.0);
        // The movement keeps its price of a gram, and the journal grid shows it.
        QVERIFY(std::fabs(moves.first().price() - 0.003) < 1e-12);
        // The movement is loaded again from disk, so the price in the grid is the stored one.
        select(1);
        QCOMPARE(journal()->index(0, 3).data().toString(), QStringLiteral("0.003"));
        // The journal gives the price of 1000 stored units, a kilogram.
        QCOMPARE(lines(StockPresenter::journalPath()).at(0).section(", ", 6, 6),
                 QStringLiteral("€/kg"));
        QCOMPARE(lines(StockPresenter::journalPath()).at(1).section(", ", 6, 6),
                 QStringLiteral("3.00"));
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("g"));
        QCOMPARE(readStock(1).actualStock(), 2000.0);
    }

    void dilutionAverages()
    {
        add(10, "X", 1, "X10");
        // Begins with the name of the material bought below; its dilution must not be taken for a
        // dilution of "X".
        add(11, "X OXIDE", 1, "X11");
        add(103, "Dipropylene Glycol", 2, "0ZW00165", "ZA");
        add(20, "X 10% in DPG", 1, "D20");
        // The percentage is written in several ways: with a blank before the sign, with a decimal
        // point and with a decimal comma.
        add(21, "X 25 % in DPG", 1, "D21");
        add(22, "X 0.1% in DPG", 1, "D22");
        add(23, "X 12,5% in DPG", 1, "D23");
        add(24, "X OXIDE 10% in DPG", 1.5, "D24");
        StockInfo dpg;
        dpg.setAveragePrice(2);
        writeStock(103, dpg, {});

        select(10);
        book(true, 10, 3);
        // No stock was there before, so the first purchase sets the average to its own price.
        QCOMPARE(readStock(10).averagePrice(), 3.0);
        // Each dilution mixes the two averages by its share: at 25 percent, 0.75 * 2 + 0.25 * 3 =
        // 2.25.
        const QList<QPair<qint64, double>> expected {
            { 20, 0.9 * 2 + 0.1 * 3 },     { 21, 0.75 * 2 + 0.25 * 3 },
            { 22, 0.999 * 2 + 0.001 * 3 }, { 23, 0.875 * 2 + 0.125 * 3 },
        };
        for (const auto &e : expected) {
            const double average = readStock(e.first).averagePrice();
            QVERIFY2(std::fabs(average - e.second) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2").arg(e.first).arg(average)));
        }
        // No file at all for the dilution of the other material: it was not touched, not merely
        // left with the same value.
        QVERIFY(!QFile::exists(stockDir() + "/STK24.KVS"));
        // The purchased material is on show again.
        QCOMPARE(qint64(presenter->material().Id), qint64(10));
        // Updating the dilutions goes through other materials' stock data, so the grid is checked
        // for the average of the one still selected.
        QCOMPARE(grid()->info().averagePrice(), 3.0);
    }

    void journalFile()
    {
        // Commas in name, code and reference would add columns to the journal. The name gets "-"
        // for them, the other two get "_".
        add(7, "ROSE OIL, BULGARIAN", 1, "R,7");
        select(7);
        book(true, 12.5, 0.0321, "PO 1, box 2");
        // One file a month, named by year and month, so the expected path is built from today's
        // date.
        const QString path = docDir() + "/STOK" + today("yyMM") + ".csv";
        QCOMPARE(StockPresenter::journalPath(), path);
        QStringList written = lines(path);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0),
                 QStringLiteral("Date, Raw Material Name, Stock Reference, Stock In, Stock OUT, "
                                "Reference, €/kg, Balance g, id"));
        // The price is that of 1000 stored units: 0.0321 a gram becomes 32.10.
        QCOMPARE(written.at(1), today("dd-MMM-yy")
                                    + ", ROSE OIL- BULGARIAN, R_7, 12.50, , PO 1_ box 2, 32.10, "
                                      "12.50, 7");

        *presenter->value("StockPrice") = 0.0;
        // 12.5 less 2 and less the default waste of 2 * 1 / 100 + 0.1 = 0.12 leaves 10.38. The
        // price of 0 gives an empty column.
        book(false, 2, 0, "used");
        written = lines(path);
        // One line more and still a single header: the header is written just when the file is
        // new.
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.at(2).section(", ", 1), QStringLiteral(
            "ROSE OIL- BULGARIAN, R_7, , 2.00, used, , 10.38, 7"));
    }

    // The price column holds the price of 1000 stored units; its header names
    // the unit that makes, or says 1000 of the stored unit.
    void journalHeaderNamesThePriceUnit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("figure");
        QTest::newRow("grams") << "g" << 0.12 << "€/kg" << "120.00";
        QTest::newRow("millilitres") << "ml" << 0.05 << "€/l" << "50.00";
        // 4.5 * 1000 = 4500. No known unit equals 1000 kilograms, so the header spells the amount
        // out; for grams and millilitres it can name the kilogram and the litre.
        QTest::newRow("kilograms") << "kg" << 4.5 << "€/1000 kg" << "4500.00";
        QTest::newRow("pounds") << "lb" << 2.0 << "€/1000 lb" << "2000.00";
    }
    void journalHeaderNamesThePriceUnit()
    {
        QFETCH(QString, stored);
        QFETCH(double, price);
        QFETCH(QString, header);
        QFETCH(QString, figure);
        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        // The third argument is the size in the base unit of its kind; the litre at 1000 is what
        // lets the price of millilitres be headed by "l".
        units->addUnit("ml", "milliliters", 1, "volume");
        units->addUnit("l", "liters", 1000, "volume");
        units->addUnit("lb", "pounds", 453.59237, "weight");
        // The stored unit is switched before the material and its stock are written, so price and
        // balance are in that unit from the start.
        QVERIFY(units->setStoredUnit(stored));
        units->setDisplayedUnit(stored);
        add(3, "VANILLIN", 1, "V3");
        select(3);
        book(true, 1, price);
        const QStringList written = lines(StockPresenter::journalPath());
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).section(", ", 6, 6), header);
        QCOMPARE(written.at(0).section(", ", 7, 7), "Balance " + stored);
        QCOMPARE(written.at(1).section(", ", 6, 6), figure);
        // The stored unit is shared by the whole process and would otherwise stay changed.
        useGramsAtRateOne();
    }

    void summary()
    {
        add(1, "ROSE, RED", 2, "R1");
        // Three materials must stay out of the summary: this one has a last balance of 0, the next
        // is hidden although it has stock, and the last has no movements.
        add(2, "EMPTY", 3, "E2");
        add(3, "BINNED", 4, "B3", "FA", true);
        add(4, "NONE", 5, "N4");
        writeStock(1, StockInfo(), { movement(1, 3, 5, 0, 5) });
        writeStock(2, StockInfo(), { movement(2, 3, 5, 0, 5), movement(2, 2, 0, 5, 0) });
        writeStock(3, StockInfo(), { movement(3, 3, 5, 0, 5) });
        // Making the summary reads other materials' stock. One without stock is selected so that
        // anything left over in the journal would show.
        select(4);

        presenter->onSummary();
        Request *question = takeRequest(Request::Question);
        QVERIFY(question);
        // The file is named by the day, so a second summary on the same day meets the first.
        const QString path = docDir() + "/SY" + today("ddMMyy") + ".csv";
        QCOMPARE(question->text(),
                 QStringLiteral("Produce a summary of the stock in file:\n") + path + "?");
        question->accept();
        // The value is balance times price, 5 * 2 = 10, and the comma in the name is replaced
        // because commas separate the columns.
        QCOMPARE(lines(path),
                 QStringList { "ROSE- RED,RM Balance =,5, RM Price/gramm =,2, RM Value =,10" });
        QCOMPARE(global("StockSummaryFile")->toString(), path);
        QCOMPARE(global("StockSummaryMessage")->toString(),
                 QStringLiteral("Summary of stock generated"));
        QCOMPARE(qint64(presenter->material().Id), qint64(4));
        QCOMPARE(journal()->rowCount(), 0);

        writeStock(2, StockInfo(), { movement(2, 3, 8, 0, 8) });
        // Called directly, without the question. Two lines afterwards mean that the file was
        // replaced and not appended to.
        presenter->saveSummary();
        QStringList second = lines(path);
        // Sorted here because the order of the materials in the file is not part of what is
        // checked.
        second.sort();
        QCOMPARE(second, QStringList({ "EMPTY,RM Balance =,8, RM Price/gramm =,3, RM Value =,24",
                                       "ROSE- RED,RM Balance =,5, RM Price/gramm =,2, RM Value =,10" }));
    }

    void reset_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("backupBlocked");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("deleted");
        // The phrase has to match exactly, capitals and blanks included; these rows each spoil it
        // in one way and must delete nothing.
        QTest::newRow("lower case") << "i have been warned" << false << "Stock reset cancelled."
                                    << false;
        QTest::newRow("blank before") << " I HAVE BEEN WARNED" << false
                                      << "Stock reset cancelled." << false;
        QTest::newRow("blank after") << "I HAVE BEEN WARNED " << false
                                     << "Stock reset cancelled." << false;
        QTest::newRow("phrase") << "I HAVE BEEN WARNED" << false
                                << "All stock amounts has set to zero." << true;
        // The phrase is right, but without a backup the deletion must not start.
        QTest::newRow("no backup") << "I HAVE BEEN WARNED" << true
                                   << "Stock reset failed: no backup could be made, nothing was "
                                      "deleted."
                                   << false;
    }

    void reset()
    {
        QFETCH(QString, answer);
        QFETCH(bool, backupBlocked);
        QFETCH(QString, status);
        QFETCH(bool, deleted);
        *global("StockDocDir") = stockDir();
        add(1, "ROSE", 1, "R1");
        writeStock(1, StockInfo(), { movement(1, 3, 5, 0, 5) });
        // The pending list lies beside the stock files and has to survive the reset.
        QFile use(stockDir() + "/STOCKUSE.DAT");
        QVERIFY(use.open(QIODevice::WriteOnly));
        use.close();
        if (backupBlocked) {
            // A plain file takes the name of the backup directory, so the directory cannot be
            // made.
            QFile blocker(stockDir() + "/Backup");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        select(1);
        book(true, 1, 1);
        // The document directory was set to the stock directory above, so the journal lies among
        // the files being deleted and its survival means something.
        QVERIFY(QFile::exists(StockPresenter::journalPath()));

        presenter->onResetStock();
        Request *first = takeRequest(Request::Question);
        QVERIFY(first);
        QCOMPARE(first->caption(), QStringLiteral("Reset Stock"));
        // Accepting the first question raises the second; nothing is deleted until that one gets
        // the phrase.
        first->accept();
        Request *second = takeRequest(Request::Text);
        QVERIFY(second);
        QVERIFY(second->text().contains("\"I have been warned\""));
        second->accept(answer);

        QCOMPARE(own("Status"), status);
        QCOMPARE(global("Status")->toString(), status);
        // Both files of the material go together, or both stay.
        QCOMPARE(!QFile::exists(stockDir() + "/STK1.KVS"), deleted);
        QCOMPARE(!QFile::exists(stockDir() + "/InOut1.KVS"), deleted);
        QVERIFY(QFile::exists(stockDir() + "/STOCKUSE.DAT"));
        QVERIFY(QFile::exists(StockPresenter::journalPath()));
        if (deleted) {
            QVERIFY(!presenter->material().isValid());
            QCOMPARE(journal()->rowCount(), 0);
            QVERIFY(!QDir(stockDir() + "/Backup").isEmpty());
            // Selecting it anew after the reset must find no movements, neither on disk nor kept
            // in memory.
            select(1);
            QCOMPARE(journal()->rowCount(), 0);
            QCOMPARE(presenter->value("FreeStock")->variant().toDouble(), 0.0);
        } else if (!backupBlocked) {
            // A cancelled reset leaves the selection alone.
            QCOMPARE(qint64(presenter->material().Id), qint64(1));
        }
    }

    void resetRejected()
    {
        presenter->onResetStock();
        Request *first = takeRequest(Request::Question);
        QVERIFY(first);
        first->reject();
        // Declining the first question must not bring up the second.
        QVERIFY(requests.isEmpty());
        // The second step is called directly because the first was declined. Declining it leaves
        // the status empty, whereas a wrong answer would report a cancelled reset.
        presenter->resetConfirmedOnce();
        Request *second = takeRequest(Request::Text);
        QVERIFY(second);
        second->reject();
        QCOMPARE(own("Status"), QString());
    }

    void pendingList()
    {
        const RawMaterial a = add(1, "ROSE", 1, "R1");
        const RawMaterial b = add(2, "JASMIN", 1, "J2");
        add(3, "IRIS", 1, "I3");
        stock->readStockFormulas();
        const QDateTime sent(QDate(2026, 3, 5), QTime(10, 30));
        // The first and third formulas are pending and the second is done. Both ingredients of the
        // first are shared with another formula, so the counts below can go wrong if done and
        // pending are mixed up.
        QVERIFY(stock->addStockFormula(StockFormula("FIRST", { { a, 10 }, { b, 5 } }, sent, false,
                                                    false, QDateTime(), QString(), 0)));
        QVERIFY(stock->addStockFormula(
            StockFormula("DONE", { { a, 7 } }, sent.addDays(1), true, false, sent, QString(), 0)));
        QVERIFY(stock->addStockFormula(
            StockFormula("OTHER", { { b, 3 } }, sent.addDays(2), false, false, QDateTime(), QString(), 0)));

        // Both formulas with ROSE are listed, but the done one schedules nothing: of 10 and 7 just
        // the 10 counts, and 1 percent on top makes 10.1.
        select(1);
        QCOMPARE(own("Status"), QStringLiteral("ROSE found in 2 formulas"));
        QCOMPARE(pending()->rowCount(), 2);
        // Only the pending formula counts, with the weighing adjustment.
        QVERIFY(std::fabs(grid()->info().scheduledForUse() - 10.1) < 1e-9);

        select(3);
        QCOMPARE(own("Status"), QStringLiteral("IRIS not found in pending formulas"));
        // A material in no formula shows the whole list instead of an empty one.
        QCOMPARE(pending()->rowCount(), 3);

        // Emptied by hand, so the three rows below can have come only from reading the store
        // again.
        pending()->setFormulas({});
        presenter->onStockDir(QString());
        QCOMPARE(pending()->rowCount(), 3);

        pending()->setFormulas({});
        *global("Initialized2") = 1;
        // The load is put off: right after the value changes the list is still empty, and it fills
        // once the event loop runs.
        QCOMPARE(pending()->rowCount(), 0);
        QTRY_COMPARE(pending()->rowCount(), 3);

        // Selecting a row of the pending list.
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(presenter->model("StockFormulasProxy"));
        QVERIFY(proxy);
        // The proxy puts the latest formula first, so its first row is the third formula stored.
        const QModelIndex latest = proxy->index(0, 2);
        QCOMPARE(latest.sibling(0, 0).data().toString(), QStringLiteral("OTHER"));
        *presenter->value("Formula") = QStringLiteral("oth");
        // The filter ignores case: "oth" leaves OTHER.
        QCOMPARE(proxy->rowCount(), 1);
        *presenter->value("SelectedFormula") = Value(proxy->index(0, 2));
        // The number is the formula's place in the stored list, not its row in the proxy, which is
        // 0 here.
        QCOMPARE(presenter->selectedFormula(), qint64(3));
        QVERIFY(global("StockFormula")->toString().startsWith("OTHER W/S"));
        QVERIFY(presenter->command("Confirm")->isEnabled());
        QVERIFY(presenter->command("Remove")->isEnabled());
        *presenter->value("SelectedFormula") = Value(QModelIndex());
        QCOMPARE(presenter->selectedFormula(), qint64(-1));
        QVERIFY(!presenter->command("Confirm")->isEnabled());
        // An invalid index clears the selection and also lifts the name filter, so all three rows
        // are back.
        QCOMPARE(proxy->rowCount(), 3);
    }

    // The pending list as a STOCKUSE.DAT written line by line.
    void writePending(const QList<StockFormula> &formulas)
    {
        // Replaces the whole file. Formula numbers follow from the line order: the first line is
        // formula 1.
        QFile file(stockDir() + "/STOCKUSE.DAT");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const StockFormula &f : formulas)
            file.write(f.toLine().toUtf8() + '\n');
    }

    // Searches by number because sorting makes proxy rows unreliable. It takes a parameter, so
    // QtTest does not run it as a test although it stands among the slots. A formula already done
    // can be selected too.
    void selectFormula(qint64 number)
    {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(presenter->model("StockFormulasProxy"));
        QVERIFY(proxy);
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 1);
            if (index.data(StockFormulasModel::NumberRole).toLongLong() == number) {
                *presenter->value("SelectedFormula") = Value(index);
                QCOMPARE(presenter->selectedFormula(), number);
                return;
            }
        }
        QFAIL("no such formula");
    }

    void deductAndRemove()
    {
        // The loose match on "ROSE" would find ROSE OXIDE first.
        add(1, "ROSE OXIDE", 9, "RO1");
        const RawMaterial rose = add(2, "ROSE", 2.5, "R2");
        const RawMaterial linalool = add(3, "LINALOOL", 0.5, "L3");
        const RawMaterial hedione = add(4, "HEDIONE", 1.25, "H4");
        const RawMaterial iris = add(5, "IRIS", 40, "I5");
        // Has an Id and a name but is not saved, so the formula names an ingredient the materials
        // service cannot find.
        RawMaterial ghost;
        ghost.Id = 77;
        ghost.Name = QStringLiteral("GONE");
        // A rate other than 1 shows up any price that is converted twice: 2.5 is displayed as 5
        // and has to be stored as 2.5.
        Singleton<Currency>::instance()->setExchangeRate(2.0);
        const QDateTime sent(QDate(2026, 3, 5), QTime(10, 30));
        writePending({
            StockFormula("ROSE.12", { { linalool, 10 }, { hedione, 20 }, { iris, 30 } }, sent,
                         false, false, QDateTime(), QString(), 0),
            StockFormula("ROSE.13", { { linalool, 5 }, { ghost, 2 } }, sent.addDays(1), false,
                         false, QDateTime(), QString(), 0),
            StockFormula("NOSUCH.1", { { iris, 4 } }, sent.addDays(2), false, false, QDateTime(),
                         QString(), 0),
            StockFormula("LEFT.1", { { iris, 1 } }, sent.addDays(3), false, false, QDateTime(),
                         QString(), 0),
        });
        // The file was written behind the presenter's back, so it has to be told to read the
        // directory again.
        presenter->onStockDir(QString());
        QCOMPARE(pending()->rowCount(), 4);

        selectFormula(1);
        const QString line = global("StockFormula")->toString();
        QVERIFY(line.startsWith("ROSE.12 W/S"));
        presenter->onConfirm();
        Request *question = takeRequest(Request::Question);
        QVERIFY(question);
        QCOMPARE(question->caption(), QStringLiteral("Deduct Stock?"));
        QCOMPARE(question->text(), line);
        // Accepting runs the whole deduction at once: the ingredients go out, the batch comes in
        // and the line is marked.
        question->accept();

        auto booked = [this](qint64 id) {
            QList<StockInOut> moves;
            readStock(id, &moves);
            return moves;
        };
        // Id, in, out and price. The batch ROSE.12 is booked under ROSE, without the number after
        // the dot, with the sum of its ingredients: 10 + 20 + 30 = 60.
        const QList<std::tuple<qint64, double, double, double>> expected {
            { 3, 0, 10, 0.5 }, { 4, 0, 20, 1.25 }, { 5, 0, 30, 40 }, { 2, 60, 0, 2.5 } };
        for (const auto &[id, in, out, price] : expected) {
            const QList<StockInOut> moves = booked(id);
            QCOMPARE(moves.size(), 1);
            QCOMPARE(moves.at(0).stockIn(), in);
            QCOMPARE(moves.at(0).stockOut(), out);
            // The stored price, not converted a second time by the rate.
            QVERIFY2(std::fabs(moves.at(0).price() - price) < 1e-9, qPrintable(QString::number(id)));
            // Each movement carries the formula's line as its reference, so the stock history
            // leads back to the batch.
            QCOMPARE(moves.at(0).reference(), line);
        }
        // The name that merely begins with ROSE gets nothing.
        QVERIFY(booked(1).isEmpty());
        const QStringList journalLines = lines(docDir() + "/STOK" + today("yyMM") + ".csv");
        QCOMPARE(journalLines.size(), 5); // the header and four movements
        for (int n = 1; n < journalLines.size(); ++n)
            QVERIFY(journalLines.at(n).contains(line));
        // "&&" at the start marks a line as done. The line stays in the file, so the numbers of
        // the others do not shift.
        QVERIFY(lines(stockDir() + "/STOCKUSE.DAT").at(0).startsWith("&&"));
        QCOMPARE(qint64(presenter->material().Id), qint64(2));
        // The window names the batch on show, its code and its price.
        QCOMPARE(own("DisplayedMaterial"), QStringLiteral("ROSE"));
        QCOMPARE(global("StockMaterial")->toString(), QStringLiteral("ROSE"));
        QCOMPARE(own("StockRef"), QStringLiteral("R2"));
        QCOMPARE(own("MaterialPrice"), QStringLiteral("5.0000"));
        QVERIFY(presenter->command("In")->isEnabled());
        // The deducted formula is no longer selected and Confirm is disabled, which keeps a second
        // click from booking it again.
        QCOMPARE(presenter->selectedFormula(), qint64(-1));
        QVERIFY(!presenter->command("Confirm")->isEnabled());
        QVERIFY(pending()->flags(pending()->index(0, 0)) & Qt::ItemNeverHasChildren);

        // A second Confirm of the same batch books nothing.
        selectFormula(1);
        // Called without the question, so the refusal has to come from the deduction itself and
        // not from the disabled command.
        presenter->deduct();
        QCOMPARE(own("Status"), QStringLiteral("Formula ROSE.12 is no longer pending"));
        QCOMPARE(booked(3).size(), 1);
        QCOMPARE(lines(docDir() + "/STOK" + today("yyMM") + ".csv").size(), 5);
        // A done formula cannot be removed either: the mark stays "&&" and does not turn into the
        // one for removed lines.
        presenter->removeFormula(1, "late");
        QVERIFY(lines(stockDir() + "/STOCKUSE.DAT").at(0).startsWith("&&"));
        // A number beyond the end of the list gets the same answer as a formula already done.
        presenter->removeFormula(99, "none");
        QCOMPARE(own("Status"), QStringLiteral("Formula 99 is no longer pending"));

        // An ingredient the store does not know is skipped and named.
        selectFormula(2);
        presenter->deduct();
        QVERIFY2(own("Status").contains("#77") || own("Status").contains("GONE"),
                 qPrintable(own("Status")));
        // The known ingredient and the batch are booked as usual, so each has a second movement;
        // the unknown Id gets no movement.
        QCOMPARE(booked(3).size(), 2);
        QVERIFY(booked(77).isEmpty());
        QCOMPARE(booked(2).size(), 2);

        // No material for the batch: the ingredients go out, nothing comes in.
        selectFormula(3);
        presenter->deduct();
        QVERIFY2(own("Status").contains(
                     "No material named NOSUCH: the compounded batch was not taken into stock"),
                 qPrintable(own("Status")));
        QCOMPARE(booked(5).size(), 2);
        QCOMPARE(booked(5).at(1).stockOut(), 4.0);
        // The formula counts as done even though no batch came in.
        QVERIFY(lines(stockDir() + "/STOCKUSE.DAT").at(2).startsWith("&&"));
        // The material on show before stays on show, as the window names it.
        QCOMPARE(qint64(presenter->material().Id), qint64(2));
        QCOMPARE(own("DisplayedMaterial"), QStringLiteral("ROSE"));
        // The ingredients were booked while ROSE was on show; its journal must have kept its own
        // rows.
        QCOMPARE(journal()->rowCount(), booked(2).size());

        // Removing with the default answer.
        selectFormula(4);
        presenter->onRemove();
        Request *reason = takeRequest(Request::Text);
        QVERIFY(reason);
        QCOMPARE(reason->caption(), QStringLiteral("Remove LEFT.1 from Pending File"));
        // The request comes with a reason filled in, which the next step sends back unchanged, as
        // a user pressing OK would.
        QCOMPARE(reason->value.toString(), QStringLiteral("Formula Not Made"));
        reason->accept(reason->value);
        const QString removed = lines(stockDir() + "/STOCKUSE.DAT").at(3);
        // "&!" marks a removed formula, as against "&&" for a deducted one, and the reason is kept
        // in the line.
        QVERIFY2(removed.startsWith("&!") && removed.contains("Formula Not Made"),
                 qPrintable(removed));
        // Removing books nothing: IRIS still has the two movements from the earlier deductions.
        QCOMPARE(booked(5).size(), 2);
        QCOMPARE(presenter->selectedFormula(), qint64(-1));
        // The rate is shared by the whole process, so it is put back.
        Singleton<Currency>::instance()->setExchangeRate(1.0);
    }
};

BRELVIK_TEST_MAIN(TestStockPresenter)
#include "tst_stockpresenter.moc"
