#pragma once

#include "ReportTextElement.h"

#include <QBrush>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVector>

// A table of a report. Cells are addressed by row and column and grow the
// table as they are touched; each holds text elements, one paragraph each,
// with their alignment, and may span several columns to its right.
//
// Widths are percentages: the table's of the page's text width, each column's
// of the table. The border width is in points; a border brush of Qt::NoBrush
// draws no lines at all. Header rows repeat at the top of every page the
// table runs onto.
class ReportTableElement
{
public:
    struct Cell
    {
        QList<QPair<ReportTextElement, Qt::Alignment>> elements;
        int columnSpan = 1;

        void addElement(const ReportTextElement &element, Qt::Alignment alignment = Qt::AlignLeft)
        {
            elements.append(qMakePair(element, alignment));
        }
        void setColumnSpan(int span) { columnSpan = qMax(1, span); }
        // The cell's texts joined by line ends.
        QString text() const;
    };

    int headerRowCount() const { return m_headerRows; }
    void setHeaderRowCount(int rows) { m_headerRows = qMax(0, rows); }

    qreal width() const { return m_width; }
    void setWidth(qreal percent) { m_width = percent; }

    qreal border() const { return m_border; }
    void setBorder(qreal points) { m_border = qMax<qreal>(0, points); }

    QBrush borderBrush() const { return m_borderBrush; }
    void setBorderBrush(const QBrush &brush) { m_borderBrush = brush; }

    QVector<qreal> columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QVector<qreal> &percents) { m_columnWidths = percents; }

    // The cell, created (with the rows and columns before it) when new.
    Cell &cell(int row, int column);
    // The cell, or null when the table has none there.
    const Cell *cellAt(int row, int column) const;

    int rowCount() const { return m_rows; }
    // The widest row, spans and declared column widths included.
    int columnCount() const;

private:
    QMap<QPair<int, int>, Cell> m_cells;
    int m_rows = 0;
    int m_columns = 0;
    int m_headerRows = 0;
    qreal m_width = 100;
    qreal m_border = 1;
    QBrush m_borderBrush = QBrush(Qt::black);
    QVector<qreal> m_columnWidths;
};
