// Selecting cells of a 200-material formula in column 1: each click runs the
// main presenter's selection slot, which shows the column's figures (odour
// summary, suitable applications, extended costs) and makes the row's
// material the current one. The baseline is reading the column's quantities
// from the grid; "click_per_read" is the ratio and "click_ms" the time of one
// click (the aim is under 20 ms).

#include "AutoConnector.h"
#include "BenchSupport.h"
#include "BrelvikPresenter.h"
#include "FormulaGridModel.h"
#include "KVFileRMService.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QTemporaryDir *workDir = nullptr;
constexpr int formulaMaterials = 200;

Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

RawMaterial sampleMaterial(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Material number %1 absolute").arg(n);
    m.StockRef6 = QStringLiteral("0RM%1").arg(n, 6, 10, QLatin1Char('0'));
    m.CLass2 = "RM";
    m.BriefDescription = "A rich rose note with honeyed depth";
    m.OdourDescription = QString(200, 'o');
    m.ArtPrice = 12.5 + n % 100;
    m.Impact = 50 + n % 200;
    m.ClassHr = 5 + n % 300;
    return m;
}

// The grid and the materials list of the main window, bound to the main presenter.
struct Window
{
    std::unique_ptr<QWidget> root { new QWidget };
    QTableView *grid = new QTableView;
    QListView *list = new QListView;

    Window()
    {
        root->setProperty("Presenter", "BrelvikPresenter");
        auto *layout = new QVBoxLayout(root.get());
        grid->setProperty("Model", "Grid:FormulaGridModel");
        list->setProperty("ProxyModel", "Materials:MaterialsModel:MaterialsProxyModel");
        layout->addWidget(grid);
        layout->addWidget(list);
        Singleton<AutoConnector>::instance()->uiConnector(root.get(), true);
    }
    BrelvikPresenter *presenter() const
    {
        return qobject_cast<BrelvikPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("BrelvikPresenter")));
    }
    FormulaGridModel *model() const { return qobject_cast<FormulaGridModel *>(grid->model()); }
};

void BM_CellSelection(benchmark::State &state)
{
    const QString folder = workDir->filePath(QStringLiteral("User/Default"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/USR1.DAT");
    writeMaterialsFile(path, 2000, sampleMaterial);
    KVFileRMService store(QString(), path, QString(), QString(), QString());
    setRmService(&store);
    global("Initialized") = 1;
    Window window;
    BrelvikPresenter *presenter = window.presenter();
    FormulaGridModel *grid = window.model();
    if (!presenter || !grid) {
        state.SkipWithError("no main presenter or grid");
        return;
    }
    presenter->onMaterialsFile(path);
    QThreadPool::globalInstance()->waitForDone();
    grid->setFormulaName(1, QStringLiteral("BENCH"), QStringLiteral("BEN00001"), QString(), false);
    for (int n = 1; n <= formulaMaterials; ++n) {
        const RawMaterial &m = store.materialById(n * 7);
        grid->addMaterial(m.guid);
        grid->setData(m.guid, 1, 0.5 + n % 13, true, true);
    }
    grid->calculateParameters();
    if (grid->materialsCount(1) != formulaMaterials) {
        state.SkipWithError("the formula did not fill");
        return;
    }

    QElapsedTimer read;
    read.start();
    const int reads = 50;
    for (int i = 0; i < reads; ++i)
        benchmark::DoNotOptimize(grid->columnValues(1));
    const double readMs = read.nsecsElapsed() / 1e6 / reads;

    double totalMs = 0;
    int clicks = 0;
    for (auto _ : state) {
        const QModelIndex cell = grid->index(clicks % formulaMaterials, 1 + FormulaGridModel::FormulaColumnOffset);
        QElapsedTimer t;
        t.start();
        presenter->onSelectedCell(cell);
        totalMs += t.nsecsElapsed() / 1e6;
        ++clicks;
    }
    state.counters["click_ms"] = totalMs / clicks;
    state.counters["read_ms"] = readMs;
    state.counters["click_per_read"] = totalMs / clicks / readMs;
    global("Initialized") = 0;
    setRmService(nullptr);
}

} // namespace

BENCHMARK(BM_CellSelection)->Unit(benchmark::kMillisecond)->Iterations(40);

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
