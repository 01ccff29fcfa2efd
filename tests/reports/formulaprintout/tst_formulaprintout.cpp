/*
 * Checks the two printed forms of a formula: a table of plain cells for a report layout and an
 * HTML page of preformatted text. The same formula is mostly sent through both, since they must
 * agree on quantities, codes, price and memo while differing in numbering, padding and escaping.
 * The HTML is taken apart into its kinds of line before it is compared, and one test compares a
 * whole document character by character. User, company, worksheet counter and code column are
 * global values that the printouts read, so they are set afresh before every test and every data
 * row.
 */
#include "Currency.h"
#include "Formula.h"
#include "FormulaPrintout.h"
#include "Messages.h"
#include "PrivateNotesTranslator.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "TextMarkers.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

Q_DECLARE_METATYPE(MaterialPair)

namespace {

const QString translatedMarker = QStringLiteral("<===== Private notes, translated =====>");

// Hands out the repository's own Value, so setting it changes what the printouts read from then
// on, until it is set again.
Value *global(const QString &key)
{
    // The program registers these Values at start-up; here they are made quietly.
    return Singleton<ValueRepository>::instance()->quietly(key);
}

// The default class code "FLxy" is printed as "FL", the code the tests expect whenever stock
// references are switched off.
RawMaterial material(qint64 id, const QString &name, const QString &stockRef = QString(),
                     const QString &class2 = QStringLiteral("FLxy"))
{
    RawMaterial m = makeTestMaterial(id, name);
    m.StockRef6 = stockRef;
    m.CLass2 = class2;
    return m;
}

// Materials with Ids 1, 2, ... named "Material 1", ... and these quantities.
QList<MaterialPair> linesOf(const QVector<double> &quantities)
{
    QList<MaterialPair> lines;
    for (double q : quantities) {
        // Taken before the append, so the Id equals the position counted from 1. Lines of zero or
        // negative quantity use up a number as well.
        const int id = lines.size() + 1;
        lines.append(MaterialPair(material(id, QStringLiteral("Material %1").arg(id),
                                           QStringLiteral("*R%1").arg(id)),
                                  q));
    }
    return lines;
}

QString unescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand has to come last. Done first, the escaped text "&amp;lt;" would turn into
    // "&lt;" and then into "<", though it stands for a written "&lt;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The text printout taken apart, each line as shown (HTML entities
// resolved): the material lines and, counted in material lines printed before
// them, where the dotted lines and page breaks stand; the worksheet column of
// every first head line; the second head line; from the total line on, the
// lines that are neither empty nor rules.
struct TextPrintout
{
    QStringList materialLines;
    QList<int> dottedAfter;
    QList<int> breaksAfter;
    // Everything from column 56 on, so any padding in front of "WS: " is kept and would show in a
    // comparison.
    QStringList worksheetColumns;
    QString secondHeadLine;
    QStringList closingLines;
};

// Walks the preformatted text once and sorts each line by its form. Two flags carry what a line
// alone cannot tell: that it follows the first head line, and that the total line has been
// reached. Lines that fit no form, such as the report header, are dropped.
TextPrintout takeApart(const QString &html)
{
    const QString pre
        = html.section(QStringLiteral("<body><pre>"), 1).section(QStringLiteral("</pre>"), 0, 0);
    // A number, a code, a name and a quantity, with a colon and blank after the code and after the
    // name. The quantity may hold no blanks and must end the line.
    const QRegularExpression materialLine(QStringLiteral("^\\d+ +.*: .*: +\\S+$"));
    const QRegularExpression totalLine(QStringLiteral("^ +Total:"));
    // One blank and 69 dots.
    const QString dotted = QLatin1Char(' ') + QString(69, QLatin1Char('.'));
    // The separator constant ends with its line break, which the split below removes from the
    // lines, so it is taken off here for the comparison.
    const QString rule = reportSeparatorLine.chopped(1);

    TextPrintout p;
    bool afterHead = false;
    bool closing = false;
    for (const QString &line : pre.split(QLatin1Char('\n'))) {
        const QString shown = unescaped(line);
        // Once set, this stays set. Memo lines after the total can therefore not be mistaken for
        // material lines, dotted lines or page breaks.
        closing = closing || totalLine.match(shown).hasMatch();
        if (closing) {
            if (!shown.isEmpty() && shown != rule)
                p.closingLines << shown;
        } else if (afterHead) {
            // Whatever follows the first head line is taken as the second one, before any other
            // form is tried. Its columns are checked by the tests, not here.
            p.secondHeadLine = shown;
            afterHead = false;
        } else if (shown.contains(QStringLiteral("WS: "))) {
            // Column 56 comes from the widths in front: 33 for the name, a blank, 21 for the code,
            // and a blank.
            p.worksheetColumns << shown.mid(56);
            // True on the first page only, so the second head line is recorded once while the
            // worksheet column is gathered for every page.
            afterHead = p.worksheetColumns.size() == 1;
        } else if (shown == dotted) {
            // The count of material lines so far serves as the position: a dotted line after the
            // fifth material is stored as 5.
            p.dottedAfter << p.materialLines.size();
        } else if (shown.startsWith(QStringLiteral("<p style=\"page-break-before: always\">"))) {
            p.breaksAfter << p.materialLines.size();
        } else if (materialLine.match(shown).hasMatch()) {
            p.materialLines << shown;
        }
    }
    return p;
}

} // namespace

