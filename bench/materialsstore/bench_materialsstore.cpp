// Loading a materials database of 10,000 and 30,000 records (50 and 150 MB),
// beside a plain read of the same file in large chunks, so that the cost of
// decoding and indexing shows as a ratio.

#include "BenchSupport.h"
#include "CsvFile.h"
#include "KVFileRMService.h"
#include "RawMaterial.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Folder of the whole run, owned by main and set there before a benchmark starts. Databases,
// copies, tables and journals are all made below it, so they vanish with the QTemporaryDir when
// main returns.
QTemporaryDir *workDir = nullptr;
// Paths of the databases already written, by record count. These files are shared by the
// benchmarks and must stay as generated: a benchmark that saves works on its own copy.
std::map<int, QString> files;

// Writes the database of the given size on the first request and answers the remembered path
// afterwards, so that 10,000 and 30,000 records are generated once each. Benchmarks call it before
// their timed loop.
QString databaseFile(int records)
{
    auto found = files.find(records);
    if (found != files.end())
        return found->second;
    const QString path = workDir->filePath(QStringLiteral("USR%1.DAT").arg(records));
    writeMaterialsFile(path, records, materialsStoreSample);
    files[records] = path;
    return path;
}

// Reads to the end in chunks of 8 MB and returns the bytes read, or 0 when the file does not open.
// The loop ends on 0 at the end of the file and on -1 for a read error, so a failed read gives a
// short total, not an error.
qint64 readRaw(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> buffer(8 * 1024 * 1024);
    qint64 total = 0;
    qint64 got = 0;
    while ((got = file.read(buffer.data(), qint64(buffer.size()))) > 0)
        total += got;
    return total;
}

void BM_RawRead(benchmark::State &state)
{
    const QString path = databaseFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readRaw(path));
    state.counters["MB"] = double(QFile(path).size()) / (1024 * 1024);
}

// Times loadMaterials with a timer of its own beside the benchmark's, because the ratio to the raw
// read needs the plain load time. The raw time is a single read of a file already in the page
// cache, so neither side waits for the disk.
void BM_LoadMaterials(benchmark::State &state)
{
    const QString path = databaseFile(int(state.range(0)));
    readRaw(path); // warm the page cache
    QElapsedTimer raw;
    raw.start();
    readRaw(path);
    const double rawMs = raw.nsecsElapsed() / 1e6;

    const double rssBefore = processMemoryMB("VmRSS:");
    double totalMs = 0;
    int loads = 0;
    int visible = 0;
    double rssLoaded = 0;
    for (auto _ : state) {
        // Each load into a fresh store, as at start-up; the previous store is
        // released outside the timing.
        state.PauseTiming();
        auto store
            = std::make_unique<KVFileRMService>(QString(), path, QString(), QString(), QString());
        // Tasks still in the global pool, from making this store or from the round before, would
        // compete with the load for the processor.
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const QList<RawMaterial> list = store->loadMaterials();
        totalMs += t.nsecsElapsed() / 1e6;
        ++loads;
        visible = list.size();
        benchmark::DoNotOptimize(visible);
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        // Taken while both the store and the returned list are alive, so the figure covers the two
        // together. The start value is read once before the loop, and the last round's difference
        // is the one reported.
        rssLoaded = processMemoryMB("VmRSS:") - rssBefore;
        state.ResumeTiming();
    }
    state.counters["visible"] = visible;
    state.counters["raw_ms"] = rawMs;
    // Mean load time over the raw time: three loads of 900 ms in all beside a raw read of 50 ms
    // give 900 / 3 / 50 = 6.
    state.counters["load_per_raw"] = totalMs / loads / rawMs;
    state.counters["rss_MB"] = rssLoaded;
    // The high-water mark belongs to the whole process and never falls, so it includes what
    // earlier benchmarks in the same run needed.
    state.counters["peak_MB"] = processMemoryMB("VmHWM:");
}

// The floor under a crash-safe save: one 5120-byte record written in place
// into the same file and put on the disk (pwrite and fsync), nothing else.
void BM_RawRecordSync(benchmark::State &state)
{
    const QString source = databaseFile(int(state.range(0)));
    const QString path = workDir->filePath(QStringLiteral("RAW%1.DAT").arg(state.range(0)));
    // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(path);
    QFile::copy(source, path);
    QFile file(path);
    // Unbuffered, since the writes below go to the descriptor directly and bypass QFile.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        state.SkipWithError("cannot open the copy");
        return;
    }
    QByteArray record(5120, 'r');
    int n = 0;
    for (auto _ : state) {
        // Steps through the first 1,000 records and then starts again: n = 3 writes at 15,360. The
        // last offset, 999 * 5120, lies well inside a file of 30,000 records, so the file never
        // grows and its length need not be synced.
        const qint64 offset = qint64(n++ % 1000) * record.size();
        if (::pwrite(file.handle(), record.constData(), size_t(record.size()), offset)
                != record.size()
            || ::fsync(file.handle()) != 0)
            state.SkipWithError("write failed");
    }
}

// Saving one material: its record is written in place through the journal.
void BM_SaveMaterial(benchmark::State &state)
{
    // Works on a copy, because the saves change the file that the other benchmarks load.
    const QString source = databaseFile(int(state.range(0)));
    const QString path = workDir->filePath(QStringLiteral("SAVE%1.DAT").arg(state.range(0)));
    QFile::remove(path);
    QFile::copy(source, path);
    KVFileRMService store(workDir->filePath("ModifiedMaterials.ini"), path, QString(), QString(),
                          QString());
    // The load comes before the timed loop, so that only the saves are measured.
    store.loadMaterials();
    int n = 0;
    for (auto _ : state) {
        // The reference leads into the store's own material. Each round takes the next id from 1
        // to 1000, and the price goes up by 0.5 so that there is a change to save.
        RawMaterial &m = store.materialById(1 + (n++ % 1000));
        m.ArtPrice = m.ArtPrice + 0.5;
        if (!store.saveMaterial(m, true))
            state.SkipWithError("save failed");
    }
}

