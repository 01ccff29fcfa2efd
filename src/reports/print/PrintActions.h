#pragma once

#include "PrinterFactory.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

class QPrinter;
class QTextDocument;

class RawMaterial;
class ReportDocument;
class Value;

// What the main window does when asked to print: the monospaced printouts
// (the HTML text of the Values "Print" and "Pdf") on the default printer or
// into a PDF file chosen by the user, the formula table report and the
// material data sheet report in a print preview, and the choice of the
// printer font ("PrinterFont" in the settings store).
//
// The window owns one of these and calls it from its slots; documents,
// reports and dialogs are created with the window as their parent. Results
// are shown through the global Value "Status".
class PrintActions : public QObject
{
    Q_OBJECT
public:
    explicit PrintActions(QWidget *window);
    ~PrintActions() override;

    QWidget *window() const { return m_window; }

    // Tests replace the printers.
    void setPrinterFactory(std::unique_ptr<PrinterFactory> factory);
    PrinterFactory &printerFactory() { return *m_printers; }

    // The monospaced text of the Value on the default printer.
    void onPrint(const Value &value);
    // The monospaced text of the Value into a PDF file the user names.
    void onPdf(const Value &value);
    // The formula table report (the rows of formulaPrintTable) in the preview.
    void onPdf2(const QList<QList<QString>> &rows);
    // The data sheet of the material in the preview.
    void onPdf3(const RawMaterial &material);
    // Lets the user choose the printer font.
    void onPrinterFont();

    // The font of the monospaced printouts: the stored printer font, at
    // most 10 points.
    static QFont printerFont();
    // The stored printer font as offered in the font dialog (12 points by default).
    static QFont storedPrinterFont();

    // A text document of the HTML in the printer font, parented to the window.
    QTextDocument *monospacedDocument(const QString &html) const;
    // Prints the document on the printer (A4 portrait, no printer margins)
    // and releases it; false when the printer could not be opened.
    static bool printMonospaced(QTextDocument *document, QPrinter *printer);

    ReportDocument *formulaTableReport(const QList<QList<QString>> &rows) const;
    ReportDocument *materialDataSheetReport(const RawMaterial &material) const;

    // The company web site on top of every page, "Page n/count" at the bottom.
    static void addHeaderAndFooter(ReportDocument &report);
    // A titled group of a material's texts; nothing when all are blank.
    static void addTextSection(ReportDocument &report, const QString &title,
                               const QStringList &fields);
    // A titled group of "name: value" lines; values that are blank or a
    // number equal to 0 are left out, and so is the whole group when none is left.
    static void addValueSection(ReportDocument &report, const QString &title,
                                const QList<QPair<QString, QVariant>> &values);

    // Shows the report in a modal print preview and releases it.
    void preview(ReportDocument *report);

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<PrinterFactory> m_printers;
};
