// Filtering 20,000 materials, as the materials list does after every filter
// delay while the user types: a two-word full-text search and a category
// filter, over a plain list and over the list model (which also writes the
// row marks), at 1, 2, 4 and 8 ranges; and the search page's general search
// over 10,000 and 50,000 materials at 1, 2 and 8 ranges (target: under
// 100 ms at 50,000 on 8; the baseline is the same search on 1 range).

#include "BenchSupport.h"
#include "MaterialsModel.h"
#include "RMFilter.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

const int materialCount = 20000;

// A database of `count` materials, with texts of realistic length.
QList<RawMaterial> makeMaterials(int count)
{
    {
        QRandomGenerator random(7);
        QList<RawMaterial> result;
        result.reserve(count);
        for (int i = 0; i < count; ++i) {
            RawMaterial m;
            m.Id = 1000 + i;
            m.Name = odourSentence(random, 2) + QStringLiteral(" %1").arg(i);
            m.StockRef6
                = random.bounded(4) == 0 ? QStringLiteral("*%1").arg(i) : QString::number(i);
            m.Synonyms = odourSentence(random, 6);
            m.CasNo = QStringLiteral("%1-%2-5").arg(random.bounded(99999)).arg(random.bounded(99));
            m.FEMA = QString::number(random.bounded(5000));
            m.OdourDescription = odourSentence(random, 40);
            m.BlendsWith = odourSentence(random, 12);
            m.PerfumeUses = odourSentence(random, 15);
            m.FlavourUses = odourSentence(random, 8);
            m.TherapyNotes = odourSentence(random, 10);
            m.Suppliers = QStringLiteral("Supplier %1").arg(random.bounded(50));
            m.SKU = QStringLiteral("SKU-%1").arg(i);
            m.CLass2 = QString(QChar('A' + random.bounded(26))) + QChar('a' + random.bounded(26));
            m.SolEtOH = random.bounded(2);
            m.calculateGuid();
            result << m;
        }
        return result;
    }
}

// A database of the size of a full catalogue.
const QList<RawMaterial> &materials()
{
    static const QList<RawMaterial> list = makeMaterials(materialCount);
    return list;
}

// CPU time of the whole process, all pool threads included, in milliseconds.
// On a busy machine the wall time of a parallel scan says little; this shows
// the work itself.
double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Asks the question of a filter over the materials, as a plain list or
// through the list model (which also writes the row marks), cut into
// state.range(0) ranges.
template<class Question> void run(benchmark::State &state, bool overModel, Question question)
{
    const int threads = int(state.range(0));
    QThreadPool::globalInstance()->setMaxThreadCount(
        std::max(QThreadPool::globalInstance()->maxThreadCount(), threads));
    MaterialsModel model;
    if (overModel)
        model.setMaterials(materials());
    RMFilter filter = overModel ? RMFilter(&model) : RMFilter(materials());
    filter.setThreadCount(threads);

    int found = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = processCpuMs();
        const RMFilterResult result = question(filter);
        cpu += processCpuMs() - start;
        found = result.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["processCpuMs"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

RMFilterResult searchTwoWords(const RMFilter &filter)
{
    return filter.search(QStringLiteral("rose, woody"), RMFilter::SearchAll, false, false, false);
}

void BM_SearchTwoWordsList(benchmark::State &state)
{
    run(state, false, searchTwoWords);
}

void BM_SearchTwoWordsModel(benchmark::State &state)
{
    run(state, true, searchTwoWords);
}

// Stock items soluble in ethanol, without allergens: about one material in
// eight passes.
void BM_FlagsList(benchmark::State &state)
{
    run(state, false, [](const RMFilter &filter) {
        return filter.apply(
            RMFilter::StockOnly | RMFilter::SolubleInEthanol | RMFilter::AllergenFree, -1);
    });
}

// Materials of the user's own (none here): the cost of the scan alone.
void BM_FlagsNoResultList(benchmark::State &state)
{
    run(state, false,
        [](const RMFilter &filter) { return filter.apply(RMFilter::UserMaterialsOnly, -1); });
}

void BM_FlagsModel(benchmark::State &state)
{
    run(state, true, [](const RMFilter &filter) { return filter.apply(RMFilter::StockOnly, -1); });
}

// The search page's general search (kind 0, both filters on, only the
// materials the last search left) over a list model of state.range(0)
// materials at state.range(1) ranges; the GUI thread waits for it.
void BM_SearchPageGeneral(benchmark::State &state)
{
    static QList<RawMaterial> small = makeMaterials(10000);
    static QList<RawMaterial> large = makeMaterials(50000);
    const int count = int(state.range(0));
    const int threads = int(state.range(1));
    QThreadPool::globalInstance()->setMaxThreadCount(
        std::max(QThreadPool::globalInstance()->maxThreadCount(), threads));
    MaterialsModel model;
    model.setMaterials(count == 10000 ? small : large);
    RMFilter filter(&model);
    filter.setThreadCount(threads);

    int found = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.clearMarks();
        state.ResumeTiming();
        const double start = processCpuMs();
        found = filter.search(QStringLiteral("ROSE WOODY"), RMFilter::SearchAll, true, true, true)
                    .size();
        cpu += processCpuMs() - start;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.counters["processCpuMs"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// 1, 2, 4 and 8 ranges, timed by the wall clock.
void ranges(benchmark::internal::Benchmark *b)
{
    b->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_SearchTwoWordsList)->Apply(ranges);
BENCHMARK(BM_SearchTwoWordsModel)->Apply(ranges);
BENCHMARK(BM_FlagsList)->Apply(ranges);
BENCHMARK(BM_FlagsNoResultList)->Apply(ranges);
BENCHMARK(BM_FlagsModel)->Apply(ranges);
BENCHMARK(BM_SearchPageGeneral)
    ->ArgsProduct({ { 10000, 50000 }, { 1, 2, 8 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
