// Reading the stock of a material with a long history: the stock file and
// the movements file hold the same movements, which the reader merges. The
// time per movement stays the same from 2,000 to 16,000 movements (16,000 are
// some 940 KB of stock files) when the merge is linear.

#include "KVFileDatabase.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "StockInOut.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *workDir = nullptr;

KVFileDatabase database()
{
    return KVFileDatabase(QString(), workDir->path(), QString(), QString());
}

// The files of material `count`: `count` movements on as many days.
void writeMaterial(int count)
{
    QList<StockInOut> movements;
    const QDateTime start(QDate(1990, 1, 1), QTime(9, 0));
    for (int n = 0; n < count; ++n)
        movements << StockInOut(count, start.addDays(n), n % 3 ? 0.0 : 25.0, n % 3 ? 5.0 : 0.0,
                                12.5, 0.0, 1000.0 + n, QStringLiteral("PO %1").arg(n));
    database().writeStockInfo(count, StockInfo(), movements, QStringLiteral("OUD TEST"),
                              QStringLiteral("O"));
}

void BM_ReadStockInfo(benchmark::State &state)
{
    const int count = int(state.range(0));
    KVFileDatabase db = database();
    for (auto _ : state) {
        StockInfo info;
        QList<StockInOut> movements;
        db.readStockInfo(count, info, movements, 0.0);
        benchmark::DoNotOptimize(movements.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadStockInfo)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    Singleton<MeasureUnits>::instance();
    for (int count : { 2000, 16000 })
        writeMaterial(count);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
