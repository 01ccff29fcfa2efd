// The merge of a materials update: 20,000 maker materials into a database of
// the same 20,000 plus 500 of the user's own, in the three merging modes,
// with the number of save batches each stage committed and the growth of the
// materials file. Then the load of a 150 MB update database, with the peak
// memory against the file's size.

#include "BenchSupport.h"
#include "Command.h"
#include "KVFileRMService.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "UpdateMaterialsPresenter.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int makerMaterials = 20000;
constexpr int ownMaterials = 500;
// At 5120 bytes a record, 157,286,400 bytes come to 30,720 records; the load benchmark also checks
// its result against this number.
constexpr int loadedRecords = 150 * 1024 * 1024 / 5120;
// Borrowed from main, which sets it before any benchmark runs. The path helpers below dereference
// it unchecked.
QTemporaryDir *workDir = nullptr;

QString data()
{
    return workDir->path() + QStringLiteral("/data/");
}
QString database()
{
    return data() + QStringLiteral("User/USR1/");
}
QString materialsFile()
{
    return database() + QStringLiteral("USR1.DAT");
}
QString updateFile()
{
    return data() + QStringLiteral("User/UPD1/UPD1.DAT");
}

// The update flag changes nothing but the price, so both lists hold the same materials one for
// one. For n = 314 the remainder is 1: the user's file gets 11, the update 13.
RawMaterial makerMaterial(int n, bool update)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Invented material %1").arg(n);
    m.StockRef6 = QStringLiteral("IM%1").arg(n, 6, 10, QLatin1Char('0'));
    m.CLass2 = "FC";
    m.Synonyms = QStringLiteral("Fancy name %1").arg(n);
    m.ArtPrice = (update ? 12.0 : 10.0) + n % 313;
    m.KVPrice = m.ArtPrice;
    return m;
}

// Counts the outermost commits of save batches.
class CountingStore : public KVFileRMService
{
public:
    using KVFileRMService::KVFileRMService;
    // Nesting level of open batches; every begin needs its commit, or later commits go uncounted.
    int depth = 0;
    int commits = 0;
    void beginSaveBatch() override
    {
        ++depth;
        KVFileRMService::beginSaveBatch();
    }
    bool commitSaveBatch() override
    {
        // Begin, begin, commit, commit takes the depth 1, 2, 1, 0 and counts once. The count rises
        // before the base class commits, whatever that call returns.
        if (--depth == 0)
            ++commits;
        return KVFileRMService::commitSaveBatch();
    }
};

// Builds the user's database from nothing on each call, so that no merge starts from the results
// of the one before.
std::unique_ptr<CountingStore> userStore()
{
    QDir(database()).removeRecursively();
    QDir().mkpath(database());
    writeMaterialsFile(materialsFile(), makerMaterials, [](int n) { return makerMaterial(n, false); });
    auto store = std::make_unique<CountingStore>(database() + "ModifiedMaterials.ini",
                                                 materialsFile(), "Backups", "BACKUP.DAT",
                                                 "UpdateOptions.ini");
    store->setDirectory(data());
    store->setFile(materialsFile());
    store->setBackupsDir(data() + "Backups/");
    store->setBackupsFile(database() + "BACKUPS.DAT");
    store->setModifiedMaterialsFile(database() + "ModifiedMaterials.ini");
    store->loadMaterials();
    store->beginSaveBatch();
    for (int n = 0; n < ownMaterials; ++n) {
        // Starts from maker material n + 1 and replaces name, reference and Id; price and synonyms
        // stay the maker's. Ids from 100000 lie clear of the maker's, which end near 20000.
        RawMaterial m = makerMaterial(n + 1, false).clone();
        m.Name = QStringLiteral("My accord %1").arg(n);
        m.StockRef6 = QStringLiteral("MY%1").arg(n);
        m.Id = 100000 + n;
        m.Private = true;
        m.Position = -1;
        store->saveMaterial(m, false);
    }
    store->commitSaveBatch();
    // The batch around the user's own materials has just been counted; from here on the counter
    // belongs to the merge.
    store->commits = 0;
    return store;
}

void setGlobal(const QString &name, const QVariant &value)
{
    Singleton<ValueRepository>::instance()->quietly(name)->setValue(value);
}