class TestFormulaPrintout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void printouts_data();
    void printouts();
    void wholeDocument();
    void stockUseLine();
    void worksheetCounter();
    void cutsPrivateNotes_data();
    void cutsPrivateNotes();
    void escapesAndKeepsColumns();
    void headPriceIsPerUnit_data();
    void headPriceIsPerUnit();

private:
    PrivateNotesTranslator m_translator { translatedMarker };
};

void TestFormulaPrintout::initTestCase()
{
    QCoreApplication::installTranslator(&m_translator);
    // Besides checking the translator this reads the marker, so it has to come after the
    // installation.
    QCOMPARE(translatedPrivateNotesMarker(), translatedMarker);
    // The program runs in English; its short dates are month/day/year.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Qt Test calls this before each test function and again before each data row. A test may
// therefore change the user, the code column or the counter without setting them back.
void TestFormulaPrintout::init()
{
    global(QStringLiteral("User"))->setVarValue(Value(QStringLiteral("Ann")));
    global(QStringLiteral("CompanyName"))->setVarValue(Value(QStringLiteral("Brelvik Labs")));
    global(QStringLiteral("CompanyWebSite"))->setVarValue(Value(QStringLiteral("example.org")));
    global(QStringLiteral("StockRefInGrid"))->setVarValue(Value(false));
    // The table printout uses up a number from this counter at each call, so without a fixed start
    // the worksheet number would depend on the tests run before.
    global(QStringLiteral("WS"))->setVarValue(Value(1));
}

void TestFormulaPrintout::printouts_data()
{
    QTest::addColumn<QList<MaterialPair>>("lines");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("linesPerPage");
    QTest::addColumn<bool>("stockRefInGrid");
    // The table's positions and the quantities both printouts show.
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("materials");
    QTest::addColumn<QList<int>>("dottedAfter");
    QTest::addColumn<QList<int>>("breaksAfter");

    // "RM:" shows the number of formula lines and their total quantity, here 0/0. The page keeps
    // its head and closing lines.
    QTest::newRow("no lines") << linesOf({}) << 50.0 << 40 << false << QList<int> {} << QStringList {}
                              << "RM: 0/0" << QList<int> {} << QList<int> {};
    // The quantities need four decimals, so four are printed. The total in "RM:" drops trailing
    // zeros and reads 100.
    QTest::newRow("four decimals")
        << linesOf({ 33.3333, 66.6667 }) << 100.0 << 40 << false << QList<int> { 1, 2 }
        << QStringList { "33.3333", "66.6667" } << "RM: 2/100" << QList<int> {} << QList<int> {};
    // Two decimals are the least: whole numbers read "25.00".
    QTest::newRow("two decimals") << linesOf({ 25, 75 }) << 100.0 << 40 << false << QList<int> { 1, 2 }
                                  << QStringList { "25.00", "75.00" } << "RM: 2/100" << QList<int> {}
                                  << QList<int> {};
    // The finest quantity decides for all lines: 0.125 needs three decimals, so 12.5 is printed as
    // "12.500".
    QTest::newRow("three decimals")
        << linesOf({ 12.5, 0.125 }) << 12.625 << 40 << false << QList<int> { 1, 2 }
        << QStringList { "12.500", "0.125" } << "RM: 2/12.625" << QList<int> {} << QList<int> {};
    // The amount of 1000 over a total of 4 gives a factor of 250, so 1 and 3 print as 250 and 750.
    // "RM:" keeps the formula's own total.
    QTest::newRow("scaled") << linesOf({ 1, 3 }) << 1000.0 << 40 << false << QList<int> { 1, 2 }
                            << QStringList { "250.00", "750.00" } << "RM: 2/4" << QList<int> {}
                            << QList<int> {};
    // A line that is not printed still decides the decimals.
    QTest::newRow("negative line decides decimals")
        << linesOf({ 60, 40, -0.125 }) << 99.875 << 40 << false << QList<int> { 1, 2 }
        << QStringList { "60.000", "40.000" } << "RM: 3/99.875" << QList<int> {} << QList<int> {};
    // A line of 0 counts in "RM:", not on the page; the table skips its position.
    QTest::newRow("zero line") << linesOf({ 10, 0, 30 }) << 40.0 << 2 << false << QList<int> { 1, 3 }
                               << QStringList { "10.00", "30.00" } << "RM: 3/40" << QList<int> {}
                               << QList<int> { 2 };
    // The second material has no stock reference. The table then shows an empty cell, the text
    // eight blanks, so both ways of filling the gap are tried.
    QTest::newRow("no stock reference")
        << QList<MaterialPair> { MaterialPair(material(1, "Rose oxide", "*R001"), 1),
                                 MaterialPair(material(2, "Iso E", QString()), 3) }
        << 4.0 << 40 << true << QList<int> { 1, 2 } << QStringList { "1.00", "3.00" } << "RM: 2/4"
        << QList<int> {} << QList<int> {};

    // 23 lines in pages of ten: a dotted line after every fifth material, also where the page ends
    // at 10 and 20, and none after the last, as 23 is no multiple of 5.
    QVector<double> many(23, 1.0);
    QStringList ones;
    QList<int> all;
    for (int i = 1; i <= 23; ++i) {
        ones << QStringLiteral("1.00");
        all << i;
    }
    QTest::newRow("pages of ten") << linesOf(many) << 23.0 << 10 << false << all << ones << "RM: 23/23"
                                  << QList<int> { 5, 10, 15, 20 } << QList<int> { 10, 20 };
    // A full last page is followed by a break too, so three lines on pages of one give three
    // breaks and a fourth head line.
    QTest::newRow("pages of one") << linesOf({ 1, 1, 1 }) << 3.0 << 1 << false << QList<int> { 1, 2, 3 }
                                  << QStringList { "1.00", "1.00", "1.00" } << "RM: 3/3" << QList<int> {}
                                  << QList<int> { 1, 2, 3 };
    // Zero lines per page works like one: a break after each material, with no division by 0.
    QTest::newRow("pages of none") << linesOf({ 1, 1 }) << 2.0 << 0 << false << QList<int> { 1, 2 }
                                   << QStringList { "1.00", "1.00" } << "RM: 2/2" << QList<int> {}
                                   << QList<int> { 1, 2 };
    // Quantities that cancel out print as they stand.
    QTest::newRow("zero total") << linesOf({ 5, -5 }) << 100.0 << 40 << false << QList<int> { 1 }
                                << QStringList { "5.00" } << "RM: 2/0" << QList<int> {} << QList<int> {};
}

void TestFormulaPrintout::printouts()
{
    QFETCH(QList<MaterialPair>, lines);
    QFETCH(double, amount);
    QFETCH(int, linesPerPage);
    QFETCH(bool, stockRefInGrid);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, quantities);
    QFETCH(QString, materials);
    QFETCH(QList<int>, dottedAfter);
    QFETCH(QList<int>, breaksAfter);

    // Overrides the false that init() has just set, for this row only.
    global(QStringLiteral("StockRefInGrid"))->setVarValue(Value(stockRefInGrid));
    const Formula f = makeTestFormula(lines, QStringLiteral("a memo"));
    // The total line shows the amount asked for, with four decimals, whatever the decimals of the
    // lines. In the "zero total" row it still reads 100.0000 above a line printed as 5.00.
    const QString amountText = QString::number(amount, 'f', 4);

    const QList<QList<QString>> rows = formulaPrintTable(f, amount, 1.0);
    // Two head rows, one row for each printed material, then the amount, the memo and the date.
    QCOMPARE(rows.size(), 5 + positions.size());
    QCOMPARE(rows.at(0).size(), 3);
    QCOMPARE(rows.at(1).size(), 3);
    QCOMPARE(rows.at(1).at(2), materials);
    for (int r = 0; r < positions.size(); ++r) {
        const QList<QString> &row = rows.at(2 + r);
        // Positions count from 1, the list from 0.
        const MaterialPair &line = lines.at(positions.at(r) - 1);
        const QString code = stockRefInGrid ? QString(line.material.StockRef6) : QStringLiteral("FL");
        QCOMPARE(row, (QList<QString> { QString::number(positions.at(r)), code, line.material.Name,
                                        quantities.at(r) }));
    }
    QCOMPARE(rows.at(rows.size() - 3), QList<QString> { amountText });
    QCOMPARE(rows.at(rows.size() - 2), QList<QString> { QStringLiteral("a memo") });
    QCOMPARE(rows.last().size(), 1);

    const QString html = formulaPrintText(f, amount, linesPerPage, QStringLiteral("26351007"), 1.0);
    // A quotient by a total of 0 would be printed as one of these two words, so their absence
    // covers the rows without lines and with cancelling quantities.
    QVERIFY(!html.contains(QStringLiteral("inf")));
    QVERIFY(!html.contains(QStringLiteral("nan")));
    const TextPrintout text = takeApart(html);
    QCOMPARE(text.materialLines.size(), quantities.size());
    for (int n = 0; n < quantities.size(); ++n) {
        const QString &line = text.materialLines.at(n);
        const MaterialPair &pair = lines.at(positions.at(n) - 1);
        // An empty code is printed as eight blanks in the text, which keeps the name from sliding
        // to the left. The table leaves the cell empty.
        QString code = stockRefInGrid ? QString(pair.material.StockRef6) : QStringLiteral("FL");
        if (code.isEmpty())
            code = QString(8, QLatin1Char(' '));
        // The text numbers the lines it prints, while the table gives their position in the
        // formula. In the "zero line" row the second printed line is 2 here and 3 in the table.
        QCOMPARE(line.left(6), QString::number(n + 1).leftJustified(5) + QLatin1Char(' '));
        QCOMPARE(line.mid(6, code.size() + 2), code + QStringLiteral(": "));
        QCOMPARE(line.mid(6 + code.size() + 2).section(QStringLiteral(": "), 0, 0).trimmed(),
                 QString(pair.material.Name));
        QCOMPARE(line.right(13), QStringLiteral(": ") + quantities.at(n).rightJustified(11));
        // Six columns for the number, the code with its colon and blank, the name, and thirteen
        // for the quantity. The name gets 48 columns beside a class code and 40 beside a stock
        // reference. With "FL" that makes 6 + 4 + 48 + 13 = 71.
        QCOMPARE(line.size(), 6 + code.size() + 2 + (stockRefInGrid ? 40 : 48) + 13);
    }
    QCOMPARE(text.dottedAfter, dottedAfter);
    QCOMPARE(text.breaksAfter, breaksAfter);
    // The first head line opens every page, with its page number.
    QCOMPARE(text.worksheetColumns.size(), breaksAfter.size() + 1);
    // "WS: 26351007/" and a page number are longer than the 12 columns kept for them, so no
    // padding stands in front; with a short worksheet number there would be some.
    for (int page = 0; page < text.worksheetColumns.size(); ++page)
        QCOMPARE(text.worksheetColumns.at(page), QStringLiteral("WS: 26351007/%1").arg(page + 1));
    QCOMPARE(text.secondHeadLine.mid(56), materials.leftJustified(12));
    // 57 + 1 + 13 is 71 columns, the length of a material line with a class code, so the total
    // ends under the quantities.
    QCOMPARE(text.closingLines.value(0), QStringLiteral("Total").rightJustified(57) + QLatin1Char(':')
                                             + amountText.rightJustified(13));
    QCOMPARE(text.closingLines.value(1), QStringLiteral("    Memo: a memo"));
}

