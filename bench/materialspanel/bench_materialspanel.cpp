// Reloading the materials list beside the grid when the materials file
// changes, over databases of 10,000 and 30,000 materials: the main presenter
// loads the file, tries the catalogue merge (no catalogue here), fills the
// list and re-evaluates its filter. A plain read of the same file in large
// chunks is the baseline; the counter "reload_per_raw" is the ratio.

#include "AutoConnector.h"
#include "BenchSupport.h"
#include "BrelvikPresenter.h"
#include "KVFileRMService.h"
#include "MaterialsModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

QTemporaryDir *workDir = nullptr;
std::map<int, QString> files;

Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

RawMaterial sampleMaterial(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Material number %1 absolute").arg(n);
    m.StockRef6 = QStringLiteral("0RM%1%2").arg(n, 6, 10, QLatin1Char('0')).arg(n % 7 ? "" : "*");
    m.Hidden = n % 50 == 0;
    m.CLass2 = "RM";
    m.BriefDescription = "A rich rose note with honeyed depth";
    m.Synonyms = QStringLiteral("Synonym %1; other name %1").arg(n);
    m.OdourDescription = QString(200, 'o');
    m.CasNo = "60-12-8";
    m.ArtPrice = 12.5 + n % 100;
    return m;
}

QString databaseFile(int records)
{
    auto found = files.find(records);
    if (found != files.end())
        return found->second;
    const QString folder = workDir->filePath(QStringLiteral("User%1/Default").arg(records));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/USR1.DAT");
    writeMaterialsFile(path, records, sampleMaterial);
    files[records] = path;
    return path;
}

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

// The materials list of the main window, bound to the main presenter.
struct Panel
{
    std::unique_ptr<QWidget> root { new QWidget };
    QListView *list = new QListView;

    Panel()
    {
        root->setProperty("Presenter", "BrelvikPresenter");
        auto *layout = new QVBoxLayout(root.get());
        list->setProperty("ProxyModel", "Materials:MaterialsModel:MaterialsProxyModel");
        layout->addWidget(list);
        Singleton<AutoConnector>::instance()->uiConnector(root.get(), true);
    }
    int rows() const { return list->model()->rowCount(); }
    BrelvikPresenter *presenter() const
    {
        return qobject_cast<BrelvikPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value(
                QStringLiteral("BrelvikPresenter")));
    }
};

void BM_RawRead(benchmark::State &state)
{
    const QString path = databaseFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readRaw(path));
}

void BM_MaterialsFile(benchmark::State &state)
{
    const QString path = databaseFile(int(state.range(0)));
    KVFileRMService store(QString(), path, QString(), QString(), QString());
    setRmService(&store);
    global("Initialized") = 1;
    // One main presenter for the run, as in the program.
    static Panel panel;
    if (!panel.presenter()) {
        state.SkipWithError("no main presenter");
        return;
    }

    readRaw(path);
    QElapsedTimer raw;
    raw.start();
    readRaw(path);
    const double rawMs = raw.nsecsElapsed() / 1e6;

    double totalMs = 0;
    int reloads = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        panel.presenter()->onMaterialsFile(path);
        totalMs += t.nsecsElapsed() / 1e6;
        ++reloads;
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["listed"] = panel.rows();
    state.counters["raw_ms"] = rawMs;
    state.counters["reload_per_raw"] = totalMs / reloads / rawMs;
    global("Initialized") = 0;
    setRmService(nullptr);
}

} // namespace

BENCHMARK(BM_RawRead)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialsFile)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main presenter writes its settings: into a temporary home, not the user's.
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    workDir = nullptr;
    return 0;
}
