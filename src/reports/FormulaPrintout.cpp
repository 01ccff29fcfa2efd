/*
 * Builds the two printouts of a formula scaled to a batch, one as rows of cells and one as paged
 * HTML with fixed columns. Both first construct a Printout, which scales the lines, picks the
 * number of decimals and reads the settings, and then walk the lines by index. If a stock-use
 * record is wanted, its head is assigned before the loop and each printed line appends its entry
 * in the same pass.
 */
#include "FormulaPrintout.h"

#include "Conversions.h"
#include "Currency.h"
#include "Formula.h"
#include "FormulaAnalysis.h"
#include "MeasureUnits.h"
#include "Messages.h"
#include "Singleton.h"
#include "TextMarkers.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

Value *global(const QString &key)
{
    return (*Singleton<ValueRepository>::instance())[key];
}

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// What both printouts share: the lines with their scaled quantities, the
// head texts and the settings read once per printout.
struct Printout
{
    Printout(const Formula &formula, double amount)
        : lines(formula.Data)
        , now(QDateTime::currentDateTime())
        , stockRefInGrid(bool(*global(QStringLiteral("StockRefInGrid"))))
        , user(global(QStringLiteral("User"))->toString())
    {
        total = 0.0;
        for (const MaterialPair &line : lines)
            total += line.amount;
        // Quantities that cancel out leave nothing to scale by: the lines
        // print as they stand rather than as infinities.
        const bool scaled = total != 0.0;
        // Quantities keep the index of their lines, unprinted lines included, because both
        // printouts look them up by it. Amounts of 30 and 10 in a batch of 100 give 30 * 100 / 40
        // = 75 and 25.
        quantities.reserve(lines.size());
        for (const MaterialPair &line : lines)
            quantities.append(scaled ? line.amount * amount / total : line.amount);

        // One number of decimals serves every line. 12.5 reads 12.5000 and 12.500, both ending in
        // 0, and keeps 2; 0.125 reads 0.1250 and 0.125 and asks for 3; 0.1234 asks for 4, which
        // ends the search as nothing can raise it further.
        decimals = 2;
        for (double q : quantities) {
            if (!fixed(q, 4).endsWith(QLatin1Char('0'))) {
                decimals = 4;
                break;
            }
            if (!fixed(q, 3).endsWith(QLatin1Char('0')))
                decimals = 3;
        }
    }

    // Tests the formula's own amount, not the scaled quantity, so a tiny line that rounds to 0.00
    // still prints.
    static bool printed(const MaterialPair &line) { return line.amount > 0.0; }

    QString code(const RawMaterial &material) const
    {
        if (stockRefInGrid)
            return material.StockRef6;
        return QString(material.CLass2).left(2);
    }

    // The formula's price per displayed unit, with the price factor: the cost
    // of its lines over its total quantity (not the cost of the whole batch,
    // which the unit would misname), in the displayed currency.
    QString price(const Formula &formula, double priceFactor) const
    {
        const double total = formula.totalAmount();
        // Without a positive total the price is 0 instead of a division by zero. A cost of 50 over
        // a quantity of 200 is 0.25 per unit, and a factor of 2 makes it 0.5 before the currency
        // conversion.
        const double perUnit = total > 0.0 ? formulaCost(formula) / total : 0.0;
        return translated("Price: %1/%2")
            .arg(fixed(Singleton<Currency>::instance()->toDisplayedPrice(perUnit * priceFactor), 4),
                 Singleton<MeasureUnits>::instance()->displayedAbbreviation());
    }

    QString materialsCount() const
    {
        // Counts every line, printed or not, and shows the total before scaling.
        return translated("RM: %1/%2").arg(QString::number(lines.size()), general(total));
    }

    QString date() const { return QLocale().toString(now.date(), QLocale::ShortFormat); }

    QString stockUseHead(const Formula &formula, const QString &worksheet, double amount) const
    {
        // One arg call replaces all markers in a single pass; with chained calls a code containing
        // "%2" would take in a later value.
        return QStringLiteral("%1 (%2) %3@ %4#00000= %5")
            .arg(formula.Code, worksheet + QLatin1Char('[') + general(amount) + QLatin1Char(']'),
                 now.toString(QStringLiteral("yyyy/MM/dd")),
                 now.toString(QStringLiteral("hh:mm:ss")), general(amount));
    }

    static QString stockUse(const RawMaterial &material, const QString &quantity)
    {
        return QStringLiteral("#%1=%2").arg(QString::number(qint64(material.Id)), quantity);
    }

    QList<MaterialPair> lines;
    QVector<double> quantities;
    // Read once, so that the printed date and the stock-use time come from the same moment.
    QDateTime now;
    double total;
    int decimals;
    bool stockRefInGrid;
    QString user;
};

// Column cells of the monospaced printout: the text escaped for HTML and
// padded with blanks to `width` characters as shown; a longer text is kept.
QString padding(const QString &shown, int width)
{
    // Measured on the unescaped text: "A&B" in a width of 5 gets two blanks, although its
    // ampersand is written as a longer entity.
    return QString(std::max(0, width - int(shown.size())), QLatin1Char(' '));
}

QString leftIn(const QString &text, int width)
{
    return text.toHtmlEscaped() + padding(text, width);
}

QString rightIn(const QString &text, int width)
{
    return padding(text, width) + text.toHtmlEscaped();
}

} // namespace

