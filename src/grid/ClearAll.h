#pragma once

#include "FormulaCommand.h"

#include <QList>

// Empties the whole grid as one step: a RemoveColumn for every formula
// column and a RemoveRow for every row, run and kept as children until the
// undo, which undoes and deletes them from the last to the first.
class ClearAll : public FormulaCommand
{
    Q_OBJECT

public:
    ClearAll(const QString &text, FormulaGridModel *model);
    ClearAll();
    ClearAll(const ClearAll &other);

    // The commands the last redo built and ran; their parent is the grid.
    QList<FormulaCommand *> children() const { return m_children; }

    void redo() override;
    void undo() override;
    void rescaleAmounts(double ratio) override;

private:
    QList<FormulaCommand *> m_children;
};