// A batch of 1,000 saves of existing materials, written through one journal.
// Argument: materials in the database.
void BM_SaveBatch(benchmark::State &state)
{
    const QString source = databaseFile(int(state.range(0)));
    const QString path = workDir->filePath(QStringLiteral("BATCH%1.DAT").arg(state.range(0)));
    QFile::remove(path);
    QFile::copy(source, path);
    KVFileRMService store(QString(), path, QString(), QString(), QString());
    store.loadMaterials();
    int round = 0;
    for (auto _ : state) {
        ++round;
        store.beginSaveBatch();
        for (int id = 1; id <= 1000; ++id) {
            // Ids 8, 15, 22 and so on up to 7001: 1,000 different records, spread out instead of
            // adjacent. The remainder keeps them within 1 to 30000, so the database needs that
            // many records if the count of saves is raised.
            RawMaterial &m = store.materialById(id * 7 % 30000 + 1);
            // The price depends on the round, 11.0 in the first and 12.0 in the second, so each
            // batch after the first changes what the one before it wrote.
            m.ArtPrice = 10.0 + round;
            store.saveMaterial(m, false);
        }
        if (!store.commitSaveBatch())
            state.SkipWithError("batch failed");
    }
}

// A database of `records` materials with a catalogue and a materials table of
// `rows` rows, each matching one material by its stock number, laid out as the
// merge finds them: the tables in the folder above the database folder.
QString mergeDatabase(int rows, int records)
{
    // The folder name carries both numbers, so each pair of arguments has its own database and
    // tables, and a merge does not touch those of another pair.
    const QString users
        = workDir->filePath(QStringLiteral("merge%1of%2/User").arg(rows).arg(records));
    const QString path = users + QStringLiteral("/Default/USR1.DAT");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(users + QStringLiteral("/Default"));
    QFile::copy(databaseFile(records), path);

    QList<QStringList> catalog { { "id", "sku", "name", "description", "image", "price",
                                   "IFRA_PDF" } };
    QStringList header { "id",     "Reference", "Artical", "Synonym", "Class2",
                         "Impact", "Supplier",  "CasNo",   "MW",      "Refer" };
    // Adds Class_0 to Class_27, which makes 38 columns with the ten above. The rows below must
    // keep the same order and count.
    for (int k = 0; k <= 27; ++k)
        header << QStringLiteral("Class_%1").arg(k);
    QList<QStringList> materials { header };
    for (int n = 1; n <= rows; ++n) {
        // Row 42 gets 0RM000042. The number runs from 1 to rows, so rows must not exceed records
        // if each is to find a material.
        const QString sku = QStringLiteral("0RM%1").arg(n, 6, 10, QLatin1Char('0'));
        catalog << QStringList { QString::number(n),
                                 sku,
                                 QStringLiteral("Material number %1 absolute").arg(n),
                                 QStringLiteral("Catalogue description of material %1").arg(n),
                                 QStringLiteral("img/%1.jpg").arg(n),
                                 QString::number(10 + n % 90),
                                 QStringLiteral("ifra/%1.pdf").arg(n) };
        QStringList row { QString::number(n),
                          sku,
                          QStringLiteral("Material number %1 absolute").arg(n),
                          QStringLiteral("Merged synonym %1").arg(n),
                          "RM",
                          QString::number(n % 100),
                          "Acme Aromatics",
                          "60-12-8",
                          "122.16",
                          "NULL" };
        // Four of the 28 classes get 30 in every row, seven columns apart: row 1 has them in
        // classes 6, 13, 20 and 27.
        for (int k = 0; k <= 27; ++k)
            row << QString::number((n + k) % 7 == 0 ? 30 : 0);
        materials << row;
    }
    CsvFile::write(users + QStringLiteral("/catalog.csv"), catalog);
    CsvFile::write(users + QStringLiteral("/brelvik.csv"), materials);
    return path;
}

// The catalogue update: every row of both tables matches a material, which is
// changed and saved. Arguments: rows, materials in the database.
void BM_MergeCatalog(benchmark::State &state)
{
    // The merge changes this database on disk, and another call with the same arguments would get
    // the changed file. The benchmark is therefore registered for a single iteration.
    const QString path = mergeDatabase(int(state.range(0)), int(state.range(1)));
    const QString ini = QFileInfo(path).absolutePath() + QStringLiteral("/ModifiedMaterials.ini");
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<KVFileRMService>(ini, path, QString(), QString(), QString());
        store->setFile(path);
        store->loadMaterials();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
        if (!store->mergeCatalog(false, QString()))
            state.SkipWithError("merge failed");
        state.PauseTiming();
        // Releasing the store, and the pool tasks that may remain, is kept out of the merge time.
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
    state.counters["MB"] = double(QFile(path).size()) / (1024 * 1024);
}

BENCHMARK(BM_RawRead)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMaterials)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall-clock time, here and for the single saves: a thread waiting for the disk in fsync uses
// hardly any processor time. The fixed count of 20 keeps the number of syncs the same for both.
BENCHMARK(BM_RawRecordSync)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SaveMaterial)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_SaveBatch)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MergeCatalog)
    ->Args({ 2000, 2000 })
    ->Args({ 2000, 30000 })
    ->Args({ 30000, 30000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
