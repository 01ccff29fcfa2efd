// The two slow paths of the stock window, each beside the store work it is
// built on (the baseline, in the same process):
// - the summary over 5,000 materials with stock files (aim: under 5 s),
//   against reading those 5,000 pairs of stock files alone;
// - selecting a material while the stock-formulas file holds 5,000 formulas
//   of ten ingredients (aim: under 100 ms), against reading that material's
//   two stock files alone.

#include "KVFileDatabase.h"
#include "KVFileRMService.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockFormula.h"
#include "StockPresenter.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int MaterialCount = 5000;
constexpr int FormulaCount = 5000;
constexpr int Ingredients = 10;

// Builds everything the four benchmarks share, in the order its parts need one another: values,
// the two stores, materials, stock files, formulas file, presenter. The temporary folder is the
// first member and so destroyed last, after the stores whose paths lie in it.
struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileDatabase> stock;
    QStandardItemModel list;
    StockPresenter *presenter = nullptr;

    QString path(const QString &name) const { return dir.filePath(name); }

    Setup()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Stock"));
        // Each name needs its Value in the repository before the assignments below, which
        // dereference the entry they look up.
        for (const char *name : { "StockDir", "StockDocDir", "TextColor", "PriceFactor",
                                  "CurrencySign", "Status", "StockMaterial", "AddStockIn",
                                  "AddStockOut", "StockFormula", "StockSummaryMessage",
                                  "StockSummaryFile", "Initialized2" }) {
            auto *v = new Value(QString());
            v->setObjectName(name);
            Singleton<ValueRepository>::instance()->insert(name, v);
        }
        *(*Singleton<ValueRepository>::instance())["StockDir"] = path("Stock");
        *(*Singleton<ValueRepository>::instance())["StockDocDir"] = path("Documents");
        *(*Singleton<ValueRepository>::instance())["PriceFactor"] = 1;

        materials = std::make_unique<KVFileRMService>(path("Modified.ini"), path("USR1.DAT"),
                                                      path("Backups"), path("BACKUP.DAT"),
                                                      path("Update.ini"));
        materials->loadMaterials();
        // Both stores are published as process-wide services before the presenter is made; this
        // object keeps ownership, so main withdraws them again before it goes.
        setRmService(materials.get());
        stock = std::make_unique<KVFileDatabase>(QString(), path("Stock"), QString(), QString());
        setKvDatabase(stock.get());

        QList<RawMaterial> batch;
        for (int id = 1; id <= MaterialCount; ++id) {
            RawMaterial m;
            m.Id = id;
            m.Name = QStringLiteral("MATERIAL %1").arg(id);
            m.StockRef6 = QStringLiteral("M%1").arg(id);
            m.CLass2 = QStringLiteral("FA");
            m.ArtPrice = 0.01 * id;
            m.calculateGuid();
            batch << m;
        }
        // Saved before the formulas are built, because their ingredients are fetched back through
        // materialById.
        materials->saveMaterials(batch, false);
        // One material's files written by the store, copied for the others
        // (the store reads neither the name nor the Id from them).
        const QDateTime start(QDate::currentDate().addDays(-300), QTime(9, 0));
        QList<StockInOut> moves;
        double balance = 0;
        // Six movements 20 days apart, in and out by turns: 100 in, 30 out, giving balances of
        // 100, 70, 170, 140, 240 and 210. The first lies 300 days back and the last 200, so all
        // are in the past whatever day the benchmark runs.
        for (int n = 0; n < 6; ++n) {
            const double in = n % 2 ? 0.0 : 100.0;
            const double out = n % 2 ? 30.0 : 0.0;
            balance += in - out;
            moves << StockInOut(1, start.addDays(n * 20), in, out, 1.5, 0.0, balance,
                                QStringLiteral("PO %1").arg(n));
        }
        stock->writeStockInfo(1, StockInfo(), moves, QStringLiteral("MATERIAL 1"),
                              QStringLiteral("M1"));
        for (int id = 1; id <= MaterialCount; ++id) {
            // Id 1 is the source of the copies, so it is left out: STK1.KVS and InOut1.KVS become
            // STK2.KVS and InOut2.KVS, and so on.
            if (id > 1) {
                for (const char *kind : { "STK", "InOut" })
                    QFile::copy(path(QStringLiteral("Stock/%1%2.KVS").arg(kind).arg(1)),
                                path(QStringLiteral("Stock/%1%2.KVS").arg(kind).arg(id)));
            }
            auto *item = new QStandardItem(QStringLiteral("MATERIAL %1").arg(id));
            // Rows are appended in Id order, so row r carries Id r + 1; row 4999 is material 5000.
            item->setData(id, 457);
            list.appendRow(item);
        }
        QByteArray log;
        for (int f = 0; f < FormulaCount; ++f) {
            QList<MaterialPair> lines;
            // Formula 0 takes Ids 1, 14, 27 up to 118; formula 4999 starts at 4994 and wraps to 7.
            // The offsets reach only 117, so the ten ingredients of a formula are distinct. As 7
            // and 5000 share no factor, each material ends up in exactly ten formulas, which gives
            // every selection the same number of formulas to find.
            for (int n = 0; n < Ingredients; ++n)
                lines << MaterialPair(materials->materialById(1 + (f * 7 + n * 13) % MaterialCount),
                                      1.0 + n);
            // One line per formula, stamped a minute after the one before; every third formula,
            // from the first on, has the flag set.
            log += StockFormula(QStringLiteral("FORMULA %1").arg(f), lines, start.addSecs(f * 60),
                                f % 3 == 0, false, QDateTime(), QString(), 0)
                       .toLine()
                       .toUtf8()
                + '\n';
        }
        QFile file(path(QStringLiteral("Stock/STOCKUSE.DAT")));
        // A short write ends the process, since timings over a truncated formulas file would mean
        // nothing.
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
            qFatal("stock-formulas file not written");
        file.close();

        // Made last, when the values, both services and the files are in place; its models are
        // created before init runs.
        presenter = new StockPresenter;
        presenter->createModel(QStringLiteral("StockData:StockDataModel"));
        presenter->createProxyModel(QStringLiteral("StockInOut:StockInOutModel:StockInOutProxyModel"));
        presenter->createProxyModel(
            QStringLiteral("StockFormulas:StockFormulasModel:StockFormulasProxyModel"));
        presenter->init();
    }
};

