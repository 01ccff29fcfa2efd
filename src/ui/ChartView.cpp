#include "ChartView.h"

#include <QColor>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include "Odosets.h"

#include <algorithm>
#include <cmath>

ChartView::ChartView(QWidget *parent)
    : QAbstractItemView(parent)
{
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    setEditTriggers(NoEditTriggers);
}

void ChartView::setChartType(int chartKind)
{
    kind = chartKind;
    viewport()->update();
}

double ChartView::rowValue(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return 0;
    bool ok = false;
    const double value = model()->data(model()->index(row, 1, rootIndex())).toDouble(&ok);
    return ok && value > 0 ? value : 0;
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
    countRows(start, end);
    QAbstractItemView::rowsInserted(parent, start, end);
}

void ChartView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    for (int row = start; row <= end; ++row) {
        const double value = rowValue(row);
        if (value > 0) {
            --positiveRows;
            positiveSum -= value;
        }
    }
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
    positiveRows = 0;
    positiveSum = 0;
    if (model())
        countRows(0, model()->rowCount(rootIndex()) - 1);
    viewport()->update();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    areaSize = int(std::max(width(), height()) / 1.5);
    pieDiameter = areaSize - 2 * margin + 5;
    updateGeometries();
    const int vh = viewport()->height();
    while (vh > 0 && areaSize > vh) {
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

QRect ChartView::itemRect(const QModelIndex &index) const
{
    if (!index.isValid() || !model() || !(rowValue(index.row()) > 0))
        return QRect();
    if (index.column() == 1)
        return viewport()->rect();
    if (index.column() != 0)
        return QRect();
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
    if (!rect.isValid() || index.column() != 0)
        return;
    if (rect.top() < area.top())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - area.top());
    else if (rect.bottom() > area.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value()
                                      + std::min(rect.bottom() - area.bottom(),
                                                 rect.top() - area.top()));
    viewport()->update();
}

QModelIndex ChartView::indexAt(const QPoint &point) const
{
    if (!model())
        return QModelIndex();
    const QPoint content = point + QPoint(horizontalOffset(), verticalOffset());
    for (int row = 0; row < model()->rowCount(rootIndex()); ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (itemRect(index).contains(content))
            return index;
    }
    return QModelIndex();
}

QModelIndex ChartView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    QModelIndex current = currentIndex();
    if (!model())
        return current;
    const int rows = model()->rowCount(rootIndex());
    int row = current.isValid() ? current.row() : -1;
    if (cursorAction == MoveUp || cursorAction == MoveLeft)
        row = std::max(0, row - 1);
    else if (cursorAction == MoveDown || cursorAction == MoveRight)
        row = std::min(rows - 1, row + 1);
    return row >= 0 ? model()->index(row, 0, rootIndex()) : current;
}

bool ChartView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void ChartView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model())
        return;
    const QRect content = rect.normalized().translated(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    for (int row = 0; row < model()->rowCount(rootIndex()); ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (itemRect(index).intersects(content))
            selection.select(index, index);
    }
    selectionModel()->select(selection, command);
    viewport()->update();
}

QRegion ChartView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += visualRect(model()->index(row, 0, rootIndex()));
    }
    return region;
}

void ChartView::paintEvent(QPaintEvent *event)
{
    QStyleOptionViewItem option = viewOptions();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), option.palette.brush(QPalette::Base));
    painter.setPen(option.palette.color(QPalette::WindowText));
    tips.clear();
    if (positiveRows < 1 || !model())
        return;

    const int rows = model()->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        if (!(rowValue(row) > 0))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem item = option;
        item.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            item.state |= QStyle::State_Selected;
        if (index == currentIndex())
            item.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, item, index);
    }

    const int w = viewport()->width();
    const double x0 = w - pieDiameter - margin;
    if (kind == 2) {
        const double side = w - margin < pieDiameter ? w - margin : pieDiameter;
        paintBars(painter, QRectF(x0, margin, side, side));
    } else {
        const double side = std::min((w - margin) / 1.4, pieDiameter / 1.4);
        const QRectF area(x0, margin + pieDiameter / 6, side, side);
        QList<Slice> pieSlices = slices();
        const double end = paintPie(painter, area, pieSlices);
        paintLabels(painter, area, pieSlices, end);
        for (const Slice &slice : qAsConst(pieSlices)) {
            if (!(slice.labelRect.width() > 0 && slice.labelRect.height() > 0))
                continue;
            const QString name = slice.name.trimmed();
            const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
            const char letter = first.unicode() <= 0xff ? char(first.unicode()) : '\0';
            QString word = Odosets::categoryName(letter);
            if (word.isEmpty())
                word = name;
            tips.append({ slice.labelRect,
                          word + QStringLiteral(" - ") + QString::number(slice.value, 'f', 1) });
        }
    }
}

QList<ChartView::Slice> ChartView::slices() const
{
    QList<Slice> list;
    const int rows = model()->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        const double value = rowValue(row);
        if (!(value > 0))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        Slice slice;
        slice.name = model()->data(index).toString();
        slice.colour = QColor(model()->data(index, Qt::DecorationRole).toString());
        slice.value = float(value);
        list.append(slice);
    }
    return list;
}

