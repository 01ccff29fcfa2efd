/*
 * Stores table cells sparsely, keyed by row and column, and works out the table's size from the
 * cells touched, their spans and the declared widths.
 */
#include "ReportTableElement.h"

#include <QStringList>

QString ReportTableElement::Cell::text() const
{
    QStringList texts;
    for (const auto &element : elements)
        texts << element.first.text();
    return texts.join(QLatin1Char('\n'));
}

ReportTableElement::Cell &ReportTableElement::cell(int row, int column)
{
    // Negative positions are moved to 0, whereas cellAt() finds nothing there.
    row = qMax(0, row);
    column = qMax(0, column);
    m_rows = qMax(m_rows, row + 1);
    m_columns = qMax(m_columns, column + 1);
    return m_cells[qMakePair(row, column)];
}

const ReportTableElement::Cell *ReportTableElement::cellAt(int row, int column) const
{
    const auto it = m_cells.constFind(qMakePair(row, column));
    return it == m_cells.constEnd() ? nullptr : &it.value();
}

int ReportTableElement::columnCount() const
{
    int columns = qMax(m_columns, m_columnWidths.size());
    // A cell in column 2 spanning 3 makes the table 5 columns wide.
    for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it)
        columns = qMax(columns, it.key().second + it.value().columnSpan);
    return columns;
}
