/*
 * Turns a list of texts, tables and spaces into pages on a paged device. Adding elements only
 * records items; print() and pageCount() both start with layOut(), which sets up the device,
 * measures the header and footer, and flows the body through one QTextDocument whose page size is
 * the space left between them. print() then shows that tall document strip by strip, one strip per
 * page, and paints the bands around each. Layouter does the unit conversion and the filling of
 * documents for body and bands alike. Documents are filled first and attached to the device
 * afterwards.
 */
#include "ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

// The resolution at which QTextDocument's layout reads the lengths of text
// formats (margins, padding, borders, fixed line heights): on a device of
// another resolution it scales them by device resolution / this one.
Q_GUI_EXPORT int qt_defaultDpi();

namespace {

constexpr qreal defaultPointSize = 10;
// Room between the header or footer and the body.
constexpr qreal bandGapMm = 2;
constexpr qreal cellPaddingMm = 0.8;

// Text laid out for one device: lengths in millimetres and points become
// device pixels.
class Layouter
{
public:
    // Both resolutions are read once here, so the device's resolution must be settled before a
    // Layouter is made for it.
    explicit Layouter(QPaintDevice *device)
        : m_device(device)
        , m_dpiX(device->logicalDpiX())
        , m_dpiY(device->logicalDpiY())
    {
    }

    // Device pixels, for page geometry.
    qreal mmX(qreal mm) const { return mm * m_dpiX / 25.4; }
    qreal mmY(qreal mm) const { return mm * m_dpiY / 25.4; }
    // Lengths inside text formats, which the layout scales to the device.
    static qreal formatMm(qreal mm) { return mm * qt_defaultDpi() / 25.4; }
    // With qt_defaultDpi() at 96, 1 point becomes 1.33, and on a 1200 dpi device the layout
    // multiplies that by 1200 / 96 to about 16.7 pixels. A length already in device pixels would
    // be scaled twice.
    static qreal formatPoints(qreal pt) { return pt * qt_defaultDpi() / 72.0; }

    // A document still without its layout: filling it is not slowed down
    // by laying it out after every edit.
    static std::unique_ptr<QTextDocument> newDocument()
    {
        auto document = std::make_unique<QTextDocument>();
        // The page geometry supplies the margins; a margin of the document's own would shift the
        // text and add to the measured band heights.
        document->setDocumentMargin(0);
        QFont font = document->defaultFont();
        font.setPointSizeF(defaultPointSize);
        document->setDefaultFont(font);
        return document;
    }

    // Lays the filled document out for the device.
    void attach(QTextDocument &document) const
    {
        // The first call to documentLayout() creates the layout. It keeps the device pointer and
        // takes its font metrics from it, so the device must outlive the document's use.
        document.documentLayout()->setPaintDevice(m_device);
    }

    static QTextCharFormat charFormat(const ReportTextElement &element)
    {
        QTextCharFormat format;
        // A size of 0 or below falls back to 10 points. Family and colour are set only when given,
        // so otherwise the document's defaults show through.
        format.setFontPointSize(element.pointSize() > 0 ? element.pointSize() : defaultPointSize);
        if (!element.fontFamily().isEmpty())
            format.setFontFamily(element.fontFamily());
        format.setFontItalic(element.italic());
        if (element.textColor().isValid())
            format.setForeground(element.textColor());
        return format;
    }

    static QTextBlockFormat blockFormat(Qt::Alignment alignment)
    {
        QTextBlockFormat format;
        // Paragraphs align only horizontally; insertTable() reads the vertical flags of a cell
        // separately.
        format.setAlignment(alignment & Qt::AlignHorizontal_Mask);
        return format;
    }

