#pragma once

#include "UndoCommand.h"

#include <QList>
#include <QMap>
#include <QString>

// Undo commands of the shape the formula grid pushes, for the undo-stack tests
// and benchmarks. They edit one process-wide stand-in grid.

using Guid = quint32;
using Order = QList<quint32>;

// What the commands edit: amounts by material identity and a row order.
struct TestGrid
{
    QMap<Guid, double> amounts;
    Order order;
    Guid failOnRedo = 0; // a redo of this identity throws std::runtime_error
};

TestGrid &testGrid();

// Registers the three command classes with UndoCommand (once is enough).
void registerUndoTestCommands();

// Adds a row: the material and its amount.
class AddRow : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 Id MEMBER id)
    Q_PROPERTY(double Amount MEMBER amount)

public:
    AddRow() = default;
    AddRow(Guid id, double amount, QObject *parent = nullptr);
    AddRow(const AddRow &other);
    void redo() override;
    void undo() override;

    Guid id = 0;
    double amount = 0;
};

// The grid's most frequent edit: one amount of one column.
class EditAmount : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(quint32 Id MEMBER id)
    Q_PROPERTY(int Column MEMBER column)
    Q_PROPERTY(double OldAmount MEMBER oldAmount)
    Q_PROPERTY(double NewAmount MEMBER newAmount)

public:
    EditAmount() = default;
    EditAmount(Guid id, int column, double oldAmount, double newAmount);
    EditAmount(const EditAmount &other);
    void redo() override;
    void undo() override;

    Guid id = 0;
    int column = 0;
    double oldAmount = 0;
    double newAmount = 0;
};

// The grid's sort: the row order before and after.
class SortRows : public UndoCommand
{
    Q_OBJECT
    Q_PROPERTY(QList<quint32> OldOrder MEMBER oldOrder)
    Q_PROPERTY(QList<quint32> NewOrder MEMBER newOrder)

public:
    SortRows() = default;
    // From the grid's current order to `newOrder`.
    explicit SortRows(const Order &newOrder);
    SortRows(const Order &oldOrder, const Order &newOrder);
    SortRows(const SortRows &other);
    void redo() override;
    void undo() override;

    Order oldOrder;
    Order newOrder;
};
