// The text filters of the materials and saved-formulas lists at 10,000 and
// 50,000 rows: a refilter as the user's filter text arrives after the filter
// delay (from the full list to the result), the ranking sort under a search
// word, and the deep-search result shown in the formula list. Each group has
// a baseline measured in the same process: the least work the same question
// needs without the proxy (one prepared search per field, a plain sort of the
// names, one pass over the entries).

#include "BenchSupport.h"
#include "FormulasModel.h"
#include "FormulasProxyModel.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QStringMatcher>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Words of material names, so that a search word such as "lin" or "ethyl
// acetate" ranks the names into groups of every kind.
const QStringList &nameWords()
{
    static const QStringList words
        = { "LINALOOL", "LINALYL", "ACETATE", "ETHYL",   "METHYL",   "BENZYL", "ROSE",
            "OXIDE",    "ALLYL",   "ALCOHOL", "ALDEHYDE", "CITRAL",  "GERANYL", "HEXENOL",
            "PHENYL",   "AMBER",   "MUSK",    "ISO",      "CIS",     "TRANS",   "OIL" };
    return words;
}

// One list of each size, made on first use.
template<class Record>
const QList<Record> &madeOnce(int count, QList<Record> (*make)(int))
{
    static std::map<int, QList<Record>> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, make(count)).first;
    return it->second;
}

// Materials with texts of realistic length.
QList<RawMaterial> makeMaterials(int count)
{
    QRandomGenerator random(7);
    QList<RawMaterial> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        RawMaterial m;
        m.Id = 1000 + i;
        m.Name = randomWords(random, nameWords(), 2 + random.bounded(2)) + QStringLiteral(" %1").arg(i);
        m.StockRef6 = QString::number(i);
        m.CasNo = QStringLiteral("%1-%2-5").arg(random.bounded(99999)).arg(random.bounded(99));
        m.Synonyms = odourSentence(random, 6);
        m.OdourDescription = odourSentence(random, 40);
        m.Contains = odourSentence(random, 3);
        m.calculateGuid();
        list << m;
    }
    return list;
}

const QList<RawMaterial> &materials(int count)
{
    return madeOnce(count, &makeMaterials);
}

QList<Formular> makeFormulas(int count)
{
    QRandomGenerator random(11);
    QList<Formular> list;
    list.reserve(count);
    const QDate first(2005, 1, 1);
    for (int i = 0; i < count; ++i) {
        list << Formular(odourSentence(random, 2), QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0')),
                         odourSentence(random, 12), 0.0,
                         QDateTime(first.addDays(random.bounded(6000)), QTime(12, 0)),
                         1 + random.bounded(9), i + 1, 0, random.bounded(20) == 0);
    }
    return list;
}

const QList<Formular> &formulas(int count)
{
    return madeOnce(count, &makeFormulas);
}

// From the full list to the result of `to`, as when the user's filter text
// arrives; `from` is set untimed before every run. The pattern is set with
// `setPattern`, as the list's owner sets it, by default setFilterRegExp.
void refilter(benchmark::State &state, QSortFilterProxyModel &proxy, const QString &from,
              const QString &to,
              const std::function<void(const QString &)> &setPattern = nullptr)
{
    const auto set = [&proxy, &setPattern](const QString &pattern) {
        if (setPattern)
            setPattern(pattern);
        else
            proxy.setFilterRegExp(pattern);
    };
    for (auto _ : state) {
        state.PauseTiming();
        set(from);
        benchmark::DoNotOptimize(proxy.rowCount());
        state.ResumeTiming();
        set(to);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["shown"] = proxy.rowCount();
}

void materialsRefilter(benchmark::State &state, const QString &from, const QString &to)
{
    MaterialsModel model;
    model.setMaterials(materials(int(state.range(0))));
    MaterialsProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(0);
    // The owners of the materials lists set the filter text this way.
    refilter(state, proxy, from, to,
             [&proxy](const QString &pattern) { proxy.setFilterPattern(pattern); });
}

void BM_MaterialsRefilterPlainWord(benchmark::State &state)
{
    materialsRefilter(state, QString(), QStringLiteral("rose"));
}

void BM_MaterialsRefilterPattern(benchmark::State &state)
{
    materialsRefilter(state, QString(), QStringLiteral("ros.*ox"));
}

void BM_MaterialsRefilterEmptyPattern(benchmark::State &state)
{
    materialsRefilter(state, QStringLiteral("rose"), QString());
}

// One prepared case-insensitive search per field, stopping at the first
// field that matches: the least work a text filter of the list can do.
bool materialMatches(const QStringMatcher &matcher, const RawMaterial &m)
{
    return matcher.indexIn(m.Name) != -1 || matcher.indexIn(m.CasNo) != -1
        || matcher.indexIn(m.StockRef6) != -1 || matcher.indexIn(m.Synonyms) != -1
        || matcher.indexIn(m.OdourDescription) != -1 || matcher.indexIn(m.Contains) != -1;
}

bool formulaMatches(const QStringMatcher &matcher, const Formular &f)
{
    return matcher.indexIn(f.Name) != -1 || matcher.indexIn(f.Memo) != -1
        || matcher.indexIn(f.Code) != -1;
}

// Baseline: the matching records of a list counted without a proxy.
template<class Record>
void scan(benchmark::State &state, const QList<Record> &list, const QString &word,
          bool (*matches)(const QStringMatcher &, const Record &))
{
    const QStringMatcher matcher(word, Qt::CaseInsensitive);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Record &record : list)
            found += matches(matcher, record) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["shown"] = found;
}