// The one test that fixes every character of the page. Any change to markup, widths or line order
// fails here even if the tests that take the text apart still pass.
void TestFormulaPrintout::wholeDocument()
{
    RawMaterial rose = material(12, QStringLiteral("Rose oxide"), QStringLiteral("*R012"));
    // The price of 2 times the factor of 1.5 gives the "Price: 3.0000/g" of the second head line.
    rose.ArtPrice = 2.0;
    const Formula f = makeTestFormula({ MaterialPair(rose, 3.5) }, QStringLiteral("keep cool"));
    const QString today = QDate::currentDate().toString(QStringLiteral("M/d/yy"));
    const QString html = formulaPrintText(f, 100.0, 40, QStringLiteral("7"), 1.5);

    const QString blank = QStringLiteral(" ");
    auto spaces = [](int n) { return QString(n, QLatin1Char(' ')); };
    // The blanks fill the fixed columns: "ROSE" and 29 make 33, "Code: ROS00042" and 7 make 21,
    // "RM: 1/3.5" and 3 make 12, and "Rose oxide" and 38 make 48. The single line takes the whole
    // amount, so 3.5 is printed as 100.00.
    const QString expected
        = QStringLiteral("<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                         "content=\"text/html;charset=utf-8\"><title>\"The Brelvik - ROSE\"</title>\n"
                         "<meta content=\"Brelvik\" name=\"GENERATOR\">\n</head>\n<body><pre>")
        + reportHeader()
        // The worksheet column is reckoned with "%2" in place of the page.
        + "ROSE" + spaces(29) + blank + "Code: ROS00042" + spaces(7) + blank + spaces(4) + "WS: 7/1\n"
        + "by Ann" + spaces(27) + blank + "Price: 3.0000/g" + spaces(6) + blank + "RM: 1/3.5" + spaces(3)
        + "\n" + reportSeparatorLine + "1    " + blank + "FL: Rose oxide" + spaces(38) + ": "
        + spaces(5) + "100.00\n" + reportSeparatorLine + spaces(52) + "Total:" + spaces(5) + "100.0000\n"
        + reportSeparatorLine + "\n" + "    Memo: keep cool\n" + ("Date: " + today).rightJustified(70)
        + "\n" + reportFooter() + "</pre></body></html>";
    QCOMPARE(html, expected);
}

