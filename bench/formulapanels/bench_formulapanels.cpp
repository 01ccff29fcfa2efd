// The two information pages beside the formula grid, bound as the program
// binds them, over a real grid model:
// - one Auto Elapse tick of the odour-over-time page for a formula of 200
//   lines: the profile at the next tenth of an hour, rebuilt into the chart's
//   model (target: under 5 ms). Baseline: the same tick for a formula of one
//   line.
// - marking a 300-row grid for the selected application (red problem lines,
//   scores and remarks in the row headers), alternating between two
//   applications so that the marks change every time (target: under 30 ms).
//   Baseline: writing one background into every cell of the same grid.

#include "Command.h"
#include "FormulaPanelsFixture.h"
#include "OdourPresenter.h"
#include "PerfPresenter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QBrush>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace FormulaPanelsFixture;

namespace {

std::unique_ptr<Dock> &madeDock()
{
    static std::unique_ptr<Dock> made;
    return made;
}

Dock &dock()
{
    if (!madeDock()) {
        createGlobals();
        madeDock() = std::make_unique<Dock>();
    }
    return *madeDock();
}

// A grid of `lines` material rows, every one with a quantity in column 1:
// three odour classes each, lives from 1 to 40 hours, and scores that put
// about one line in five on each application's problem list.
std::unique_ptr<FormulaGridModel> makeGrid(int lines)
{
    auto grid = std::make_unique<FormulaGridModel>();
    grid->removeRows(0, grid->rowCount());
    grid->setFormulaName(1, QStringLiteral("Bench"), QStringLiteral("BEN00001"), QString(), false);
    for (int n = 1; n <= lines; ++n) {
        RawMaterial m = odourMaterial(n, 1 + n % 40, 0.5 + (n % 7) * 0.3,
                                      { { char('A' + n % 26), 40 },
                                        { char('A' + (n * 7) % 26), 35 },
                                        { char('A' + (n * 11) % 26), 25 } });
        QVector<short> scores(21);
        for (int k = 0; k < 21; ++k)
            scores[k] = short((n * 3 + k * 5) % 10);
        m.Perfume = scores;
        m.Flavour = scores;
        QVector<QString> remarks(21);
        remarks[n % 21] = QStringLiteral("Check in the base");
        m.RemarkFra = remarks;
        m.calculateGuid();
        grid->appendRow(grid->makeRow(m, 1, 1 + n % 13));
    }
    grid->calculateParameters();
    return grid;
}

void publish(FormulaGridModel *grid)
{
    *global("FormulaGrid") = quint64(quintptr(grid));
    QCoreApplication::processEvents();
}

void tick(benchmark::State &state, int lines)
{
    dock();
    auto grid = makeGrid(lines);
    publish(grid.get());
    *global("CurrentFColumn") = 0;
    *global("CurrentFColumn") = 1;
    auto *odour = presenter<OdourPresenter>("OdourPresenter");
    const int maximum = int(*odour->value(QStringLiteral("CurrentProgressMaximum")));
    int progress = 0;
    for (auto _ : state) {
        progress = progress >= maximum ? 0 : progress + 1;
        odour->onCurrentProgress(progress);
    }
    state.counters["target_ms"] = 5.0;
    *global("CurrentFColumn") = 0;
    publish(nullptr);
}

void BM_BaselineTickOfOneLine(benchmark::State &state)
{
    tick(state, 1);
}

void BM_TickOf200Lines(benchmark::State &state)
{
    tick(state, 200);
}

void BM_BaselineBackgroundsOf300Rows(benchmark::State &state)
{
    auto grid = makeGrid(300);
    const QBrush brushes[2] = { QBrush(Qt::red), QBrush(Qt::white) };
    int turn = 0;
    for (auto _ : state) {
        const QBrush &brush = brushes[turn ^= 1];
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int c = 0; c < grid->columnCount(); ++c)
                grid->setData(grid->index(row, c), brush, Qt::BackgroundRole);
    }
    state.counters["target_ms"] = 30.0;
}

void BM_MarkingA300RowGrid(benchmark::State &state)
{
    dock();
    auto grid = makeGrid(300);
    publish(grid.get());
    TestGlobals::command(QStringLiteral("PerfumePerf"))->setChecked(true);
    *global("CurrentFColumn") = 0;
    *global("CurrentFColumn") = 1;
    auto *perf = presenter<PerfPresenter>("PerfPresenter");
    auto *lists = qobject_cast<QStandardItemModel *>(perf->model(QStringLiteral("PerfGrid")));
    Value *selected = perf->value(QStringLiteral("SelectedCell"));
    *selected = Value(lists->index(3, 0));
    perf->command(QStringLiteral("VHeaders"))->setChecked(true);
    int turn = 0;
    for (auto _ : state) {
        // Selecting runs the marking once with the button down.
        *selected = Value(lists->index((turn ^= 1) ? 6 : 3, 0));
    }
    state.counters["target_ms"] = 30.0;
    perf->command(QStringLiteral("VHeaders"))->setChecked(false);
    TestGlobals::command(QStringLiteral("PerfumePerf"))->setChecked(false);
    *global("CurrentFColumn") = 0;
    publish(nullptr);
}

} // namespace

BENCHMARK(BM_BaselineTickOfOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickOf200Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBackgroundsOf300Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkingA300RowGrid)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    madeDock().reset();
    return 0;
}