void BM_BaselineMaterialsScan(benchmark::State &state)
{
    scan(state, materials(int(state.range(0))), QStringLiteral("rose"), &materialMatches);
}

// Baseline: the base class's own bookkeeping for the same change of the same
// sorted list, with the answers of the filter and the order of the names
// worked out beforehand.
class PrecomputedProxy : public QSortFilterProxyModel
{
public:
    QVector<bool> accepted;
    QVector<int> place;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        return filterRegExp().isEmpty() || accepted.at(row);
    }
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        return place.at(left.row()) < place.at(right.row());
    }
};

// The answers of the plain-word filter and the places of the upper-case
// names, worked out beforehand.
void precompute(PrecomputedProxy &proxy, const QList<RawMaterial> &list)
{
    const QStringMatcher matcher(QStringLiteral("rose"), Qt::CaseInsensitive);
    QVector<QPair<QString, int>> names;
    for (int row = 0; row < list.size(); ++row) {
        proxy.accepted << materialMatches(matcher, list.at(row));
        names << qMakePair(list.at(row).Name.get().toUpper(), row);
    }
    std::sort(names.begin(), names.end());
    proxy.place.resize(names.size());
    for (int i = 0; i < names.size(); ++i)
        proxy.place[names.at(i).second] = i;
}

void BM_BaselineProxyRefilter(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    MaterialsModel model;
    model.setMaterials(list);
    PrecomputedProxy proxy;
    precompute(proxy, list);
    proxy.setSourceModel(&model);
    proxy.sort(0);
    refilter(state, proxy, QString(), QStringLiteral("rose"));
}

// Baseline: the base class's own sort of the same list, the order known.
void BM_BaselineProxySort(benchmark::State &state)
{
    const QList<RawMaterial> &list = materials(int(state.range(0)));
    MaterialsModel model;
    model.setMaterials(list);
    PrecomputedProxy proxy;
    precompute(proxy, list);
    proxy.setSourceModel(&model);
    benchmark::DoNotOptimize(proxy.rowCount());
    for (auto _ : state) {
        state.PauseTiming();
        proxy.sort(-1);
        state.ResumeTiming();
        proxy.sort(0);
    }
}

// The whole list sorted under a fresh search word, as after the user typed it.
void materialsSort(benchmark::State &state, const QString &word)
{
    MaterialsModel model;
    model.setMaterials(materials(int(state.range(0))));
    MaterialsProxyModel proxy;
    proxy.setSourceModel(&model);
    benchmark::DoNotOptimize(proxy.rowCount());
    for (auto _ : state) {
        state.PauseTiming();
        proxy.sort(-1);
        proxy.setSearchWord(word);
        state.ResumeTiming();
        proxy.sort(0);
    }
}

void BM_MaterialsSortPlainWord(benchmark::State &state)
{
    materialsSort(state, QStringLiteral("lin"));
}

void BM_MaterialsSortPattern(benchmark::State &state)
{
    materialsSort(state, QStringLiteral("lin.l"));
}

