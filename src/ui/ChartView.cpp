/*
 * Shows a two-column model as a legend beside a pie or bar chart: column 0 gives name and colour,
 * column 1 the value. Rows without a positive value are skipped throughout, so the n-th slice or
 * legend line is the n-th positive row, not model row n. Resizing fixes the chart's measures; each
 * paint or hit test fills a fresh ChartPainter from them and the model, which keeps picture and
 * mouse in step. Legend places are in scrolled content coordinates, whereas the chart is painted
 * at fixed viewport coordinates, and methods that mix the two must convert.
 */
#include "ChartView.h"

#include "ChartPainter.h"
#include "Odosets.h"

#include <QColor>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

ChartView::ChartView(QWidget *parent)
    : QAbstractItemView(parent)
{
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    // The chart stays in place and its square is about as wide as the view:
    // the horizontal range is a few pixels of rounding at most, not worth a bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(NoEditTriggers);
}

// The value 2 selects the bars and any other the pie, as fillPainter decides.
void ChartView::setChartType(int chartKind)
{
    kind = chartKind;
    viewport()->update();
}

// Text, negative numbers and rows out of range all come back as 0, so callers need to test just
// for a value above 0.
double ChartView::rowValue(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return 0;
    bool ok = false;
    const double value = model()->data(model()->index(row, 1, rootIndex())).toDouble(&ok);
    return ok && value > 0 ? value : 0;
}

void ChartView::recount()
{
    positiveRows = 0;
    positiveSum = 0;
    // An empty model gives a last row of -1, and the loop does not run.
    if (model())
        countRows(0, model()->rowCount(rootIndex()) - 1);
}

void ChartView::setModel(QAbstractItemModel *newModel)
{
    QItemSelectionModel *before = selectionModel();
    // The base class ends with a reset, which brings the counters in line with the new model.
    QAbstractItemView::setModel(newModel);
    // The view made that one for the model before; nobody else holds it.
    if (before && before != selectionModel() && before->parent() == this)
        before->deleteLater();
}

void ChartView::reset()
{
    QAbstractItemView::reset();
    recount();
    viewport()->update();
}

void ChartView::countRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const double value = rowValue(row);
        if (value > 0) {
            ++positiveRows;
            positiveSum += value;
        }
    }
}

void ChartView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The rows are already in the model here, so their values can simply be added.
    countRows(start, end);
    QAbstractItemView::rowsInserted(parent, start, end);
}

void ChartView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // This runs while the rows can still be read; after the removal their values would be lost to
    // the subtraction.
    for (int row = start; row <= end; ++row) {
        const double value = rowValue(row);
        if (value > 0) {
            --positiveRows;
            positiveSum -= value;
        }
    }
    // When every row goes, the sum is set to exactly 0, as repeated subtraction can leave a small
    // rounding rest.
    if (start == 0 && model() && model()->rowCount(rootIndex()) == end + 1) {
        positiveRows = 0;
        positiveSum = 0;
    }
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void ChartView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // The old values are already overwritten and cannot be subtracted, so everything is counted
    // again.
    recount();
    viewport()->update();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    // Two thirds of the longer side: a view of 600 by 300 starts with 400.
    areaSize = int(std::max(width(), height()) / 1.5);
    pieDiameter = areaSize - 2 * margin + 5;
    updateGeometries();
    const int vh = viewport()->height();
    while (vh > 0 && areaSize > vh) {
        // Cuts the area to the viewport height less the margin: 400 in a height of 300 with a
        // margin of 10 becomes 290. With a margin that is not negative, one pass is enough.
        areaSize -= std::abs(areaSize + margin - vh);
        pieDiameter = areaSize - 2 * margin + 5;
        updateGeometries();
    }
}

void ChartView::updateGeometries()
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    horizontalScrollBar()->setPageStep(w);
    // The factor undoes the division in resizeEvent: an area of 400 asks for 600 pixels, which
    // leaves a range of 2 in a viewport of 598.
    horizontalScrollBar()->setRange(0, std::max(0, int(areaSize * 1.5) - w));
    verticalScrollBar()->setPageStep(h);
    verticalScrollBar()->setRange(0, std::max(0, areaSize - h));
}

void ChartView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

int ChartView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int ChartView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

int ChartView::labelRoom() const
{
    // A painter opened on the viewport starts with this same font, so the measured room fits the
    // labels drawn.
    return ChartPainter::axisLabelRoom(viewport()->font());
}

// The border between legend and chart; painting and hit testing both rely on it.
int ChartView::legendRight() const
{
    return viewport()->width() - pieDiameter - margin;
}

