#pragma once

#include "AutoConnector.h"
#include "BrelvikPresenter.h"
#include "Command.h"
#include "CommandRepository.h"
#include "FormulaGridModel.h"
#include "Singleton.h"
#include "UndoStack.h"

#include <QHash>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The main presenter bound from a form as the main window binds it.

inline Command *findCommand(const QString &name)
{
    return Singleton<CommandRepository>::instance()->find(name);
}

// The own Commands whose captions the form shows on its buttons.
inline const char *const captionedCommands[] = {
    "Undo", "Redo", "SetFilterDelay", "SetLinesPerPage", "SetGridRowHeight", "SetFontSize",
    "RoundOffValue", "EditPriceFactor", "SetFontFamily", "QS_7",
};

// The part of the main window the presenter needs: its name, an input
// handler, the grid and the materials list, and buttons showing captions.
struct MainForm
{
    // Holds the grid's undo history until a database is chosen (the grid's
    // own file name is relative: it would land in the working folder).
    QTemporaryDir historyFolder;
    std::unique_ptr<QWidget> root { new QWidget };
    QHash<QString, QPushButton *> buttons;
    QTableView *grid = nullptr;
    QListView *materials = nullptr;

    // Without an input handler the test answers the presenter's requests.
    explicit MainForm(bool withGrid = true, bool withInputHandler = true)
    {
        root->setProperty("Presenter", "BrelvikPresenter");
        root->setProperty("NeedsInputHandler", withInputHandler);
        auto *layout = new QVBoxLayout(root.get());
        if (withGrid) {
            grid = new QTableView;
            grid->setProperty("Model", "Grid:FormulaGridModel");
            layout->addWidget(grid);
        }
        materials = new QListView;
        materials->setProperty("ProxyModel", "Materials:MaterialsModel:MaterialsProxyModel");
        layout->addWidget(materials);
        for (const char *name : captionedCommands) {
            auto *button = new QPushButton(QStringLiteral("?"));
            button->setProperty("Command", name);
            layout->addWidget(button);
            buttons.insert(QString::fromLatin1(name), button);
        }
        Singleton<AutoConnector>::instance()->uiConnector(root.get(), true);
        if (FormulaGridModel *model = gridModel())
            model->undoStack()->setFileName(historyFolder.filePath(QStringLiteral("HISTORY.DAT")));
    }

    BrelvikPresenter *presenter() const
    {
        return qobject_cast<BrelvikPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("BrelvikPresenter"));
    }
    FormulaGridModel *gridModel() const
    {
        return grid ? qobject_cast<FormulaGridModel *>(grid->model()) : nullptr;
    }
    QString caption(const char *command) const { return buttons.value(command)->text(); }
};

