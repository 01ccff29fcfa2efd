// The catalogue update of the database update page on a database of 30,000
// records: both received catalogue files are merged into the current database
// and the whole catalogue is built into the update database, on a worker,
// while the event loop turns (its longest wait is reported). The baseline is
// one plain merge of the same files into the same database, timed in the same
// run; the whole update is reported against it. Then the undo of an update from a backup of 20,000
// materials, with the longest stretch the event loop waited between two materials.

#include "BenchSupport.h"
#include "CsvFile.h"
#include "KVFileRMService.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "UpdateDBPresenter.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int catalogueRows = 30000;
constexpr int restoredMaterials = 20000;
QTemporaryDir *workDir = nullptr;

QString data()
{
    return workDir->path() + QStringLiteral("/data/");
}
QString users()
{
    return data() + QStringLiteral("User/");
}
QString materialsFile()
{
    return users() + QStringLiteral("USR1/USR1.DAT");
}

RawMaterial sampleMaterial(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Invented material %1").arg(n);
    m.StockRef6 = QStringLiteral("IM%1").arg(n, 6, 10, QLatin1Char('0'));
    m.CLass2 = "FC";
    m.Synonyms = QStringLiteral("Fancy name %1").arg(n);
    m.ArtPrice = 10.0 + n % 313;
    return m;
}

void writeCatalogue()
{
    QList<QStringList> catalog { { "id", "sku", "name", "description", "image", "price", "IFRA_PDF",
                                   "category", "weight" } };
    QList<QStringList> table { { "id", "Reference", "Artical", "Synonym", "Class2", "Impact",
                                 "OrderNo", "DcCode", "Class_0", "Perfume_0", "CHO_0", "References",
                                 "Refer", "ArtPrice", "KVPrice", "CasNo", "Flavour_0" } };
    for (int n = 1; n <= catalogueRows; ++n) {
        const QString id = QString::number(n);
        const QString sku = QStringLiteral("IM%1").arg(n, 6, 10, QLatin1Char('0'));
        catalog << QStringList { id,
                                 sku,
                                 QStringLiteral("Catalogue material %1").arg(n),
                                 QStringLiteral("dry, ambery, batch %1").arg(n),
                                 QString(),
                                 QString::number(20 + n % 97),
                                 QString(),
                                 "Aroma",
                                 "1" };
        table << QStringList { id,
                               sku,
                               QString(),
                               QStringLiteral("maker synonym %1").arg(n),
                               "FC",
                               "40",
                               "P",
                               "70000",
                               "10",
                               "5",
                               "1",
                               "book",
                               "paper",
                               QString::number(20 + n % 97),
                               QString::number(25 + n % 97),
                               "1234-56-7",
                               "2" };
    }
    CsvFile::write(users() + "catalog.csv", catalog, CsvFile::Quoting::Always);
    CsvFile::write(users() + "brelvik.csv", table, CsvFile::Quoting::Always);
}

void writeDatabase()
{
    QDir().mkpath(users() + "USR1");
    QDir().mkpath(data() + "Backups");
    writeMaterialsFile(materialsFile(), catalogueRows, sampleMaterial);
    QFile loop(users() + "USR1/USR1LOOP.DAT");
    if (loop.open(QIODevice::WriteOnly | QIODevice::Truncate))
        loop.write(QByteArray::number(catalogueRows));
}

std::unique_ptr<KVFileRMService> makeStore()
{
    auto store = std::make_unique<KVFileRMService>(data() + "ModifiedMaterials.ini", "USR1.DAT",
                                                   "Backups", "BACKUP.DAT", "UpdateOptions.ini");
    store->setDirectory(data());
    store->setFile(materialsFile());
    store->setModifiedMaterialsFile(data() + "ModifiedMaterials.ini");
    store->setBackupsDir(data() + "Backups/");
    store->setBackupsFile(users() + "USR1/BACKUPS.DAT");
    store->loadMaterials();
    return store;
}

void setGlobal(const char *name, const QVariant &value)
{
    Singleton<ValueRepository>::instance()->quietly(QString::fromLatin1(name))->setValue(value);
}

void clearUpdateDatabase()
{
    QDir(users() + "UPD1").removeRecursively();
}

// One received file on the page: backup point (first file only), merge,
// update database built from the whole catalogue. The page's work runs on
// the GUI thread without yielding, so the longest stall is the longest file.
void BM_ProcessCatalogFiles(benchmark::State &state)
{
    writeDatabase();
    auto store = makeStore();
    // The baseline: one plain merge of both files into the same database.
    QElapsedTimer baseline;
    baseline.start();
    if (!store->mergeCatalog(false, QString()))
        state.SkipWithError("merge failed");
    const double plainMerge = baseline.nsecsElapsed() / 1e9;
    setRmService(store.get());
    double whole = 0;
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearUpdateDatabase();
        UpdateDBPresenter presenter;
        QElapsedTimer gap;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        state.ResumeTiming();
        // The merge runs on a worker; the event loop turns until its values
        // are in the current store.
        QElapsedTimer timer;
        timer.start();
        gap.start();
        beat.start();
        presenter.processCatalogFiles();
        while (presenter.isMerging())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        beat.stop();
        whole = qMax(whole, timer.nsecsElapsed() / 1e9);
        if (presenter.receivedCsvFiles() < 1)
            state.SkipWithError("the catalogue was not merged");
    }
    state.counters["merge_s"] = whole;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["plain_merge_s"] = plainMerge;
    state.counters["merge_to_plain_merge"] = plainMerge > 0 ? whole / plainMerge : 0;
    setRmService(nullptr);
}
BENCHMARK(BM_ProcessCatalogFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

// The undo of an update from a backup of 20,000 materials.
void BM_UndoUpdate(benchmark::State &state)
{
    QDir().mkpath(users() + "USR1");
    QFile::remove(users() + "USR1/BACKUPS.DAT");
    writeMaterialsFile(materialsFile(), restoredMaterials, sampleMaterial);
    auto store = makeStore();
    if (!store->zipBackup()) {
        state.SkipWithError("backup failed");
        return;
    }
    setRmService(store.get());
    QStringListModel list(QStringList { "backup" });
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UpdateDBPresenter presenter;
        presenter.value("SelectedUndoPoint")->setValue(QVariant::fromValue(list.index(0)));
        QElapsedTimer gap;
        gap.start();
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        bool offered = false;
        QObject::connect(&presenter, &Presenter::request, [&](Request *) { offered = true; });
        state.ResumeTiming();
        beat.start();
        presenter.onUndo();
        beat.stop();
        if (!offered)
            state.SkipWithError("restore failed");
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["limit_s"] = 30;
    setRmService(nullptr);
}
BENCHMARK(BM_UndoUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    setGlobal("Directory", data());
    setGlobal("UserDirName", QStringLiteral("User/"));
    QDir().mkpath(users());
    writeCatalogue();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