// Answers in content coordinates: a legend line for column 0, the whole viewport for column 1, and
// an empty rectangle for anything that is not shown.
QRect ChartView::itemRect(const QModelIndex &index) const
{
    if (!index.isValid() || !model() || index.parent() != rootIndex()
        || !(rowValue(index.row()) > 0))
        return QRect();
    if (index.column() == 1)
        return viewport()->rect();
    if (index.column() != 0)
        return QRect();
    // With values 30, 0 and 20, row 2 has one positive row above it and so stands on the second
    // legend line.
    int above = 0;
    for (int row = 0; row < index.row(); ++row) {
        if (rowValue(row) > 0)
            ++above;
    }
    const int fh = QFontMetrics(viewOptions().font).height();
    return QRect(margin, int(margin + above * fh), viewport()->width() - pieDiameter, fh);
}

QRect ChartView::visualRect(const QModelIndex &index) const
{
    const QRect rect = itemRect(index);
    if (!rect.isValid())
        return rect;
    return rect.translated(-horizontalOffset(), -verticalOffset());
}

void ChartView::scrollTo(const QModelIndex &index, ScrollHint)
{
    const QRect area = viewport()->rect();
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // Scrolling right is capped by the item's left edge: if an item starting at 10 sticks out by
    // 40, the view moves by 10, so that its beginning stays visible. The vertical bar follows the
    // same rule.
    QScrollBar *horizontal = horizontalScrollBar();
    if (rect.left() < area.left())
        horizontal->setValue(horizontal->value() + rect.left());
    else if (rect.right() > area.right())
        horizontal->setValue(horizontal->value()
                             + std::min(rect.left(), rect.right() - area.right()));
    QScrollBar *vertical = verticalScrollBar();
    if (rect.top() < area.top())
        vertical->setValue(vertical->value() + rect.top());
    else if (rect.bottom() > area.bottom())
        vertical->setValue(vertical->value() + std::min(rect.top(), rect.bottom() - area.bottom()));
    viewport()->update();
}

QRect ChartView::pieRect() const
{
    ChartPainter painter;
    fillPainter(painter);
    return painter.pieRect();
}

void ChartView::fillPainter(ChartPainter &painter) const
{
    const int w = viewport()->width();
    painter.kind = kind == 2 ? ChartPainter::Bars : ChartPainter::FlatPie;
    painter.x = legendRight();
    if (painter.kind == ChartPainter::FlatPie) {
        painter.y = margin + pieDiameter / 6;
        // The pie takes 1/1.4 of the space, which leaves a rim for the labels around it.
        painter.width = painter.height = std::min((w - margin) / 1.4, pieDiameter / 1.4);
    } else {
        // The percent labels stand left of the axis in room of their own, so
        // that they never run into the legend's texts.
        const int room = labelRoom();
        // The room for the labels comes off the width alone: a side of 200 with a room of 34 gives
        // bars 166 wide and 200 high, ending at the same right edge as without labels.
        const double side = w - margin < pieDiameter ? w - margin : pieDiameter;
        painter.x = legendRight() + room;
        painter.y = margin;
        // A very narrow view would otherwise give a negative width.
        painter.width = std::max(0.0, side - room);
        painter.height = side;
    }
    if (!model())
        return;
    const int rows = model()->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        const double value = rowValue(row);
        if (!(value > 0))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        ChartSlice slice;
        slice.name = model()->data(index).toString();
        slice.colour = QColor(model()->data(index, Qt::DecorationRole).toString());
        // The value is taken as a percentage as it stands and is not divided by the sum: values
        // adding up to 50 fill half the pie.
        slice.value = float(value);
        painter.slices.append(slice);
    }
}

