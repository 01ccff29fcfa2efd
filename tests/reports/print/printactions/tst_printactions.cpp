/*
 * Drives the print and PDF actions as a user would and checks what they leave behind: status text,
 * flags, settings and PDF files read back through pdftotext. The actions and the tests share state
 * through the global value repository, so a test sets values, calls an action and reads the same
 * values afterwards. Dialogs are modal and block the action, so the object that answers a dialog
 * is created before the call and does its work while the call is still running. Report tests look
 * at the built document in memory first and, in some cases, export it and search the pages.
 */
#include "Config.h"
#include "ModalAnswer.h"
#include "PdfText.h"
#include "PrintActions.h"
#include "RawMaterial.h"
#include "ReportDocument.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Gives a reference into the shared repository, so assigning to the result changes the value the
// actions read. A value written here outlives the test: init resets Status, PdfFileName and
// Printed, but LastSaveDirectory and Portable stay until something writes them again.
Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

QString globalText(const char *name)
{
    return global(name).toString();
}

// PDF printers everywhere: the "default printer" writes a PDF file too, or
// is missing altogether.
class PdfPrinters : public PrinterFactory
{
public:
    // Read each time a default printer is requested, so a test may change it after the factory has
    // been handed over. Pointing it at a folder makes the printout fail.
    QString defaultOutput;
    // When false, defaultPrinter() returns null, which stands for a machine without a printer.
    bool hasDefault = true;

    std::unique_ptr<QPrinter> defaultPrinter() override
    {
        if (!hasDefault)
            return nullptr;
        std::unique_ptr<QPrinter> printer = pdfPrinter();
        printer->setOutputFileName(defaultOutput);
        return printer;
    }
};

// Types the name into the file dialog and accepts it.
std::function<void(QFileDialog *)> typeName(const QString &name, QString *folderSeen = nullptr)
{
    // Captures by copy, so the name survives after typeName() has returned. Only the pointer
    // folderSeen is copied: the string it points to must still exist when the dialog opens.
    return [=](QFileDialog *dialog) {
        if (folderSeen)
            *folderSeen = dialog->directory().absolutePath();
        // This is the object name Qt gives the name box of its own widget-based file dialog. A
        // native platform dialog has no such child to find.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A failing QVERIFY returns from the function it stands in, here the lambda and not the
        // test that started the action.
        QVERIFY(edit);
        // The box may already hold a suggested name, and the key clicks would be mixed with it.
        edit->clear();
        QTest::keyClicks(edit, name);
        // QFileDialog makes accept() protected, while QDialog declares it public. The call is
        // virtual, so the file dialog's own handling of the typed name still runs.
        static_cast<QDialog *>(dialog)->accept();
    };
}

// Builds the input of formulaTableReport(): two head rows of three cells, one row of four cells
// for each material, then total, comment and date as rows of one cell. With 3 materials that makes
// 2 + 3 + 3 = 8 rows, and the second material reads "2", "FL", "Material number 2", "2.50".
QList<QList<QString>> tableRows(int materials)
{
    QList<QList<QString>> rows;
    rows << QList<QString> { "Rose accord", "Code: RA-7", "26351001" };
    rows << QList<QString> { "by Jo Perfumer", "Price: 12.5000/kg", "RM: 3/100" };
    for (int i = 1; i <= materials; ++i)
        rows << QList<QString> { QString::number(i), "FL",
                                 QStringLiteral("Material number %1").arg(i),
                                 QStringLiteral("%1.50").arg(i) };
    rows << QList<QString> { "250.0000" } << QList<QString> { "Soft and round." }
         << QList<QString> { "12/17/26" };
    return rows;
}

// The texts of the report's top-level text elements, in order.
QStringList texts(const ReportDocument &report)
{
    QStringList list;
    for (const ReportDocument::Item &item : report.items())
        if (item.kind == ReportDocument::Item::Text)
            list << item.text.text();
    return list;
}

// The pointers lead into the report's own items, so the report must stay alive and unchanged while
// they are used.
QList<const ReportTableElement *> tables(const ReportDocument &report)
{
    QList<const ReportTableElement *> list;
    for (const ReportDocument::Item &item : report.items())
        if (item.kind == ReportDocument::Item::Table)
            list << &item.table;
    return list;
}

