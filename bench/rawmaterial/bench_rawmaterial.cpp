// Cost of the material record's lifecycle. Databases hold 10,000 to 50,000
// materials, and the parallel filter and the list models copy them: every
// record object, copies included, builds its own 119 fields and field table.

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QVector>

#include "RawMaterial.h"

namespace {

RawMaterial sampleMaterial(int i)
{
    RawMaterial m;
    m.Name = QStringLiteral("Material %1").arg(i);
    m.StockRef6 = QStringLiteral("*R%1").arg(i);
    m.Id = i;
    m.calculateGuid();
    return m;
}

// 100,000 default records built and destroyed one after the other.
void BM_ConstructDestroy100k(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            RawMaterial m;
            benchmark::DoNotOptimize(&m);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ConstructDestroy100k)->Unit(benchmark::kMillisecond);

// 100,000 copies of one record (sharing its block) built and destroyed.
void BM_CopyDestroy100k(benchmark::State &state)
{
    const RawMaterial source = sampleMaterial(1);
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            RawMaterial copy(source);
            benchmark::DoNotOptimize(&copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    // What one record object takes (a copy allocates nothing more).
    state.counters["record_bytes"] = sizeof(RawMaterial);
}
BENCHMARK(BM_CopyDestroy100k)->Unit(benchmark::kMillisecond);

// 100,000 records constructed, each copied once, both destroyed.
void BM_ConstructCopyDestroy100k(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            RawMaterial m;
            RawMaterial copy(m);
            benchmark::DoNotOptimize(&copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ConstructCopyDestroy100k)->Unit(benchmark::kMillisecond);

// A deep copy of a list of 10,000 materials, as a filter result or a model
// takes it (the QList is detached, so every element is copy-constructed).
void BM_CopyList10k(benchmark::State &state)
{
    QList<RawMaterial> list;
    for (int i = 0; i < 10000; ++i)
        list.append(sampleMaterial(i));
    for (auto _ : state) {
        QList<RawMaterial> copy = list;
        copy.detach();
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CopyList10k)->Unit(benchmark::kMillisecond);

// The same as a QVector.
void BM_CopyVector10k(benchmark::State &state)
{
    QVector<RawMaterial> vector;
    vector.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        vector.append(sampleMaterial(i));
    for (auto _ : state) {
        QVector<RawMaterial> copy = vector;
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CopyVector10k)->Unit(benchmark::kMillisecond);

// A clone copies the 119 values and recomputes the identity.
void BM_Clone(benchmark::State &state)
{
    const RawMaterial source = sampleMaterial(7);
    for (auto _ : state) {
        RawMaterial clone = source.clone();
        benchmark::DoNotOptimize(&clone);
    }
}
BENCHMARK(BM_Clone);

void BM_CalculateGuid(benchmark::State &state)
{
    RawMaterial m = sampleMaterial(7);
    m.Name = QStringLiteral(" Rose Absolute Oil TM");
    for (auto _ : state)
        benchmark::DoNotOptimize(m.calculateGuid());
}
BENCHMARK(BM_CalculateGuid);

} // namespace

BENCHMARK_MAIN();
