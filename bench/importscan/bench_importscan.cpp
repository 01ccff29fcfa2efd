// Scanning an older installation for its databases, odour descriptions, stock
// and settings: a synthetic tree of 10,000 folders (100 databases of 99
// folders each, one formula folder among them, plus a stock and a formats
// folder). The baseline walks the same tree once with a plain directory
// iterator; the scan lists each folder about twice more (the settings file,
// the kind tests) and resolves its canonical path, so a ratio of a few times
// the baseline is what it costs. Target: the whole scan under 2 s.

#include "ImportDBPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *workDir = nullptr;
constexpr int databases = 100;
constexpr int foldersPerDatabase = 99;

QString root()
{
    return workDir->path() + QStringLiteral("/old");
}

void touch(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
}

// 100 x (1 database folder + 98 others + 1 FORMULAS) = 10,000 folders.
void makeTree()
{
    for (int d = 0; d < databases; ++d) {
        const QString database = root() + QStringLiteral("/DB%1").arg(d);
        QDir().mkpath(database + QStringLiteral("/FORMULAS"));
        touch(database + QStringLiteral("/FORMULAS/F%1.KVF").arg(d, 5, 10, QLatin1Char('0')));
        touch(database + QStringLiteral("/DB%1.DAT").arg(d));
        for (int f = 0; f < foldersPerDatabase - 1; ++f) {
            const QString folder = database + QStringLiteral("/sub%1/leaf").arg(f / 2);
            QDir().mkpath(f % 2 ? folder : QFileInfo(folder).absolutePath());
        }
    }
    QDir().mkpath(root() + QStringLiteral("/Stock"));
    touch(root() + QStringLiteral("/Stock/StockUse.Dat"));
    QDir().mkpath(root() + QStringLiteral("/Formats"));
    touch(root() + QStringLiteral("/Formats/rose.brv"));
    touch(root() + QStringLiteral("/brelvik.ini"));
}

int countFolders()
{
    int count = 0;
    QDirIterator it(root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

void BM_WalkBaseline(benchmark::State &state)
{
    int folders = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(folders = countFolders());
    state.counters["folders"] = folders;
}
BENCHMARK(BM_WalkBaseline)->Unit(benchmark::kMillisecond);

void BM_ImportScan(benchmark::State &state)
{
    ImportDBPresenter presenter;
    int found = 0;
    for (auto _ : state) {
        presenter.settingsFiles.clear();
        found = presenter.scan(root()).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != databases + 2)
        state.SkipWithError("the scan did not find every folder");
    state.counters["found"] = found;
}
BENCHMARK(BM_ImportScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    makeTree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
