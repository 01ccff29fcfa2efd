/*
 * Undoable edits of one grid shared by the whole process. The constructors only record what is
 * needed to go both ways; the grid changes when redo or undo runs. What one test leaves in the
 * grid is still there for the next.
 */
#include "UndoTestCommands.h"

#include <stdexcept>

TestGrid &testGrid()
{
    static TestGrid grid;
    return grid;
}

void registerUndoTestCommands()
{
    UndoCommand::registerType<AddRow>();
    UndoCommand::registerType<EditAmount>();
    UndoCommand::registerType<SortRows>();
}

AddRow::AddRow(Guid id, double amount, QObject *parent)
    : UndoCommand(QStringLiteral("Add %1").arg(id), parent)
    , id(id)
    , amount(amount)
{
}

AddRow::AddRow(const AddRow &other)
    : UndoCommand(other)
    , id(other.id)
    , amount(other.amount)
{
}

void AddRow::redo()
{
    TestGrid &grid = testGrid();
    // The check stands before both writes, so a redo that throws leaves the grid as it was.
    if (id == grid.failOnRedo)
        throw std::runtime_error("redo failed");
    grid.amounts.insert(id, amount);
    grid.order.append(id);
}

void AddRow::undo()
{
    testGrid().amounts.remove(id);
    // A later redo appends the row at the end of the order, not at its former place.
    testGrid().order.removeAll(id);
}

EditAmount::EditAmount(Guid id, int column, double oldAmount, double newAmount)
    : UndoCommand(QStringLiteral("Edit amount of Bergamot oil FCF %1").arg(id))
    , id(id)
    , column(column)
    , oldAmount(oldAmount)
    , newAmount(newAmount)
{
}

EditAmount::EditAmount(const EditAmount &other)
    : UndoCommand(other)
    , id(other.id)
    , column(other.column)
    , oldAmount(other.oldAmount)
    , newAmount(other.newAmount)
{
}

void EditAmount::redo()
{
    testGrid().amounts.insert(id, newAmount);
}

void EditAmount::undo()
{
    testGrid().amounts.insert(id, oldAmount);
}

// The old order is read here and not in redo, so the grid must still have the order that undo is
// to bring back.
SortRows::SortRows(const Order &newOrder)
    : SortRows(testGrid().order, newOrder)
{
}

SortRows::SortRows(const Order &oldOrder, const Order &newOrder)
    : UndoCommand(QStringLiteral("Sort"))
    , oldOrder(oldOrder)
    , newOrder(newOrder)
{
}

SortRows::SortRows(const SortRows &other)
    : UndoCommand(other)
    , oldOrder(other.oldOrder)
    , newOrder(other.newOrder)
{
}

void SortRows::redo()
{
    testGrid().order = newOrder;
}

void SortRows::undo()
{
    testGrid().order = oldOrder;
}
