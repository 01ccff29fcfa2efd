// The two synthesis engines over generated material lists of 1,000, 5,000
// and 20,000 materials, as the odour-design wizard calls them on the GUI
// thread. Beside them, a plain pass that reads the fields every synthesis
// must read, so that the engines' own cost shows as a ratio.
//
// FormulaSynthesis: at most 30, 50 and 90 materials, without words, with
// note and tone words, and with a budget that forces the cheapest-first
// fallback. RuleBasedSynthesis: descriptions of 50 and 1000 words, and a
// quantify whose picks are nearly all unplaceable.

#include "BenchSupport.h"
#include "BrelvikConfig.h"
#include "FileGod.h"
#include "FormulaSynthesis.h"
#include "RuleBasedSynthesis.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Half the words from the common ones, as odour descriptions go.
QString sentence(QRandomGenerator &random, int words)
{
    return odourSentence(random, words, 24);
}

RawMaterial generated(QRandomGenerator &random, int i)
{
    RawMaterial m;
    m.Id = 1000 + i;
    m.Name = sentence(random, 2) + (random.bounded(10) == 0 ? " Oil " : " ") + QString::number(i);
    m.StockRef6 = QString::number(i);
    m.Synonyms = sentence(random, 6);
    m.OdourDescription = sentence(random, 40);
    m.Class = randomProfile(random);
    m.Impact = 10 + random.bounded(990);
    m.ClassHr = 1 + random.bounded(500);
    m.DoseFraMin = random.bounded(4) == 0 ? 0.5 : 0;
    m.DoseFraMax = 1 + random.bounded(40);
    m.DoseFlaMax = random.bounded(5);
    m.KVPrice = 5 + random.bounded(2000);
    m.calculateGuid();
    return m;
}

const QList<RawMaterial> &materials(int count)
{
    static std::map<int, QList<RawMaterial>> lists;
    auto it = lists.find(count);
    if (it == lists.end()) {
        QRandomGenerator random(11);
        QList<RawMaterial> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list << generated(random, i);
        it = lists.emplace(count, list).first;
    }
    return it->second;
}

Odosets target()
{
    return Odosets::fromString("C=20 F=10 J=15 R=20 V=10 W=15 X=10", false);
}

// What every synthesis reads of every material, and nothing more.
void BM_ReadFields(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const RawMaterial &m : list) {
            const Odosets &classes = m.Class.value();
            sum += classes[0] * double(m.Impact) + double(m.ClassHr) + m.Name.value().size()
                   + m.OdourDescription.value().size() + m.Synonyms.value().size();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The timed loop of an engine; "materials" counts the result's entries.
void solveRepeatedly(benchmark::State &state, IFormulaSynthesis &engine, const QList<RawMaterial> &list,
                     const IFormulaSynthesis::Constraints &c)
{
    int count = 0;
    for (auto _ : state) {
        const FormulaValues result = engine.solveForTarget(target(), list, c);
        count = result.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["materials"] = count;
}

enum Mode { Plain, Words, OverBudget };

void BM_FormulaSynthesis(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    IFormulaSynthesis::Constraints c;
    c.maxMaterials = int(state.range(1));
    c.respectIFRA = true;
    c.noteBias = 1.5;
    const Mode mode = Mode(state.range(2));
    if (mode == Words) {
        c.topNotes = "citrus, lemon, orange fresh";
        c.heartNotes = "rose jasmine violet floral";
        c.baseNotes = "amber, musky woody vanilla";
        c.tone = "sweet powdery";
    }
    if (mode == OverBudget)
        c.maxBudget = 1;
    FormulaSynthesis engine;
    solveRepeatedly(state, engine, list, c);
}

void BM_RuleBasedSynthesis(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    QRandomGenerator random(5);
    IFormulaSynthesis::Constraints c;
    c.maxMaterials = 50;
    c.descriptors = sentence(random, int(state.range(1)));
    RuleBasedSynthesis engine;
    solveRepeatedly(state, engine, list, c);
}

// The three steps of the classic engine apart.
void BM_FileGodStep(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    QRandomGenerator random(5);
    const QString description = sentence(random, int(state.range(1)));
    const int step = int(state.range(2));
    for (auto _ : state) {
        FileGod god;
        if (step == 0)
            god.parseDescription(description, list);
        else if (step == 1)
            god.selectMaterials(target(), list);
        else {
            state.PauseTiming();
            god.selectMaterials(target(), list);
            state.ResumeTiming();
            benchmark::DoNotOptimize(god.quantify(target(), list, 50).count());
        }
    }
}

// Every material has a distinct total but only one in a hundred can be
// placed (the others' dominant class lies outside 2 .. 100), so picking goes
// through nearly the whole list before the count is reached.
void BM_QuantifyUnplaceable(benchmark::State &state)
{
    const int n = int(state.range(0));
    QList<RawMaterial> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        RawMaterial m;
        m.Id = i + 1;
        m.Name = QStringLiteral("Material %1").arg(i);
        m.StockRef6 = QString::number(i);
        Odosets classes;
        classes[i % 26] = i % 100 == 0 ? 40 : 1;
        m.Class = classes;
        m.Impact = 100;
        m.DoseFraMax = 10;
        m.calculateGuid();
        list << m;
    }
    Odosets flat;
    for (int j = 0; j < 26; ++j)
        flat[j] = 50;
    int count = 0;
    for (auto _ : state) {
        FileGod god;
        for (int i = 0; i < n; ++i)
            god.itemFor(list[i])[FileGod::Total] = 1 + (n - i) * 0.01;
        const FormulaValues result = god.quantify(flat, list, 50);
        count = result.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["placed"] = count;
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadFields)->Arg(1000)->Arg(5000)->Arg(20000)->Apply(sizes);
BENCHMARK(BM_FormulaSynthesis)
    ->ArgsProduct({ { 1000, 5000, 20000 }, { 30, 50, 90 }, { Plain, Words, OverBudget } })
    ->Apply(sizes);
BENCHMARK(BM_RuleBasedSynthesis)->ArgsProduct({ { 1000, 5000, 20000 }, { 50, 1000 } })->Apply(sizes);
BENCHMARK(BM_FileGodStep)->ArgsProduct({ { 20000 }, { 50, 1000 }, { 0, 1, 2 } })->Apply(sizes);
BENCHMARK(BM_QuantifyUnplaceable)->Arg(1000)->Arg(5000)->Arg(20000)->Apply(sizes);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A data folder without definitions: every tuning number at its default.
    QTemporaryDir data;
    auto *directory = new Value(data.path() + QLatin1Char('/'));
    directory->setObjectName(QStringLiteral("Directory"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), directory);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