void TestFormulaPrintout::stockUseLine()
{
    // Quantities 1, 0 and 3 for an amount of 250 give a factor of 62.5, hence 62.5 for Id 4 and
    // 187.5 for Id 100012. The line of 0 is left out of the stock use line.
    Formula f = makeTestFormula({ MaterialPair(material(4, "A"), 1), MaterialPair(material(9, "B"), 0),
                                  MaterialPair(material(100012, "C"), 3) });
    // "%2" is what QString::arg() takes for a placeholder. The code must come through unchanged,
    // not be filled with some other value.
    f.Code = QStringLiteral("ROS%2");
    // The captured parts are the worksheet number, the date and the time. The pattern ends with
    // the "#" that opens the first material entry.
    const QRegularExpression head(QStringLiteral(
        "^ROS%2 \\((\\d+)\\[250\\]\\) (\\d{4}/\\d{2}/\\d{2})@ (\\d{2}:\\d{2}:\\d{2})#00000= 250#"));

    // Old content shows whether the line is replaced: the pattern is anchored at the start, so
    // text kept in front would not match.
    QString line = QStringLiteral("left over");
    formulaPrintText(f, 250.0, 40, QStringLiteral("26351007"), 1.0, &line);
    QRegularExpressionMatch match = head.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    QCOMPARE(match.captured(1), QStringLiteral("26351007"));
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(match.captured(2), now.date().toString(QStringLiteral("yyyy/MM/dd")));
    // The time is taken by the printout a moment before this check, so a few seconds of difference
    // are allowed.
    QVERIFY(qAbs(QTime::fromString(match.captured(3), QStringLiteral("hh:mm:ss")).secsTo(now.time())) < 5);
    // The text printout writes four decimals, the table the cell's text.
    QCOMPARE(line.mid(match.capturedEnd() - 1), QStringLiteral("#4=62.5000#100012=187.5000"));

    line = QStringLiteral("left over");
    const QList<QList<QString>> rows = formulaPrintTable(f, 250.0, 1.0, &line);
    match = head.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    // The table draws its own worksheet number, and the stock use line must carry the same one as
    // the head row. The text printout is handed its number by the caller.
    QCOMPARE(match.captured(1), rows.at(0).at(2));
    QCOMPARE(line.mid(match.capturedEnd() - 1), QStringLiteral("#4=62.50#100012=187.50"));

    // Quantities that cancel out: the lines' own numbers.
    const Formula even = makeTestFormula({ MaterialPair(material(4, "A"), 5), MaterialPair(material(5, "B"), -5) });
    formulaPrintTable(even, 100.0, 1.0, &line);
    QVERIFY2(line.endsWith(QStringLiteral("= 100#4=5.00")), qPrintable(line));
    formulaPrintText(even, 100.0, 40, QStringLiteral("1"), 1.0, &line);
    QVERIFY2(line.endsWith(QStringLiteral("= 100#4=5.0000")), qPrintable(line));
}

