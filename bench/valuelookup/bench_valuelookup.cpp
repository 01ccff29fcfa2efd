#include "Singleton.h"
#include "ValueRepository.h"

#include <QString>
#include <QVector>

#include <benchmark/benchmark.h>

namespace {

// A Value table of `count` registered Values, named as the program names its
// globals, and the list of their names.
QVector<QString> fillTable(int count)
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    QVector<QString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("GlobalSetting%1").arg(i);
        if (!values.contains(name)) {
            auto *value = new Value(i);
            value->setObjectName(name);
            values.insert(name, value);
        }
        names.append(name);
    }
    return names;
}

// Look-up of registered names, cycling through the whole table.
void BM_ValueLookupByName(benchmark::State &state)
{
    const QVector<QString> names = fillTable(int(state.range(0)));
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    int i = 0;
    for (auto _ : state) {
        Value *value = values[names[i]];
        benchmark::DoNotOptimize(value);
        if (++i == names.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueLookupByName)->Arg(500);

// The usual call site: the name is a literal turned into a QString, the Value
// read through its accessor.
void BM_ValueLookupFromLiteral(benchmark::State &state)
{
    fillTable(int(state.range(0)));
    for (auto _ : state) {
        const int n = *Singleton<ValueRepository>::instance()->operator[](
            QStringLiteral("GlobalSetting250"));
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueLookupFromLiteral)->Arg(500);

} // namespace

BENCHMARK_MAIN();
