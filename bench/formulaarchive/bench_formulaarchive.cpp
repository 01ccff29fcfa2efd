// A formula of 650 lines (the most a CSV formula may have) through its JSON
// object and through a ".kvo" archive: writing packs every material's full
// record, reading unpacks it and matches each line with the local database.

#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "PropertiesJson.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int lineCount = 650;

// Members are destroyed in reverse order, so both services are gone before the temporary directory
// holding their files is removed.
struct Setup
{
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileFormulasService> formulas;
    Formula formula { QStringLiteral("BENCH ACCORD"), QStringLiteral("BEN00001") };

    Setup()
    {
        materials = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"),
                                                      dir.filePath("USR1.DAT"), "Backups",
                                                      "BACKUP.DAT", "UpdateOptions.ini");
        materials->loadMaterials();
        formulas = std::make_unique<KVFileFormulasService>(dir.filePath("Formulas"),
                                                           dir.filePath("USR1FORM.DAT"));
        // The service is passed as a raw pointer while the unique_ptr keeps ownership, so it is
        // usable only as long as this Setup lives.
        setRmService(materials.get());
        QList<MaterialPair> lines;
        for (int n = 1; n <= lineCount; ++n) {
            RawMaterial m;
            m.Id = n;
            m.Name = QStringLiteral("Invented material %1").arg(n);
            m.StockRef6 = QStringLiteral("IM%1").arg(n, 6, 10, QLatin1Char('0'));
            m.CLass2 = "FC";
            m.OdourDescription
                = QStringLiteral("green, petal-like, faintly woody, batch %1").arg(n);
            Odosets profile;
            // The index stays within 0 to 25: material 26 uses 0 and material 27 uses 1. As 650 is
            // 25 * 26, each index serves 25 materials.
            profile[n % 26] = 40;
            m.Class = profile;
            m.calculateGuid();
            materials->saveMaterial(m, false);
            lines.append(MaterialPair(materials->materialById(n), n * 0.5));
        }
        formula.Data = lines;
        formula.Memo = QStringLiteral("A benchmark formula.");
    }
};

// Null until main sets it. The benchmark bodies use it unchecked, which holds because they run
// only inside RunSpecifiedBenchmarks.
Setup *setup = nullptr;

void BM_PropertiesToJson(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(propertiesToJson(setup->formula.properties()));
}
BENCHMARK(BM_PropertiesToJson)->Unit(benchmark::kMillisecond);

void BM_PropertiesFromJson(benchmark::State &state)
{
    // Built once before the loop, so only the way back from JSON is timed.
    const QJsonObject object = propertiesToJson(setup->formula.properties());
    for (auto _ : state) {
        // A new Formula for each pass keeps earlier values out of the result; its construction
        // counts in the time.
        Formula formula;
        propertiesFromJson(formula.properties(), object);
        benchmark::DoNotOptimize(formula.Data.value().size());
    }
}
BENCHMARK(BM_PropertiesFromJson)->Unit(benchmark::kMillisecond);

void BM_WriteKvoFile(benchmark::State &state)
{
    const QString path = setup->dir.filePath("bench.kvo");
    for (auto _ : state)
        setup->formulas->writeKvoFile(setup->formula, path);
    // Both sizes are read after the loop, from the archive the last pass left at this path.
    state.counters["archive_kB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["json_kB"] = double(ZipArchive(path).entry("formula.json").size) / 1024.0;
}
BENCHMARK(BM_WriteKvoFile)->Unit(benchmark::kMillisecond);

void BM_ReadKvoFile(benchmark::State &state)
{
    const QString path = setup->dir.filePath("read.kvo");
    // Written untimed and under its own name, so this benchmark also works when a filter leaves
    // out BM_WriteKvoFile.
    setup->formulas->writeKvoFile(setup->formula, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup->formulas->readKvoFile(path).Data.value().size());
}
BENCHMARK(BM_ReadKvoFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared after app, so it is destroyed first, while the application object still exists.
    Setup s;
    setup = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setup = nullptr;
    return 0;
}