void TestFormulaPrintout::headPriceIsPerUnit_data()
{
    QTest::addColumn<QVector<double>>("quantities");
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<double>("priceFactor");
    QTest::addColumn<double>("exchangeRate");
    QTest::addColumn<QString>("price");

    // Cost 3 x 2 + 1 x 6 = 12 over 4 units: 3 a unit.
    QTest::newRow("per unit") << QVector<double> { 3, 1 } << QVector<double> { 2, 6 } << 1.0 << 1.0
                              << "Price: 3.0000/g";
    // The unit price of 3 from the row above times 1.5 is 4.5. In the next row the exchange rate
    // of 2 is multiplied on top, giving 9.
    QTest::newRow("with the price factor")
        << QVector<double> { 3, 1 } << QVector<double> { 2, 6 } << 1.5 << 1.0 << "Price: 4.5000/g";
    QTest::newRow("in the shown currency")
        << QVector<double> { 3, 1 } << QVector<double> { 2, 6 } << 1.5 << 2.0 << "Price: 9.0000/g";
    // A line of 0 costs nothing and weighs nothing.
    QTest::newRow("a line of 0") << QVector<double> { 0, 8 } << QVector<double> { 100, 0.25 } << 1.0
                                 << 1.0 << "Price: 0.2500/g";
    // Without any quantity there is no price per unit; 0 is printed, not the price of 5 and not a
    // quotient by 0.
    QTest::newRow("no quantity") << QVector<double> { 0 } << QVector<double> { 5 } << 2.0 << 2.0
                                 << "Price: 0.0000/g";
}