bool ChartView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (const Tip &tip : qAsConst(tips)) {
            if (tip.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), tip.text, viewport());
                return true;
            }
        }
        QToolTip::hideText();
    }
    return QAbstractItemView::viewportEvent(event);
}

void ChartView::paintLabels(QPainter &painter, const QRectF &area, QList<Slice> &slices,
                            double startAngle)
{
    const QPalette palette = viewOptions().palette;
    QColor pen = Qt::black;
    QColor fill = Qt::white;
    if (palette.color(QPalette::Base).lightness() <= 127) {
        pen = palette.color(QPalette::WindowText);
        fill = palette.color(QPalette::ToolTipBase);
    }
    QFont font = painter.font();
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 3));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QPointF centre = area.center();
    auto pointAt = [&](double angle, double rx, double ry) {
        const double t = angle * M_PI / 180;
        return QPointF(centre.x() + rx / 2 * std::cos(t), centre.y() - ry / 2 * std::sin(t));
    };
    const float u = float(1.8 * area.y());
    QList<QRectF> placed;
    double a = startAngle;
    for (int i = slices.size() - 1; i >= 0; --i) {
        Slice &slice = slices[i];
        const QString text = slice.name.left(1);
        a += 1.8 * slice.value;
        if (text.trimmed().isEmpty()) {
            a += 1.8 * slice.value;
            continue;
        }
        const QPointF anchor = pointAt(a, area.width(), area.height());
        const float tw = float(metrics.horizontalAdvance(text) + 6);
        const float th = float(metrics.height() + 6);
        const float step = 0.7f * th;
        const double c = std::cos(a * M_PI / 180);
        const double s = std::sin(a * M_PI / 180);
        auto candidate = [&](float reach, QPointF *at) {
            *at = pointAt(a, area.width() + reach, area.height() + reach);
            return QRectF(at->x() - tw / 2 + c * tw / 2, at->y() + th / 2 + s * th / 2 - th, tw, th);
        };
        QPointF at;
        QRectF chosen = candidate(u, &at);
        QPointF chosenAt = at;
        for (float reach = u; reach >= -u; reach -= step) {
            const QRectF rect = candidate(reach, &at);
            bool free = true;
            for (const QRectF &other : qAsConst(placed))
                free = free && !rect.intersects(other);
            if (free) {
                chosen = rect;
                chosenAt = at;
                break;
            }
        }
        painter.setPen(QPen(pen, 1));
        painter.drawLine(anchor.toPoint(), chosenAt.toPoint());
        painter.setBrush(QBrush(fill, Qt::SolidPattern));
        painter.drawRoundedRect(chosen, 25, 25, Qt::RelativeSize);
        painter.drawText(QPointF(int(chosen.left() + 3), int(chosen.top() + th - th / 2 + 3)), text);
        slice.labelRect = chosen;
        placed.append(chosen);
        if (placed.size() > 12)
            placed.removeFirst();
        a += 1.8 * slice.value;
    }
}

double ChartView::paintPie(QPainter &painter, const QRectF &area, const QList<Slice> &slices)
{
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(area.x() + area.width() / 2, area.y(), area.x() + area.width() / 2,
                             area.y() + 2.5 * area.height());
    gradient.setColorAt(1.0, Qt::black);
    double angle = 90;
    double sweep = 0;
    for (const Slice &slice : slices)
        sweep += 3.6 * slice.value;
    painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
    painter.drawPie(QRect(int(area.x() + 1), int(area.y() + 2), int(area.width()),
                          int(area.height())),
                    int(angle * 16), int(sweep * 16));
    for (const Slice &slice : slices) {
        gradient.setColorAt(0.0, slice.colour);
        painter.setBrush(gradient);
        painter.setPen(QPen(slice.colour, 1));
        painter.drawPie(QRect(int(area.x()), int(area.y()), int(area.width()),
                              int(area.height())),
                        int(angle * 16), int(-3.6 * slice.value * 16));
        angle -= 3.6 * slice.value;
    }
    return angle;
}

void ChartView::paintBars(QPainter &painter, const QRectF &area)
{
    const int rows = model()->rowCount(rootIndex());
    const int n = positiveRows;
    if (n < 1)
        return;
    const double bw = (area.width() - 2 * n) / n;
    QLinearGradient gradient(area.x() + area.width() / 2, area.y(), area.x() + area.width() / 2,
                             area.y() + area.height());
    gradient.setColorAt(0.0, Qt::black);
    int i = 0;
    for (int row = 0; row < rows; ++row) {
        const double value = rowValue(row);
        if (!(value > 0))
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QColor colour(model()->data(index, Qt::DecorationRole).toString());
        const double left = area.x() + 2 + i * (bw + 2);
        const double height = area.height() * value / 100;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
        painter.drawRect(QRectF(left - 1, area.bottom() - 1 - height - 4, bw, height + 4));
        gradient.setColorAt(1.0, colour);
        painter.setBrush(gradient);
        painter.setPen(QPen(colour, 1));
        painter.drawRect(QRectF(left, area.bottom() - height - 5, bw, height + 5));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawText(QPointF(left + bw / 2 - 3, area.bottom() - height - 8),
                         model()->data(index).toString().left(1));
        ++i;
    }
}
