#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class ChartPainter;
class QRubberBand;

// A tool-tip area over a pie label, in viewport coordinates.
struct ChartTip
{
    QRectF rect;
    QString text;
};

// Shows the rows of a two-column model (label with its colour as decoration,
// value in percent) as a legend at the left and, at the right, a pie with
// one-letter labels or a bar chart with a percent axis. Rows whose value is
// not above 0 take no part. Values are drawn as they are, not normalised.
// The counts are made again whenever the model is set or reset.
class ChartView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit ChartView(QWidget *parent = nullptr);

    // 0 pie, 2 bars.
    void setChartType(int kind);
    int chartType() const { return kind; }
    // Counts the rows first..last as if they had just been inserted.
    void countRows(int first, int last);

    int positiveRowCount() const { return positiveRows; }
    double positiveValueSum() const { return positiveSum; }
    int chartAreaSize() const { return areaSize; }
    int chartPieDiameter() const { return pieDiameter; }
    // The label boxes of the last painted pie with their tool tips, in row
    // order (empty after bars or an empty chart).
    const QList<ChartTip> &labelTips() const { return tips; }
    // The pie as it is drawn, in viewport coordinates.
    QRect pieRect() const;

    // Counts the new model's rows afresh; the selection model the view made
    // for the model before is released.
    void setModel(QAbstractItemModel *model) override;
    using QAbstractItemView::edit;
    void reset() override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    double rowValue(int row) const;
    void recount();
    // Chart area and slices of the current model and chart type.
    void fillPainter(ChartPainter &painter) const;
    // Content coordinates.
    QRect itemRect(const QModelIndex &index) const;
    QRegion itemRegion(const QModelIndex &index) const;
    // The row whose slice or bar is drawn under the viewport point, or -1.
    int chartRowAt(const QPoint &point) const;
    // The viewport x left of which the legend lies.
    // The width kept left of the bars' axis for its percent labels.
    int labelRoom() const;
    int legendRight() const;

    int margin = 8;
    int areaSize = 100;
    int pieDiameter = 84;
    int positiveRows = 0;
    double positiveSum = 0;
    QPoint pressPoint;
    QRubberBand *band = nullptr;
    int kind = 0;
    QList<ChartTip> tips;
};