    // Writes the body into `document`.
    void fill(QTextDocument &document, const QVector<ReportDocument::Item> &items) const
    {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        // The block at the cursor is still unused: at the start and after a table.
        bool freshBlock = true;
        // Vertical space still to be put above the next element (the layout
        // hides empty blocks next to tables, so spaces are margins); a space
        // right after a table goes below the table.
        qreal space = 0;
        QTextTable *lastTable = nullptr;

        for (const ReportDocument::Item &item : items) {
            switch (item.kind) {
            case ReportDocument::Item::Text: {
                lastTable = nullptr;
                QTextBlockFormat block = blockFormat(item.alignment);
                block.setTopMargin(space);
                space = 0;
                // A new document and the place after a table already have an empty block. It is
                // reused, since inserting another would leave an empty paragraph in front of the
                // text.
                if (freshBlock) {
                    cursor.setBlockFormat(block);
                    cursor.setBlockCharFormat(charFormat(item.text));
                } else {
                    cursor.insertBlock(block, charFormat(item.text));
                }
                freshBlock = false;
                insertText(cursor, item.text);
                break;
            }
            case ReportDocument::Item::Spacing:
                // Consecutive spaces add up: 2 mm and 3 mm before a text give it a top margin of 5
                // mm, while after a table they enlarge the table's bottom margin. A space after
                // the last text has no following element to carry it and takes no room.
                if (freshBlock && lastTable) {
                    QTextTableFormat format = lastTable->format();
                    format.setBottomMargin(format.bottomMargin() + formatMm(item.spacing));
                    lastTable->setFormat(format);
                } else {
                    space += formatMm(item.spacing);
                }
                break;
            case ReportDocument::Item::Table:
                lastTable = insertTable(cursor, item.table, item.alignment, space);
                space = 0;
                // insertTable() leaves the cursor in the table's first cell; without this move the
                // next element would land inside the table.
                cursor.movePosition(QTextCursor::End);
                freshBlock = true;
                break;
            }
        }
        cursor.endEditBlock();
    }

    // The band's text for one page.
    void fill(QTextDocument &document, const ReportPageBand &band, int page, int pages) const
    {
        QTextCursor cursor(&document);
        bool first = true;
        for (const ReportPageBand::Paragraph &paragraph : band.paragraphs()) {
            if (!first)
                cursor.insertBlock();
            first = false;
            cursor.setBlockFormat(blockFormat(paragraph.alignment));
            // The look starts over with each paragraph, so a variable that opens one gets the
            // default 10 points, while a number after an italic "Page " is italic too.
            QTextCharFormat last = charFormat(ReportTextElement());
            for (const ReportPageBand::Piece &piece : paragraph.pieces) {
                if (piece.variable < 0) {
                    last = charFormat(piece.element);
                    insertText(cursor, piece.element, last);
                } else {
                    // A variable takes the look of the text before it.
                    const int number = piece.variable == ReportPageBand::PageNumber ? page : pages;
                    cursor.insertText(QString::number(number), last);
                }
            }
        }
    }

private:
    static void insertText(QTextCursor &cursor, const ReportTextElement &element)
    {
        insertText(cursor, element, charFormat(element));
    }

    static void insertText(QTextCursor &cursor, const ReportTextElement &element,
                           const QTextCharFormat &format)
    {
        // Line ends break the line within the paragraph.
        QString text = element.text();
        // QTextCursor::insertText() would turn a line feed into a new paragraph, with margins of
        // its own; a line separator stays in the same block. Windows line ends are reduced first
        // so that no carriage return remains.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text, format);
    }

