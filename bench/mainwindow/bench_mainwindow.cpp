// Building the main window offscreen with every page class that is
// registered (target: under 300 ms): the form, the pages of both stacks, the
// binding to the main presenter and its models, the secondary windows, the
// grid set-up and the fonts. The first window also runs the presenter's
// init; later ones reuse the presenter. Baseline in the same process: the
// bare form alone, without pages, binding or set-up.

#include "BrelvikBuilder.h"
#include "ICredentialStore.h"
#include "MainWindow.h"
#include "TestEnvironment.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NoSecrets : public ICredentialStore
{
public:
    QString read(const QString &) override { return QString(); }
    bool write(const QString &, const QString &) override { return true; }
    bool persistent() const override { return false; }
};

void BM_BaselineBareForm(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        Ui::MainWindow form;
        form.setupUi(window.get());
        benchmark::DoNotOptimize(form.tableView);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_MainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        benchmark::DoNotOptimize(window->pageIndexes().size());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 300.0;
}

} // namespace

BENCHMARK(BM_BaselineBareForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    QTemporaryDir program;
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Brelvik"));
    BrelvikBuilder::setProgramFolder(program.path());
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<NoSecrets>(); });
    BrelvikBuilder::instance()->construct();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
