// The automatic modifications of formula 1 that search the whole materials
// store: the adaptation to an application (profile and classic rule) and the
// depth tone, on a 50-material formula against 5,000 and 20,000 candidates.
// Beside them, a plain pass that reads the fields those searches read of
// every candidate, so that the commands' own cost shows as a ratio.

#include "BenchSupport.h"
#include "FormulaGridModel.h"
#include "LookupMaterials.h"
#include "ModifyForApplication.h"
#include "ModifyTone.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int FormulaMaterials = 50;
constexpr int Application = 4;

// A store whose visible materials are a fixed list, answered shared as the
// real store answers its cached list.
class ListStore : public LookupMaterials
{
public:
    explicit ListStore(const QList<RawMaterial> &list)
        : LookupMaterials(&m_byId, &m_byGuid)
        , m_list(list)
    {
        for (const RawMaterial &m : list) {
            m_byId.insert(m.Id, m);
            m_byGuid.insert(m.guid, m);
        }
    }
    QList<RawMaterial> visibleMaterials() override { return m_list; }

private:
    QHash<qint64, RawMaterial> m_byId;
    QHash<RawMaterial::GUID, RawMaterial> m_byGuid;
    QList<RawMaterial> m_list;
};

QString classCode(QRandomGenerator &random)
{
    QString code;
    const int letters = 2 + random.bounded(3);
    for (int i = 0; i < letters; ++i)
        code += QChar('A' + random.bounded(26));
    return code;
}

RawMaterial generated(QRandomGenerator &random, int i)
{
    RawMaterial m;
    m.Id = 1000 + i;
    m.Name = odourSentence(random, 2, 24) + QLatin1Char(' ') + QString::number(i);
    m.StockRef6 = QString::number(i);
    m.OdourDescription = odourSentence(random, 12, 24);
    m.CLass2 = classCode(random);
    m.Class = randomProfile(random);
    m.Impact = 10 + random.bounded(990);
    m.ClassHr = 1 + random.bounded(500);
    m.ClassFra = 1 + random.bounded(20);
    QVector<short> perfume(21), flavour(21);
    for (int a = 0; a < 21; ++a) {
        perfume[a] = short(random.bounded(10));
        flavour[a] = short(random.bounded(10));
    }
    m.Perfume = perfume;
    m.Flavour = flavour;
    m.FEMA = random.bounded(2) ? QString::number(2000 + i) : QString();
    m.calculateGuid();
    return m;
}

ListStore &store(int count)
{
    static std::map<int, std::unique_ptr<ListStore>> stores;
    auto it = stores.find(count);
    if (it == stores.end()) {
        QRandomGenerator random(17);
        QList<RawMaterial> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list << generated(random, i);
        it = stores.emplace(count, std::make_unique<ListStore>(list)).first;
    }
    return *it->second;
}

// A grid whose formula 1 holds the first 50 candidates; about half of them
// score 4 or less in the application.
std::unique_ptr<FormulaGridModel> formulaGrid(ListStore &materials)
{
    setRmService(&materials);
    auto grid = std::make_unique<FormulaGridModel>();
    const QList<RawMaterial> list = materials.visibleMaterials();
    for (int i = 0; i < FormulaMaterials; ++i)
        grid->setData(list.at(i).guid, 1, 1.0 + i % 7, true, true);
    return grid;
}

void setClassic(bool classic)
{
    (*Singleton<ValueRepository>::instance())[QStringLiteral("ClassicSynthesis")]->setVarValue(Value(classic));
}

// What the searches read of every candidate, and nothing more.
void BM_ReadCandidateFields(benchmark::State &state)
{
    ListStore &materials = store(int(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const RawMaterial &m : materials.visibleMaterials()) {
            const Odosets &classes = m.Class.value();
            sum += classes[0] + double(m.ClassHr) + m.Perfume.value().at(Application) + m.FEMA.value().size()
                   + m.Name.value().size() + m.OdourDescription.value().size() + m.CLass2.value().size();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadCandidateFields)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ModifyForApplication(benchmark::State &state)
{
    ListStore &materials = store(int(state.range(0)));
    const bool classic = state.range(1) != 0;
    const std::unique_ptr<FormulaGridModel> grid = formulaGrid(materials);
    setClassic(classic);
    int substitutes = 0;
    for (auto _ : state) {
        const ModifyForApplication command(QStringLiteral("Modify"), grid.get(), true, Application);
        substitutes = command.line().size();
        benchmark::DoNotOptimize(substitutes);
    }
    state.counters["new rows"] = substitutes;
}
BENCHMARK(BM_ModifyForApplication)
    ->ArgNames({ "candidates", "classic" })
    ->Args({ 5000, 0 })
    ->Args({ 20000, 0 })
    ->Args({ 5000, 1 })
    ->Args({ 20000, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_ModifyToneDepth(benchmark::State &state)
{
    ListStore &materials = store(int(state.range(0)));
    const std::unique_ptr<FormulaGridModel> grid = formulaGrid(materials);
    int added = 0;
    for (auto _ : state) {
        const ModifyTone command(QStringLiteral("Increase depth by 10 %"), grid.get(), ModifyTone::Depth, 10);
        added = command.line().size();
        benchmark::DoNotOptimize(added);
    }
    state.counters["new rows"] = added;
}
BENCHMARK(BM_ModifyToneDepth)->ArgName("candidates")->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The engine's tuning file is looked for in an empty folder: the defaults hold.
    QTemporaryDir settings;
    auto *directory = new Value(settings.path() + QLatin1Char('/'));
    directory->setObjectName(QStringLiteral("Directory"));
    Singleton<ValueRepository>::instance()->insert(directory->objectName(), directory);
    auto *classic = new Value(false);
    classic->setObjectName(QStringLiteral("ClassicSynthesis"));
    Singleton<ValueRepository>::instance()->insert(classic->objectName(), classic);
    // Made before any timing, so that no run pays for the generation.
    store(5000);
    store(20000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setRmService(nullptr);
    return 0;
}