void TestFormulaPrintout::headPriceIsPerUnit()
{
    QFETCH(QVector<double>, quantities);
    QFETCH(QVector<double>, prices);
    QFETCH(double, priceFactor);
    QFETCH(double, exchangeRate);
    QFETCH(QString, price);

    Currency *currency = Singleton<Currency>::instance();
    const double rateBefore = currency->exchangeRate();
    currency->setExchangeRate(exchangeRate);
    // The currency object is shared by the whole process. The guard puts the old rate back on
    // every way out, including the early return of a failed comparison.
    const auto restore = qScopeGuard([&] { currency->setExchangeRate(rateBefore); });
    QList<MaterialPair> lines = linesOf(quantities);
    for (int i = 0; i < lines.size(); ++i)
        lines[i].material.ArtPrice = prices.at(i);
    const Formula f = makeTestFormula(lines);

    QCOMPARE(formulaPrintTable(f, 100.0, priceFactor).at(1).at(1), price);
    const TextPrintout text
        = takeApart(formulaPrintText(f, 100.0, 40, QStringLiteral("7"), priceFactor));
    // The price stands behind the 33 columns of the user and one blank, padded to 21 columns.
    QCOMPARE(text.secondHeadLine.mid(34, 21), price.leftJustified(21));
}

void TestFormulaPrintout::worksheetCounter()
{
    RawMaterial m = material(1, "A");
    m.ArtPrice = 0.25;
    // Only the line of positive quantity costs anything: 2 * 0.25 = 0.5 over the total of 2 - 1 =
    // 1, times the factor of 4, is the expected 2.0000. The line of -1 still counts in "RM: 2/1".
    const Formula f = makeTestFormula({ MaterialPair(m, 2), MaterialPair(material(2, "B"), -1) });
    global(QStringLiteral("WS"))->setVarValue(Value(41));
    // A two-digit year and the day of the year in three digits, so day 36 is written "036". The
    // counter follows, also in three digits.
    const QString prefix = QDate::currentDate().toString(QStringLiteral("yy"))
        + QStringLiteral("%1").arg(QDate::currentDate().dayOfYear(), 3, 10, QLatin1Char('0'));

    // Each call takes the current number and moves the counter on, even for the same formula: 41
    // and 42 are used, and 43 is left for the next printout.
    const QList<QList<QString>> first = formulaPrintTable(f, 10.0, 4.0);
    const QList<QList<QString>> second = formulaPrintTable(f, 10.0, 4.0);
    QCOMPARE(first.at(0), (QList<QString> { "ROSE", "Code: ROS00042", prefix + "041" }));
    QCOMPARE(second.at(0).at(2), prefix + QStringLiteral("042"));
    QCOMPARE(int(*global(QStringLiteral("WS"))), 43);
    // Head row 2: the user, the price per unit (the cost of the lines of
    // positive quantity over the total quantity) times the price factor, and
    // the lines with their total.
    QCOMPARE(first.at(1), (QList<QString> { "by Ann", "Price: 2.0000/g", "RM: 2/1" }));
    QCOMPARE(first.last(), QList<QString> { QDate::currentDate().toString(QStringLiteral("M/d/yy")) });
}

