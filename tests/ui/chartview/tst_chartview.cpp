#include "ChartPainter.h"
#include "ChartView.h"
#include "Odosets.h"
#include "TestEnvironment.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

#include <cmath>

namespace {

// A row of label and value; the label's decoration is the colour the chart
// draws the row in, a QColor or a colour name.
void addRow(QStandardItemModel &model, const QString &label, double value, const QVariant &colour)
{
    auto *name = new QStandardItem(label);
    name->setData(colour, Qt::DecorationRole);
    model.appendRow({ name, new QStandardItem(QString::number(value)) });
}

// One row of a chart's model: its legend text, its value and the odour class
// whose colour it is drawn in.
struct Line
{
    QString label;
    double value;
    char letter;
};

// The two columns a chart reads, label and value, filled a line a row.
class ChartModel : public QStandardItemModel
{
public:
    explicit ChartModel(const QVector<Line> &lines = {})
    {
        setColumnCount(2);
        add(lines);
    }
    void add(const QVector<Line> &lines)
    {
        for (const Line &line : lines)
            addRow(*this, line.label, line.value, Odosets::colors.at(line.letter - 'A'));
    }
};

// Citrus, fruit and wood making up the whole pie.
const QVector<Line> threeClasses { { "C-20", 20, 'C' }, { "F-30", 30, 'F' }, { "W-50", 50, 'W' } };

// A model that is only ever replaced as a whole, through a reset.
class ResetModel : public QAbstractTableModel
{
public:
    void replace(const QVector<double> &values)
    {
        beginResetModel();
        rows = values;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const double value = rows.at(index.row());
        return index.column() == 0 ? QVariant(QStringLiteral("A-%1").arg(value)) : QVariant(value);
    }

private:
    QVector<double> rows;
};

// A chart view of a known size: a one-pixel frame, so that a 342 x 278 view
// has a 340 x 276 viewport.
struct ShownChart
{
    explicit ShownChart(QAbstractItemModel *model, QSize size = QSize(342, 278), int kind = 0)
    {
        view.setFrameShape(QFrame::Panel);
        view.setFrameShadow(QFrame::Plain);
        view.setLineWidth(1);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setChartType(kind);
        view.setModel(model);
        view.resize(size);
        view.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&view); }
    // Shown and painted once: the labels are placed as they are painted.
    bool painted()
    {
        if (!exposed())
            return false;
        view.viewport()->repaint();
        return true;
    }
    QImage image() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    ChartView view;
};

// A plain view at the usual size over a model whose rows a caller counted
// once more after setting it.
bool showRecounted(ChartView &view, QStandardItemModel &model)
{
    view.setModel(&model);
    view.countRows(0, model.rowCount() - 1);
    view.resize(342, 278);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// What the view counted: its rows of a positive value and their sum.
using Counts = QPair<int, double>;

Counts counted(const ChartView &view)
{
    return { view.positiveRowCount(), view.positiveValueSum() };
}

QStringList tipTexts(const QList<ChartTip> &tips)
{
    QStringList texts;
    for (const ChartTip &tip : tips)
        texts << tip.text;
    return texts;
}

// The point at `degrees` (counter-clockwise from 3 o'clock) and `share` of
// the radius of the drawn pie.
QPoint onPie(const QRect &pie, double degrees, double share)
{
    const double t = degrees * M_PI / 180;
    const double cx = pie.x() + pie.width() / 2.0;
    const double cy = pie.y() + pie.height() / 2.0;
    return QPoint(int(cx + share * pie.width() / 2 * std::cos(t)),
                  int(cy - share * pie.height() / 2 * std::sin(t)));
}

// The pie's fill at a row: the slice colour darkening towards black over 2.5
// pie heights below the pie's top.
QColor pieFill(const QColor &colour, const QRect &pie, int y)
{
    const double dark = 1 - (y + 0.5 - pie.y()) / (2.5 * pie.height());
    return QColor(int(colour.red() * dark), int(colour.green() * dark), int(colour.blue() * dark));
}

bool near(const QColor &a, const QColor &b, int tolerance = 14)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &actual, const QColor &expected)
{
    return actual.name() + " expected near " + expected.name();
}

