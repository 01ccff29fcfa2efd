#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

// Shows the rows of a two-column model (label with its colour as decoration,
// value in percent) as a legend at the left and a pie at the right. Rows whose
// value is not above 0 take no part. Not editable.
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

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

protected:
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

private:
    struct Slice
    {
        QString name;
        QColor colour;
        float value = 0;
        QRectF labelRect;
    };
    struct Tip
    {
        QRectF rect;
        QString text;
    };

    double rowValue(int row) const;
    QList<Slice> slices() const;
    void paintLabels(QPainter &painter, const QRectF &area, QList<Slice> &slices,
                     double startAngle);
    QRect itemRect(const QModelIndex &index) const;
    // Answers the angle the last slice ended on.
    double paintPie(QPainter &painter, const QRectF &area, const QList<Slice> &slices);
    void paintBars(QPainter &painter, const QRectF &area);

    int margin = 8;
    int areaSize = 100;
    int pieDiameter = 84;
    int positiveRows = 0;
    double positiveSum = 0;
    int kind = 0;
    // The label boxes of the last painted pie, with their tool tips.
    QList<Tip> tips;
};