// An empty font removes the key instead of storing an empty value, which gives the state of a user
// who never chose a font.
void storePrinterFont(const QString &font)
{
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    if (font.isEmpty())
        settings->remove(QStringLiteral("PrinterFont"));
    else
        settings->setValue(QStringLiteral("PrinterFont"), font);
}

// Reads the setting as raw text, past PrintActions::storedPrinterFont(), so a test can tell what
// was really saved.
QString storedPrinterFontText()
{
    return Singleton<BrelvikConfig>::instance()
        ->settings()
        ->value(QStringLiteral("PrinterFont"))
        .toString();
}

// The pre element keeps the runs of blanks that line up the columns. Tests search the printed text
// for "Phenyl ethyl alcohol" and "RA-7", so those words must stay.
const QString sampleHtml = QStringLiteral("<html><body><pre>Rose accord      Code: RA-7\n 1  FL "
                                          "Phenyl ethyl alcohol   12.5000</pre></body></html>");

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, and init() and cleanup() run around each row, while initTestCase() runs once
// before them all.
class TestPrintActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Passed to PrintActions as its parent; the tests also expect it as parent of the documents
    // and reports that the actions create.
    QMainWindow *m_window = nullptr;
    PrintActions *m_actions = nullptr;
    // Not owned: init() moves the factory into m_actions, and this pointer only lets a test adjust
    // it. Use it only while m_actions exists.
    PdfPrinters *m_printers = nullptr;

    // Creates missing parent folders too and accepts a folder that already exists. The absolute
    // path can be compared directly with what a dialog reports as its directory.
    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return QDir(path).absolutePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Fixes the format of numbers and dates, so the expected texts do not depend on the
        // machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The blanks around the address are intended: formulaTableLayout() expects the page header
        // to show it without them.
        global("CompanyWebSite") = QStringLiteral("  www.example-perfumes.test  ");
        global("User") = QStringLiteral("Jo");
        global("CompanyName") = QStringLiteral("Example");
        // The fallback folder that missingFolderFallsBack() expects when the last save folder is
        // gone and Portable is false.
        global("DocDir") = folder(QStringLiteral("documents"));
        global("Portable") = false;
    }

    void init()
    {
        m_window = new QMainWindow;
        m_actions = new PrintActions(m_window);
        // The raw pointer has to be taken before the move below, because the unique_ptr is null
        // afterwards.
        auto printers = std::make_unique<PdfPrinters>();
        m_printers = printers.get();
        m_printers->defaultOutput = m_dir.filePath(QStringLiteral("printer-output.pdf"));
        // The temporary folder is shared by the whole run. Without this, a printout of an earlier
        // test would pass for one made by the current test.
        QFile::remove(m_printers->defaultOutput);
        m_actions->setPrinterFactory(std::move(printers));
        global("Status") = QString();
        global("PdfFileName") = QString();
        global("Printed") = false;
        // Settings outlast the PrintActions object, so a font stored by one test would otherwise
        // reach the next.
        storePrinterFont(QString());
    }

    // Whether the action reported a printout made, for the main presenter.
    static bool printed() { return global("Printed").variant().toBool(); }

    void cleanup()
    {
        // Only the window is deleted explicitly; m_actions was created with it as parent, so its
        // pointer is cleared along with the window's.
        delete m_window;
        m_window = nullptr;
        m_actions = nullptr;
    }

    // Only a final .pdf counts as the ending, in any case, and the typed spelling is kept. So
    // "x.Pdf" stays as it is, while "x.pdf.txt" becomes "x.pdf.txt.pdf".
    void pdfNameGetsItsEnding_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no ending") << "x"
                                   << "x.pdf";
        QTest::newRow("mixed case ending") << "x.Pdf"
                                           << "x.Pdf";
        QTest::newRow("upper case ending") << "y.PDF"
                                           << "y.PDF";
        QTest::newRow("other ending after .pdf") << "x.pdf.txt"
                                                 << "x.pdf.txt.pdf";
        QTest::newRow("blank inside") << "Rose accord RA-7 ws26351001"
                                      << "Rose accord RA-7 ws26351001.pdf";
    }
    void pdfNameGetsItsEnding()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // The row's name is part of the folder name, so each row starts in a folder of its own and
        // the listing below shows only the file that row wrote.
        const QString start = folder(QStringLiteral("names-%1").arg(QTest::currentDataTag()));
        global("LastSaveDirectory") = start;

        ModalAnswer<QFileDialog> answer(typeName(typed));
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());

        const QString path = start + QLatin1Char('/') + written;
        QVERIFY2(isPdf(path), qPrintable(path));
        // Comparing the whole listing also catches an extra file, such as one left under the name
        // without its ending.
        QCOMPARE(QDir(start).entryList(QDir::Files), QStringList { written });
        QCOMPARE(globalText("Status"), QStringLiteral("Data saved in PDF format."));
        QCOMPARE(globalText("LastSaveDirectory"), start);
        QVERIFY(printed());
        // Finding the words with pdftotext shows that the page holds real text, not merely a valid
        // PDF header.
        QVERIFY(pdfPages(path).join(QString()).contains(QStringLiteral("Phenyl ethyl alcohol")));
    }

    void lastSaveDirectoryFollowsTheDialog()
    {
        const QString start = folder(QStringLiteral("follow"));
        const QString other = folder(QStringLiteral("follow/elsewhere"));
        global("LastSaveDirectory") = start;
        ModalAnswer<QFileDialog> answer([&](QFileDialog *dialog) {
            // Stands for the user browsing to another folder. The plain name typed next is
            // resolved against it, so the file lands in follow/elsewhere.
            dialog->setDirectory(other);
            typeName(QStringLiteral("moved"))(dialog);
        });
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());
        QCOMPARE(globalText("LastSaveDirectory"), other);
        QVERIFY(isPdf(other + QStringLiteral("/moved.pdf")));
    }

    // Typing "inner/batch" writes typed/inner/batch.pdf while the dialog still shows "typed". The
    // remembered folder must therefore come from the path of the chosen file, not from the
    // dialog's directory.
    void lastSaveDirectoryIsTheChosenFilesFolder()
    {
        const QString start = folder(QStringLiteral("typed"));
        const QString inner = folder(QStringLiteral("typed/inner"));
        global("LastSaveDirectory") = start;
        // The folder is typed into the name box: the dialog itself stays where it was.
        ModalAnswer<QFileDialog> answer(typeName(QStringLiteral("inner/batch")));
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());
        QVERIFY(isPdf(inner + QStringLiteral("/batch.pdf")));
        QCOMPARE(globalText("LastSaveDirectory"), inner);

        // The next export opens there.
        QString opened;
        ModalAnswer<QFileDialog> next(typeName(QStringLiteral("again"), &opened));
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(next.seen());
        QCOMPARE(opened, inner);
    }

    void suggestedNameIsPreselected()
    {
        const QString start = folder(QStringLiteral("suggested"));
        global("LastSaveDirectory") = start;
        global("PdfFileName") = QStringLiteral("Rose 1/2 RA-7 ws26351001");
        QString shown;
        ModalAnswer<QFileDialog> answer([&](QFileDialog *dialog) {
            shown = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            // Accepted without typing, so the written file gets its name from the suggestion
            // alone.
            static_cast<QDialog *>(dialog)->accept();
        });
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());
        // A separator in the name would point into another folder.
        QCOMPARE(shown, QStringLiteral("Rose 1_2 RA-7 ws26351001"));
        QVERIFY(isPdf(start + QStringLiteral("/Rose 1_2 RA-7 ws26351001.pdf")));
    }

    // The stored fallback is compared literally, so the portable case expects the relative "." and
    // not an absolute path. DocDir is already set here, because initTestCase() runs before the
    // data functions.
    void missingFolderFallsBack_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("documents") << false << globalText("DocDir");
        QTest::newRow("portable") << true << ".";
    }
    void missingFolderFallsBack()
    {
        QFETCH(bool, portable);
        QFETCH(QString, fallback);
        global("Portable") = portable;
        // This path is never created, which forces the fallback.
        global("LastSaveDirectory") = m_dir.filePath(QStringLiteral("gone/away"));
        QString storedWhenOpen;
        QString dialogFolder;
        ModalAnswer<QFileDialog> answer([&](QFileDialog *dialog) {
            // Read while the dialog is still open, to show that the fallback is stored before the
            // user answers. The last check then shows that cancelling keeps it.
            storedWhenOpen = globalText("LastSaveDirectory");
            dialogFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        m_actions->onPdf(Value(sampleHtml));
        // Reset before the first check, because a failing check leaves the function at once and
        // init() does not restore this value for later tests.
        global("Portable") = false;
        QVERIFY(answer.seen());
        QCOMPARE(storedWhenOpen, fallback);
        QCOMPARE(dialogFolder, QDir(fallback).absolutePath());
        QCOMPARE(globalText("LastSaveDirectory"), fallback);
    }

    void cancelChangesNothing()
    {
        const QString start = folder(QStringLiteral("cancel"));
        global("LastSaveDirectory") = start;
        global("Status") = QStringLiteral("before");
        // Starts as true so the check below proves that cancelling clears it. Status, in contrast,
        // must keep its old text.
        global("Printed") = true;
        ModalAnswer<QFileDialog> answer([&](QFileDialog *dialog) {
            // A name is filled in, so a file would have something to be called if cancelling were
            // ignored.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("kept"));
            dialog->reject();
        });
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());
        QVERIFY(!printed());
        QCOMPARE(globalText("Status"), QStringLiteral("before"));
        QCOMPARE(globalText("LastSaveDirectory"), start);
        QVERIFY(QDir(start).entryList(QDir::Files).isEmpty());
    }

    void emptyTextDoesNothing()
    {
        global("Status") = QStringLiteral("before");
        // Rejects a dialog that opens against expectation, so the test fails at its check instead
        // of hanging.
        ModalAnswer<QFileDialog> answer([](QFileDialog *dialog) { dialog->reject(); });
        m_actions->onPdf(Value(QString()));
        m_actions->onPrint(Value(QString()));
        // Runs the event loop for a moment, so a dialog opened with a delay would still be
        // noticed.
        QTest::qWait(60);
        QVERIFY(!answer.seen());
        QCOMPARE(globalText("Status"), QStringLiteral("before"));
        QVERIFY(!QFile::exists(m_printers->defaultOutput));
    }

    void unwritablePdfIsReported()
    {
        const QString start = folder(QStringLiteral("blocked"));
        // The file the printer must write is a folder.
        QVERIFY(QDir().mkpath(start + QStringLiteral("/report.pdf")));
        global("LastSaveDirectory") = start;
        global("Printed") = true;
        // The typed "report" gains its ending and so names the folder report.pdf, which cannot be
        // opened as a file.
        ModalAnswer<QFileDialog> answer(typeName(QStringLiteral("report")));
        m_actions->onPdf(Value(sampleHtml));
        QVERIFY(answer.seen());
        QCOMPARE(globalText("Status"),
                 QStringLiteral("Could not write %1").arg(start + QStringLiteral("/report.pdf")));
        QVERIFY(!printed());
    }

    // Printing asks for no file name, so no dialog answer is prepared here. The fake default
    // printer writes to a file, which makes the printout readable.
    void printGoesToTheDefaultPrinter()
    {
        m_actions->onPrint(Value(sampleHtml));
        QCOMPARE(globalText("Status"), QStringLiteral("Data sent to printer."));
        QVERIFY(printed());
        QVERIFY(isPdf(m_printers->defaultOutput));
        QVERIFY(
            pdfPages(m_printers->defaultOutput).join(QString()).contains(QStringLiteral("RA-7")));
    }

    void noDefaultPrinter()
    {
        // Takes effect although the factory was handed over in init(), since the flag is read when
        // a printer is requested.
        m_printers->hasDefault = false;
        global("Printed") = true;
        m_actions->onPrint(Value(sampleHtml));
        QCOMPARE(globalText("Status"), QStringLiteral("No printer available."));
        QVERIFY(!printed());
        QVERIFY(!QFile::exists(m_printers->defaultOutput));
    }

    void printerThatFails()
    {
        // The printer's output is a folder: nothing can be written.
        m_printers->defaultOutput = folder(QStringLiteral("jammed"));
        global("Printed") = true;
        m_actions->onPrint(Value(sampleHtml));
        QCOMPARE(globalText("Status"), QStringLiteral("Could not print."));
        QVERIFY(!printed());
    }

    // The size used for printing is capped at 10, while the size offered in the font dialog stays
    // as stored: 14 prints as 10 but is offered as 14, and 8 stays 8 for both. With nothing
    // stored, 12 is offered and 10 is printed.
    void printerFontIsAtMostTenPoints_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("family");
        QTest::newRow("nothing stored") << QString() << 10 << 12 << "Courier New";
        QTest::newRow("14 points")
            << "Courier New,14,-1,5,50,0,0,0,0,0" << 10 << 14 << "Courier New";
        QTest::newRow("10 points")
            << "Courier New,10,-1,5,50,0,0,0,0,0" << 10 << 10 << "Courier New";
        QTest::newRow("8 points") << "Courier New,8,-1,5,50,0,0,0,0,0" << 8 << 8 << "Courier New";
        QTest::newRow("other family")
            << "Liberation Mono,9,-1,5,50,0,0,0,0,0" << 9 << 9 << "Liberation Mono";
        // QFont cannot parse this text, so the expected values are those of the row with nothing
        // stored.
        QTest::newRow("unreadable") << "a,b,c" << 10 << 12 << "Courier New";
    }
    void printerFontIsAtMostTenPoints()
    {
        QFETCH(QString, stored);
        // Hides the static function printed() inside this test; here the name means the expected
        // point size.
        QFETCH(int, printed);
        QFETCH(int, offered);
        QFETCH(QString, family);
        storePrinterFont(stored);
        QTextDocument *document = m_actions->monospacedDocument(sampleHtml);
        QCOMPARE(document->parent(), m_window);
        QCOMPARE(document->defaultFont().pointSize(), printed);
        QCOMPARE(document->defaultFont().family(), family);
        QCOMPARE(document->defaultFont().styleHint(), QFont::TypeWriter);
        // QFontInfo describes the font actually matched on the system, not the one requested, so a
        // suitable fixed-pitch font must be installed for this to pass.
        QVERIFY(QFontInfo(document->defaultFont()).fixedPitch());
        QCOMPARE(PrintActions::storedPrinterFont().pointSize(), offered);
    }

    void fontDialogAcceptedStoresTheFont()
    {
        // Differs from both the default of 12 and the 11 chosen below, so the checks can tell
        // which size the dialog offered and which was saved.
        storePrinterFont(QStringLiteral("Courier New,14,-1,5,50,0,0,0,0,0"));
        int offered = 0;
        ModalAnswer<QFontDialog> answer([&](QFontDialog *dialog) {
            offered = dialog->currentFont().pointSize();
            QFont chosen(QStringLiteral("Liberation Mono"));
            chosen.setPointSize(11);
            dialog->setCurrentFont(chosen);
            static_cast<QDialog *>(dialog)->accept();
        });
        m_actions->onPrinterFont();
        QVERIFY(answer.seen());
        QCOMPARE(offered, 14);
        QFont stored;
        // Parsed back into a font, so the test depends on family and size and not on the exact
        // text QFont writes.
        QVERIFY(stored.fromString(storedPrinterFontText()));
        QCOMPARE(stored.family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(stored.pointSize(), 11);
        QCOMPARE(globalText("Status"), QStringLiteral("Default font changed"));
    }

    void fontDialogCancelledChangesNothing()
    {
        const QString before = QStringLiteral("Courier New,8,-1,5,50,0,0,0,0,0");
        storePrinterFont(before);
        global("Status") = QStringLiteral("before");
        ModalAnswer<QFontDialog> answer([&](QFontDialog *dialog) {
            // The selection is changed before rejecting, to show that a font merely tried out in
            // the dialog is not stored.
            dialog->setCurrentFont(QFont(QStringLiteral("Liberation Mono"), 20));
            dialog->reject();
        });
        m_actions->onPrinterFont();
        QVERIFY(answer.seen());
        QCOMPARE(storedPrinterFontText(), before);
        QCOMPARE(globalText("Status"), QStringLiteral("before"));
    }

    void formulaTableLayout()
    {
        // The report also has the window as parent. Deleting it here at the end of the test is
        // fine, since a QObject removes itself from its parent before cleanup() deletes the
        // window.
        std::unique_ptr<ReportDocument> report(m_actions->formulaTableReport(tableRows(3)));
        QVERIFY(report);
        QCOMPARE(report->parent(), m_window);
        QCOMPARE(report->margins(), QMarginsF(20, 5, 5, 10));

        const auto both = tables(*report);
        QCOMPARE(both.size(), 2);
        const ReportTableElement &head = *both.at(0);
        QCOMPARE(head.headerRowCount(), 2);
        QCOMPARE(head.rowCount(), 2);
        // The widths add up to 100, as do those of the material table below (5 + 15 + 70 + 10).
        QCOMPARE(head.columnWidths(), (QVector<qreal> { 50, 30, 20 }));
        QCOMPARE(head.borderBrush().style(), Qt::NoBrush);
        QCOMPARE(head.cellAt(0, 0)->text(), QStringLiteral("Rose accord"));
        QCOMPARE(head.cellAt(1, 2)->text(), QStringLiteral("RM: 3/100"));
        // Each element of a cell is a pair whose second part is the alignment.
        QCOMPARE(head.cellAt(1, 2)->elements.first().second, Qt::AlignRight);

        const ReportTableElement &materials = *both.at(1);
        // Three materials plus the total row. Rows count from 0, so cell (2, 2) belongs to the
        // third material and row 3 is the total.
        QCOMPARE(materials.rowCount(), 4);
        QCOMPARE(materials.columnWidths(), (QVector<qreal> { 5, 15, 70, 10 }));
        QCOMPARE(materials.cellAt(2, 2)->text(), QStringLiteral("Material number 3"));
        QCOMPARE(materials.cellAt(2, 1)->elements.first().second, Qt::AlignCenter);
        const ReportTableElement::Cell *total = materials.cellAt(3, 0);
        QCOMPARE(total->text(), QStringLiteral("Total:"));
        // The label covers columns 0 to 2, which leaves the amount in column 3, below the amounts
        // of the materials.
        QCOMPARE(total->columnSpan, 3);
        QCOMPARE(total->elements.first().second, Qt::AlignRight);
        QCOMPARE(materials.cellAt(3, 3)->text(), QStringLiteral("250.0000"));

        QCOMPARE(texts(*report), (QStringList { "Soft and round.", "12/17/26" }));
        QCOMPARE(report->items().last().alignment, Qt::AlignRight);
        QCOMPARE(report->header().text(1, 1), QStringLiteral("www.example-perfumes.test"));
        // The arguments are the page number and the page count, which the footer puts into its
        // text.
        QCOMPARE(report->footer().text(2, 5), QStringLiteral("Page 2/5"));
    }

    // One size that must fit on a single page and one that must run over, so that page breaks and
    // repeated headers are tested.
    void formulaTableOnPaper_data()
    {
        QTest::addColumn<int>("materials");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("three materials") << 3 << false;
        QTest::newRow("sixty materials") << 60 << true;
    }
    void formulaTableOnPaper()
    {
        QFETCH(int, materials);
        QFETCH(bool, severalPages);
        std::unique_ptr<ReportDocument> report(m_actions->formulaTableReport(tableRows(materials)));
        const QString path = m_dir.filePath(QStringLiteral("table-%1.pdf").arg(materials));
        QVERIFY(report->exportToPdf(path));
        const QStringList pages = pdfPages(path);
        QVERIFY(!pages.isEmpty());
        // Only checks whether there is more than one page, since the exact number would depend on
        // fonts and line heights.
        QCOMPARE(pages.size() > 1, severalPages);
        const int count = pages.size();
        for (int i = 0; i < count; ++i) {
            QVERIFY2(pages.at(i).contains(QStringLiteral("www.example-perfumes.test")),
                     qPrintable(pages.at(i)));
            // The count comes from the pages pdftotext found, so the total in the footer must
            // agree with the real file. For a two-page file the texts are "Page 1/2" and "Page
            // 2/2".
            QVERIFY2(pages.at(i).contains(QStringLiteral("Page %1/%2").arg(i + 1).arg(count)),
                     qPrintable(pages.at(i)));
        }
        const QString all = pages.join(QString());
        // The last material is the one that would be missing if rows were lost at a page break.
        QVERIFY(all.contains(QStringLiteral("Material number %1").arg(materials)));
        QVERIFY(all.contains(QStringLiteral("Total:")));
        QVERIFY(pages.last().contains(QStringLiteral("Soft and round.")));
    }

    void formulaTableNeedsItsRows()
    {
        // The result is null when rows are missing. The temporary unique_ptr would free a report
        // that was returned anyway. The second case keeps 4 of 8 rows: both head rows and two
        // materials, without total, comment and date.
        QVERIFY(!std::unique_ptr<ReportDocument>(m_actions->formulaTableReport({})));
        QVERIFY(!std::unique_ptr<ReportDocument>(
            m_actions->formulaTableReport(tableRows(3).mid(0, 4))));
        // An empty table opens no preview.
        ModalAnswer<QPrintPreviewDialog> answer(
            [](QPrintPreviewDialog *dialog) { dialog->reject(); });
        m_actions->onPdf2({});
        QTest::qWait(60);
        QVERIFY(!answer.seen());
    }

    void previewOpensModally()
    {
        int pages = 0;
        ModalAnswer<QPrintPreviewDialog> answer([&](QPrintPreviewDialog *dialog) {
            auto *widget = dialog->findChild<QPrintPreviewWidget *>();
            QVERIFY(widget);
            // Counted inside the callback, because the preview is only available until it closes.
            // The count is checked after onPdf2() has returned.
            pages = widget->pageCount();
            dialog->close();
        });
        m_actions->onPdf2(tableRows(60));
        QVERIFY(answer.seen());
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    }

    // A material with only a name still gets its main headings, with zeros in the usage lines.
    // Optional sections such as synonyms or physical properties do not appear.
    void emptyMaterialDataSheet()
    {
        RawMaterial material;
        material.Name = QStringLiteral("Invented ester");
        std::unique_ptr<ReportDocument> report(m_actions->materialDataSheetReport(material));
        QCOMPARE(report->margins(), QMarginsF(20, 5, 10, 10));
        QCOMPARE(texts(*report),
                 (QStringList { "Invented ester", "Odour & description", "Relative odour impact 0",
                                "Odour life 0 on a smelling strip", "Perfumery uses",
                                "Typically used 0 % to 0 % in perfume compounds", "Flavour uses",
                                "Typically used 0 ppm to 0 ppm" }));
        QCOMPARE(report->items().first().text.pointSize(), 14.0);
        QCOMPARE(report->items().at(2).text.pointSize(), 12.0);

        const auto both = tables(*report);
        QCOMPARE(both.size(), 2);
        // Row 0 is the heading row, so this table has 20 rows for scores and the one below has 14.
        QCOMPARE(both.at(0)->rowCount(), 21);
        QCOMPARE(both.at(1)->rowCount(), 15);
        QCOMPARE(both.at(0)->cellAt(0, 1)->text(), QStringLiteral("Suitability"));
        QCOMPARE(both.at(0)->borderBrush().style(), Qt::SolidPattern);
        QCOMPARE(both.at(0)->columnWidths(), (QVector<qreal> { 50, 10, 40 }));
        // Without scores the tables show no grade, neither as number nor as remark.
        QCOMPARE(both.at(1)->cellAt(14, 1)->text(), QString());
        QCOMPARE(both.at(1)->cellAt(14, 2)->text(), QString());
        QCOMPARE(both.at(0)->cellAt(1, 1)->text(), QString());
        QCOMPARE(both.at(0)->cellAt(1, 2)->text(), QString());
        // The row label remains even though the grade and remark are blank.
        QVERIFY(!both.at(1)->cellAt(14, 0)->text().isEmpty());
    }

    void fullMaterialDataSheet()
    {
        RawMaterial material;
        material.Name = QStringLiteral("Invented ester");
        // Markup is expected to vanish from the printed text and the br to become a line break,
        // which gives "A fresh note.", a newline, and "Made by us."
        material.Description = QStringLiteral("A <b>fresh</b> note.<br>Made <i>by</i> us.");
        material.Synonyms = QStringLiteral("Ester A");
        material.CLass2 = QStringLiteral("Rw");
        material.OdourDescription = QStringLiteral("fruity, green");
        material.Impact = 120.5;
        material.ClassHr = 48;
        material.DoseFraMin = 0.5;
        material.DoseFraMax = 12;
        material.TherapySafety = QStringLiteral("Avoid the eyes.");
        material.SG = 0.95;
        material.CasNo = QStringLiteral("123-45-6");
        material.RIFM = 'Y';
        QVector<short> scores(21, 0);
        // Because row 0 holds the headings, score 3 is expected in table row 4 and score 0 in row
        // 1.
        scores[3] = 7;
        material.Perfume = scores;

        std::unique_ptr<ReportDocument> report(m_actions->materialDataSheetReport(material));
        const QStringList shown = texts(*report);
        QCOMPARE(report->items().at(1).text.pointSize(), 11.0);
        QCOMPARE(shown.at(1), material.odourSummary().trimmed());
        QVERIFY(!shown.at(1).isEmpty());
        QCOMPARE(shown.at(2), QStringLiteral("A fresh note.\nMade by us."));
        const int synonyms = shown.indexOf(QStringLiteral("Synonyms"));
        // indexOf() returns -1 for a missing heading, so this check must come before the text
        // after it is read.
        QVERIFY(synonyms > 0);
        QCOMPARE(shown.at(synonyms + 1), QStringLiteral("Ester A"));
        QVERIFY(shown.contains(QStringLiteral("Relative odour impact 120.5")));
        QVERIFY(
            shown.contains(QStringLiteral("Typically used 0.5 % to 12 % in perfume compounds")));
        const int therapy = shown.indexOf(QStringLiteral("Aroma therapy uses"));
        QVERIFY(therapy > 0);
        QCOMPARE(shown.at(therapy + 1), QStringLiteral("Avoid the eyes."));
        // This field was left unset, so its heading must be missing as well.
        QVERIFY(!shown.contains(QStringLiteral("Blends well with")));
        const int physical = shown.indexOf(QStringLiteral("Physical properties"));
        QVERIFY(physical > 0);
        QCOMPARE(shown.at(physical + 1), QStringLiteral("Specific gravity: 0.95"));
        const int regulatory = shown.indexOf(QStringLiteral("Regulatory"));
        // The lines follow their heading directly and in this order; values that were not set
        // leave no line between them.
        QCOMPARE(shown.mid(regulatory + 1, 2), (QStringList { "CAS.#: 123-45-6", "RIFM: Y" }));
        QCOMPARE(tables(*report).at(0)->cellAt(4, 1)->text(), QStringLiteral("7"));
        // A 0 among other scores is a grade; the flavour table has none.
        QCOMPARE(tables(*report).at(0)->cellAt(1, 1)->text(), QStringLiteral("0"));
        QCOMPARE(tables(*report).at(0)->cellAt(1, 2)->text(), QStringLiteral("XX Not recommended for use"));
        QCOMPARE(tables(*report).at(1)->cellAt(1, 1)->text(), QString());

        const QString path = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(report->exportToPdf(path));
        const QString all = pdfPages(path).join(QString());
        QVERIFY(all.contains(QStringLiteral("Invented ester")));
        QVERIFY(all.contains(QStringLiteral("Made by us.")));
    }

    // Zero counts as no value, whether given as a number or as text such as "0.0", and so does
    // text made of blanks. Other numbers keep their digits without padding: 1.0 is shown as "1"
    // and 1.0375 in full.
    void valueSectionLeavesOutBlanksAndZeros_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("zero") << QVariant(0.0) << QString();
        QTest::newRow("fraction") << QVariant(0.95) << "Specific gravity: 0.95";
        QTest::newRow("whole") << QVariant(1.0) << "Specific gravity: 1";
        QTest::newRow("many digits") << QVariant(1.0375) << "Specific gravity: 1.0375";
        QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << QString();
        QTest::newRow("zero as text") << QVariant(QStringLiteral("0.0")) << QString();
        QTest::newRow("text") << QVariant(QStringLiteral("liquid")) << "Specific gravity: liquid";
    }
    void valueSectionLeavesOutBlanksAndZeros()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        ReportDocument report;
        PrintActions::addValueSection(report, QStringLiteral("Physical properties"),
                                      { { QStringLiteral("Specific gravity"), value } });
        // With its only value left out, the section adds nothing at all, neither heading nor
        // spacing. Otherwise it consists of the heading, the line and a closing gap of 5.
        if (line.isEmpty()) {
            QVERIFY(report.items().isEmpty());
        } else {
            QCOMPARE(texts(report), (QStringList { "Physical properties", line }));
            QCOMPARE(report.items().last().kind, ReportDocument::Item::Spacing);
            QCOMPARE(report.items().last().spacing, 5.0);
        }
    }
};

// The moc file included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
BRELVIK_TEST_MAIN(TestPrintActions)
#include "tst_printactions.moc"
