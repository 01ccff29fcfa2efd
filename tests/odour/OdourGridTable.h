#pragma once

#include "HighDpi.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QModelIndex>
#include <QTableView>
#include <QtTest>

// The tables of the forms that show the odour profile grid: their row
// heights on an ordinary and on a dense screen, and typing into a cell.

// While it lives the screen answers `dpi` physical dots per inch and the
// high-DPI mode is found anew; afterwards the desktop answers again and the
// mode is cleared, also when a check in between failed.
class ScreenDpi
{
public:
    explicit ScreenDpi(double dpi)
    {
        resetHighDpiModeForTest();
        setPhysicalDpiSource([dpi] { return dpi; });
    }
    ~ScreenDpi()
    {
        setPhysicalDpiSource({});
        resetHighDpiModeForTest();
    }
    ScreenDpi(const ScreenDpi &) = delete;
    ScreenDpi &operator=(const ScreenDpi &) = delete;
};

// The two screens, as the columns "dpi" and "large" (whether high-DPI mode
// is on there).
inline void screenDensityRows()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<bool>("large");
    QTest::newRow("ordinary screen") << 96.0 << false;
    QTest::newRow("dense screen") << 200.0 << true;
}

// On an ordinary screen the rows of `table` are `ordinary` pixels high; in
// high-DPI mode they are the font's height and 6, and no less.
inline void compareRowHeight(const QTableView *table, bool large, int ordinary)
{
    const int row = large ? table->fontMetrics().height() + 6 : ordinary;
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), row);
    if (large)
        QCOMPARE(table->verticalHeader()->minimumSectionSize(), row);
}

// Types `number` into `cell` of `view` through its spin-box editor, as the
// user does, and waits until the editor has closed again.
inline void typeIntoCell(QTableView *view, const QModelIndex &cell, double number)
{
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = view->viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(editor);
    editor->setValue(number);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view->viewport()->findChild<QDoubleSpinBox *>()
                || !view->viewport()->findChild<QDoubleSpinBox *>()->isVisible());
}
