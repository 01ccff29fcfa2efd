// Backing up and restoring a materials database of 30,000 records (about
// 150 MB): the zip archive is built in memory and saved atomically, the
// restore extracts two entries into a staging folder and moves them into
// place. Peak memory is the resident high-water mark during the operation.

#include "BenchSupport.h"
#include "KVFileRMService.h"
#include "MaterialRecord.h"
#include "RawMaterial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Writes one materials database into a temporary folder, then times zipping it and restoring it,
// with the extra memory each operation needs. Both benchmarks read that database through a store
// of their own from makeStore, and clear earlier backups so that they start from a known state.
// Every path hangs off workDir, so main sets it before writing the database.
constexpr int recordCount = 30000;
QTemporaryDir *workDir = nullptr;

// Every field follows from n alone, so each run writes the same data. For n = 9005 the CasNo is
// "105-81-5".
RawMaterial sampleMaterial(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Invented material %1").arg(n);
    m.StockRef6 = QStringLiteral("IM%1").arg(n, 6, 10, QLatin1Char('0'));
    m.CLass2 = "FC";
    m.ClassSubClass = "Floral, green";
    m.Synonyms = QStringLiteral("Fancy name %1; trial %1").arg(n);
    m.OdourDescription
        = QStringLiteral("green, petal-like, faintly woody, batch %1").arg(n * 7919 % 100003);
    m.Suppliers = "Example Aromatics";
    m.CasNo = QStringLiteral("%1-%2-%3").arg(n % 9000 + 100).arg(n % 97).arg(n % 10);
    m.ArtPrice = 10.0 + n % 313;
    Odosets profile;
    profile[n % 26] = 40;
    // For multiples of 13 both indexes coincide and 20 overwrites 40: n = 13 gives 13 and 91 % 26
    // = 13. For n = 1 slots 1 and 7 are filled.
    profile[(n * 7) % 26] = 20;
    m.Class = profile;
    return m;
}

QString databaseFolder()
{
    return workDir->path() + QStringLiteral("/data/User/Default");
}

void writeDatabase()
{
    QDir().mkpath(databaseFolder());
    QDir().mkpath(workDir->path() + QStringLiteral("/data/Backups"));
    writeMaterialsFile(databaseFolder() + QStringLiteral("/USR1.DAT"), recordCount, sampleMaterial);
    // The record count is stored as decimal text, here "30000".
    QFile loop(databaseFolder() + QStringLiteral("/USR1LOOP.DAT"));
    if (loop.open(QIODevice::WriteOnly | QIODevice::Truncate))
        loop.write(QByteArray::number(recordCount));
}

std::unique_ptr<KVFileRMService> makeStore()
{
    auto store = std::make_unique<KVFileRMService>("ModifiedMaterials.ini", "USR1.DAT", "Backups",
                                                   "BACKUP.DAT", "UpdateOptions.ini");
    // The constructor got bare file names; these calls point the store at full paths in the
    // temporary folder before it is used.
    store->setDirectory(workDir->path() + QStringLiteral("/data/"));
    store->setFile(databaseFolder() + QStringLiteral("/USR1.DAT"));
    store->setBackupsDir(workDir->path() + QStringLiteral("/data/Backups/"));
    store->setBackupsFile(databaseFolder() + QStringLiteral("/BACKUP.DAT"));
    return store;
}

void clearBackups()
{
    QDir backups(workDir->path() + QStringLiteral("/data/Backups"));
    for (const QString &name : backups.entryList(QDir::Files))
        backups.remove(name);
    QFile::remove(databaseFolder() + QStringLiteral("/BACKUP.DAT"));
}

void BM_ZipBackup(benchmark::State &state)
{
    auto store = makeStore();
    double peak = 0;
    double before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearBackups();
        // Read before the operation as the base to subtract. The high-water mark is then reset, or
        // it would still hold an earlier, higher peak. A base of 180 MB and a mark of 205 MB give
        // 25 MB extra.
        before = processMemoryMB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        if (!store->zipBackup())
            state.SkipWithError("backup failed");
        peak = qMax(peak, processMemoryMB("VmHWM:") - before);
    }
    const QString archive = workDir->path() + QStringLiteral("/data/Backups/USR1.1.zip");
    state.counters["archive_MB"] = double(QFile(archive).size()) / (1024.0 * 1024.0);
    state.counters["peak_extra_MB"] = peak;
    // Throughput counts the database's record bytes, not the smaller archive; qint64 keeps the
    // product in 64 bits.
    state.SetBytesProcessed(state.iterations() * qint64(recordCount) * MaterialRecord::Size);
}
BENCHMARK(BM_ZipBackup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RestoreBackup(benchmark::State &state)
{
    auto store = makeStore();
    clearBackups();
    if (!store->zipBackup()) {
        state.SkipWithError("backup failed");
        return;
    }
    // The folder was cleared and one backup made, so the first entry is that backup; the return
    // above keeps first() off an empty list.
    const BackupPoint point = store->listBackups().first();
    // A folder apart from the live database. It is not emptied between iterations, so later
    // restores meet the files of the one before.
    const QString target = workDir->path() + QStringLiteral("/restored");
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = processMemoryMB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        if (!store->restoreBackup(point, target))
            state.SkipWithError("restore failed");
        peak = qMax(peak, processMemoryMB("VmHWM:") - before);
    }
    state.counters["peak_extra_MB"] = peak;
    state.SetBytesProcessed(state.iterations() * qint64(recordCount) * MaterialRecord::Size);
}
BENCHMARK(BM_RestoreBackup)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    writeDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