int ChartView::chartRowAt(const QPoint &point) const
{
    if (!model())
        return -1;
    ChartPainter painter;
    // The painter's slices and the rows collected below follow the same filter and order, so one
    // index serves both lists.
    fillPainter(painter);
    // The model rows of the slices, in order.
    QList<int> rows;
    const int count = model()->rowCount(rootIndex());
    for (int row = 0; row < count; ++row) {
        if (rowValue(row) > 0)
            rows.append(row);
    }
    if (painter.kind == ChartPainter::Bars) {
        for (int i = 0; i < rows.size(); ++i) {
            if (painter.barRect(i).contains(point))
                return rows.at(i);
        }
        return -1;
    }
    const QRectF pie = painter.pieRect();
    const double rx = pie.width() / 2;
    const double ry = pie.height() / 2;
    if (!(rx > 0 && ry > 0))
        return -1;
    const double dx = point.x() - pie.center().x();
    const double dy = point.y() - pie.center().y();
    // Outside the ellipse. The test above has ruled out radii of 0, which would divide by zero
    // here.
    if ((dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) > 1)
        return -1;
    // Degrees clockwise from 12 o'clock, where the first slice starts.
    const double degrees = std::atan2(-dy, dx) * 180 / 3.14159265358979323846;
    // A point right of the centre has 0 degrees and gives 810 mod 360 = 90, a quarter turn. The
    // 720 keeps the number positive, since fmod keeps the sign of its first argument.
    const double clockwise = std::fmod(90 - degrees + 720, 360);
    QList<double> starts;
    double total = 0;
    for (const ChartSlice &slice : qAsConst(painter.slices)) {
        starts.append(total);
        total += 3.6 * double(slice.value);
    }
    // Slices painted later lie on top where a total above 100 overlaps.
    for (int i = painter.slices.size() - 1; i >= 0; --i) {
        const double start = starts.at(i);
        const double end = start + 3.6 * double(painter.slices.at(i).value);
        // Full turns are added for slices beyond 360: with a total of 120 percent, a click at 30
        // degrees is also tried as 390 and finds the slice there.
        for (double at = clockwise; at < end; at += 360) {
            if (at >= start)
                return rows.at(i);
        }
    }
    // Reached inside the pie when the values add up to less than 100 and the click falls into the
    // gap.
    return -1;
}

QModelIndex ChartView::indexAt(const QPoint &point) const
{
    if (!model() || positiveRows < 1)
        return QModelIndex();
    // The legend scrolls, so the offset is added for it; the chart test further down takes the
    // plain point.
    const QPoint content = point + QPoint(horizontalOffset(), verticalOffset());
    if (content.x() <= legendRight()) {
        const int fh = QFontMetrics(viewOptions().font).height();
        if (fh <= 0 || content.y() < margin)
            return QModelIndex();
        const int k = int((content.y() - margin) / fh);
        const int rows = model()->rowCount(rootIndex());
        int seen = 0;
        for (int row = 0; row < rows; ++row) {
            if (!(rowValue(row) > 0))
                continue;
            // The counter holds the number of positive rows before this one, which is its legend
            // line.
            if (seen++ == k)
                return model()->index(row, 0, rootIndex());
        }
        return QModelIndex();
    }
    const int row = chartRowAt(point);
    return row >= 0 ? model()->index(row, 1, rootIndex()) : QModelIndex();
}

// The exact shape in content coordinates, for selecting: a legend line, a bar or a pie sector.
// Chart shapes come in viewport coordinates and are moved by the scroll offset to match.
QRegion ChartView::itemRegion(const QModelIndex &index) const
{
    if (!index.isValid() || !(rowValue(index.row()) > 0))
        return QRegion();
    if (index.column() == 0)
        return QRegion(itemRect(index));
    if (index.column() != 1)
        return QRegion();
    ChartPainter painter;
    fillPainter(painter);
    int slice = 0;
    double start = 0;
    for (int row = 0; row < index.row(); ++row) {
        const double value = rowValue(row);
        if (value > 0) {
            ++slice;
            // Goes through float as the slices do, so that the start agrees with the painted one.
            start += 3.6 * double(float(value));
        }
    }
    const QPoint offset(horizontalOffset(), verticalOffset());
    if (painter.kind == ChartPainter::Bars)
        return QRegion(painter.barRect(slice).translated(offset));
    const QRectF pie = painter.pieRect();
    const double span = 3.6 * double(painter.slices.at(slice).value);
    QPainterPath sector;
    sector.moveTo(pie.center());
    // Qt counts from 3 o'clock counter-clockwise: a start of 90 clockwise from the top becomes 0,
    // and the negative span runs clockwise.
    sector.arcTo(pie, 90 - start, -span);
    sector.closeSubpath();
    return QRegion(sector.toFillPolygon().toPolygon()).translated(offset);
}

QModelIndex ChartView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const QModelIndex current = currentIndex();
    viewport()->update();
    if (!model())
        return current;
    const int rows = model()->rowCount(rootIndex());
    if (rows < 1)
        return current;
    const int column = current.isValid() ? current.column() : 0;
    // With no current item, the -1 makes any of the four moves land on row 0.
    int row = current.isValid() ? current.row() : -1;
    if (cursorAction == MoveUp || cursorAction == MoveLeft)
        row = std::max(0, row - 1);
    else if (cursorAction == MoveDown || cursorAction == MoveRight)
        row = std::min(rows - 1, row + 1);
    else
        return current;
    return model()->index(row, column, rootIndex());
}

bool ChartView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

bool ChartView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Names may be edited, values not.
    if (index.column() != 0)
        return false;
    return QAbstractItemView::edit(index, trigger, event);
}

