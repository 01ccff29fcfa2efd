// The undo history file, read and replayed.
#include "FuzzSupport.h"
#include "UndoCommand.h"
#include "UndoStack.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

namespace {

// Commands of the kinds a formula grid pushes: scalars, texts and lists.
class SetAmount : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 Id MEMBER id)
    Q_PROPERTY(double Amount MEMBER amount)
    Q_PROPERTY(QString Column MEMBER column)

public:
    SetAmount() = default;
    // A QObject has no copy constructor of its own, so each field is copied by hand. A new field
    // needs a line here as well as its Q_PROPERTY.
    SetAmount(const SetAmount &other)
        : UndoCommand(other)
        , id(other.id)
        , amount(other.amount)
        , column(other.column)
    {
    }
    // Nothing to do in either direction: the target exercises the reading of the file and the
    // stepping of the stack, and needs no grid for that.
    void redo() override { }
    void undo() override { }
    quint32 id = 0;
    double amount = 0;
    QString column;
};

// Covers the list-valued properties, two of numbers and one of texts, where SetAmount has single
// values only.
class Reorder : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(QList<quint32> OldOrder MEMBER oldOrder)
    Q_PROPERTY(QVector<quint32> NewOrder MEMBER newOrder)
    Q_PROPERTY(QStringList Names MEMBER names)
    Q_PROPERTY(bool Ascending MEMBER ascending)

public:
    Reorder() = default;
    Reorder(const Reorder &other)
        : UndoCommand(other)
        , oldOrder(other.oldOrder)
        , newOrder(other.newOrder)
        , names(other.names)
        , ascending(other.ascending)
    {
    }
    void redo() override { }
    void undo() override { }
    QList<quint32> oldOrder;
    QVector<quint32> newOrder;
    QStringList names;
    bool ascending = true;
};

void registerCommands()
{
    // A static initialiser runs once per process, while the fuzz entry calls this function for
    // every input. Both callers do so before they make a stack.
    static const bool done = [] {
        UndoCommand::registerType<SetAmount>();
        UndoCommand::registerType<Reorder>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

void writeSeeds(const QString &dir)
{
    registerCommands();
    const QString path = Fuzz::scratch() + QStringLiteral("/seed.dat");
    UndoStack stack(nullptr, 10240);
    stack.setFileName(path);
    auto *set = new SetAmount;
    set->setText(QStringLiteral("Amount of rose"));
    set->id = 12;
    set->amount = 2.5;
    set->column = QStringLiteral("ROSE");
    stack.push(set);
    auto *order = new Reorder;
    order->setText(QStringLiteral("Sort"));
    order->oldOrder = { 12, 1057, 7 };
    order->newOrder = { 7, 12, 1057 };
    order->names = QStringList { "a", "b" };
    stack.push(order);
    // Two pushes and one undo leave the first command done and the second undone when the file is
    // read for the seed.
    stack.undo();
    Fuzz::addSeed(dir, QStringLiteral("two"), Fuzz::readFile(path));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    registerCommands();
    // The input takes the place of the history file that writeSeeds() gets from a real stack.
    const QString path = Fuzz::writeScratch(QStringLiteral("HISTORY.DAT"), Fuzz::bytes(data, size));
    {
        // The inner block destroys the stack before the deferred deletes are sent. Commands
        // released by its destructor are then freed as well, instead of piling up from input to
        // input.
        UndoStack stack(nullptr, 10240);
        stack.setFileName(path);
        stack.restore();
        // The undo goes first so that the redo has a step to replay.
        stack.undo();
        stack.redo();
    }
    // Released commands are deleted by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

#include "fuzz_undohistory.moc"
