#include "UndoCommand.h"
#include "UndoStack.h"
#include "UndoTestCommands.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 60-row order and its reverse, different for every seed.
SortRows *makeSort(quint32 seed)
{
    Order oldOrder;
    Order newOrder;
    for (quint32 i = 0; i < 60; ++i) {
        oldOrder << 0x9E3779B9u * (seed + i);
        newOrder.prepend(oldOrder.last());
    }
    return new SortRows(oldOrder, newOrder);
}

// One edit in fifty is a sort, the rest cell edits.
UndoCommand *makeCommand(int i)
{
    if (i % 50 == 49)
        return makeSort(quint32(i));
    return new EditAmount(0x9E3779B9u * quint32(i), i % 10, i * 0.5, i * 0.5 + 1);
}

// A history file of `count` commands, all applied.
void writeHistory(const QString &path, int count)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_6);
    out << qint32(count) << qint32(count - 1);
    for (int i = 0; i < count; ++i) {
        UndoCommand *command = makeCommand(i);
        out << QString::fromLatin1(command->metaObject()->className());
        command->write(&out);
        delete command;
    }
}

void releaseDeleted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A push onto a full history of `count` commands: it applies the edit, drops
// the oldest and appends the change to the history file (which is written
// whole again each time the changes outgrow half of it).
void BM_PushOntoHistory(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("HISTORY.DAT");
    writeHistory(path, count);
    UndoStack stack(nullptr, count - 2);
    stack.setFileName(path);
    stack.restore();
    int i = count;
    for (auto _ : state) {
        stack.push(makeCommand(i++));
        if (i % 256 == 0) {
            state.PauseTiming();
            releaseDeleted();
            state.ResumeTiming();
        }
    }
    state.counters["commands"] = stack.count();
    state.counters["file KiB"] = double(QFile(path).size()) / 1024.0;
}
BENCHMARK(BM_PushOntoHistory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Start of work for a user: read the history file of `count` commands and
// replay it (the file holds what the replay rebuilds, so it is not written).
void BM_RestoreHistory(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("HISTORY.DAT");
    writeHistory(path, count);
    UndoStack stack(nullptr, 10240);
    for (auto _ : state) {
        stack.setFileName(path);
        stack.restore();
        state.PauseTiming();
        stack.setFileName(dir.filePath("other.dat"));
        releaseDeleted();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_RestoreHistory)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerUndoTestCommands();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
