#pragma once

#include "BrelvikBuilder.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "HighDpi.h"
#include "ICredentialStore.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "Singleton.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// The real main window over the real composition root, for tests of the
// window's behaviour: the program is built once per test binary in a
// temporary program folder, the service-area and stock windows are doubles.
namespace MainWindowFixture {

// Stands in for the service-area and stock windows.
class WindowDouble : public QDialog
{
public:
    explicit WindowDouble(QWidget *parent)
        : QDialog(parent)
    {
        resize(300, 200);
    }
};

// Keeps nothing; it leaves the secrets of the run alone.
class NoSecrets : public ICredentialStore
{
public:
    QString read(const QString &) override { return QString(); }
    bool write(const QString &, const QString &) override { return true; }
    bool persistent() const override { return false; }
};

// Builds the program's objects once, with `programFolder` as its folder.
// False when the user's settings folder could not be made.
inline bool constructProgram(const QString &programFolder)
{
    const bool userFolder = QDir().mkpath(QDir::homePath() + QStringLiteral("/.Brelvik"));
    BrelvikBuilder::setProgramFolder(programFolder);
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<NoSecrets>(); });
    BrelvikBuilder::instance()->construct();
    Factory<QWidget>::registerClass<WindowDouble>("ServiceArea");
    Factory<QWidget>::registerClass<WindowDouble>("StockGui");
    return userFolder;
}

// The program's Value and Command of that name, as the window binds them.
inline Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

inline Command &globalCommand(const QString &name)
{
    return *(*Singleton<CommandRepository>::instance())[name];
}

// A normal-density screen, the high-DPI flag cleared.
inline void normalScreen()
{
    setPhysicalDpiSource([] { return 96.0; });
    resetHighDpiModeForTest();
}

// Until a database is chosen the grid keeps its undo history under its own,
// relative file name, in the working folder: each grid of a window gets a file
// of its own in a temporary folder instead, so that no window reads what an
// earlier one (or an earlier run) left.
inline void keepHistoryAside(MainWindow *window)
{
    static QTemporaryDir folder;
    static int grids = 0;
    QSet<FormulaGridModel *> seen;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        auto *grid = qobject_cast<FormulaGridModel *>(view->model());
        if (grid && !seen.contains(grid)) {
            seen.insert(grid);
            grid->undoStack()->setFileName(folder.filePath(QStringLiteral("HISTORY%1.DAT").arg(++grids)));
        }
    }
}

// The window; the pages whose classes are not linked are logged, and kept quiet.
inline std::unique_ptr<MainWindow> build()
{
    LogCapture quiet;
    auto window = std::make_unique<MainWindow>();
    keepHistoryAside(window.get());
    return window;
}

inline std::unique_ptr<MainWindow> shown()
{
    auto window = build();
    window->resize(1200, 800);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// No first-run offer to import an old installation in the middle of a
// test's dialogs.
inline void stopImportOffer(MainWindow *window)
{
    if (auto *offer = window->findChild<QTimer *>(QStringLiteral("importOfferTimer")))
        offer->stop();
}

// A closed window quits the event loop; until the application's loop has
// run again every local loop (dialogs, waits) would return at once.
inline void settleAfterClose()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace MainWindowFixture
