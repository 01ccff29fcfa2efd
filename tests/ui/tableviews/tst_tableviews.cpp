/*
 * Checks how two views announce their models and how the table view treats the caption on its
 * corner button. Both views get the same sequence of models while signal spies record what they
 * emit. Caption tests that need a visible table go through ShownTable, which holds a model and a
 * view and finds the corner as the view's button child; widths, selections and painted pixels are
 * then read from the live widgets.
 */
#include "ListView2.h"
#include "TableView2.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

namespace {

// A table view over a 3 x 3 model, on screen, with the corner caption given
// before it was shown.
struct ShownTable
{
    bool show(const QString &caption = QString())
    {
        table.setModel(&model);
        // A null string means no caption at all, while an empty one would still be passed on.
        if (!caption.isNull())
            table.setCornerText(caption);
        table.show();
        return QTest::qWaitForWindowExposed(&table);
    }
    QAbstractButton *corner() const { return table.findChild<QAbstractButton *>(); }

    // Declared before the table so that it is destroyed after it and outlives the view using it.
    QStandardItemModel model { 3, 3 };
    TableView2 table;
};

} // namespace

class TestTableViews : public QObject
{
    Q_OBJECT

private slots:
    void everySetModelIsAnnounced();
    void cornerCaptionWidensTheRowHeader();
    void viewWithoutCornerButtonKeepsTheText();
    void cornerButtonStillSelectsAll();
    void pressedCornerPaintsSunken();
};

void TestTableViews::everySetModelIsAnnounced()
{
    QStandardItemModel model(2, 2);
    ListView2 list;
    TableView2 table;
    QSignalSpy listSpy(&list, &ListView2::modelChanged);
    QSignalSpy tableSpy(&table, &TableView2::modelChanged);
    // The second pass sets the same model again and the third sets none; both still have to emit,
    // which gives three signals per view.
    for (QAbstractItemModel *m :
         { static_cast<QAbstractItemModel *>(&model), static_cast<QAbstractItemModel *>(&model),
           static_cast<QAbstractItemModel *>(nullptr) }) {
        list.setModel(m);
        table.setModel(m);
    }
    QCOMPARE(listSpy.count(), 3);
    QCOMPARE(tableSpy.count(), 3);
    QCOMPARE(listSpy.at(1).at(0).value<QAbstractItemModel *>(), &model);
    QCOMPARE(listSpy.at(2).at(0).value<QAbstractItemModel *>(), nullptr);
}

void TestTableViews::cornerCaptionWidensTheRowHeader()
{
    ShownTable shown;
    QVERIFY(shown.show());
    TableView2 &table = shown.table;
    QAbstractButton *corner = shown.corner();
    QVERIFY(corner);
    table.setCornerText("Formula 1 of 10, total 1000 g");
    QCOMPARE(corner->text(), QString("Formula 1 of 10, total 1000 g"));
    const int wide = table.verticalHeader()->minimumWidth();
    // Part of the caption serves as a lower bound, so the exact margins around the text do not
    // matter.
    QVERIFY(wide > corner->fontMetrics().horizontalAdvance("Formula 1 of 10"));
    table.setCornerText("F1");
    // The minimum has to follow the current caption down again and not keep the widest one seen.
    QVERIFY(table.verticalHeader()->minimumWidth() < wide);
    QCOMPARE(table.cornerText(), QString("F1"));
    QVERIFY(!corner->grab().isNull()); // painted through the view's filter
}

void TestTableViews::viewWithoutCornerButtonKeepsTheText()
{
    TableView2 table;
    // Once deleted the button is no longer a child, so there is nothing to caption and the header
    // must keep its width.
    delete table.findChild<QAbstractButton *>();
    const int before = table.verticalHeader()->minimumWidth();
    table.setCornerText("A long caption that would widen the header");
    QCOMPARE(table.cornerText(), QString("A long caption that would widen the header"));
    QCOMPARE(table.verticalHeader()->minimumWidth(), before);
}

void TestTableViews::cornerButtonStillSelectsAll()
{
    ShownTable shown;
    QVERIFY(shown.show("All"));
    QTest::mouseClick(shown.corner(), Qt::LeftButton);
    QCOMPARE(shown.table.selectionModel()->selectedIndexes().size(), 9);
}

// The corner is painted as a header section; held down it is drawn sunken.
// The test's default style draws both the same, so the corner gets a style
// that shows a sunken section by its shading.
void TestTableViews::pressedCornerPaintsSunken()
{
    // setStyle() does not take ownership. Declared before the table, the style outlives the button
    // that uses it.
    std::unique_ptr<QStyle> shaded(QStyleFactory::create("Windows"));
    QVERIFY(shaded);
    ShownTable shown;
    QVERIFY(shown.show("F1"));
    QAbstractButton *corner = shown.corner();
    QVERIFY(corner && corner->width() > 4 && corner->height() > 4);
    corner->setStyle(shaded.get());
    // The top-left edge: light when raised, dark when sunken.
    const QPoint probe(0, 0);
    // setDown() changes only the drawn state, without a click that would select the cells.
    corner->setDown(false);
    const QColor raised = corner->grab().toImage().pixelColor(probe);
    corner->setDown(true);
    const QColor sunken = corner->grab().toImage().pixelColor(probe);
    QVERIFY2(sunken != raised, qPrintable(raised.name() + " " + sunken.name()));
    QVERIFY(sunken.lightness() < raised.lightness());
    // Going back to raised shows that the button's state caused the difference.
    corner->setDown(false);
    QCOMPARE(corner->grab().toImage().pixelColor(probe), raised);
}

BRELVIK_TEST_MAIN(TestTableViews)
#include "tst_tableviews.moc"
