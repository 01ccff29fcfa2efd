// The odour-design wizard's formats list: the formats service lists a formats
// database of 5,000 records and a formats folder of 500 ".kvc" files on the
// global pool (target: under 2 s), and the wizard's table model takes the
// result on the GUI thread, its sorted proxy included (target: under 20 ms). Baselines in the same
// process: reading the same bytes whole, and copying the list element by
// element.

#include "KVFileFormatsService.h"
#include "PerfumeFormat.h"
#include "PerfumeModel.h"
#include "RecordUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

namespace {

constexpr int DatabaseRecords = 5000;
constexpr int FolderFiles = 500;

struct Fixture
{
    QTemporaryDir dir;
    QString folder;
    QString database;

    Fixture()
    {
        folder = dir.filePath(QStringLiteral("Formats"));
        database = dir.filePath(QStringLiteral("FormatDB.DAT"));
        QDir().mkpath(folder);
        PerfumeFormat format;
        format.setFamily(QStringLiteral("Floral"));
        format.setDescription(QStringLiteral("ROSE\nJASMIN\nMUSK\nAMBER\n"));
        for (int i = 0; i < FolderFiles; ++i) {
            format.setName(QStringLiteral("Folder format %1").arg(i));
            if (!PerfumeFormat::save(folder + QStringLiteral("/f%1.kvc").arg(i), format))
                qFatal("formats file not written");
        }
        // The database: a title record, then the records, each in a 3400-byte slot.
        QFile first(folder + QStringLiteral("/f0.kvc"));
        if (!first.open(QIODevice::ReadOnly))
            qFatal("formats file not read");
        QByteArray record = first.readAll().left(PerfumeFormat::RecordSize);
        QFile out(database);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("formats database not written");
        for (int i = 0; i <= DatabaseRecords; ++i) {
            writeFixedText(i == 0 ? QStringLiteral("Perfume Name") : QStringLiteral("Record %1").arg(i),
                           record.data() + 18, 60);
            out.write(record);
            out.write(QByteArray(PerfumeFormat::SlotSize - PerfumeFormat::RecordSize, '\0'));
        }
    }
};

Fixture &fixture()
{
    static Fixture made;
    return made;
}

QList<PerfumeFormat> listed()
{
    KVFileFormatsService service(fixture().folder, fixture().database);
    return QtConcurrent::run(&service, &KVFileFormatsService::formats).result();
}

void BM_BaselineReadBytes(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QStringList files = QDir(f.folder).entryList({ QStringLiteral("*.kvc") }, QDir::Files);
    for (auto _ : state) {
        qint64 bytes = 0;
        QFile db(f.database);
        db.open(QIODevice::ReadOnly);
        bytes += db.readAll().size();
        for (const QString &name : files) {
            QFile file(f.folder + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly);
            bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_FormatsList(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<PerfumeFormat> formats = listed();
        if (formats.size() < DatabaseRecords + FolderFiles - 1)
            state.SkipWithError("formats missing");
        benchmark::DoNotOptimize(formats.size());
    }
    state.counters["target_s"] = 2.0;
}

void BM_BaselineCopyList(benchmark::State &state)
{
    const QList<PerfumeFormat> formats = listed();
    for (auto _ : state) {
        QList<PerfumeFormat> copy;
        copy.reserve(formats.size());
        for (const PerfumeFormat &format : formats)
            copy.append(format);
        benchmark::DoNotOptimize(copy.size());
    }
}

void BM_SetFormats(benchmark::State &state)
{
    const QList<PerfumeFormat> formats = listed();
    PerfumeModel model;
    // As the wizard shows it: sorted by family, without regard to case.
    QSortFilterProxyModel proxy;
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&model);
    proxy.sort(0);
    for (auto _ : state) {
        model.setFormats(formats);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["target_ms"] = 20.0;
}

} // namespace

BENCHMARK(BM_BaselineReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatsList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCopyList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFormats)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