QString tipAt(ChartView &view, const QPoint &point)
{
    QWidget *viewport = view.viewport();
    QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

} // namespace

class TestChartView : public QObject
{
    Q_OBJECT

private slots:
    void countsFollowTheModel();
    void countsAfterRemovalSetAndReset();
    void legendLinesSkipEmptyRows();
    void labelsCarryTheClassTips();
    void resizeGeometry();
    void pieSlicesRunClockwise();
    void labelsArePlacedFromTheLastSlice();
    void zeroRowTakesNoPart();
    void barGeometry();
    void barsAsPainted();
    void hitTest_data();
    void hitTest();
    void clickSelectsTheSlice();
    void onlyTheLegendIsEditable();
};

void TestChartView::countsFollowTheModel()
{
    ChartModel model;
    ChartView view;
    view.setModel(&model);
    model.add({ { "C-20", 20, 'C' }, { "F-30", 30, 'F' }, { "X-0", 0, 'X' } });
    QCOMPARE(counted(view), Counts(2, 50.0));
    model.item(2, 1)->setText("50");
    QCOMPARE(counted(view), Counts(3, 100.0));
    model.removeRows(0, model.rowCount());
    QCOMPARE(counted(view), Counts(0, 0.0));
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestChartView::countsAfterRemovalSetAndReset()
{
    ChartModel filled({ { "C-20", 20, 'C' }, { "W-80", 80, 'W' }, { "Q-x", 0, 'Q' } });
    ChartView view;
    // A model filled before it is set is counted when it is set.
    view.setModel(&filled);
    QCOMPARE(counted(view), Counts(2, 100.0));
    // Counted twice by a caller, the rows still all go.
    view.countRows(0, filled.rowCount() - 1);
    QCOMPARE(view.positiveRowCount(), 4);
    filled.removeRows(0, filled.rowCount());
    QCOMPARE(counted(view), Counts(0, 0.0));

    ResetModel replaced;
    view.setModel(&replaced);
    QCOMPARE(view.positiveRowCount(), 0);
    replaced.replace({ 10, 0, 25.5 });
    QCOMPARE(counted(view), Counts(2, 35.5));
    replaced.replace({ 5 });
    QCOMPARE(counted(view), Counts(1, 5.0));
    // The selection model made for a model before does not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int selectionModels = view.findChildren<QItemSelectionModel *>().size();
    for (int i = 0; i < 5; ++i) {
        view.setModel(nullptr);
        view.setModel(&filled);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(view.findChildren<QItemSelectionModel *>().size(), selectionModels);
}

void TestChartView::legendLinesSkipEmptyRows()
{
    ChartModel model({ { "C-20", 20, 'C' }, { "D-0", 0, 'D' }, { "F-30", 30, 'F' } });
    ChartView view;
    QVERIFY(showRecounted(view, model));
    const int fh = view.fontMetrics().height();
    QCOMPARE(view.visualRect(model.index(0, 0)).top(), 8);
    QVERIFY(!view.visualRect(model.index(1, 0)).isValid());
    QCOMPARE(view.visualRect(model.index(2, 0)).top(), 8 + fh);
    QCOMPARE(view.indexAt(QPoint(12, 8 + fh + 1)), model.index(2, 0));
}

void TestChartView::labelsCarryTheClassTips()
{
    ChartModel model(threeClasses);
    ChartView view;
    QVERIFY(showRecounted(view, model));
    view.viewport()->repaint();
    QSet<QString> shown;
    QWidget *viewport = view.viewport();
    for (int x = 0; x < viewport->width(); x += 3) {
        for (int y = 0; y < viewport->height(); y += 3) {
            const QString tip = tipAt(view, QPoint(x, y));
            if (!tip.isEmpty())
                shown.insert(tip);
        }
    }
    for (const char *tip : { "Citrus - 20.0", "Fruit - 30.0", "Wood - 50.0" })
        QVERIFY2(shown.contains(tip), qPrintable(QStringList(shown.values()).join("|")));
}

void TestChartView::resizeGeometry()
{
    ChartModel model(threeClasses);
    ChartView fresh;
    QCOMPARE(fresh.chartAreaSize(), 100);
    QCOMPARE(fresh.chartPieDiameter(), 84);

    ShownChart chart(&model);
    QVERIFY(chart.exposed());
    QCOMPARE(chart.view.viewport()->size(), QSize(340, 276));
    QCOMPARE(chart.view.chartAreaSize(), 228);
    QCOMPARE(chart.view.chartPieDiameter(), 217);
    QCOMPARE(chart.view.pieRect(), QRect(115, 44, 155, 155));

    // Drawn there: the top of the pie at 12 o'clock, background above it.
    const QImage image = chart.image();
    const QColor base = chart.view.palette().color(QPalette::Base);
    QVERIFY(near(image.pixelColor(192, 40), base));
    QVERIFY(!near(image.pixelColor(192, 48), base));

    // A view wider than tall keeps its square inside the viewport's height.
    chart.view.resize(600, 200);
    QTRY_COMPARE(chart.view.viewport()->size(), QSize(598, 198));
    QCOMPARE(chart.view.chartAreaSize(), 198 - 8);
    QCOMPARE(chart.view.chartPieDiameter(), 198 - 8 - 11);
}

void TestChartView::pieSlicesRunClockwise()
{
    ChartModel model(threeClasses);
    ShownChart chart(&model);
    QVERIFY(chart.exposed());
    const QRect pie = chart.view.pieRect();
    const QImage image = chart.image();
    // The middles of the slices: C from 12 o'clock to 72 degrees clockwise,
    // then F to 6 o'clock, then W back round to 12 o'clock.
    const struct
    {
        double degrees;
        char letter;
    } middles[] = { { 54, 'C' }, { -36, 'F' }, { 180, 'W' }, { 80, 'C' }, { 100, 'W' } };
    for (const auto &middle : middles) {
        const QPoint at = onPie(pie, middle.degrees, 0.6);
        const QColor expected = pieFill(Odosets::colors.at(middle.letter - 'A'), pie, at.y());
        QVERIFY2(near(image.pixelColor(at), expected),
                 qPrintable(QString(middle.letter) + ": " + describe(image.pixelColor(at), expected)));
    }
    // The legend: one line per row, in row order, 8 pixels from the top.
    const int fh = QFontMetrics(chart.view.font()).height();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(chart.view.visualRect(model.index(row, 0)),
                 QRect(8, 8 + row * fh, 340 - 217, fh));
    QCOMPARE(chart.view.visualRect(model.index(1, 1)), QRect(0, 0, 340, 276));
}

void TestChartView::labelsArePlacedFromTheLastSlice()
{
    ChartModel model(threeClasses);
    ShownChart chart(&model);
    QVERIFY(chart.painted());
    const QList<ChartTip> tips = chart.view.labelTips();
    QCOMPARE(tipTexts(tips), (QStringList { "Citrus - 20.0", "Fruit - 30.0", "Wood - 50.0" }));
    // Each label sits outward of the middle of its slice.
    const QRect pie = chart.view.pieRect();
    const QPointF centre = QRectF(pie).center();
    const double middles[] = { 54, -36, 180 };
    for (int i = 0; i < 3; ++i) {
        const QPointF label = tips.at(i).rect.center() - centre;
        const double degrees = std::atan2(-label.y(), label.x()) * 180 / M_PI;
        const double off = std::fabs(std::remainder(degrees - middles[i], 360));
        QVERIFY2(off < 20, qPrintable(QString("%1: %2 degrees").arg(i).arg(degrees)));
        QVERIFY(std::hypot(label.x(), label.y()) > pie.width() / 2);
    }
    // W, placed first, has the outermost place: its right edge on the
    // ellipse reached 1.8 x the chart's top beyond the pie.
    QVERIFY(std::fabs(tips.at(2).rect.right() - (centre.x() - (155 + 1.8 * 44) / 2)) < 0.01);
    // The tip of the C label.
    QCOMPARE(tipAt(chart.view, tips.at(0).rect.center().toPoint()), QString("Citrus - 20.0"));

    // Two thin neighbours: the one placed first (the later row) keeps the
    // outer place, the other is moved inwards.
    ChartModel crowded({ { "A-1", 1, 'A' }, { "B-1", 1, 'B' }, { "C-98", 98, 'C' } });
    ShownChart second(&crowded);
    QVERIFY(second.painted());
    const QList<ChartTip> placed = second.view.labelTips();
    QCOMPARE(placed.size(), 3);
    const QPointF middle = QRectF(second.view.pieRect()).center();
    const auto reach = [&](int i) {
        const QPointF d = placed.at(i).rect.center() - middle;
        return std::hypot(d.x(), d.y());
    };
    QVERIFY2(reach(0) < reach(1) - 1, qPrintable(QString("%1 %2").arg(reach(0)).arg(reach(1))));
    QVERIFY(!placed.at(0).rect.intersects(placed.at(1).rect));
}

void TestChartView::zeroRowTakesNoPart()
{
    ChartModel model({ { "C-20", 20, 'C' }, { "D-0", 0, 'D' }, { "F-80", 80, 'F' } });
    ShownChart chart(&model);
    QVERIFY(chart.painted());
    QCOMPARE(chart.view.positiveRowCount(), 2);
    QCOMPARE(tipTexts(chart.view.labelTips()), (QStringList { "Citrus - 20.0", "Fruit - 80.0" }));
    // F follows C straight away: at 80 degrees clockwise from 12 o'clock.
    const QRect pie = chart.view.pieRect();
    const QImage image = chart.image();
    const QPoint at = onPie(pie, 90 - 80, 0.6);
    QVERIFY(near(image.pixelColor(at), pieFill(Odosets::colors.at('F' - 'A'), pie, at.y())));
    QCOMPARE(chart.view.indexAt(at), model.index(2, 1));
}

void TestChartView::barGeometry()
{
    ChartPainter bars;
    bars.width = bars.height = 100;
    for (int i = 0; i < 4; ++i)
        bars.slices.append({ QStringLiteral("A"), Qt::red, 25, QRectF() });
    for (int i = 0; i < 4; ++i)
        QCOMPARE(bars.barRect(i), QRect(2 + 25 * i, 70, 23, 30));
    bars.x = 57;
    bars.y = 8;
    bars.slices[2].value = 50;
    QCOMPARE(bars.barRect(0), QRect(59, 78, 23, 30));
    QCOMPARE(bars.barRect(2), QRect(59 + 50, 53, 23, 55));
}

void TestChartView::barsAsPainted()
{
    ChartModel model;
    const QStringList colours { "#ff0000", "#00c000", "#0000ff", "#ff00ff" };
    for (int i = 0; i < 4; ++i)
        addRow(model, QString("%1-25").arg(QChar('A' + i)), 25, colours.at(i));
    // A view 167 wide reserves 100 pixels for the chart.
    ShownChart chart(&model, QSize(167, 140), 2);
    QVERIFY(chart.exposed());
    QCOMPARE(chart.view.chartPieDiameter(), 100);
    const QImage image = chart.image();
    if (qEnvironmentVariableIsSet("CHART_IMAGE"))
        image.scaled(image.size() * 4).save(qEnvironmentVariable("CHART_IMAGE"));
    QVERIFY(chart.view.labelTips().isEmpty());
    const QColor base = chart.view.palette().color(QPalette::Base);
    // The area starts at 165 - 100 - 8 = 57 plus the room of the percent
    // labels, its base line at 8 + 100.
    const int room = ChartPainter::axisLabelRoom(chart.view.viewport()->font());
    const double barWidth = (100 - room - 8) / 4.0;
    QVERIFY(barWidth > 10);
    for (int i = 0; i < 4; ++i) {
        const int left = int(57 + room + 2 + i * (barWidth + 2));
        const QColor colour(colours.at(i));
        for (int y : { 80, 95, 105 }) {
            const double share = (y + 0.5 - 8) / 100;
            const QColor expected(int(colour.red() * share), int(colour.green() * share),
                                  int(colour.blue() * share));
            QVERIFY2(near(image.pixelColor(left + 5, y), expected, 20),
                     qPrintable(QString("bar %1 at %2: ").arg(i).arg(y)
                                + describe(image.pixelColor(left + 5, y), expected)));
        }
        // 30 pixels tall: nothing above its top (its letter stands in the middle).
        const int side = left + int(barWidth) - 2;
        QVERIFY2(near(image.pixelColor(side, 75), base),
                 qPrintable(QString("bar %1: ").arg(i) + image.pixelColor(side, 75).name()));
    }
    // The percent axis along the area's left edge, below its lowest tick.
    QVERIFY(!near(image.pixelColor(57 + room, 103), base, 60));

}

void TestChartView::hitTest_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("row");

    const QVector<double> full { 20, 30, 50 };
    const QVector<double> short_ { 20, 0, 30 };
    QTest::newRow("first slice") << full << 54.0 << 0.5 << 0;
    QTest::newRow("second slice") << full << -36.0 << 0.5 << 1;
    QTest::newRow("last slice") << full << 180.0 << 0.9 << 2;
    QTest::newRow("just clockwise of 12") << full << 88.0 << 0.8 << 0;
    QTest::newRow("just before 12") << full << 92.0 << 0.8 << 2;
    QTest::newRow("outside the pie") << full << 45.0 << 1.1 << -1;
    QTest::newRow("after a zero row") << short_ << -30.0 << 0.5 << 2;
    QTest::newRow("in the gap") << short_ << 180.0 << 0.5 << -1;
}

void TestChartView::hitTest()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, degrees);
    QFETCH(double, share);
    QFETCH(int, row);
    ChartModel model;
    for (double value : values)
        model.add({ { QString("R-%1").arg(value), value, 'R' } });
    ShownChart chart(&model);
    QVERIFY(chart.exposed());
    const QModelIndex hit = chart.view.indexAt(onPie(chart.view.pieRect(), degrees, share));
    if (row < 0)
        QVERIFY(!hit.isValid());
    else
        QCOMPARE(hit, model.index(row, 1));
}