// The hand-over as the form binder wires it on the page.
void wire(UpdateMaterialsPresenter &presenter)
{
    // Qt drops this connection together with the presenter, so each new presenter has to be wired
    // before it is given a file.
    Value *bytes = Singleton<ValueRepository>::instance()->quietly("UpdatedMaterialsDB");
    QObject::connect(bytes, qOverload<const Value &>(&Value::valueChanged), &presenter,
                     &UpdateMaterialsPresenter::onUpdatedMaterialsDB);
}

void BM_Merge(benchmark::State &state)
{
    // Mode 0 leaves both flags off, 1 sets only the first, 2 sets both.
    const bool all = state.range(0) > 0;
    const bool custom = state.range(0) > 1;
    QDir().mkpath(data() + "User/UPD1");
    QFile::remove(updateFile());
    writeMaterialsFile(updateFile(), makerMaterials, [](int n) { return makerMaterial(n, true); });
    double growth = 0;
    int commits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = userStore();
        setRmService(store.get());
        // Declared after the store, so it is destroyed before it.
        UpdateMaterialsPresenter presenter;
        wire(presenter);
        presenter.setOptions(UpdateMaterialsPresenter::Prices | UpdateMaterialsPresenter::AddNew);
        // The update file is loaded while the timer stands still; only update() is measured.
        presenter.onUpdatedMaterialsFile(updateFile());
        // Taken after the user's own materials were saved, so the growth is the merge's alone.
        const qint64 before = QFileInfo(materialsFile()).size();
        state.ResumeTiming();
        presenter.update(all, custom);
        state.PauseTiming();
        growth = double(QFileInfo(materialsFile()).size() - before) / (1024 * 1024);
        commits = store->commits;
        if (!presenter.updateStore() || presenter.failedSaves())
            state.SkipWithError("merge failed");
        // The service pointer does not own the store, which dies at the end of this pass.
        setRmService(nullptr);
        state.ResumeTiming();
    }
    // Five stages: matching, new materials, own materials, solutions, names.
    state.counters["batches"] = commits;
    // The limits are only reported beside the measured figures; nothing here compares them.
    state.counters["batches_limit"] = 5;
    state.counters["file_growth_MB"] = growth;
    state.counters["limit_s"] = 30;
}
BENCHMARK(BM_Merge)
    ->ArgName("mode")
    ->Arg(0) // UpdateAdd
    ->Arg(1) // UpdateAll
    ->Arg(2) // UpdateCustom
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LoadUpdateDatabase(benchmark::State &state)
{
    QDir().mkpath(data() + "User/UPD1");
    QFile::remove(updateFile());
    writeMaterialsFile(updateFile(), loadedRecords, [](int n) { return makerMaterial(n, true); });
    const double fileMB = QFileInfo(updateFile()).size() / (1024.0 * 1024.0);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto presenter = std::make_unique<UpdateMaterialsPresenter>();
        wire(*presenter);
        // The high-water mark is reset after the presenter is built, and the starting level read
        // before the load, so neither setup nor writing the file counts towards the peak.
        resetPeakMemory();
        const double start = processMemoryMB("VmRSS:");
        state.ResumeTiming();
        presenter->onUpdatedMaterialsFile(updateFile());
        state.PauseTiming();
        // Highest resident memory less the level at the start: 500 MB after starting at 200 MB
        // gives 300, a ratio of 2 for a 150 MB file.
        peak = processMemoryMB("VmHWM:") - start;
        if (!presenter->updateStore()
            || presenter->updateStore()->allMaterials().size() != loadedRecords)
            state.SkipWithError("load failed");
        // Frees the loaded materials before the timer resumes.
        presenter.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peak;
    // A missing or empty file has size 0 and yields a ratio of 0 instead of a division by zero.
    state.counters["peak_to_file"] = fileMB > 0 ? peak / fileMB : 0;
    state.counters["limit_s"] = 2;
}
BENCHMARK(BM_LoadUpdateDatabase)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    // Creates the globals with empty values before any presenter exists; wire() connects to one of
    // them.
    for (const char *name : { "Status", "Progress", "DBUpdated", "UpdatedMaterialsDB", "UsrName" })
        setGlobal(QString::fromLatin1(name), QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
