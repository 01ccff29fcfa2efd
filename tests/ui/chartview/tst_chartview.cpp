#include "ChartView.h"
#include "Odosets.h"
#include "TestEnvironment.h"

#include <QHelpEvent>
#include <QSet>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

namespace {

void addRow(QStandardItemModel &model, const QString &label, double value, char letter)
{
    auto *name = new QStandardItem(label);
    name->setData(Odosets::colors.at(letter - 'A'), Qt::DecorationRole);
    model.appendRow({ name, new QStandardItem(QString::number(value)) });
}

} // namespace

class TestChartView : public QObject
{
    Q_OBJECT

private slots:
    void countsFollowTheModel();
    void legendLinesSkipEmptyRows();
    void labelsCarryTheClassTips();
};

void TestChartView::countsFollowTheModel()
{
    QStandardItemModel model;
    model.setColumnCount(2);
    ChartView view;
    view.setModel(&model);
    addRow(model, "C-20", 20, 'C');
    addRow(model, "F-30", 30, 'F');
    addRow(model, "X-0", 0, 'X');
    QCOMPARE(view.positiveRowCount(), 2);
    QCOMPARE(view.positiveValueSum(), 50.0);
    model.item(2, 1)->setText("50");
    QCOMPARE(view.positiveRowCount(), 3);
    QCOMPARE(view.positiveValueSum(), 100.0);
    model.removeRows(0, model.rowCount());
    QCOMPARE(view.positiveRowCount(), 0);
    QCOMPARE(view.positiveValueSum(), 0.0);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestChartView::legendLinesSkipEmptyRows()
{
    QStandardItemModel model;
    model.setColumnCount(2);
    addRow(model, "C-20", 20, 'C');
    addRow(model, "D-0", 0, 'D');
    addRow(model, "F-30", 30, 'F');
    ChartView view;
    view.setModel(&model);
    view.countRows(0, model.rowCount() - 1);
    view.resize(342, 278);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int fh = view.fontMetrics().height();
    QCOMPARE(view.visualRect(model.index(0, 0)).top(), 8);
    QVERIFY(!view.visualRect(model.index(1, 0)).isValid());
    QCOMPARE(view.visualRect(model.index(2, 0)).top(), 8 + fh);
    QCOMPARE(view.indexAt(QPoint(12, 8 + fh + 1)), model.index(2, 0));
}

void TestChartView::labelsCarryTheClassTips()
{
    QStandardItemModel model;
    model.setColumnCount(2);
    addRow(model, "C-20", 20, 'C');
    addRow(model, "F-30", 30, 'F');
    addRow(model, "W-50", 50, 'W');
    ChartView view;
    view.setModel(&model);
    view.countRows(0, 2);
    view.resize(342, 278);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    QSet<QString> shown;
    QWidget *viewport = view.viewport();
    for (int x = 0; x < viewport->width(); x += 3) {
        for (int y = 0; y < viewport->height(); y += 3) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, y), viewport->mapToGlobal(QPoint(x, y)));
            QApplication::sendEvent(viewport, &help);
            if (QToolTip::isVisible())
                shown.insert(QToolTip::text());
            QToolTip::hideText();
        }
    }
    QVERIFY2(shown.contains("Citrus - 20.0"), qPrintable(QStringList(shown.values()).join("|")));
    QVERIFY2(shown.contains("Fruit - 30.0"), qPrintable(QStringList(shown.values()).join("|")));
    QVERIFY2(shown.contains("Wood - 50.0"), qPrintable(QStringList(shown.values()).join("|")));
}

BRELVIK_TEST_MAIN(TestChartView)
#include "tst_chartview.moc"