void ChartView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    const QRect content = rect.translated(horizontalOffset(), verticalOffset()).normalized();
    // The -1 means nothing found yet. It suits the maxima as it is, while the minima need the
    // extra test.
    int top = -1, bottom = -1, left = -1, right = -1;
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model()->index(row, column, rootIndex());
            // Uses the real shape, so a rubber band in the empty corner beside a pie selects no
            // slice.
            if (!itemRegion(index).intersects(content))
                continue;
            top = top < 0 ? row : std::min(top, row);
            bottom = std::max(bottom, row);
            left = left < 0 ? column : std::min(left, column);
            right = std::max(right, column);
        }
    }
    if (top < 0) {
        // The empty selection is still passed on, so that a command to clear takes effect.
        selectionModel()->select(QItemSelection(), command);
    } else {
        // Selects the whole block between the outermost hits: touching rows 1 and 4 also selects 2
        // and 3.
        const QItemSelection selection(model()->index(top, left, rootIndex()),
                                       model()->index(bottom, right, rootIndex()));
        selectionModel()->select(selection, command);
    }
    viewport()->update();
}

QRegion ChartView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                const QRect rect = visualRect(model()->index(row, column, rootIndex()));
                if (rect.isValid())
                    region += rect;
            }
        }
    }
    return region;
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    QAbstractItemView::mousePressEvent(event);
    // Kept for the moves that follow, as the fixed corner of the band.
    pressPoint = event->pos();
    // Made at the first press and reused afterwards; the viewport owns it.
    if (!band)
        band = new QRubberBand(QRubberBand::Rectangle, viewport());
    band->setGeometry(QRect(pressPoint, QSize()));
    band->show();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    // Normalising lets the band be dragged up or left from the starting point.
    if (band)
        band->setGeometry(QRect(pressPoint, event->pos()).normalized());
    QAbstractItemView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    if (band)
        band->hide();
    viewport()->update();
}

void ChartView::paintEvent(QPaintEvent *event)
{
    QStyleOptionViewItem option = viewOptions();
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), option.palette.brush(group, QPalette::Base));
    painter.setPen(QPen(option.palette.color(group, QPalette::WindowText)));
    // Cleared before the early return, so that an empty chart keeps no tips from the last paint.
    tips.clear();
    if (positiveRows < 1 || !model())
        return;

    // The legend lines as visualRect places them, in one pass.
    const int rows = model()->rowCount(rootIndex());
    const int fh = QFontMetrics(option.font).height();
    const QPoint offset(horizontalOffset(), verticalOffset());
    int line = 0;
    for (int row = 0; row < rows; ++row) {
        if (!(rowValue(row) > 0))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem item = option;
        // Must give the same places as itemRect. Counting lines along the way avoids its walk over
        // the earlier rows for each line.
        item.rect = QRect(margin, int(margin + line++ * fh), viewport()->width() - pieDiameter, fh)
                        .translated(-offset);
        if (selectionModel() && selectionModel()->isSelected(index))
            item.state |= QStyle::State_Selected;
        if (index == currentIndex())
            item.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, item, index);
    }

    ChartPainter chart;
    fillPainter(chart);
    chart.paintChart(painter);
    // Bars have no letter labels, so tips exist just for the pie.
    if (chart.kind != ChartPainter::FlatPie)
        return;

    // On a dark background the black and white defaults give way to palette colours.
    if (option.palette.color(group, QPalette::Base).lightness() <= 127) {
        chart.labelPen = option.palette.color(group, QPalette::WindowText);
        chart.labelFill = option.palette.color(group, QPalette::ToolTipBase);
    }
    chart.paintLabels(painter);
    for (const ChartSlice &slice : qAsConst(chart.slices)) {
        // Slices with a blank first letter were given no label and keep an empty rectangle.
        if (!(slice.labelRect.width() > 0 && slice.labelRect.height() > 0))
            continue;
        const QString name = slice.name.trimmed();
        const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
        // The lookup takes a single byte, so a letter beyond Latin-1 is passed as zero.
        const char letter = first.unicode() <= 0xff ? char(first.unicode()) : '\0';
        QString word = Odosets::categoryName(letter);
        if (word.isEmpty())
            word = name;
        // Stored in viewport coordinates, ready to compare with the mouse position, with one
        // decimal: 12.34 ends as 12.3.
        tips.append({ slice.labelRect,
                      word + QStringLiteral(" - ") + QString::number(slice.value, 'f', 1) });
    }
}

bool ChartView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Where labels overlap, the tip of the earlier slice wins.
        for (const ChartTip &tip : qAsConst(tips)) {
            if (tip.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), tip.text, viewport());
                return true;
            }
        }
        QToolTip::hideText();
    }
    return QAbstractItemView::viewportEvent(event);
}
