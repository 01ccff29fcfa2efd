#pragma once

#include "AutoConnector.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "GridOdourProfile.h"
#include "GridStores.h"
#include "Odosets.h"
#include "Presenter.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestGlobals.h"
#include "UndoStack.h"
#include "Value.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <initializer_list>
#include <memory>
#include <utility>

// What the tests of the information pages beside the formula grid share: a
// main window whose function dock makes the pages by class name and binds
// them as the program does, and a real grid model over a temporary materials
// store holding the test's materials.
namespace FormulaPanelsFixture {

// The global Values and Commands the pages are wired to; they must exist
// before the pages are bound (the dock makes them).
inline void createGlobals()
{
    for (const char *name : { "FormulaGrid", "CurrentFColumn", "CornerText", "Modified" })
        TestGlobals::value(QString::fromLatin1(name));
    for (const char *name : { "PerfumePerf", "FlavourPerf" })
        TestGlobals::command(QString::fromLatin1(name));
}

inline Value *global(const char *name)
{
    return TestGlobals::value(QString::fromLatin1(name));
}

// The main window's part in the binding: the pages are bound as the nested
// scopes of a window that names a presenter of its own.
class HostPresenter : public Presenter
{
public:
    explicit HostPresenter(QObject *parent = nullptr)
        : Presenter(parent)
    {
    }
    void init() override {}
};

// The dock of the main window with the two pages, bound by the binder.
struct Dock
{
    std::unique_ptr<QMainWindow> window { new QMainWindow };
    QStackedWidget *stack = new QStackedWidget;
    QHash<QString, int> pages;

    Dock()
    {
        createGlobals();
        stack->setProperty("Pages", QStringList { "GraphicOdourDisplay", "ApplicationPerfomance" });
        window->setCentralWidget(stack);
        window->setProperty("Presenter", "PanelsHostPresenter");
        Factory<Presenter>::registerClass<HostPresenter>(QStringLiteral("PanelsHostPresenter"));
        auto *binder = Singleton<AutoConnector>::instance();
        binder->createPages(window.get(), &pages);
        binder->uiConnector(window.get(), true);
        window->resize(520, 360);
    }

    QWidget *page(const QString &name) const
    {
        return pages.contains(name) ? stack->widget(pages.value(name)) : nullptr;
    }
    void show(const QString &name)
    {
        stack->setCurrentIndex(pages.value(name));
        window->show();
    }
    // Shows the page and waits until the window is on screen.
    bool showExposed(const QString &name)
    {
        show(name);
        return QTest::qWaitForWindowExposed(window.get());
    }
    template<class T> T *child(const QString &pageName, const char *name) const
    {
        QWidget *p = page(pageName);
        return p ? p->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
};

template<class P> P *presenter(const char *name)
{
    return qobject_cast<P *>(
        Singleton<AutoConnector>::instance()->presenters.value(QString::fromLatin1(name)));
}

// A material with the odour facts the chart reads.
inline RawMaterial odourMaterial(qint64 id, double hours, double impact,
                                 std::initializer_list<std::pair<char, double>> profile)
{
    RawMaterial m;
    m.Id = id;
    m.Name = QStringLiteral("Material %1").arg(id);
    m.StockRef6 = QStringLiteral("RM%1").arg(id);
    m.CLass2 = QStringLiteral("FA");
    m.ClassHr = hours;
    m.Impact = impact;
    m.Class = GridOdourProfile::fromShares(profile);
    return m;
}

// A material scoring `fine` in every application but those given.
inline RawMaterial scoredMaterial(qint64 id, std::initializer_list<std::pair<int, short>> perfume,
                                  std::initializer_list<std::pair<int, short>> flavour = {},
                                  short fine = 9)
{
    RawMaterial m = odourMaterial(id, 5, 1, { { 'C', 100 } });
    QVector<short> p(21, fine), f(21, fine);
    for (const auto &score : perfume)
        p[score.first] = score.second;
    for (const auto &score : flavour)
        f[score.first] = score.second;
    m.Perfume = p;
    m.Flavour = f;
    return m;
}

// The grid over the store; its rows are exactly the lines given.
struct Grid
{
    GridStores stores;
    std::unique_ptr<FormulaGridModel> grid { new FormulaGridModel };

    Grid()
    {
        // The history of the grid's edits is saved beside the store, not in
        // the working folder.
        grid->undoStack()->setFileName(stores.path(QStringLiteral("HISTORY.DAT")));
        grid->removeRows(0, grid->rowCount());
        grid->setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
    }
    ~Grid()
    {
        // The pages must not keep the address of a grid that is gone.
        *global("FormulaGrid") = quint64(0);
        *global("CurrentFColumn") = 0;
    }

    // Saves the material in the store and appends its row; its quantity in
    // formula column 1.
    RawMaterial add(RawMaterial m, double quantity)
    {
        m.calculateGuid();
        if (!stores.materials->saveMaterial(m, false))
            qFatal("material not saved");
        const RawMaterial stored = stores.materials->materialById(qint64(m.Id));
        int row = -1;
        grid->addMaterial(stored.guid, &row);
        if (row < 0)
            qFatal("material not in the grid");
        setQuantity(stored, 1, quantity);
        return stored;
    }
    // A row without a material.
    void addBlankRow()
    {
        QList<QStandardItem *> items;
        for (int c = 0; c < FormulaGridModel::BlankRowItems; ++c)
            items << new QStandardItem(QString());
        grid->appendRow(items);
    }
    // Writes a quantity as a plain change of the cell (no command).
    void setQuantity(const RawMaterial &m, int column, double quantity)
    {
        grid->setData(m.guid, column, quantity, false, true);
        grid->calculateParameters();
    }
    // Makes the grid the main window's grid, no formula column shown yet.
    void publish()
    {
        *global("FormulaGrid") = quint64(quintptr(grid.get()));
        *global("CurrentFColumn") = 0;
        QCoreApplication::processEvents();
    }

    // Showing and marking the grid is no edit of it: the history as it
    // stands when kept is the one the pages leave, and the grid stays
    // unmodified.
    void keepHistory() { keptUndoCount = grid->undoStack()->count(); }
    void checkUnedited() const
    {
        QCOMPARE(grid->undoStack()->count(), keptUndoCount);
        QVERIFY(!grid->isModified());
    }

private:
    int keptUndoCount = 0;
};

// Where the page tests save their pictures: the folder BRELVIK_SCREENSHOTS
// names, empty when no pictures are wanted.
inline QString screenshotFolder()
{
    return qEnvironmentVariable("BRELVIK_SCREENSHOTS");
}

// Leaves the windows up for BRELVIK_SCREENSHOT_WAIT milliseconds, for a look.
inline void holdForALook()
{
    const int wait = qEnvironmentVariableIntValue("BRELVIK_SCREENSHOT_WAIT");
    if (wait > 0)
        QTest::qWait(wait);
}

} // namespace FormulaPanelsFixture
