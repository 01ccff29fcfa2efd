/*
 * Builds small reports in memory, exports them to PDF files in temporary folders and reads the
 * files back to check what ended up on the pages. pagedReport makes the sample with header, footer
 * and table that the paging tests use, and pdfPages turns an export into one text per page.
 * wordTop gives a position instead of a text and needs the pdftotext program for it. The last test
 * looks at a table alone and writes no file.
 */
#include "PdfText.h"
#include "ReportDocument.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The report becomes a child of the parent, so the tests pass a QObject on the stack and delete
// nothing themselves.
ReportDocument *pagedReport(QObject *parent, int rows)
{
    auto *report = new ReportDocument(parent);
    report->setMargins(5, 20, 10, 5);
    report->header().addElement(ReportTextElement(QStringLiteral("Top of the page")),
                                Qt::AlignHCenter);
    report->footer().addElement(ReportTextElement(QStringLiteral("Page")), Qt::AlignRight);
    // The inline parts continue the paragraph begun by "Page"; the blanks come from the literal
    // texts, which makes it read "Page 2 of 4" in one line.
    report->footer().addInlineElement(ReportTextElement(QStringLiteral(" ")));
    report->footer().addVariable(ReportPageBand::PageNumber);
    report->footer().addInlineElement(ReportTextElement(QStringLiteral(" of ")));
    report->footer().addVariable(ReportPageBand::PageCount);

    ReportTableElement table;
    table.setHeaderRowCount(1);
    table.setColumnWidths({ 20, 80 });
    table.cell(0, 0).addElement(ReportTextElement(QStringLiteral("Number")));
    table.cell(0, 1).addElement(ReportTextElement(QStringLiteral("Heading")));
    // Row 0 holds the headings, so the data starts at row 1 and the table ends up with rows + 1
    // rows.
    for (int r = 1; r <= rows; ++r) {
        table.cell(r, 0).addElement(ReportTextElement(QString::number(r)), Qt::AlignRight);
        table.cell(r, 1).addElement(ReportTextElement(QStringLiteral("Line %1").arg(r)));
    }
    report->addElement(table);
    report->addVerticalSpacing(5);
    report->addElement(ReportTextElement(QStringLiteral("The end")), Qt::AlignRight);
    return report;
}

// The top of the first word `word` on the first page, in points from the
// top of the page; -1 when it is not there.
qreal wordTop(const QString &path, const QString &word)
{
    QProcess process;
    // -bbox prints the words with their boxes as markup, -f and -l keep it to page one, and the
    // last - sends it to standard output.
    process.start(QStringLiteral("pdftotext"),
                  { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-") });
    // False also when the program could not be started, so a missing pdftotext gives -1 as well.
    if (!process.waitForFinished(60000))
        return -1;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // The word must fill the whole element and is escaped, so characters with a meaning in
    // patterns count as themselves.
    const QRegularExpression pattern(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                         .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(html);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

class TestReportDocument : public QObject
{
    Q_OBJECT

private slots:
    void everyPageHasItsHeaderFooterAndTableHeading()
    {
        QTemporaryDir dir;
        QObject owner;
        ReportDocument *report = pagedReport(&owner, 150);
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(report->exportToPdf(path));
        QVERIFY(isPdf(path));

        const QStringList pages = pdfPages(path);
        // Three pages at least give one in the middle, where the table neither starts nor ends.
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // This writer only serves as a page to count on: the count for A4 must equal the number of
        // pages exported.
        QPdfWriter writer(dir.filePath(QStringLiteral("count.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QCOMPARE(report->pageCount(&writer), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QString &page = pages.at(i);
            QVERIFY2(page.contains(QStringLiteral("Top of the page")), qPrintable(page));
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())),
                     qPrintable(page));
            // The heading row repeats wherever the table runs on.
            QVERIFY2(page.contains(QStringLiteral("Heading")), qPrintable(page));
        }
        // Nothing is lost between pages.
        const QString all = pages.join(QLatin1Char('\n'));
        for (int r = 1; r <= 150; ++r)
            QVERIFY2(all.contains(QStringLiteral("Line %1\n").arg(r))
                         || all.contains(QStringLiteral("Line %1 ").arg(r)),
                     qPrintable(QString::number(r)));
        QVERIFY(pages.last().contains(QStringLiteral("The end")));
    }

    void shortReportIsOnePage()
    {
        QTemporaryDir dir;
        QObject owner;
        ReportDocument *report = pagedReport(&owner, 3);
        const QString path = dir.filePath(QStringLiteral("short.pdf"));
        QVERIFY(report->exportToPdf(path));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(pages.first().contains(QStringLiteral("Line 3")));
    }

    void unwritableFileIsReported()
    {
        QTemporaryDir dir;
        QObject owner;
        ReportDocument *report = pagedReport(&owner, 3);
        // The folders are not created, so the file cannot be opened, and the export has to say so
        // by its result.
        const QString path = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
        QVERIFY(!report->exportToPdf(path));
        QVERIFY(!QFile::exists(path));
    }

    // A space moves what follows down by its height, next to a table too.
    void verticalSpacing_data()
    {
        QTest::addColumn<bool>("afterTable");
        QTest::newRow("after text") << false;
        QTest::newRow("after a table") << true;
    }
    void verticalSpacing()
    {
        QFETCH(bool, afterTable);
        QTemporaryDir dir;
        qreal tops[2] = { 0, 0 };
        // The same report is written without and with the space. Subtracting the two positions
        // cancels the margin and the first element, which leaves the space alone: 10 / 25.4 * 72 =
        // 28.35.
        for (int spaced = 0; spaced < 2; ++spaced) {
            ReportDocument report;
            if (afterTable) {
                ReportTableElement table;
                table.cell(0, 0).addElement(ReportTextElement(QStringLiteral("Cell")));
                report.addElement(table);
            } else {
                report.addElement(ReportTextElement(QStringLiteral("Above")));
            }
            if (spaced)
                report.addVerticalSpacing(10);
            report.addElement(ReportTextElement(QStringLiteral("Below")));
            const QString path = dir.filePath(QStringLiteral("spacing-%1.pdf").arg(spaced));
            QVERIFY(report.exportToPdf(path));
            tops[spaced] = wordTop(path, QStringLiteral("Below"));
            QVERIFY(tops[spaced] > 0);
        }
        // 10 mm are 28.35 points.
        QVERIFY2(qAbs(tops[1] - tops[0] - 28.35) < 1.5,
                 qPrintable(QStringLiteral("%1 -> %2").arg(tops[0]).arg(tops[1])));
    }

    void tableCellsGrowTheTable()
    {
        ReportTableElement table;
        // Asking for a cell creates the rows and columns up to it: row 2 makes three rows. The
        // span of 4 from column 0 then widens the table from two columns to four.
        table.cell(2, 1).addElement(ReportTextElement(QStringLiteral("b")));
        table.cell(0, 0).setColumnSpan(4);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 4);
        // cellAt only looks: a place inside the table that was never asked for gives null.
        QVERIFY(!table.cellAt(1, 1));
        QCOMPARE(table.cellAt(2, 1)->text(), QStringLiteral("b"));
    }
};

BRELVIK_TEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
