/*
 * Gives the grid's commands their link to the grid and helpers for amounts and appended rows. The
 * link is a QPointer, which turns null when the grid is destroyed.
 */
#include "FormulaCommand.h"

#include "FormulaGridModel.h"
#include "Logger.h"

FormulaCommand::FormulaCommand(const QString &text, FormulaGridModel *model)
    : UndoCommand(text, model)
    , m_model(model)
{
}

FormulaCommand::FormulaCommand() = default;

FormulaCommand::FormulaCommand(const FormulaCommand &other)
    : UndoCommand(other)
    , m_model(other.m_model)
{
}

void FormulaCommand::setModel(FormulaGridModel *model)
{
    m_model = model;
}

FormulaGridModel *FormulaCommand::boundModel() const
{
    if (!m_model)
        Logger() << QString::fromLatin1(metaObject()->className()) << "is not bound to a grid";
    return m_model;
}

void FormulaCommand::rescaleAmounts(double)
{
}

void rescaleValues(FormulaValues &values, double ratio)
{
    // The keys are copied first, so the loop does not walk the container it writes to.
    const QList<FormulaValues::Key> keys = values.keys();
    for (const FormulaValues::Key key : keys)
        values[key] /= ratio;
}

void removeUnusedRows(const NewLines &lines, FormulaGridModel *model)
{
    if (!model)
        return;
    for (const RawMaterial::GUID guid : lines) {
        // Looked up for each guid, since a removal shifts the rows below it.
        const int row = model->rowOfGuid(guid);
        if (row < 0)
            continue;
        bool used = false;
        // One quantity in another formula is enough to keep the row.
        for (int column = 2; column <= FormulaGridModel::FormulaColumns && !used; ++column)
            used = model->quantityAt(row, column) != 0;
        if (!used)
            model->removeRowOfGuid(guid);
    }
}