void TestChartView::clickSelectsTheSlice()
{
    ChartModel model({ { "C-20", 20, 'C' }, { "F-30", 30, 'F' } });
    ShownChart chart(&model);
    chart.view.setSelectionBehavior(QAbstractItemView::SelectRows);
    QVERIFY(chart.exposed());
    const QRect pie = chart.view.pieRect();
    QItemSelectionModel *selection = chart.view.selectionModel();
    const auto selectedRows = [&] {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (selection->isRowSelected(row, QModelIndex()))
                rows << row;
        }
        return rows;
    };

    // One click after the other, each selecting its slice alone; the gap of
    // a total below 100 selects nothing.
    const struct
    {
        double degrees;
        QList<int> rows;
    } clicks[] = { { -36, { 1 } }, { 54, { 0 } }, { 180, {} } };
    for (const auto &click : clicks) {
        QTest::mouseClick(chart.view.viewport(), Qt::LeftButton, {}, onPie(pie, click.degrees, 0.5));
        QCOMPARE(selectedRows(), click.rows);
        QCOMPARE(selection->hasSelection(), !click.rows.isEmpty());
    }

    // A drag over the legend selects the lines it passes.
    const QRect first = chart.view.visualRect(model.index(0, 0));
    const QRect second = chart.view.visualRect(model.index(1, 0));
    QTest::mousePress(chart.view.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseMove(chart.view.viewport(), second.center());
    QMouseEvent move(QEvent::MouseMove, second.center(), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(chart.view.viewport(), &move);
    QTest::mouseRelease(chart.view.viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(selectedRows(), (QList<int> { 0, 1 }));
}

void TestChartView::onlyTheLegendIsEditable()
{
    ChartModel model({ { "C-20", 20, 'C' } });
    ShownChart chart(&model);
    QVERIFY(chart.exposed());
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    chart.view.edit(model.index(0, 1));
    QVERIFY(!chart.view.indexWidget(model.index(0, 1)));
    QVERIFY(!chart.view.findChild<QLineEdit *>());
    chart.view.edit(model.index(0, 0));
    QTRY_VERIFY(chart.view.findChild<QLineEdit *>());
}

BRELVIK_TEST_MAIN(TestChartView)
#include "tst_chartview.moc"
