#include "BenchSupport.h"
#include "AtomicFile.h"
#include "FormulaGridModel.h"
#include "ModifyColumn.h"
#include "UndoStack.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 200;

RawMaterial::GUID guidOf(int i)
{
    return gridMaterialGuid(i);
}

// A wizard's result: every material of the formula with an amount.
FormulaValues formula(int seed)
{
    FormulaValues values;
    for (int i = 0; i < Entries; ++i)
        values[guidOf(i)] = 0.5 + (seed + i) % 97;
    return values;
}

// A history file of `count` such commands, all applied.
void writeHistory(const QString &path, int count)
{
    FormulaGridModel grid;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << qint32(count) << qint32(count - 1);
        for (int i = 0; i < count; ++i) {
            const ModifyColumn command(QStringLiteral("Wizard created formula"), &grid, 1 + i % 10, formula(i));
            out << QString::fromLatin1(command.metaObject()->className());
            command.write(&out);
        }
    }
    AtomicFile::save(path, bytes);
}

// The path of a history file of `count` commands in `dir`.
QString historyIn(const QTemporaryDir &dir, int count)
{
    const QString path = dir.filePath("HISTORY.DAT");
    writeHistory(path, count);
    return path;
}

void releaseDeleted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One push of a 200-entry column change onto a history of `count` commands:
// the change is applied and appended to the history file (target: onto
// 10,240 commands at most 3 times the push onto 100).
void BM_PushOntoHistory(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = historyIn(dir, count);
    FormulaGridModel grid;
    grid.undoStack()->setFileName(path);
    grid.undoStack()->restore();
    int i = count;
    for (auto _ : state) {
        grid.undoStack()->push(new ModifyColumn(QStringLiteral("Wizard created formula"), &grid, 1, formula(i++)));
        state.PauseTiming();
        // Keep the history at its size: the next push replaces this one.
        grid.undoStack()->undo();
        releaseDeleted();
        state.ResumeTiming();
    }
    state.counters["file MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PushOntoHistory)->Arg(100)->Arg(1000)->Arg(10240)->Unit(benchmark::kMillisecond);

// The baseline of a push: writing a history file of the same size once.
void BM_WriteFileOfHistorySize(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = historyIn(dir, count);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(AtomicFile::save(path, bytes));
}
BENCHMARK(BM_WriteFileOfHistorySize)->Arg(100)->Arg(1000)->Arg(10240)->Unit(benchmark::kMillisecond);

// Start of work after a crash: read the history of `count` commands (in the
// whole form earlier versions wrote too) into a fresh grid and replay it; the
// file holds what the replay rebuilds, so it is not written (target: 10,240
// within 500 ms).
void BM_RestoreHistory(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = historyIn(dir, count);
    const QByteArray original = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    for (auto _ : state) {
        state.PauseTiming();
        AtomicFile::save(path, original);
        auto *grid = new FormulaGridModel;
        state.ResumeTiming();
        grid->undoStack()->setFileName(path);
        grid->undoStack()->restore();
        state.PauseTiming();
        delete grid;
        releaseDeleted();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_RestoreHistory)->Arg(1000)->Arg(10240)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    runWithGridMaterials(argc, argv, Entries);
    return 0;
}
