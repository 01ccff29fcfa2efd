// The online formula list at 2,000 rows (the most the account sends): every
// display text and tool tip of the four columns read once, as a view and its
// tool tips would, and one pass of the filter over all rows. Half the codes
// have a local copy in the formula store, which every mark and tool tip looks
// up. Each has a baseline in the same process: the least work the same
// answers need without the model (the entry's text members read from the
// list; one prepared expression over the three texts of each row, worked
// out beforehand).
//
// The model reads local time (the dates shown, the local copies' dates). With
// TZ unset, glibc looks at /etc/localtime again on every such conversion, which
// costs several times the whole model here: run it with TZ set, as the tests
// are run.

#include "FakeFormulasStore.h"
#include "RemoteFormulasModel.h"
#include "RemoteFormulasProxyModel.h"
#include "ServicePointers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegExp>
#include <QStringList>
#include <QVector>

#include <benchmark/benchmark.h>

namespace {

constexpr int rowCount = 2000;

FakeFormulasStore &store()
{
    static FakeFormulasStore formulas;
    return formulas;
}

const QJsonArray &accountList()
{
    static const QJsonArray list = []() {
        QJsonArray made;
        const QDateTime first(QDate(2019, 1, 1), QTime(8, 0));
        for (int i = 0; i < rowCount; ++i) {
            const QString code = QStringLiteral("KV%1").arg(i, 5, 10, QLatin1Char('0'));
            const QDateTime stamp = first.addSecs(qint64(i) * 40000);
            made.append(QJsonObject { { "formulaId", QString::number(5000 + i) },
                                      { "formulaName", QStringLiteral("Formula %1 rose amber").arg(i) },
                                      { "formula_refID", code },
                                      { "cdatetime ", stamp.toString(Qt::ISODate) } });
            if (i % 2 == 0)
                store().add(code, stamp.addSecs(i % 4 == 0 ? -3600 : 3600 * 24), i % 20 == 0);
        }
        return made;
    }();
    return list;
}

void BM_ModelData(benchmark::State &state)
{
    RemoteFormulasModel model;
    model.setFormulas(accountList());
    for (auto _ : state) {
        int characters = 0;
        for (int row = 0; row < rowCount; ++row)
            for (int column = 0; column < 4; ++column) {
                const QModelIndex index = model.index(row, column);
                characters += model.data(index, Qt::DisplayRole).toString().size();
                characters += model.data(index, Qt::ToolTipRole).toString().size();
            }
        benchmark::DoNotOptimize(characters);
    }
}

// Baseline: the name and code members read from the list for every call.
void BM_BaselineData(benchmark::State &state)
{
    const QJsonArray &list = accountList();
    for (auto _ : state) {
        int characters = 0;
        for (int row = 0; row < rowCount; ++row)
            for (int call = 0; call < 8; ++call) {
                const QJsonObject entry = list.at(row).toObject();
                characters += entry.value(call % 2 ? QStringLiteral("formulaName")
                                                   : QStringLiteral("formula_refID"))
                                  .toString()
                                  .size();
            }
        benchmark::DoNotOptimize(characters);
    }
}

// One filter pass: the filter text changes between two words each round.
void BM_FilterPass(benchmark::State &state)
{
    RemoteFormulasModel model;
    model.setFormulas(accountList());
    RemoteFormulasProxyModel proxy;
    proxy.setSourceModel(&model);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        proxy.setFilterRegExp(flip ? QStringLiteral("2020") : QStringLiteral("kv01"));
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["shown"] = proxy.rowCount();
}

// Baseline: the same expressions over the three texts of each row, prepared
// beforehand.
void BM_BaselineFilter(benchmark::State &state)
{
    RemoteFormulasModel model;
    model.setFormulas(accountList());
    QVector<QStringList> texts;
    for (int row = 0; row < rowCount; ++row)
        texts.append({ model.index(row, 0).data().toString(), model.index(row, 1).data().toString(),
                       model.index(row, 2).data().toString() });
    QRegExp first(QStringLiteral("2020"), Qt::CaseInsensitive);
    QRegExp second(QStringLiteral("kv01"), Qt::CaseInsensitive);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const QRegExp &expression = flip ? first : second;
        int shown = 0;
        for (const QStringList &row : qAsConst(texts))
            for (const QString &text : row)
                if (expression.indexIn(text) != -1) {
                    ++shown;
                    break;
                }
        benchmark::DoNotOptimize(shown);
    }
}

} // namespace

BENCHMARK(BM_BaselineData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPass)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setFormulasService(&store());
    accountList();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setFormulasService(nullptr);
    return 0;
}