QList<QList<QString>> formulaPrintTable(const Formula &formula, double amount, double priceFactor,
                                        QString *stockUseLine)
{
    const Printout p(formula, amount);
    // Taken once per table, since the call advances the worksheet counter; formulaPrintText gets
    // its number from the caller.
    const QString worksheet = nextWorksheetNumber();

    QList<QList<QString>> rows;
    rows.reserve(p.lines.size() + 5);
    rows.append({ formula.Name, translated("Code: ") + QString(formula.Code), worksheet });
    rows.append({ translated("by") + QLatin1Char(' ') + p.user, p.price(formula, priceFactor),
                  p.materialsCount() });

    if (stockUseLine)
        *stockUseLine = p.stockUseHead(formula, worksheet, amount);
    for (int i = 0; i < p.lines.size(); ++i) {
        const MaterialPair &line = p.lines.at(i);
        if (!Printout::printed(line))
            continue;
        const QString quantity = fixed(p.quantities.at(i), p.decimals);
        // The position is that in the formula, so skipped lines leave gaps in the numbering;
        // formulaPrintText counts the printed lines instead.
        rows.append({ QString::number(i + 1), p.code(line.material), line.material.Name, quantity });
        if (stockUseLine)
            *stockUseLine += Printout::stockUse(line.material, quantity);
    }

    rows.append({ fixed(amount, 4) });
    rows.append({ cutPrivateNotes(formula.Memo) });
    rows.append({ p.date() });
    return rows;
}

QString formulaPrintText(const Formula &formula, double amount, int linesPerPage,
                         const QString &worksheet, double priceFactor, QString *stockUseLine)
{
    const Printout p(formula, amount);
    const QString header = reportHeader();
    const QString footer = reportFooter();
    const QChar end = QLatin1Char('\n');
    const QChar blank = QLatin1Char(' ');

    // The worksheet column is as wide as its text with the page number still
    // a placeholder.
    const QString worksheetText = translated("WS: %1/%2");
    // Putting "%2" in for itself reserves two characters for the page number. Worksheet 123 gives
    // "WS: 123/%2", 10 characters, and so 2 blanks; the text then starts in the same column on
    // each page.
    const QString worksheetPadding
        = padding(worksheetText.arg(worksheet, QStringLiteral("%2")), 12);
    const QString nameAndCode
        = leftIn(formula.Name, 33) + blank + leftIn(translated("Code: ") + QString(formula.Code), 21) + blank;
    auto headLine = [&](int page) {
        return nameAndCode + worksheetPadding
            + worksheetText.arg(worksheet, QString::number(page)).toHtmlEscaped() + end;
    };

    QString text;
    text.reserve(1024 + p.lines.size() * 80);
    text += QStringLiteral("<html>\n<head>\n"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">");
    text += QStringLiteral("<title>\"The Brelvik - %1\"</title>\n")
                .arg(QString(formula.Name).toHtmlEscaped());
    text += QStringLiteral("<meta content=\"Brelvik\" name=\"GENERATOR\">\n</head>\n<body><pre>");
    text += header;

    int page = 1;
    text += headLine(page);
    text += leftIn(translated("by") + blank + p.user, 33) + blank + leftIn(p.price(formula, priceFactor), 21)
        + blank + leftIn(p.materialsCount(), 12) + end;
    text += reportSeparatorLine;

    if (stockUseLine)
        *stockUseLine = p.stockUseHead(formula, worksheet, amount);

    const int nameWidth = p.stockRefInGrid ? 40 : 48;
    // Blanks in place of a missing code keep the colon and the name in their columns.
    const QString noCode(p.stockRefInGrid ? 8 : 2, blank);
    const QString pageBreak = QStringLiteral("<p style=\"page-break-before: always\">\n");
    int printed = 0;
    int onPage = 0;
    for (int i = 0; i < p.lines.size(); ++i) {
        const MaterialPair &line = p.lines.at(i);
        if (!Printout::printed(line))
            continue;
        ++printed;
        const RawMaterial &material = line.material;
        QString code = p.code(material);
        if (code.isEmpty())
            code = noCode;
        QString name = material.Name;
        // Cut before leftIn escapes it, so that no HTML entity is split.
        if (p.stockRefInGrid)
            name.truncate(40);
        const double quantity = p.quantities.at(i);

        text += leftIn(QString::number(printed), 5) + blank + code.toHtmlEscaped()
            + QStringLiteral(": ") + leftIn(name, nameWidth) + QStringLiteral(": ")
            + rightIn(fixed(quantity, p.decimals), 11) + end;
        // The record carries four decimals whatever the printout shows: 12.5 may print as 12.50
        // but is recorded as 12.5000.
        if (stockUseLine)
            *stockUseLine += Printout::stockUse(material, fixed(quantity, 4));

        // Counted over the whole printout, so the groups of five run on across page breaks.
        if (printed % 5 == 0)
            text += reportDottedLine;
        // The break comes as soon as the page is full, without looking for further lines. When the
        // last printed line fills a page, the total and the memo stand on a new one.
        if (++onPage >= linesPerPage) {
            onPage = 0;
            text += footer + pageBreak + header + headLine(++page) + reportSeparatorLine;
        }
    }

    text += reportSeparatorLine;
    // The requested amount, not a sum of the rounded quantities above.
    text += rightIn(translated("Total"), 57) + QLatin1Char(':') + rightIn(fixed(amount, 4), 13) + end;
    text += reportSeparatorLine + end;
    text += rightIn(translated("Memo"), 8) + QStringLiteral(": ")
        + cutPrivateNotes(formula.Memo).toHtmlEscaped() + end;
    text += rightIn(translated("Date: %1").arg(p.date()), 70) + end;
    text += footer + QStringLiteral("</pre></body></html>");
    return text;
}
