#include "PdfText.h"
#include "ReportDocument.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ReportDocument *pagedReport(QObject *parent, int rows)
{
    auto *report = new ReportDocument(parent);
    report->setMargins(5, 20, 10, 5);
    report->header().addElement(ReportTextElement(QStringLiteral("Top of the page")),
                                Qt::AlignHCenter);
    report->footer().addElement(ReportTextElement(QStringLiteral("Page")), Qt::AlignRight);
    report->footer().addInlineElement(ReportTextElement(QStringLiteral(" ")));
    report->footer().addVariable(ReportPageBand::PageNumber);
    report->footer().addInlineElement(ReportTextElement(QStringLiteral(" of ")));
    report->footer().addVariable(ReportPageBand::PageCount);

    ReportTableElement table;
    table.setHeaderRowCount(1);
    table.setColumnWidths({ 20, 80 });
    table.cell(0, 0).addElement(ReportTextElement(QStringLiteral("Number")));
    table.cell(0, 1).addElement(ReportTextElement(QStringLiteral("Heading")));
    for (int r = 1; r <= rows; ++r) {
        table.cell(r, 0).addElement(ReportTextElement(QString::number(r)), Qt::AlignRight);
        table.cell(r, 1).addElement(ReportTextElement(QStringLiteral("Line %1").arg(r)));
    }
    report->addElement(table);
    report->addVerticalSpacing(5);
    report->addElement(ReportTextElement(QStringLiteral("The end")), Qt::AlignRight);
    return report;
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
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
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
        const QString path = dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
        QVERIFY(!report->exportToPdf(path));
        QVERIFY(!QFile::exists(path));
    }

    void tableCellsGrowTheTable()
    {
        ReportTableElement table;
        table.cell(2, 1).addElement(ReportTextElement(QStringLiteral("b")));
        table.cell(0, 0).setColumnSpan(4);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 4);
        QVERIFY(!table.cellAt(1, 1));
        QCOMPARE(table.cellAt(2, 1)->text(), QStringLiteral("b"));
    }
};

BRELVIK_TEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
