#pragma once

#include "FormulaValues.h"
#include "NewLines.h"
#include "UndoCommand.h"

#include <QPointer>

class FormulaGridModel;

// The base of every undoable change to the formula grid. A command computes
// all it needs in its constructor and keeps it in meta-properties; redo() and
// undo() only write that back, so a history read from the file rebuilds the
// grid once the grid has bound the commands to itself (setModel).
class FormulaCommand : public UndoCommand
{
    Q_OBJECT

public:
    // The grid is the command's Qt parent and the grid it changes.
    FormulaCommand(const QString &text, FormulaGridModel *model);
    // No caption and no grid: the form in which the history reader creates it.
    FormulaCommand();
    FormulaCommand(const FormulaCommand &other);

    FormulaGridModel *model() const { return m_model; }
    void setModel(FormulaGridModel *model);

    // The grid's displayed weight unit changed to one `ratio` times the size
    // of the old one (1000 from grams to kilograms): every quantity the
    // command recorded is divided by the ratio and every recorded price per
    // unit multiplied by it, so that undo and redo write the new unit's
    // figures. The base command records no amounts.
    virtual void rescaleAmounts(double ratio);

protected:
    // The grid, or null (logged with the command's class name) while unbound.
    FormulaGridModel *boundModel() const;

private:
    QPointer<FormulaGridModel> m_model;
};

// Every amount divided by ratio.
void rescaleValues(FormulaValues &values, double ratio);

// Removes the row of every guid in `lines` that has no quantity in formula
// columns 2 to 10 (column 1 is not looked at): the undo of a command that
// appended those rows.
void removeUnusedRows(const NewLines &lines, FormulaGridModel *model);
