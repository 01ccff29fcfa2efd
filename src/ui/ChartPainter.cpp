/*
 * Paints a pie or a bar chart from public fields that the caller sets beforehand, and answers
 * where its shapes lie, so that hit tests can use the same geometry. Slice values are percentages:
 * 3.6 degrees each in the pie, a hundredth of the height each in the bars. For a pie, paintChart
 * has to run before paintLabels, because it leaves the end angle of the last slice in the shared
 * running angle. The labels then walk back from there and store their places in the slices.
 */
#include "ChartPainter.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

// The font made smaller (or larger) by `points`, never below one point.
QFont shifted(QFont font, double points)
{
    // A font sized in pixels reports -1 here and is left unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() + points));
    return font;
}

// The painter's font made smaller (or larger) by `points`.
void shiftFontSize(QPainter &painter, double points)
{
    painter.setFont(shifted(painter.font(), points));
}

// The rectangle from `corner` to the far corner (x + width, y + height) of
// the extent: the pixels that a rectangle of negative extent stands for.
QRect covered(const QPoint &corner, int width, int height)
{
    // Corner (10, 100) with width 20 and height -30 becomes the rectangle at (10, 70), 20 wide and
    // 30 high.
    QRect rect(corner, QSize(width, height));
    if (width < 0)
        rect = QRect(corner.x() + width, rect.y(), -width, rect.height());
    if (height < 0)
        rect = QRect(rect.x(), corner.y() + height, rect.width(), -height);
    return rect;
}

// As QRect(first, second) would be drawn.
QRect covered(const QPoint &first, const QPoint &second)
{
    // A QRect made of two corners includes both of them, hence the added 1.
    return covered(first, second.x() - first.x() + 1, second.y() - first.y() + 1);
}

} // namespace

// Measures a text wider than the two-digit labels really drawn; the 6 pixels cover the gap of 5
// that paintBars leaves before the axis.
int ChartPainter::axisLabelRoom(const QFont &font)
{
    // The labels are painted three points smaller than the chart's font.
    return QFontMetrics(shifted(font, -3)).horizontalAdvance(QStringLiteral("100%")) + 6;
}

QPointF ChartPainter::pointAt(double degrees, double rx, double ry) const
{
    if (rx == 0 && ry == 0) {
        rx = width;
        ry = height;
    }
    const double t = degrees * pi / 180;
    // The sine is subtracted because y grows downwards on the screen: 90 degrees gives the top of
    // the ellipse.
    return QPointF(x + width / 2 + rx / 2 * std::cos(t), y + height / 2 - ry / 2 * std::sin(t));
}

QRect ChartPainter::pieRect() const
{
    return QRect(int(x), int(y), int(width), int(height));
}

double ChartPainter::barWidth() const
{
    const int n = slices.size();
    // Two pixels per bar go to the gaps: a width of 100 with 4 slices leaves (100 - 8) / 4 = 23.
    return n > 0 ? (width - 2 * n) / n : 0;
}

QRect ChartPainter::barRect(int i) const
{
    if (i < 0 || i >= slices.size())
        return QRect();
    const double bw = barWidth();
    const double left = x + 2 + i * (bw + 2);
    const double v = slices.at(i).value;
    const int x1 = int(left);
    const int y1 = int(y + height);
    // Bars grow upwards from the base, with 5 pixels added so that tiny values still show. With y
    // 0, height 200 and value 40 the bar is 85 high and covers the pixel rows 115 to 199.
    const QPoint corner(x1 + int(bw) - 1, y1 + int(-height * v / 100 - 5) - 1);
    return covered(QPoint(x1, y1), corner);
}

void ChartPainter::paintChart(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (kind == FlatPie)
        paintPie(painter);
    else
        paintBars(painter);
}

void ChartPainter::paintPie(QPainter &painter)
{
    // Starts at 12 o'clock; subtracting from the angle then moves clockwise.
    angle = 90;
    // The fade runs over 2.5 heights, so the pie shows just its first 40 percent and never reaches
    // black.
    QLinearGradient gradient(x + width / 2, y, x + width / 2, y + 2.5 * height);
    gradient.setColorAt(1.0, Qt::black);

    double total = 0;
    for (const ChartSlice &slice : qAsConst(slices))
        total += 3.6 * slice.value;
    painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
    // The shadow lies one pixel right and two down and is painted first, so that the slices cover
    // most of it.
    painter.drawPie(QRect(int(x + 1), int(y + 2), int(width), int(height)), int(angle * 16),
                    int(total * 16));

    for (const ChartSlice &slice : qAsConst(slices)) {
        // Setting the stop at 0.0 again replaces the colour of the slice before.
        gradient.setColorAt(0.0, slice.colour);
        painter.setBrush(gradient);
        painter.setPen(QPen(slice.colour, 1));
        // drawPie counts in sixteenths of a degree, negative meaning clockwise: a value of 25
        // sweeps -1440.
        painter.drawPie(pieRect(), int(angle * 16), int(-3.6 * slice.value * 16));
        angle -= 3.6 * slice.value;
    }
}

