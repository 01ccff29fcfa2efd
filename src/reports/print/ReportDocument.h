#pragma once

#include "ReportPageBand.h"
#include "ReportTableElement.h"
#include "ReportTextElement.h"

#include <QMarginsF>
#include <QObject>
#include <QString>
#include <QVector>

class QPagedPaintDevice;

// A paged report: a body of text elements, tables and vertical spaces, one
// after the other, between a header and a footer repeated on every page.
//
// The report keeps only its description; each time it is painted it is laid
// out afresh for the device at the device's resolution (text laid out with
// QTextDocument), broken into pages of the device's page size less the page
// margins, header and footer, and every page is painted with its header and
// footer. Any paged device will do: a QPdfWriter, a QPrinter, or the printer
// a print preview hands out.
class ReportDocument : public QObject
{
    Q_OBJECT
public:
    struct Item
    {
        enum Kind { Text, Table, Spacing };
        Kind kind = Text;
        ReportTextElement text;
        ReportTableElement table;
        Qt::Alignment alignment = Qt::AlignLeft;
        qreal spacing = 0; // millimetres
    };

    explicit ReportDocument(QObject *parent = nullptr);
    ~ReportDocument() override;

    // Body elements, each in its own paragraph (a table as a block of its
    // own) at the horizontal alignment.
    void addElement(const ReportTextElement &element, Qt::Alignment alignment = Qt::AlignLeft);
    void addElement(const ReportTableElement &table, Qt::Alignment alignment = Qt::AlignLeft);
    void addVerticalSpacing(qreal millimetres);

    // Page margins in millimetres.
    void setMargins(qreal top, qreal left, qreal bottom, qreal right);
    QMarginsF margins() const { return m_margins; }

    ReportPageBand &header() { return m_header; }
    ReportPageBand &footer() { return m_footer; }
    const ReportPageBand &header() const { return m_header; }
    const ReportPageBand &footer() const { return m_footer; }

    const QVector<Item> &items() const { return m_items; }

    // Lays the report out for the device and paints all pages on it (the
    // device's own page margins are set to 0 first, the report's apply).
    // False when no painter could be opened on the device, e.g. a PDF file
    // that cannot be written; nothing is painted then.
    bool print(QPagedPaintDevice *device) const;
    // The number of pages the report takes on the device.
    int pageCount(QPagedPaintDevice *device) const;
    // Writes the report as an A4 PDF file; false when it cannot be written.
    bool exportToPdf(const QString &path) const;

private:
    QVector<Item> m_items;
    QMarginsF m_margins;
    ReportPageBand m_header;
    ReportPageBand m_footer;
};