// Points to the Setup on main's stack; set before the benchmarks run, which use it without a
// check.
Setup *setup = nullptr;

// The baseline for BM_SaveSummary: one iteration reads the stock of all 5,000 materials, so the
// two times per iteration compare directly.
void BM_ReadAllStockFiles(benchmark::State &state)
{
    for (auto _ : state) {
        for (int id = 1; id <= MaterialCount; ++id) {
            StockInfo info;
            QList<StockInOut> moves;
            setup->stock->readStockInfo(id, info, moves, 0.0);
            benchmark::DoNotOptimize(moves.size());
        }
    }
}
BENCHMARK(BM_ReadAllStockFiles)->Unit(benchmark::kMillisecond);

void BM_SaveSummary(benchmark::State &state)
{
    for (auto _ : state)
        setup->presenter->saveSummary();
}
BENCHMARK(BM_SaveSummary)->Unit(benchmark::kMillisecond);

// The baseline for BM_SelectMaterial: one iteration reads the stock of one material.
void BM_ReadOneMaterialStock(benchmark::State &state)
{
    int id = 1;
    for (auto _ : state) {
        StockInfo info;
        QList<StockInOut> moves;
        setup->stock->readStockInfo(id, info, moves, 0.0);
        benchmark::DoNotOptimize(moves.size());
        // Moves on by 98 and stays within 1 to 5000: 1, 99, 197, and 4999 is followed by 97.
        // Neighbouring iterations thus read different files.
        id = 1 + (id + 97) % MaterialCount;
    }
}
BENCHMARK(BM_ReadOneMaterialStock)->Unit(benchmark::kMillisecond);

// The first selection after start-up also parses the stock-formulas file and
// looks up the materials of its formulas, once; this measures the selections
// after it.
void BM_SelectMaterial(benchmark::State &state)
{
    // Done outside the timed loop. It takes the last row while the loop starts at row 0, so the
    // first timed selection is already a change of material.
    setup->presenter->onSelectedMaterial(setup->list.index(MaterialCount - 1, 0));
    int row = 0;
    for (auto _ : state) {
        setup->presenter->onSelectedMaterial(setup->list.index(row, 0));
        // Rows 0, 97, 194 and so on, wrapping from 4947 to 44. As 97 and 5000 share no factor, all
        // 5,000 rows come up before one repeats.
        row = (row + 97) % MaterialCount;
    }
}
BENCHMARK(BM_SelectMaterial)->Unit(benchmark::kMillisecond);

} // namespace

// Creates the units singleton before Setup writes stock files, and completes Setup before any
// benchmark starts, so none of that work is timed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Singleton<MeasureUnits>::instance();
    Setup s;
    setup = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The services point into s, which is destroyed on return; they are cleared first so that no
    // dangling pointer stays behind.
    setRmService(nullptr);
    setKvDatabase(nullptr);
    return 0;
}