void TestFormulaPrintout::cutsPrivateNotes_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("printed");

    const QString untranslated = untranslatedPrivateNotesMarker();
    // The cut is made right at the marker, so the blank in front of it is still printed.
    QTest::newRow("translated") << "open " + translatedMarker + " secret" << "open ";
    QTest::newRow("untranslated") << "open" + untranslated + "secret" << "open";
    // As the translated marker is looked for first, the untranslated one in front of it is printed
    // as ordinary text.
    QTest::newRow("translated first") << "a" + untranslated + "b" + translatedMarker + "c"
                                      << "a" + untranslated + "b";
    QTest::newRow("no marker") << "all of it" << "all of it";
}

void TestFormulaPrintout::cutsPrivateNotes()
{
    QFETCH(QString, memo);
    QFETCH(QString, printed);
    const Formula f = makeTestFormula(linesOf({ 1 }), memo);

    const QList<QList<QString>> rows = formulaPrintTable(f, 1.0, 1.0);
    // The memo is the last row but one; the date follows it.
    QCOMPARE(rows.at(rows.size() - 2), QList<QString> { printed });
    const TextPrintout text = takeApart(formulaPrintText(f, 1.0, 40, QStringLiteral("1"), 1.0));
    QCOMPARE(text.closingLines.value(1), QStringLiteral("    Memo: ") + printed);
    // Looks at all lines after the total, in case the notes were printed on a line of their own
    // and not behind "Memo:".
    QVERIFY(!text.closingLines.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
}

void TestFormulaPrintout::escapesAndKeepsColumns()
{
    global(QStringLiteral("User"))->setVarValue(Value(QStringLiteral("Ann & Bob")));
    // Stock references have to be shown, or the code with "<" and "&" would not reach the
    // printouts.
    global(QStringLiteral("StockRefInGrid"))->setVarValue(Value(true));
    Formula f = makeTestFormula({ MaterialPair(material(3, "Oil \"A\" & <b>bold</b>", "<R&1>"), 2) },
                          QStringLiteral("use <5% in soap"));
    f.Name = QStringLiteral("R&D <1>");
    f.Code = QStringLiteral("A&B");

    const QString html = formulaPrintText(f, 2.0, 40, QStringLiteral("1"), 1.0);
    QVERIFY(!html.contains(QStringLiteral("<b>bold")));
    QVERIFY(!html.contains(QStringLiteral("<5%")));
    QVERIFY(html.contains(QStringLiteral("<title>\"The Brelvik - R&amp;D &lt;1&gt;\"</title>")));

    // As rendered, everything reads as written and the columns stand where
    // they would for plain text.
    QTextDocument document;
    // Rendering resolves the entities as a reader would see them, without help from the test's own
    // unescaped().
    document.setHtml(html);
    const QStringList shown = document.toPlainText().split(QLatin1Char('\n'));
    // Gives the first line with this beginning, or an empty text when there is none, which then
    // fails the comparison it is used in.
    auto lineStarting = [&shown](const QString &start) {
        for (const QString &line : shown)
            if (line.startsWith(start))
                return line;
        return QString();
    };
    const QString head1 = lineStarting(QStringLiteral("R&D <1>"));
    // Widths must be counted on the plain text and the escaping done afterwards. "R&D <1>" has 7
    // characters but 17 once escaped, so padding the escaped text would move the next column 10
    // places to the left.
    QCOMPARE(head1.left(56), QStringLiteral("R&D <1>").leftJustified(33) + QLatin1Char(' ')
                                 + QStringLiteral("Code: A&B").leftJustified(21) + QLatin1Char(' '));
    QVERIFY(lineStarting(QStringLiteral("by Ann & Bob ")).contains(QStringLiteral("Price: ")));
    QCOMPARE(lineStarting(QStringLiteral("1 ")),
             QStringLiteral("1     <R&1>: ") + QStringLiteral("Oil \"A\" & <b>bold</b>").leftJustified(40)
                 + QStringLiteral(":        2.00"));
    QCOMPARE(lineStarting(QStringLiteral("    Memo:")), QStringLiteral("    Memo: use <5% in soap"));

    // The table is plain data for the report layout: nothing escaped.
    const QList<QList<QString>> rows = formulaPrintTable(f, 2.0, 1.0);
    QCOMPARE(rows.at(0).at(0), QStringLiteral("R&D <1>"));
    QCOMPARE(rows.at(1).at(0), QStringLiteral("by Ann & Bob"));
    // The same cells as in the HTML, but with the characters as they were entered. Entities here
    // would be shown literally by a layout that expects plain text.
    QCOMPARE(rows.at(2), (QList<QString> { "1", "<R&1>", "Oil \"A\" & <b>bold</b>", "2.00" }));
    QCOMPARE(rows.at(rows.size() - 2), QList<QString> { QStringLiteral("use <5% in soap") });
}

BRELVIK_TEST_MAIN(TestFormulaPrintout)
#include "tst_formulaprintout.moc"
