#include "UndoCommand.h"
#include "UndoStack.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The shape of the grid's most frequent edit: one cell of one column.
class EditAmount : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 Id MEMBER id)
    Q_PROPERTY(int Column MEMBER column)
    Q_PROPERTY(double OldAmount MEMBER oldAmount)
    Q_PROPERTY(double NewAmount MEMBER newAmount)

public:
    EditAmount() = default;
    EditAmount(quint32 id, int column, double oldAmount, double newAmount)
        : UndoCommand(QStringLiteral("Edit amount of Bergamot oil FCF %1").arg(id))
        , id(id)
        , column(column)
        , oldAmount(oldAmount)
        , newAmount(newAmount)
    {
    }
    EditAmount(const EditAmount &other)
        : UndoCommand(other)
        , id(other.id)
        , column(other.column)
        , oldAmount(other.oldAmount)
        , newAmount(other.newAmount)
    {
    }
    void redo() override { benchmark::DoNotOptimize(newAmount); }
    void undo() override { benchmark::DoNotOptimize(oldAmount); }

    quint32 id = 0;
    int column = 0;
    double oldAmount = 0;
    double newAmount = 0;
};

// The grid's sort: the row order before and after, here of a 60-row formula.
class SortRows : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(QList<quint32> OldOrder MEMBER oldOrder)
    Q_PROPERTY(QList<quint32> NewOrder MEMBER newOrder)

public:
    SortRows() = default;
    explicit SortRows(quint32 seed)
        : UndoCommand(QStringLiteral("Sort by amount"))
    {
        for (quint32 i = 0; i < 60; ++i) {
            oldOrder << 0x9E3779B9u * (seed + i);
            newOrder.prepend(oldOrder.last());
        }
    }
    SortRows(const SortRows &other)
        : UndoCommand(other)
        , oldOrder(other.oldOrder)
        , newOrder(other.newOrder)
    {
    }
    void redo() override { benchmark::DoNotOptimize(newOrder); }
    void undo() override { benchmark::DoNotOptimize(oldOrder); }

    QList<quint32> oldOrder;
    QList<quint32> newOrder;
};

// One edit in fifty is a sort, the rest cell edits.
UndoCommand *makeCommand(int i)
{
    if (i % 50 == 49)
        return new SortRows(quint32(i));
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
// the oldest and rewrites the whole history file.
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
// replay it (one write of the file at the end).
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
    UndoCommand::registerType<EditAmount>();
    UndoCommand::registerType<SortRows>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "bench_undostack.moc"
