/*
 * Turns print requests into paper, PDF files or an on-screen preview. The monospaced printout
 * arrives as HTML, becomes a text document in the stored printer font and goes to the default
 * printer or to a PDF file the user picks; both routes report through the shared globals Printed
 * and Status. Formula tables and material data sheets are instead built element by element as a
 * report and shown in a preview dialog, which leaves Printed alone. Documents and reports belong
 * to the window until the helper that prints or previews them schedules their deletion.
 */
#include "PrintActions.h"

#include "Config.h"
#include "FormulaAnalysis.h"
#include "RawMaterial.h"
#include "ReportDocument.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QWidget>

namespace {

const QString printerFontKey = QStringLiteral("PrinterFont");

Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

void setStatus(const QString &text)
{
    global("Status") = text;
}

// Whether the monospaced printout just handed over came out on paper or in
// a file: the main presenter records the batch only when it did.
void setPrinted(bool printed)
{
    global("Printed") = printed;
}

// The stored printer font over "Courier New" at `pointSize`, with a
// typewriter fallback so the printout stays monospaced without that font.
QFont storedFont(int pointSize)
{
    // pointSize counts only when no font is stored or the stored text cannot be parsed; a stored
    // font keeps its own size.
    QFont font(QStringLiteral("Courier New"), pointSize);
    font.setStyleHint(QFont::TypeWriter);
    const QString fallback = QStringLiteral("Courier New,%1,-1,5,50,0,0,0,0,0").arg(pointSize);
    const QString stored = Singleton<BrelvikConfig>::instance()
                               ->settings()
                               ->value(printerFontKey, fallback)
                               .toString();
    if (!font.fromString(stored))
        font.fromString(fallback);
    // fromString takes the style hint from the text, overwriting the one set above, so a font
    // without a preference gets the typewriter hint again.
    if (font.styleHint() == QFont::AnyStyle)
        font.setStyleHint(QFont::TypeWriter);
    return font;
}

ReportTextElement text(const QString &content, qreal pointSize = 0)
{
    ReportTextElement element(content);
    element.setPointSize(pointSize);
    return element;
}

ReportTextElement title(const QString &content)
{
    return text(content, 12);
}

QString general(double number)
{
    // Six significant digits without trailing zeros: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
    return QString::number(number, 'g', 6);
}

bool isBlank(const QString &field)
{
    return field.trimmed().isEmpty();
}

// A numeric value equal to 0, or a text that reads as one.
bool isZero(const QVariant &value)
{
    // Stays false for a text that is no number, so "0.00" counts as zero while "0-1" or an empty
    // text does not.
    bool isNumber = false;
    const double number = value.type() == QVariant::String
        ? value.toString().trimmed().toDouble(&isNumber)
        : value.toDouble(&isNumber);
    return isNumber && number == 0;
}

QString valueText(const QVariant &value)
{
    switch (value.type()) {
    case QVariant::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

QString flag(char character)
{
    // A null character gives an empty text, which addValueSection leaves out; it leaves out the
    // character '0' too, since isZero reads that as a number.
    return character ? QString(QLatin1Char(character)) : QString();
}

// One application table: a heading row, then the name, the material's score
// and its remark for each application of the kind.
ReportTableElement applicationTable(const RawMaterial &material, int kind, int applications)
{
    ReportTableElement table;
    table.setWidth(100);
    table.setColumnWidths({ 50, 10, 40 });
    table.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    table.cell(0, 0).addElement(text(QStringLiteral("Application")));
    table.cell(0, 1).addElement(text(QStringLiteral("Suitability")));
    table.cell(0, 2).addElement(text(QStringLiteral("Remarks")));
    const QVector<short> scores = material.applicationScores(kind);
    // A material without scores of the kind has no grade to show.
    const bool scored = material.hasApplicationScores(kind);
    // The heading takes row 0, so application i stands in row i + 1. A score list shorter than the
    // table yields 0 for the rows past its end.
    for (int i = 0; i < applications; ++i) {
        table.cell(i + 1, 0).addElement(text(applicationName(kind, i)));
        table.cell(i + 1, 1).addElement(text(scored ? QString::number(scores.value(i, 0)) : QString()));
        table.cell(i + 1, 2).addElement(text(material.applicationRemark(kind, short(i))));
    }
    return table;
}

} // namespace

PrintActions::PrintActions(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_printers(std::make_unique<PrinterFactory>())
{
}

PrintActions::~PrintActions() = default;

void PrintActions::setPrinterFactory(std::unique_ptr<PrinterFactory> factory)
{
    // A null factory brings back the default one, so m_printers can be used without a check.
    m_printers = factory ? std::move(factory) : std::make_unique<PrinterFactory>();
}

QFont PrintActions::printerFont()
{
    QFont font = storedFont(10);
    // Caps the size for printing only: a stored 14 becomes 10, a stored 8 stays 8. The settings
    // keep the chosen size, which storedPrinterFont hands to the font dialog uncapped.
    if (font.pointSize() > 9)
        font.setPointSize(10);
    return font;
}

QFont PrintActions::storedPrinterFont()
{
    return storedFont(12);
}

QTextDocument *PrintActions::monospacedDocument(const QString &html) const
{
    auto *document = new QTextDocument(m_window);
    document->setHtml(html);
    document->setDefaultFont(printerFont());
    return document;
}

// Takes over the document: it is deleted once the event loop runs again, so callers must not use
// it afterwards. The page setup comes first because the text is laid out for the printer's page.
// Every printer state but Error counts as printed.
bool PrintActions::printMonospaced(QTextDocument *document, QPrinter *printer)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    document->print(printer);
    const bool printed = printer->printerState() != QPrinter::Error;
    document->deleteLater();
    return printed;
}

void PrintActions::onPrint(const Value &value)
{
    const QString html = value.toString();
    if (html.isEmpty())
        return;
    // Cleared before anything can fail, so a missing printer or a failed print cannot leave true
    // from an earlier printout. An empty text returns above and leaves the flag as it was.
    setPrinted(false);
    std::unique_ptr<QPrinter> printer = m_printers->defaultPrinter();
    if (!printer) {
        setStatus(tr("No printer available."));
        return;
    }
    if (!printMonospaced(monospacedDocument(html), printer.get())) {
        setStatus(tr("Could not print."));
        return;
    }
    setPrinted(true);
    setStatus(tr("Data sent to printer."));
}

// Follows the same steps as onPrint, with the folder and file name asked for in between.
// Cancelling the dialog ends quietly: Printed stays false and Status keeps its text.
void PrintActions::onPdf(const Value &value)
{
    const QString html = value.toString();
    if (html.isEmpty())
        return;
    setPrinted(false);
    std::unique_ptr<QPrinter> printer = m_printers->pdfPrinter();

    Value &lastSaveDirectory = global("LastSaveDirectory");
    QString folder = lastSaveDirectory.toString();
    // A remembered folder that is gone is replaced, and the replacement is remembered at once,
    // even if the user then cancels.
    if (!QDir(folder).exists()) {
        folder = bool(global("Portable")) ? QStringLiteral(".") : global("DocDir").toString();
        lastSaveDirectory = folder;
    }

    // The suggestion is a file name in that folder, never a path elsewhere.
    QString suggestion = global("PdfFileName").toString();
    suggestion.replace(QLatin1Char('/'), QLatin1Char('_'));
    suggestion.replace(QLatin1Char('\\'), QLatin1Char('_'));

    QFileDialog dialog(m_window, tr("Export to PDF"), folder, QStringLiteral("*.pdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(suggestion);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;

    QString path = files.first();
    // The folder of the chosen file, also when a folder was typed with the name.
    lastSaveDirectory = QFileInfo(path).absolutePath();
    // Compared in upper case, so "a.Pdf" stays as it is, while "a.txt" becomes "a.txt.pdf".
    if (path.right(4).toUpper() != QLatin1String(".PDF"))
        path += QLatin1String(".pdf");
    printer->setOutputFileName(path);
    if (!printMonospaced(monospacedDocument(html), printer.get())) {
        setStatus(tr("Could not write %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    setPrinted(true);
    setStatus(tr("Data saved in PDF format."));
}

// The dialog opens with the uncapped font, and the choice is stored in the text form that
// storedFont parses. The settings are read again for each printout, so the next one uses the new
// font.
void PrintActions::onPrinterFont()
{
    QFontDialog dialog(storedPrinterFont(), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto settings = Singleton<BrelvikConfig>::instance()->settings();
    settings->remove(printerFontKey);
    settings->setValue(printerFontKey, dialog.selectedFont().toString());
    setStatus(tr("Default font changed"));
}

void PrintActions::addHeaderAndFooter(ReportDocument &report)
{
    ReportTextElement site(global("CompanyWebSite").toString().trimmed());
    site.setFontFamily(QStringLiteral("Serif"));
    site.setItalic(true);
    site.setTextColor(QColor(QStringLiteral("#202020")));
    report.header().addElement(site, Qt::AlignHCenter | Qt::AlignVCenter);

    // The order of the footer calls is the order of the text, giving for example "Page 2/5".
    report.footer().addElement(ReportTextElement(QStringLiteral("Page")), Qt::AlignRight);
    report.footer().addInlineElement(ReportTextElement(QStringLiteral(" ")));
    report.footer().addVariable(ReportPageBand::PageNumber);
    report.footer().addInlineElement(ReportTextElement(QStringLiteral("/")));
    report.footer().addVariable(ReportPageBand::PageCount);
}

void PrintActions::addTextSection(ReportDocument &report, const QString &sectionTitle,
                                  const QStringList &fields)
{
    // An empty list also counts as all blank, so no title is printed without text below it.
    if (std::all_of(fields.begin(), fields.end(), isBlank))
        return;
    report.addElement(title(sectionTitle), Qt::AlignLeft);
    for (const QString &field : fields)
        if (!isBlank(field))
            report.addElement(text(field), Qt::AlignLeft);
    report.addVerticalSpacing(5);
}

void PrintActions::addValueSection(ReportDocument &report, const QString &sectionTitle,
                                   const QList<QPair<QString, QVariant>> &values)
{
    // Lines are collected first, because the title may be printed only once at least one value has
    // survived. Zero counts as not given: a melting point of 0 is left out just like an empty
    // text.
    QStringList lines;
    for (const auto &pair : values) {
        const QString shown = valueText(pair.second);
        if (!isBlank(shown) && !isZero(pair.second))
            lines << pair.first + QStringLiteral(": ") + shown;
    }
    if (lines.isEmpty())
        return;
    report.addElement(title(sectionTitle), Qt::AlignLeft);
    for (const QString &line : lines)
        report.addElement(text(line), Qt::AlignLeft);
    report.addVerticalSpacing(5);
}

// Counts from the end of the list, since the number of materials varies. With n = 8, rows 0 and 1
// are the heading, 2 to 4 the materials, 5 the amount, 6 the memo and 7 the date. Fewer than five
// rows give null, which the caller must check; exactly five give a table with only the total.
ReportDocument *PrintActions::formulaTableReport(const QList<QList<QString>> &rows) const
{
    // Two head rows, the material rows, then the amount, memo and date rows.
    const int n = rows.size();
    if (n < 5)
        return nullptr;
    // A column missing from a short row gives an empty cell; the row index itself has to be valid.
    const auto cellText = [&](int row, int column) { return rows.at(row).value(column); };

    auto *report = new ReportDocument(m_window);
    report->setMargins(5, 20, 10, 5);

    ReportTableElement head;
    head.setHeaderRowCount(2);
    head.setWidth(100);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            head.cell(row, column)
                .addElement(text(cellText(row, column)),
                            column == 2 ? Qt::AlignRight : Qt::AlignLeft);
    head.setColumnWidths({ 50, 30, 20 });
    head.setBorderBrush(Qt::NoBrush);
    head.setBorder(0.5);
    report->addElement(head, Qt::AlignLeft);

    ReportTableElement materials;
    materials.setWidth(100);
    materials.setBorder(0.5);
    materials.setColumnWidths({ 5, 15, 70, 10 });
    for (int r = 2; r <= n - 4; ++r) {
        materials.cell(r - 2, 0).addElement(text(cellText(r, 0)), Qt::AlignRight);
        materials.cell(r - 2, 1).addElement(text(cellText(r, 1)), Qt::AlignCenter);
        materials.cell(r - 2, 2).addElement(text(cellText(r, 2)), Qt::AlignLeft);
        materials.cell(r - 2, 3).addElement(text(cellText(r, 3)), Qt::AlignRight);
    }
    // The total follows the last material: with n = 8 the materials fill table rows 0 to 2 and the
    // total row 3. Its label spans three columns, so the amount goes into column 3.
    ReportTableElement::Cell &total = materials.cell(n - 5, 0);
    total.addElement(text(QStringLiteral("Total:")), Qt::AlignRight);
    total.setColumnSpan(3);
    materials.cell(n - 5, 3).addElement(text(cellText(n - 3, 0)), Qt::AlignRight);
    materials.setBorderBrush(Qt::NoBrush);
    report->addElement(materials, Qt::AlignLeft);

    report->addElement(text(cellText(n - 2, 0)), Qt::AlignLeft);
    report->addElement(text(cellText(n - 1, 0)), Qt::AlignRight);

    addHeaderAndFooter(*report);
    return report;
}

// Elements appear in the order they are added. The odour, perfumery and flavour sections are
// printed for every material, because their impact, life and dose lines are written even when
// zero; sections made by addTextSection and addValueSection vanish when they have nothing to show.
// The result is never null, so onPdf3 passes it on unchecked.
ReportDocument *PrintActions::materialDataSheetReport(const RawMaterial &material) const
{
    auto *report = new ReportDocument(m_window);
    report->addElement(text(material.Name, 14), Qt::AlignLeft);

    // Without a class code there is no odour to sum up (the describer would
    // still answer its filler word).
    const QString summary
        = isBlank(material.CLass2) ? QString() : material.odourSummary().trimmed();
    if (!summary.isEmpty())
        report->addElement(text(summary, 11), Qt::AlignLeft);

    QString description = material.Description;
    if (!isBlank(description)) {
        // Works on a copy, so the material keeps its markup. Bold and italic tags go in any letter
        // case; other markup is passed on unchanged.
        description.replace(QLatin1String("<br>"), QLatin1String("\n"), Qt::CaseInsensitive);
        for (const char *tag : { "<b>", "</b>", "<i>", "</i>" })
            description.remove(QLatin1String(tag), Qt::CaseInsensitive);
        report->addElement(text(description), Qt::AlignLeft);
    }
    report->addVerticalSpacing(5);

    addTextSection(*report, QStringLiteral("Synonyms"), { material.Synonyms });

    report->addElement(title(QStringLiteral("Odour & description")), Qt::AlignLeft);
    const QString odour = material.OdourDescription;
    if (!isBlank(odour))
        report->addElement(text(odour), Qt::AlignLeft);
    report->addElement(
        text(QStringLiteral("Relative odour impact %1").arg(general(material.Impact))),
        Qt::AlignLeft);
    report->addElement(
        text(QStringLiteral("Odour life %1 on a smelling strip").arg(general(material.ClassHr))),
        Qt::AlignLeft);
    report->addVerticalSpacing(5);

    report->addElement(title(QStringLiteral("Perfumery uses")), Qt::AlignLeft);
    const QString perfumeUses = material.PerfumeUses;
    if (!isBlank(perfumeUses))
        report->addElement(text(perfumeUses), Qt::AlignLeft);
    // The lone percent signs are no placeholders and stay: 0.5 and 5 give "Typically used 0.5 % to
    // 5 % in perfume compounds".
    report->addElement(text(QStringLiteral("Typically used %1 % to %2 % in perfume compounds")
                                .arg(general(material.DoseFraMin), general(material.DoseFraMax))),
                       Qt::AlignLeft);
    report->addElement(applicationTable(material, perfumeKind, 20), Qt::AlignLeft);
    report->addVerticalSpacing(5);

    report->addElement(title(QStringLiteral("Flavour uses")), Qt::AlignLeft);
    const QString flavourUses = material.FlavourUses;
    if (!isBlank(flavourUses))
        report->addElement(text(flavourUses), Qt::AlignLeft);
    report->addElement(text(QStringLiteral("Typically used %1 ppm to %2 ppm")
                                .arg(general(material.DoseFlaMin), general(material.DoseFlaMax))),
                       Qt::AlignLeft);
    report->addVerticalSpacing(5);
    report->addElement(applicationTable(material, flavourKind, 14), Qt::AlignLeft);
    report->addVerticalSpacing(5);

    addTextSection(*report, QStringLiteral("Aroma therapy uses"),
                   { material.TherapyUses, material.TherapySafety, material.TherapyActions });
    addTextSection(*report, QStringLiteral("Blends well with"), { material.BlendsWith });

    // The casts settle the type that valueText and isZero go by: doubles are shown with their
    // shortest exact digits and dropped at 0, texts are dropped when blank or when they read as 0.
    addValueSection(*report, QStringLiteral("Physical properties"),
                    { { QStringLiteral("Physical state"), QString(material.State) },
                      { QStringLiteral("Specific gravity"), double(material.SG) },
                      { QStringLiteral("Refractive index"), double(material.RI) },
                      { QStringLiteral("Melting point"), double(material.MP) },
                      { QStringLiteral("Boiling point"), double(material.BP) },
                      { QStringLiteral("Flash point"), double(material.FP) },
                      { QStringLiteral("Soluble in"), material.solubilityText() } });

    // Without an IFRA letter the IFRA sentence is only a dash: nothing to show.
    const QString ifra = isBlank(material.IFRA) ? QString() : material.ifraText();
    addValueSection(*report, QStringLiteral("Regulatory"),
                    { { QStringLiteral("CAS.#"), QString(material.CasNo) },
                      { QStringLiteral("IFRA"), ifra },
                      { QStringLiteral("RIFM"), flag(material.RIFM) },
                      { QStringLiteral("FEMA"), QString(material.FEMA) },
                      { QStringLiteral("Nat ID"), material.originText() },
                      { QStringLiteral("FCC"), flag(material.FCC) },
                      { QStringLiteral("FDA"), QString(material.FDA) },
                      { QStringLiteral("CoE"), QString(material.CoE) },
                      { QStringLiteral("NAFTA"), QString(material.Tarif) } });

    report->setMargins(5, 20, 10, 10);
    addHeaderAndFooter(*report);
    return report;
}

void PrintActions::onPdf2(const QList<QList<QString>> &rows)
{
    if (rows.isEmpty())
        return;
    qDebug() << rows;
    if (ReportDocument *report = formulaTableReport(rows))
        preview(report);
}

void PrintActions::onPdf3(const RawMaterial &material)
{
    preview(materialDataSheetReport(material));
}

// Takes over the report and blocks until the dialog is closed. The dialog keeps a plain pointer to
// the printer, so the printer is declared first and thus destroyed last.
void PrintActions::preview(ReportDocument *report)
{
    std::unique_ptr<QPrinter> printer = m_printers->previewPrinter();
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    QPrintPreviewDialog dialog(printer.get());
    // paintRequested can come several times, at opening and again after a change of page setup or
    // on printing, and each time the whole report is rendered anew; the report therefore has to
    // stay alive until exec returns.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, report,
            [report](QPrinter *target) { report->print(target); });
    dialog.exec();
    report->deleteLater();
}