    QTextTable *insertTable(QTextCursor &cursor, const ReportTableElement &table,
                            Qt::Alignment alignment, qreal topMargin) const
    {
        // QTextCursor creates no table for zero rows or columns, so an empty table element still
        // becomes a single empty cell and the returned pointer can be used.
        const int rows = qMax(1, table.rowCount());
        const int columns = qMax(1, table.columnCount());

        QTextTableFormat format;
        format.setHeaderRowCount(qMin(table.headerRowCount(), rows));
        format.setWidth(QTextLength(QTextLength::PercentageLength, table.width()));
        format.setAlignment(alignment & Qt::AlignHorizontal_Mask);
        format.setTopMargin(topMargin);
        format.setCellSpacing(0);
        format.setCellPadding(formatMm(cellPaddingMm));
        format.setBorderCollapse(true);
        if (table.borderBrush().style() == Qt::NoBrush) {
            // No lines at all: the layout would still draw the grid.
            format.setBorder(0);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
            format.setBorderBrush(Qt::NoBrush);
        } else {
            format.setBorder(formatPoints(table.border()));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(table.borderBrush());
        }
        QVector<QTextLength> widths;
        for (qreal width : table.columnWidths())
            widths << QTextLength(QTextLength::PercentageLength, width);
        // columnCount() is at least the number of declared widths, so this only pads. Widths 50
        // and 30 in a four-column table give 50 %, 30 % and two columns sized by the layout.
        while (widths.size() < columns)
            widths << QTextLength();
        format.setColumnWidthConstraints(widths);

        QTextTable *textTable = cursor.insertTable(rows, columns, format);

        // Spans first, so that each spanning cell is one cell when it is filled.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                if (const ReportTableElement::Cell *cell = table.cellAt(row, column))
                    if (cell->columnSpan > 1)
                        textTable->mergeCells(row, column, 1,
                                              qMin(cell->columnSpan, columns - column));

        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const ReportTableElement::Cell *cell = table.cellAt(row, column);
                if (!cell || cell->elements.isEmpty())
                    continue;
                QTextTableCell textCell = textTable->cellAt(row, column);
                // For a position under a span, cellAt() returns the spanning cell. If the cell at
                // column 0 spans three columns, asking for column 1 gives a cell whose column() is
                // 0; writing there would overwrite the look of the spanning cell and mix in the
                // covered text.
                if (textCell.row() != row || textCell.column() != column)
                    continue; // covered by a span
                // The whole cell has one vertical alignment, taken from its first element;
                // vertical flags on later elements have no effect. With no vertical flag the cell
                // format stays as it is.
                const Qt::Alignment vertical
                    = cell->elements.first().second & Qt::AlignVertical_Mask;
                if (vertical) {
                    QTextCharFormat cellFormat = textCell.format();
                    cellFormat.setVerticalAlignment(
                        vertical & Qt::AlignVCenter      ? QTextCharFormat::AlignMiddle
                            : vertical & Qt::AlignBottom ? QTextCharFormat::AlignBottom
                                                         : QTextCharFormat::AlignTop);
                    textCell.setFormat(cellFormat);
                }
                QTextCursor cellCursor = textCell.firstCursorPosition();
                // A cell starts with one empty block, which the first element takes over; each
                // further element adds its own paragraph.
                bool first = true;
                for (const auto &element : cell->elements) {
                    if (first) {
                        cellCursor.setBlockFormat(blockFormat(element.second));
                        cellCursor.setBlockCharFormat(charFormat(element.first));
                    } else {
                        cellCursor.insertBlock(blockFormat(element.second),
                                               charFormat(element.first));
                    }
                    first = false;
                    insertText(cellCursor, element.first);
                }
            }
        }
        return textTable;
    }

    // Not owned; it must stay valid while documents attached through this object are measured or
    // painted.
    QPaintDevice *m_device;
    qreal m_dpiX;
    qreal m_dpiY;
};

// The report laid out on one device.
struct PagedReport
{
    std::unique_ptr<QTextDocument> body;
    QRectF content; // inside the page margins
    QRectF bodyRect;
    qreal footerHeight = 0;
    int pages = 1;
};

PagedReport layOut(const ReportDocument &report, QPagedPaintDevice *device)
{
    // This comes before width() and height() are read below, so that they cover the full sheet and
    // the report's margins are not added to the device's own. A printer is switched to full-page
    // mode, other devices get zero margins.
    if (auto *printer = dynamic_cast<QPrinter *>(device))
        printer->setFullPage(true);
    else
        device->setPageMargins(QMarginsF(), QPageLayout::Millimeter);

    const Layouter layouter(device);
    PagedReport paged;
    const QMarginsF margins = report.margins();
    // On a sheet 210 mm wide with margins of 20 mm left and 10 mm right, the content starts at 20
    // mm and is 180 mm wide, all converted to device pixels.
    paged.content = QRectF(layouter.mmX(margins.left()), layouter.mmY(margins.top()),
                           device->width() - layouter.mmX(margins.left() + margins.right()),
                           device->height() - layouter.mmY(margins.top() + margins.bottom()));

    // The bands' heights do not depend on the page: measure them with page 1.
    const auto bandHeight = [&](const ReportPageBand &band) -> qreal {
        // An empty band takes no room, not even the gap; a band with 5 mm of text reserves 7 mm.
        if (band.isEmpty())
            return 0;
        auto document = layouter.newDocument();
        layouter.fill(*document, band, 1, 1);
        layouter.attach(*document);
        document->setTextWidth(paged.content.width());
        return document->size().height() + layouter.mmY(bandGapMm);
    };
    const qreal headerHeight = bandHeight(report.header());
    paged.footerHeight = bandHeight(report.footer());
    paged.bodyRect = paged.content.adjusted(0, headerHeight, 0, -paged.footerHeight);
    // Tall bands cannot squeeze the body below a quarter of the content height: with 280 mm of
    // content and 230 mm of bands, the remaining 50 mm is raised to 70 mm. The page height used
    // for breaking the text thus stays above zero whenever the content's does.
    if (paged.bodyRect.height() < paged.content.height() / 4)
        paged.bodyRect.setHeight(paged.content.height() / 4);

    paged.body = layouter.newDocument();
    layouter.fill(*paged.body, report.items());
    layouter.attach(*paged.body);
    // The page height makes the layout break the text into pages, so pageCount() is meaningful
    // only after this. A report without items still counts as one page.
    paged.body->setPageSize(paged.bodyRect.size());
    paged.pages = qMax(1, paged.body->pageCount());
    return paged;
}

