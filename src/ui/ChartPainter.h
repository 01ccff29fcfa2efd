#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;

// One row of a chart: its label, colour and share in percent, and where its
// pie label was placed (all zero until then).
struct ChartSlice
{
    QString name;
    QColor colour;
    float value = 0;
    QRectF labelRect;
};

// Draws the chart of a ChartView: filled with the slices and the chart area
// for one paint, then asked to paint the chart and, for the pie, the labels.
// Only the chart view uses it.
class ChartPainter
{
public:
    enum Kind { Bars = 0, FlatPie = 1 };

    // The pie (kind 1) or the bars with their percent axis (kind 0).
    void paintChart(QPainter &painter);
    // The pie's one-letter labels with their leader lines, last slice first,
    // each moved inwards until it overlaps none of the last 12 placed. Starts
    // at the angle the pie drawing ended on.
    void paintLabels(QPainter &painter);

    // The point at `degrees` (counter-clockwise from 3 o'clock) on the ellipse
    // of diameters rx and ry centred on the chart area; both 0 means the
    // area's own width and height.
    QPointF pointAt(double degrees, double rx = 0, double ry = 0) const;

    // The drawn pie's rectangle.
    QRect pieRect() const;
    // Bar i (from 0) as drawn, normalised.
    QRect barRect(int i) const;
    // The width the bars' percent labels need left of their axis, in the
    // smaller font they are drawn in.
    static int axisLabelRoom(const QFont &font);

    // Running angle in degrees: 0 is 3 o'clock, counter-clockwise positive.
    double angle = 0;
    double x = 0;
    double y = 0;
    double width = 100;
    double height = 100;
    QList<ChartSlice> slices;
    int kind = Bars;
    QColor labelPen = Qt::black;
    QColor labelFill = Qt::white;

private:
    void paintPie(QPainter &painter);
    void paintBars(QPainter &painter);
    double barWidth() const;
};