void BM_MaterialsSortTwoWords(benchmark::State &state)
{
    materialsSort(state, QStringLiteral("ethyl acetate"));
}

void BM_MaterialsSortNoWord(benchmark::State &state)
{
    materialsSort(state, QString());
}

// Baseline: the names alone sorted by QString's operator<.
void BM_BaselineSortNames(benchmark::State &state)
{
    QStringList names;
    for (const RawMaterial &m : materials(int(state.range(0))))
        names << m.Name.get();
    for (auto _ : state) {
        state.PauseTiming();
        QStringList copy = names;
        copy.detach();
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.first().size());
    }
}

void formulasRefilter(benchmark::State &state, const QString &word)
{
    FormulasModel model;
    model.setFormulas(formulas(int(state.range(0))));
    FormulasProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(0);
    refilter(state, proxy, QString(), word);
}

void BM_FormulasRefilter(benchmark::State &state)
{
    formulasRefilter(state, QStringLiteral("amber"));
}

// A creation date typed into the filter: every field of every row is read.
void BM_FormulasRefilterDate(benchmark::State &state)
{
    formulasRefilter(state, QStringLiteral("03/14/1"));
}

// Baseline: the base class's own bookkeeping for the same change of the
// formula list, the filter's answers known beforehand.
class PrecomputedFormulasProxy : public QSortFilterProxyModel
{
public:
    QVector<bool> accepted;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        return filterRegExp().isEmpty() || accepted.at(row);
    }
};

void BM_BaselineFormulasProxyRefilter(benchmark::State &state)
{
    const QList<Formular> &list = formulas(int(state.range(0)));
    FormulasModel model;
    model.setFormulas(list);
    PrecomputedFormulasProxy proxy;
    const QStringMatcher matcher(QStringLiteral("amber"), Qt::CaseInsensitive);
    for (const Formular &f : list)
        proxy.accepted << (!f.Hidden.value() && formulaMatches(matcher, f));
    proxy.setSourceModel(&model);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(0);
    refilter(state, proxy, QString(), QStringLiteral("amber"));
}

// Baseline: the name, memo and code of every entry searched once.
void BM_BaselineFormulasScan(benchmark::State &state)
{
    scan(state, formulas(int(state.range(0))), QStringLiteral("amber"), &formulaMatches);
}

// A deep search's result of range(0) entries shown in a list of 10,000.
void BM_FormulasShowOnly(benchmark::State &state)
{
    const QList<Formular> &all = formulas(10000);
    FormulasModel model;
    model.setFormulas(all);
    QList<Formular> result;
    const int step = 10000 / int(state.range(0));
    for (int i = 0; i < all.size(); i += step)
        result << all.at(i);
    int matches = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(matches = model.showOnly(result));
    state.counters["matches"] = matches;
}

// Baseline: one pass over the same entries reading one field of each.
void BM_BaselineFormulasCount(benchmark::State &state)
{
    FormulasModel model;
    model.setFormulas(formulas(10000));
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = model.visibleCount());
    state.counters["visible"] = count;
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_BaselineMaterialsScan)->Apply(sizes);
BENCHMARK(BM_BaselineProxyRefilter)->Apply(sizes);
BENCHMARK(BM_MaterialsRefilterPlainWord)->Apply(sizes);
BENCHMARK(BM_MaterialsRefilterPattern)->Apply(sizes);
BENCHMARK(BM_MaterialsRefilterEmptyPattern)->Apply(sizes);
BENCHMARK(BM_BaselineSortNames)->Apply(sizes);
BENCHMARK(BM_BaselineProxySort)->Apply(sizes);
BENCHMARK(BM_MaterialsSortPlainWord)->Apply(sizes);
BENCHMARK(BM_MaterialsSortPattern)->Apply(sizes);
BENCHMARK(BM_MaterialsSortTwoWords)->Apply(sizes);
BENCHMARK(BM_MaterialsSortNoWord)->Apply(sizes);
BENCHMARK(BM_BaselineFormulasScan)->Apply(sizes);
BENCHMARK(BM_BaselineFormulasProxyRefilter)->Apply(sizes);
BENCHMARK(BM_FormulasRefilter)->Apply(sizes);
BENCHMARK(BM_FormulasRefilterDate)->Apply(sizes);
BENCHMARK(BM_BaselineFormulasCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormulasShowOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