void paintBand(QPainter &painter, QPagedPaintDevice *device, const ReportPageBand &band,
               const QPointF &topLeft, qreal width, int page, int pages)
{
    if (band.isEmpty())
        return;
    const Layouter layouter(device);
    // The band is laid out anew for each page because its page number changes, at the same width
    // that was used to measure it.
    auto document = layouter.newDocument();
    layouter.fill(*document, band, page, pages);
    layouter.attach(*document);
    document->setTextWidth(width);
    painter.save();
    // The layout draws from the origin, so the painter is moved to the band's corner; save() and
    // restore() keep that shift from the body and the next band.
    painter.translate(topLeft);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(), document->size());
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

ReportDocument::ReportDocument(QObject *parent)
    : QObject(parent)
{
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::addElement(const ReportTextElement &element, Qt::Alignment alignment)
{
    Item item;
    item.kind = Item::Text;
    item.text = element;
    item.alignment = alignment;
    m_items.append(item);
}

void ReportDocument::addElement(const ReportTableElement &table, Qt::Alignment alignment)
{
    Item item;
    item.kind = Item::Table;
    item.table = table;
    item.alignment = alignment;
    m_items.append(item);
}

void ReportDocument::addVerticalSpacing(qreal millimetres)
{
    Item item;
    item.kind = Item::Spacing;
    item.spacing = millimetres;
    m_items.append(item);
}

void ReportDocument::setMargins(qreal top, qreal left, qreal bottom, qreal right)
{
    // QMarginsF takes left, top, right, bottom, a different order from this method's parameters.
    m_margins = QMarginsF(left, top, right, bottom);
}

int ReportDocument::pageCount(QPagedPaintDevice *device) const
{
    // Costs a full layout and changes the device's margins or full-page mode as print() does, but
    // paints nothing. The result is not kept, so print() lays the report out again.
    return layOut(*this, device).pages;
}

bool ReportDocument::print(QPagedPaintDevice *device) const
{
    // The layout comes before begin() because it changes the page setup, which has to be settled
    // before the painter opens the first page.
    const PagedReport paged = layOut(*this, device);
    QPainter painter;
    if (!painter.begin(device))
        return false;
    const QSizeF pageSize = paged.bodyRect.size();
    for (int page = 0; page < paged.pages; ++page) {
        // begin() has already opened the first page, so a report of three pages calls newPage()
        // twice.
        if (page > 0)
            device->newPage();
        paintBand(painter, device, m_header, paged.content.topLeft(), paged.content.width(),
                  page + 1, paged.pages);

        painter.save();
        painter.translate(paged.bodyRect.topLeft());
        // The clip is set before the upward shift so that it stays on the visible page area. With
        // a page height of 1000, page index 2 moves the document up by 2000, and the strip from
        // 2000 to 3000 shows through the clip.
        painter.setClipRect(QRectF(QPointF(), pageSize));
        painter.translate(0, -page * pageSize.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, page * pageSize.height()), pageSize);
        paged.body->documentLayout()->draw(&painter, context);
        painter.restore();

        // The footer sits on the bottom margin, its gap above it.
        const qreal footerTop = paged.content.bottom() - paged.footerHeight
            + (paged.footerHeight > 0 ? Layouter(device).mmY(bandGapMm) : 0);
        // footerHeight includes the gap, so the text starts one gap lower than the reserved room:
        // with 12 mm of text, 2 mm of gap and content ending at 280 mm, the room starts at 266 mm
        // and the text at 268 mm.
        paintBand(painter, device, m_footer, QPointF(paged.content.left(), footerTop),
                  paged.content.width(), page + 1, paged.pages);
    }
    return painter.end();
}

bool ReportDocument::exportToPdf(const QString &path) const
{
    QPdfWriter writer(path);
    // Size and orientation must be set before print(), whose layout reads the page's width and
    // height from the writer.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setCreator(QStringLiteral("Brelvik"));
    return print(&writer);
}