void ChartPainter::paintLabels(QPainter &painter)
{
    painter.setPen(Qt::SolidLine);
    shiftFontSize(painter, -3);
    painter.setPen(QPen(labelPen));
    const QFontMetricsF metrics(painter.font());
    const float u = float(1.8 * y);
    QList<QRectF> placed;
    double a = angle;

    for (int i = slices.size() - 1; i >= 0; --i) {
        ChartSlice &slice = slices[i];
        const QString text = slice.name.left(1);
        // Half a slice leads to its middle, the other half at the end of the loop to its start.
        // After slices of 75 and 25 the angle is -270; the last one's middle is -225 and its start
        // -180.
        a += 1.8 * slice.value;
        if (text.trimmed().isEmpty()) {
            // A blank name gets no label, but its second half must still be walked or the
            // remaining labels would point at wrong slices.
            a += 1.8 * slice.value;
            continue;
        }
        const QPointF anchor = pointAt(a);
        const float tw = float(metrics.horizontalAdvance(text) + 6);
        const float th = float(metrics.height() + 6);
        const float step = 0.7f * th;
        const double c = std::cos(a * pi / 180);
        const double s = std::sin(a * pi / 180);
        // The box shifts with the direction: at 0 degrees it starts at the point and runs right,
        // at 180 it ends there, at 90 it hangs below the point and at 270 it stands above it.
        const auto candidate = [&](float reach, QPointF *at) {
            *at = pointAt(a, width + reach, height + reach);
            return QRectF(at->x() - tw / 2 + c * tw / 2, at->y() + th / 2 + s * th / 2 - th, tw,
                          th);
        };

        QPointF at;
        // The outermost place is the fallback when no free one is found; the label then overlaps
        // another.
        QRectF chosen = candidate(u, &at);
        QPointF chosenAt = at;
        // The reach is added to the diameters, so negative values move the label inside the pie.
        // Each step is 70 percent of the box height.
        for (float reach = u; reach >= -u; reach -= step) {
            const QRectF rect = candidate(reach, &at);
            bool free = true;
            for (const QRectF &other : qAsConst(placed)) {
                if (rect.intersects(other)) {
                    free = false;
                    break;
                }
            }
            if (free) {
                chosen = rect;
                chosenAt = at;
                break;
            }
        }

        painter.setPen(QPen(labelPen));
        // Drawn before the box, which then covers the end of the line.
        painter.drawLine(QPoint(int(anchor.x()), int(anchor.y())),
                         QPoint(int(chosenAt.x()), int(chosenAt.y())));
        painter.setBrush(QBrush(labelFill, Qt::SolidPattern));
        const QRect box = covered(QPoint(int(chosen.left()), int(chosen.top() + th)), int(tw),
                                  int(-th));
        painter.drawRoundedRect(box, 25, 25, Qt::RelativeSize);
        painter.drawText(QPoint(int(chosen.left() + 3), int(chosen.top() + th - th / 2 + 3)), text);

        slice.labelRect = chosen;
        placed.append(chosen);
        if (placed.size() > 12)
            placed.removeFirst();
        a += 1.8 * slice.value;
    }
}

void ChartPainter::paintBars(QPainter &painter)
{
    const int n = slices.size();
    const double bw = barWidth();
    QLinearGradient gradient(x + width / 2, y, x + width / 2, y + height);
    gradient.setColorAt(0.0, Qt::black);
    painter.setPen(QPen(painter.pen().color(), 1));
    shiftFontSize(painter, -3);
    const QFontMetrics metrics(painter.font());

    for (int i = 0; i < n; ++i) {
        const ChartSlice &slice = slices.at(i);
        const double v = slice.value;
        const double left = x + 2 + i * (bw + 2);

        const int sx = int(left - 1);
        const int sy = int(y + height - 1);
        // One pixel less height from a base one pixel higher: the shadow reaches the same top as
        // the bar and shows at its left.
        const QPoint shadowCorner(sx + int(bw) - 1, sy + int(-height * v / 100 - 4) - 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
        painter.drawRect(covered(QPoint(sx, sy), shadowCorner));

        gradient.setColorAt(1.0, slice.colour);
        painter.setBrush(gradient);
        painter.setPen(QPen(slice.colour, 1));
        painter.drawRect(barRect(i));

        const QString letter = slice.name.left(1);
        // Half the width centres the letter on the bar; half the font height lifts its baseline
        // above the value's level.
        const int tw = metrics.horizontalAdvance(letter) / 2;
        const int fh = metrics.height() / 2;
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter.drawText(QPoint(int(left + bw / 2 - tw), int(y + height - height * v / 100 - fh)),
                         letter);
    }

    // The labels keep the letters' smaller font.
    painter.setPen(Qt::SolidLine);
    // Every tick, but only as many labels as fit one above the other; each
    // ends just left of its tick, centred on it.
    const QFontMetrics labelMetrics(painter.font());
    const double step = height / 10;
    // With a height of 100 the ticks are 10 apart; a font 14 high needs every second label. A
    // chart without height gets 10, which no tick below matches, so no label is drawn.
    const int every = step > 0 ? std::max(1, int(std::ceil(labelMetrics.height() / step))) : 10;
    for (int i = 1; i <= 9; ++i) {
        const int yi = int(y + step * i);
        painter.drawLine(int(x - 3), yi, int(x + 3), yi);
        // Counted from the foot of the axis: with every second label, 20, 40, 60 and 80 percent
        // remain.
        if ((10 - i) % every != 0)
            continue;
        const QString label = QString::number(100 - 10 * i) + QLatin1Char('%');
        painter.drawText(QPoint(int(x) - 5 - labelMetrics.horizontalAdvance(label),
                                yi + labelMetrics.ascent() / 2 - 1),
                         label);
    }
    painter.drawLine(int(x), int(y + height), int(x), int(y));
    painter.drawLine(int(x), int(y), int(x + 4), int(y + 10));
    painter.drawLine(int(x), int(y), int(x - 4), int(y + 10));
    painter.drawLine(int(x), int(y + height), int(x + width), int(y + height));
}
