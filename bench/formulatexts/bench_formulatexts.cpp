// The worded odour description of a 300-line formula (target: under 2 ms)
// and the monospaced printout of a 500-line formula (target: under 20 ms),
// each beside a baseline over the same lines in the same process: one pass
// of the formula totals, and the material lines written with no layout.

#include "Formula.h"
#include "FormulaAnalysis.h"
#include "FormulaPrintout.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Builds the same formula on every call for a given line count, so a benchmark and its baseline
// work on identical lines. The price, impact, profile and quantity figures come from one
// generator, so adding, removing or reordering a draw changes the values that follow it.
Formula formulaOfSize(int lines)
{
    // The fixed seed makes the figures repeat from run to run.
    QRandomGenerator random(7);
    QList<MaterialPair> pairs;
    pairs.reserve(lines);
    for (int i = 1; i <= lines; ++i) {
        RawMaterial m;
        m.Id = i;
        m.Name = QStringLiteral("Material %1 & co").arg(i);
        m.StockRef6 = QStringLiteral("*R%1").arg(i, 5, 10, QLatin1Char('0'));
        m.CLass2 = QStringLiteral("FLab");
        m.ArtPrice = 1 + random.bounded(100.0);
        m.Impact = random.bounded(300.0);
        m.ClassHr = random.bounded(400.0);
        // Four draws over the keys 0 to 25. A key drawn twice adds up, so a profile has one to
        // four entries, each draw adding from 1 to just under 51.
        Odosets profile;
        for (int k = 0; k < 4; ++k)
            profile[int(random.bounded(26))] += 1 + random.bounded(50.0);
        m.Class = profile;
        m.calculateGuid();
        // A few lines left out of the printout.
        const double quantity = i % 50 == 0 ? 0.0 : 0.01 + random.bounded(20.0);
        pairs.append(MaterialPair(m, quantity));
    }
    Formula f(QStringLiteral("BENCH"), QStringLiteral("BEN00001"));
    f.Data = pairs;
    f.Memo = QStringLiteral("A long-lasting floral accord <for soap>.");
    return f;
}

// Fills the process-wide value repository, so these settings stay in place for whatever runs later
// in the same process.
void setUpValues()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    values.quietly(QStringLiteral("User"))->setVarValue(Value(QStringLiteral("Bench")));
    values.quietly(QStringLiteral("CompanyName"))->setVarValue(Value(QStringLiteral("Brelvik")));
    values.quietly(QStringLiteral("CompanyWebSite"))->setVarValue(Value(QStringLiteral("example.org")));
    values.quietly(QStringLiteral("StockRefInGrid"))->setVarValue(Value(false));
}

void BM_BaselineTotals300(benchmark::State &state)
{
    // Built before the loop, so the cost of making the formula is not timed.
    const Formula f = formulaOfSize(300);
    for (auto _ : state)
        benchmark::DoNotOptimize(formulaTotals(f));
}
BENCHMARK(BM_BaselineTotals300)->Unit(benchmark::kMicrosecond);

void BM_DescribeFormulaOdour300(benchmark::State &state)
{
    const Formula f = formulaOfSize(300);
    for (auto _ : state) {
        FormulaOdour odour = describeFormulaOdour(f);
        benchmark::DoNotOptimize(odour);
    }
}
BENCHMARK(BM_DescribeFormulaOdour300)->Unit(benchmark::kMicrosecond);

void BM_BaselinePlainLines500(benchmark::State &state)
{
    const Formula f = formulaOfSize(500);
    // The const list lets the range loop read the lines without detaching the shared data.
    const QList<MaterialPair> lines = f.Data;
    for (auto _ : state) {
        QString text;
        for (const MaterialPair &line : lines)
            text += QStringLiteral("%1 %2: %3\n")
                        .arg(QString(line.material.CLass2), QString(line.material.Name),
                             QString::number(line.amount, 'f', 4));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BaselinePlainLines500)->Unit(benchmark::kMicrosecond);

void BM_FormulaPrintText500(benchmark::State &state)
{
    // Must come before the loop, so that setting the values stays out of the timing.
    setUpValues();
    const Formula f = formulaOfSize(500);
    // One string serves all iterations and is not cleared here between calls.
    QString stockUse;
    for (auto _ : state) {
        QString text = formulaPrintText(f, 1000.0, 60, QStringLiteral("26351001"), 1.0, &stockUse);
        benchmark::DoNotOptimize(text);
    }
}
// In this unit the 20 ms target reads as 20,000.
BENCHMARK(BM_FormulaPrintText500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
