#include "BenchSupport.h"
#include "FormulaGridModel.h"
#include "SortMaterials.h"
#include "TempHistoryGrid.h"
#include "UndoStack.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Materials = 1000;
// Grid column of formula column 1.
constexpr int Formula1 = 4;

// A grid of `rows` materials with random quantities in formula 1 (a few
// rows without one), shown in a table view. Its undo history is written in a
// temporary folder, not in the working folder.
struct ShownGrid
{
    TempHistoryGrid grid;
    QTableView view;

    explicit ShownGrid(int rows)
    {
        grid.setFormulaName(1, QStringLiteral("Big"), QStringLiteral("BIG00001"), QString(), false);
        grid.removeRows(0, grid.rowCount());
        for (int i = 0; i < rows; ++i)
            grid.setData(gridMaterialGuid(i), 1, i % 13 == 0 ? 0.0 : 1 + (i * 7919) % 500, true, true);
        view.setModel(&grid);
        view.resize(900, 600);
        view.show();
        QCoreApplication::processEvents();
    }

    // Puts the rows back into a random order (not timed).
    void shuffle(QRandomGenerator &random)
    {
        RawMaterial::Order order = grid.order();
        for (int i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[int(random.bounded(i + 1))]);
        grid.applyOrder(order);
        grid.undoStack()->clear();
        QCoreApplication::processEvents();
    }
};

// Times `sort` on a shown grid of range(0) rows, shuffled before each run.
template <typename Sort>
void timeSort(benchmark::State &state, Sort sort)
{
    ShownGrid shown(int(state.range(0)));
    QRandomGenerator random(7);
    for (auto _ : state) {
        state.PauseTiming();
        shown.shuffle(random);
        state.ResumeTiming();
        sort(shown.grid);
        QCoreApplication::processEvents();
    }
}

// The sort command as the grid pushes it: the sort, the capture of both
// orders and the push, whose redo puts the sorted order in place.
void BM_SortMaterials(benchmark::State &state)
{
    timeSort(state, [](FormulaGridModel &grid) {
        grid.undoStack()->push(new SortMaterials(QStringLiteral("Sort"), &grid, Formula1));
    });
}
BENCHMARK(BM_SortMaterials)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Baseline: the two neighbour-exchanging sorts the command's result equals.
void BM_TwoBubbleSorts(benchmark::State &state)
{
    timeSort(state, [](FormulaGridModel &grid) {
        grid.bubbleSortRows(Formula1);
        grid.bubbleSortRows(Formula1);
    });
}
BENCHMARK(BM_TwoBubbleSorts)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runWithGridMaterials(argc, argv, Materials);
    return 0;
}
