#pragma once

#include "FormulaGridModel.h"
#include "UndoStack.h"

#include <QString>
#include <QTemporaryDir>

// A formula grid whose undo history is written in a temporary folder of its
// own, removed with the grid. The grid's own history file name is relative:
// without this every push would write "HISTORY.DAT" into the working folder of
// the test, where the next run, or another grid that reads that file, finds it.
class TempHistoryGrid : public FormulaGridModel
{
public:
    explicit TempHistoryGrid(QObject *parent = nullptr)
        : FormulaGridModel(parent)
    {
        undoStack()->setFileName(historyFile());
    }

    QString historyFile() const { return m_folder.filePath(QStringLiteral("HISTORY.DAT")); }

private:
    QTemporaryDir m_folder;
};
