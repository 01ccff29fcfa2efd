/*
 * Runs the print, PDF and preview commands of a started presenter and checks what they leave
 * behind: global Values, two print holders, a counter file, a log file and materials in the
 * service. One presenter and one material store serve the whole class. initTestCase() connects the
 * listeners that act for the window, and init() clears grid, Values and files before a test or
 * data row. A formula test then fills a column, scripts the amount and executes a command.
 * Materials made by a printout stay in the store, so they are told apart by formula name and code.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include "Conversions.h"
#include "FileUtils.h"
#include "Holder.h"
#include "IKVDatabase.h"
#include "Messages.h"
#include "StockFormula.h"
#include "UndoStack.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

RawMaterial material(qint64 id, const char *name, double price, const char *cas)
{
    RawMaterial m = pricedMaterial(id, name, price);
    // The CAS number is set as well because materialDataSheet() expects it behind the name in the
    // PDF file name, as in "ROSE ABSOLUTE 8007-01-0".
    m.CasNo = QString::fromLatin1(cas);
    return m;
}

QStringList lines(const QString &path)
{
    // Skipping empty parts drops the piece behind the final line break, so a file with two entries
    // gives 2, not 3.
    return fileText(path).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The print, PDF and preview actions of formula columns and of the current
// material: what is handed to the reports through the Values and holders,
// the worksheet counter, the stock-use log and the compounded material.
class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void printTheSelectedColumn();
    void nothingToPrint_data();
    void nothingToPrint();
    void twoPrintoutsAreCountedAndLogged();
    void counterFile_data();
    void counterFile();
    void pdfOfAFormula();
    void onlyAPrintoutMadeIsRecorded_data();
    void onlyAPrintoutMadeIsRecorded();
    void printoutCarriesTheTypedMemo_data();
    void printoutCarriesTheTypedMemo();
    void previewOfAFormula();
    void materialDataSheet();

private:
    BrelvikPresenter *presenter() const { return m_app.presenter(); }
    FormulaGridModel *grid() const { return m_app.grid(); }
    ScriptedRequests &asked() const { return *m_app.requests; }
    // Takes the formula column counted from 1 and adds the offset of the grid's leading columns. A
    // negative number lands left of the formulas, which nothingToPrint() uses with -3.
    void select(int row, int column)
    {
        presenter()->onSelectedCell(grid()->index(row, column + FormulaGridModel::FormulaColumnOffset));
    }
    QString counterPath() const { return QDir(globalText("StockDir")).filePath("WSCount.dat"); }
    QString logPath() const { return QDir(globalText("StockDir")).filePath("STOCKUSE.DAT"); }
    // What the next worksheet number will be.
    QString nextWorksheet() const
    {
        // Year in two digits, day of the year and the WS counter, the last two padded to three: 5
        // February 2031 with WS at 7 gives 31036007. The tests read it before executing the
        // command, since it uses the live value of WS.
        const QDate today = QDate::currentDate();
        return today.toString("yy") + QString("%1").arg(today.dayOfYear(), 3, 10, QLatin1Char('0'))
               + QString("%1").arg(global("WS").variant().toInt(), 3, 10, QLatin1Char('0'));
    }

    StartedPresenter m_app;
    // What the stand-in for the window reports of each printout handed over.
    bool m_printouts = true;
    int m_tables = 0;
    int m_sheets = 0;
    RawMaterial m_sheet;
};

void TestPrinting::initTestCase()
{
    m_app.start();
    m_app.store({ material(1, "ROSE ABSOLUTE", 2.0, "8007-01-0"), material(2, "GERANIUM OIL", 0.5, "8000-46-2") });
    QVERIFY(QDir().mkpath(globalText("StockDir")));
    // The window prints "Print" and "Pdf" when they are handed over, and
    // says whether a printout came out.
    for (const char *name : { "Print", "Pdf" })
        connect(&global(name), qOverload<const QString &>(&Value::valueChanged), this, [this](const QString &text) {
            if (!text.isEmpty())
                global("Printed") = m_printouts;
        });
    connect(&printTableHolder, &SignalsSlotsSL::changed, this, [this] { ++m_tables; });
    connect(&printMaterialHolder, &SignalsSlots::changed, this, [this](const RawMaterial &m) {
        ++m_sheets;
        m_sheet = m;
    });
}

void TestPrinting::init()
{
    // Runs before each data row as well as before each plain test. The undo stack is emptied after
    // the grid, so steps that clearing may have pushed go too.
    grid()->clearAll();
    grid()->undoStack()->clear();
    asked().reset();
    // A text no report would contain shows later whether a command wrote the Value at all; an
    // empty string could not tell "not written" from "cleared".
    for (const char *name : { "Print", "Pdf", "PdfFileName" })
        global(name) = QString("untouched");
    m_printouts = true;
    m_tables = 0;
    m_sheets = 0;
    QFile::remove(counterPath());
    QFile::remove(logPath());
}

void TestPrinting::printTheSelectedColumn()
{
    // Column 1 is filled too, so a command that ignored the selection and took the first formula
    // would print FIRST.
    m_app.putFormula(1, "FIRST", "FIR00001", 1, 1);
    m_app.putFormula(3, "THIRD", "THI00001", 10, 30);
    select(0, 3);
    asked().answers = { 80.0 };
    const QString worksheet = nextWorksheet();
    presenter()->command("PrintFormulaMono")->execute();
    QCOMPARE(asked().captions, QStringList { "Print Formula - Confirm Quantity" });
    QCOMPARE(asked().texts.value(0),
             QString("Print Formula:\nTHIRD\nTHI00001\n\nIs your printer turned on?\nA4-portrait, one copy "
                     "only\n\nPlease confirm the amount.\n"));
    QCOMPARE(asked().defaults.value(0).toDouble(), 40.0);
    QCOMPARE(asked().minimums.value(0).toDouble(), 1.0);
    QCOMPARE(asked().maximums.value(0).toDouble(), 999999.9999);
    // Printing sets the PDF file name too, although nothing goes to Pdf, and the name carries the
    // same worksheet number as the printed text.
    QCOMPARE(globalText("PdfFileName"), "THIRD THI00001 ws" + worksheet);
    QVERIFY2(globalText("Print").contains("THIRD"), qPrintable(globalText("Print")));
    QVERIFY(globalText("Print").contains(worksheet));
    QCOMPARE(globalText("Pdf"), QString("untouched"));
    QVERIFY(rmService()->materialByName("THIRD THI00001", false).isValid());
}

void TestPrinting::nothingToPrint_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<int>("column");
    // 0: no formula column selected; 5: a free column; 6: a formula whose total is 0.
    const char *const actions[][2] = { { "PrintFormulaMono", "onPrintFormula" },
                                     { "PdfFormulaMono", "onPdfFormulaMono" },
                                     { "PreviewFormula", "onPreviewFormula" } };
    for (const auto &s : actions) {
        for (int column : { 0, 5, 6 })
            QTest::addRow("%s, column %d", s[0], column) << s[0] << s[1] << column;
    }
}

void TestPrinting::nothingToPrint()
{
    QFETCH(QString, slot);
    QFETCH(QString, diagnostic);
    QFETCH(int, column);
    m_app.putFormula(1, "FIRST", "FIR00001", 1, 1);
    grid()->setFormulaName(6, "ZERO", "ZER00001", QString(), false);
    // Two selections outside the formula columns leave none selected.
    select(0, -3);
    select(0, -3);

    const QString message = column == 0
                                ? QString("BrelvikPresenter::%1: invalid column value - -3").arg(diagnostic)
                                : QString("BrelvikPresenter::%1: no formula to print in column %2")
                                      .arg(diagnostic)
                                      .arg(column);
    // The expectation has to be set before the call; Qt Test fails the test if the message does
    // not arrive.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    // An amount is ready, so a command that went on to ask would also get its answer and leave
    // traces for the checks below.
    asked().answers = { 10.0 };
    // Without a column number the slot itself is invoked by name, "on" plus the command name;
    // otherwise the number is appended, as in PdfFormulaMono5.
    if (column == 0)
        QVERIFY(QMetaObject::invokeMethod(presenter(), qPrintable("on" + slot)));
    else
        globalCommand(slot + QString::number(column))->execute();
    QVERIFY(asked().captions.isEmpty());
    for (const char *name : { "Print", "Pdf", "PdfFileName" })
        QCOMPARE(globalText(name), QString("untouched"));
    QCOMPARE(m_tables, 0);
    QVERIFY(!QFileInfo::exists(counterPath()));
    QVERIFY(!QFileInfo::exists(logPath()));
    // A single blank is the name that an empty formula name and an empty code would give the
    // stored material.
    QVERIFY(!rmService()->materialByName(" ", false).isValid());
}

void TestPrinting::twoPrintoutsAreCountedAndLogged()
{
    m_app.putFormula(1, "TWICE", "TWI00001", 10, 30);
    // The stock page has read the log, holding one earlier batch, before the
    // printouts.
    const StockFormula earlier("OLD00001", { MaterialPair(m_app.stored.at(0), 10) },
                               QDateTime::currentDateTime(), false, false, QDateTime(), QString(), 1);
    QVERIFY(writeFile((earlier.toLine() + "\n").toUtf8(), logPath()));
    IKVDatabase *stock = kvDatabase();
    const QList<StockFormula> read = stock->readStockFormulas();
    QCOMPARE(read.size(), 1);

    asked().answers = { 100.0 };
    globalCommand("PrintFormulaMono1")->execute();
    // The file keeps the number of the last printout, not the next one: 0 after the first, 1 after
    // the second.
    QCOMPARE(fileText(counterPath()), QString("\" 0\"\n"));
    asked().answers = { 50.0 };
    globalCommand("PrintFormulaMono1")->execute();
    QCOMPARE(fileText(counterPath()), QString("\" 1\"\n"));

    const QStringList logged = lines(logPath());
    QCOMPARE(logged.size(), 3);
    QCOMPARE(logged.at(0), earlier.toLine());
    QVERIFY2(logged.at(1).startsWith("\"TWI00001.000 ("), qPrintable(logged.at(1)));
    QVERIFY2(logged.at(2).startsWith("\"TWI00001.001 ("), qPrintable(logged.at(2)));
    QVERIFY(logged.at(2).endsWith('"'));

    // The stock page marks the earlier batch from the list it read: the log
    // is rewritten from the store's list, which holds both printouts.
    QVERIFY(stock->markStockFormulaDeducted(read.at(0)));
    const QStringList rewritten = lines(logPath());
    QCOMPARE(rewritten.size(), 3);
    QVERIFY(rewritten.at(0).startsWith("&&\"OLD00001 "));
    QVERIFY(rewritten.at(1).startsWith("\"TWI00001.000 "));
    QVERIFY(rewritten.at(2).startsWith("\"TWI00001.001 "));

    const QList<StockFormula> listed = stock->readStockFormulas();
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.at(1).name(), QString("TWI00001.000"));
    QCOMPARE(listed.at(2).name(), QString("TWI00001.001"));
    // The total is the amount answered for the second printout, not the 40 in the grid, and the
    // number matches its place in the log, third of three.
    QCOMPARE(listed.at(2).total(), 50.0);
    QCOMPARE(listed.at(2).number(), qint64(3));
}

void TestPrinting::counterFile_data()
{
    // stored is the file content before the printout, next the counter expected after it; an empty
    // array means that no file exists.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("next");
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("as written") << QByteArray("\" 7\"\n") << 8;
    QTest::newRow("DOS line end") << QByteArray("\" 41\"\r\n") << 42;
    // The explicit length keeps the zero byte, where a plain literal would end. The 999 before it
    // counts and the 5 behind it does not.
    QTest::newRow("zero byte after") << QByteArray("\" 999\"\n\0\"5\"", 10) << 1000;
    // Content without a quoted number counts as no counter, so numbering starts at 0.
    QTest::newRow("no counter") << QByteArray("\" x\"\n") << 0;
    QTest::newRow("no quotes") << QByteArray("12\n") << 0;
}

void TestPrinting::counterFile()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, next);
    if (!stored.isEmpty()) {
        QFile file(counterPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(stored), qint64(stored.size()));
    }
    m_app.putFormula(1, "COUNT", "COU00001", 1, 2);
    asked().answers = { 3.0 };
    globalCommand("PrintFormulaMono1")->execute();
    QCOMPARE(fileText(counterPath()), QString("\" %1\"\n").arg(next));
    const QStringList logged = lines(logPath());
    QCOMPARE(logged.size(), 1);
    // Three digits are a minimum, not a limit: 8 gives COU00001.008 and 1000 gives COU00001.1000.
    QVERIFY2(logged.at(0).startsWith(QString("\"COU00001.%1 (").arg(next, 3, 10, QLatin1Char('0'))),
             qPrintable(logged.at(0)));
}

void TestPrinting::pdfOfAFormula()
{
    m_app.putFormula(2, "PAPER", "PAP00001", 2, 2);
    asked().answers = { 4.0 };
    const QString worksheet = nextWorksheet();
    globalCommand("PdfFormulaMono2")->execute();
    QCOMPARE(asked().captions, QStringList { "Export Formula - Confirm Quantity" });
    QCOMPARE(asked().texts.value(0), QString("Export Formula:\nPAPER\nPAP00001\n\nPlease confirm the amount.\n"));
    QCOMPARE(asked().maximums.value(0).toDouble(), 9999999.9999);
    QCOMPARE(globalText("PdfFileName"), "PAPER PAP00001 ws" + worksheet);
    QVERIFY(globalText("Pdf").contains("PAPER"));
    QCOMPARE(globalText("Print"), QString("untouched"));
    // A PDF is entered in the stock log just like a paper printout.
    QCOMPARE(lines(logPath()).size(), 1);
}

void TestPrinting::onlyAPrintoutMadeIsRecorded_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<QString>("code");
    // Each row gets its own code, BAT00001 to BAT00008, because init() does not empty the material
    // store: a material made by one row would otherwise count as stored before in the next.
    int n = 0;
    for (const char *command : { "PrintFormulaMono1", "PdfFormulaMono1" }) {
        // Not made: no printer, the PDF file dialog cancelled.
        QTest::addRow("%s, nothing made", command) << command << false << false << QString("BAT%1").arg(++n, 5, 10, QLatin1Char('0'));
        QTest::addRow("%s, nothing made, material stored", command) << command << false << true << QString("BAT%1").arg(++n, 5, 10, QLatin1Char('0'));
        QTest::addRow("%s, made, new material", command) << command << true << false << QString("BAT%1").arg(++n, 5, 10, QLatin1Char('0'));
        QTest::addRow("%s, made, material refreshed", command) << command << true << true << QString("BAT%1").arg(++n, 5, 10, QLatin1Char('0'));
    }
}

void TestPrinting::onlyAPrintoutMadeIsRecorded()
{
    QFETCH(QString, command);
    QFETCH(bool, made);
    QFETCH(bool, storedBefore);
    QFETCH(QString, code);
    const QString name = "BATCH " + code;
    if (storedBefore) {
        // BAT00002 gives id 1002, clear of the ids 1 and 2 in use. The price of 99 is far above
        // the ingredients' 2.0 and 0.5, so a refresh is bound to change it.
        RawMaterial old = pricedMaterial(1000 + code.right(5).toInt(), qPrintable(name), 99.0);
        old.Position = -1;
        QVERIFY(rmService()->saveMaterial(old, true));
    }
    const double oldPrice = storedBefore ? double(rmService()->materialByName(name, false).ArtPrice) : 0.0;
    m_app.putFormula(1, "BATCH", code, 4, 6);
    m_printouts = made;
    // Only the amount is asked; a further question would take this "no".
    asked().answers = { 10.0, false };
    globalCommand(command)->execute();

    // The document is handed over in both cases; only afterwards does the outcome decide about
    // counter, log and material.
    QVERIFY(globalText(command.startsWith("Pdf") ? "Pdf" : "Print").contains(code));
    QCOMPARE(QFileInfo::exists(counterPath()), made);
    QCOMPARE(QFileInfo::exists(logPath()) ? lines(logPath()).size() : 0, made ? 1 : 0);
    // A printout that came out makes or refreshes the formula's material
    // without asking; one that did not leaves the database alone.
    QCOMPARE(asked().captions.size(), 1);
    const RawMaterial after = rmService()->materialByName(name, false);
    QCOMPARE(after.isValid(), made || storedBefore);
    if (storedBefore)
        QCOMPARE(double(after.ArtPrice) != oldPrice, made);
}

void TestPrinting::printoutCarriesTheTypedMemo_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("print") << "PrintFormulaMono1";
    QTest::newRow("pdf") << "PdfFormulaMono1";
    QTest::newRow("preview") << "PreviewFormula1";
}

void TestPrinting::printoutCarriesTheTypedMemo()
{
    QFETCH(QString, command);
    m_app.putFormula(1, "NOTED", "NOT00001", 4, 6);
    select(0, 1);
    // The memo box writes every edit into the Value.
    global("FormulaMemo").setVarValue(Value(QString("for the spring show")));
    asked().answers = { 10.0 };
    globalCommand(command)->execute();
    // In a preview the memo is the first cell of the last but one row. value() returns an empty
    // entry when the table is too short, so the test fails instead of crashing.
    if (command.startsWith("Preview"))
        QCOMPARE(printTableHolder.value.value(printTableHolder.value.size() - 2).value(0),
                 QString("for the spring show"));
    else
        QVERIFY(globalText(command.startsWith("Pdf") ? "Pdf" : "Print").contains("for the spring show"));
    QCOMPARE(grid()->formulaMemo(1), QString("for the spring show"));
}

void TestPrinting::previewOfAFormula()
{
    m_app.putFormula(4, "GLANCE", "GLA00001", 5, 5);
    asked().answers = { 20.0 };
    globalCommand("PreviewFormula4")->execute();
    QCOMPARE(asked().captions, QStringList { "Export Formula - Confirm Quantity" });
    QCOMPARE(m_tables, 1);
    QCOMPARE(printTableHolder.value.value(0).value(0), QString("GLANCE"));
    for (const char *name : { "Print", "Pdf", "PdfFileName" })
        QCOMPARE(globalText(name), QString("untouched"));
    // A preview writes neither Print nor Pdf, so no outcome is reported for it, yet it is counted,
    // logged and stored like a printout.
    QCOMPARE(fileText(counterPath()), QString("\" 0\"\n"));
    const QStringList logged = lines(logPath());
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.at(0).startsWith("\"GLA00001.000 ("), qPrintable(logged.at(0)));
    QVERIFY(rmService()->materialByName("GLANCE GLA00001", false).isValid());
}

void TestPrinting::materialDataSheet()
{
    const RawMaterial rose = m_app.stored.at(0);
    currentMaterialHolder.set(rose);

    presenter()->command("PdfRMMono")->execute();
    QCOMPARE(globalText("PdfFileName"), QString("ROSE ABSOLUTE 8007-01-0"));
    const QString sheet = globalText("Pdf");
    QVERIFY2(sheet.contains(reportHeader() + "<a name=\"Top\">"), qPrintable(sheet));
    QVERIFY(sheet.contains(reportFooter() + "</body>"));
    QCOMPARE(globalText("Print"), QString("untouched"));

    // Printing asks first.
    asked().answers = { false };
    presenter()->command("PrintRMMono")->execute();
    // The list holds this question alone, so the PDF command before it asked nothing.
    QCOMPARE(asked().captions, QStringList { "Confirm Print?" });
    QCOMPARE(asked().texts.value(0),
             QString("Print raw material quantity:\nROSE ABSOLUTE\nIs your printer turned on?\n"));
    QCOMPARE(globalText("Print"), QString("untouched"));
    asked().answers = { true };
    presenter()->command("PrintRMMono")->execute();
    QCOMPARE(globalText("Print"), sheet);

    presenter()->command("PreviewRM")->execute();
    // One change in total: the PDF and print commands above did not go through
    // printMaterialHolder.
    QCOMPARE(m_sheets, 1);
    QCOMPARE(QString(m_sheet.Name), QString("ROSE ABSOLUTE"));
    // No formula printout was made.
    QVERIFY(!QFileInfo::exists(counterPath()));
}

BRELVIK_TEST_MAIN(TestPrinting)
#include "tst_printing.moc"
