/*
 * Builds the HTML data sheet of a material by appending pieces of markup, from top to bottom, to
 * one string. toHtmlPage() turns an invalid material away and otherwise lets a short-lived Page do
 * the work: build() fixes the order of the sections and calls helpers that append to the same
 * text, so tags opened in one method may be closed in another. A flag set at construction
 * separates the browser export from the in-program form. Field texts are escaped where they are
 * added, to suit the place they land in: markup, address or script. appendOdosetsChart() writes
 * the chart calls alone into a string of the caller's.
 */
#include "MaterialDataSheet.h"

#include "Conversions.h"
#include "MakerTexts.h"
#include "RawMaterial.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

// Turns "&", "<", ">" and the double quote into entities, so the result fits between tags and
// inside attribute values in double quotes. Single quotes stay as they are, so an attribute filled
// through here has to be written with double quotes.
QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

// The description may carry line breaks, bold and italics; every other tag is
// shown as text.
QString descriptionHtml(const QString &text)
{
    // The pattern is matched against text that is already escaped, and it takes bare tags only:
    // "<b class=x>" or "<br/>" do not match and stay visible as text. Being static, it is compiled
    // once and shared by later calls.
    static const QRegularExpression allowed(QStringLiteral("&lt;(br|b|/b|i|/i)&gt;"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Escaping comes first, then the allowed tags are turned back. "<B>" becomes "&lt;B&gt;" and
    // then "<B>" again, the group keeping its case. An "&lt;b&gt;" typed into the description
    // becomes "&amp;lt;b&amp;gt;", which the pattern does not match, so it shows just as it was
    // typed.
    return html(text).replace(allowed, QStringLiteral("<\\1>"));
}

// A text as one component of an address: everything but letters, digits and
// "-._~" percent-encoded.
QString urlComponent(const QString &text)
{
    // The encoder works on the UTF-8 bytes and returns plain ASCII, so reading it as Latin-1 loses
    // nothing: an e with acute accent gives "%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The inside of a JavaScript string literal in double or single quotes. "<",
// ">" and "&" are escaped as well, so that the text can never close the
// script element it stands in.
QString jsString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // One pass over the characters, so that the backslashes added here are not escaped a second
    // time, as they would be with one replacement after another.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        // "\x" takes exactly two hex digits in JavaScript, so a letter or digit that follows in
        // the text cannot be drawn into the escape: "<A" becomes "\x3CA" and reads back as "<A".
        case '<': out += QLatin1String("\\x3C"); break;
        case '>': out += QLatin1String("\\x3E"); break;
        case '&': out += QLatin1String("\\x26"); break;
        // U+2028 and U+2029 count as line ends in older JavaScript, where a bare one inside a
        // string literal is a syntax error.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// General notation, 6 significant digits, right-aligned in 2 characters.
QString general2(double value)
{
    // The width is a minimum, not a limit: 5 gives " 5", 12.5 stays "12.5", and 1234567 gives
    // "1.23457e+06".
    return QStringLiteral("%1").arg(value, 2, 'g', 6);
}

QString charText(char code)
{
    // The cast keeps codes above 127 positive where char is signed, so code 0xE9 becomes the
    // character U+00E9. Code 0 is not handled here; the callers test for it first and leave the
    // row out.
    return QString(QChar(static_cast<uchar>(code)));
}

bool hasText(const QString &text)
{
    // A field holding nothing but blanks or line ends counts as empty, so its row is left out of
    // the page.
    return !text.trimmed().isEmpty();
}

// The position in the list is the application's index into the material's perfume scores and
// remarks, so the order must not change on its own. The macro only marks the texts for
// translation; applicationTable() translates them when the page is built. With fewer entries than
// the count, the rest would be null pointers.
const char *const PerfumeLabels[RawMaterial::PerfumeApplicationCount] = {
    QT_TRANSLATE_NOOP("QObject", "Alcoholic Perfume"),
    QT_TRANSLATE_NOOP("QObject", "Anti-perspirants/Deo"),
    QT_TRANSLATE_NOOP("QObject", "Creams and Lotions"),
    QT_TRANSLATE_NOOP("QObject", "Lipsticks"),
    QT_TRANSLATE_NOOP("QObject", "Talcum Powder"),
    QT_TRANSLATE_NOOP("QObject", "Tablet Soap"),
    QT_TRANSLATE_NOOP("QObject", "Liquid Soap"),
    QT_TRANSLATE_NOOP("QObject", "Shampoo"),
    QT_TRANSLATE_NOOP("QObject", "Hair Conditioner"),
    QT_TRANSLATE_NOOP("QObject", "Bath/Shower Gel"),
    QT_TRANSLATE_NOOP("QObject", "Cold Wave"),
    QT_TRANSLATE_NOOP("QObject", "Acid Cleaner"),
    QT_TRANSLATE_NOOP("QObject", "Ammonia"),
    QT_TRANSLATE_NOOP("QObject", "Chlorine"),
    QT_TRANSLATE_NOOP("QObject", "Detergent Powder"),
    QT_TRANSLATE_NOOP("QObject", "Liquid Detergent"),
    QT_TRANSLATE_NOOP("QObject", "Fabric Softener"),
    QT_TRANSLATE_NOOP("QObject", "Candles"),
    QT_TRANSLATE_NOOP("QObject", "Pot Pourri"),
    QT_TRANSLATE_NOOP("QObject", "Incense"),
};

// Indexed like the perfume labels, but into the flavour scores and remarks. The entries run from
// left to right, two to a line: "Hard Candy" is index 1 and "Chewing Gum" index 2.
const char *const FlavourLabels[RawMaterial::FlavourApplicationCount] = {
    QT_TRANSLATE_NOOP("QObject", "Bakery Products"), QT_TRANSLATE_NOOP("QObject", "Hard Candy"),
    QT_TRANSLATE_NOOP("QObject", "Chewing Gum"),     QT_TRANSLATE_NOOP("QObject", "Soft Drinks"),
    QT_TRANSLATE_NOOP("QObject", "Alcoholic Drinks"), QT_TRANSLATE_NOOP("QObject", "Dairy Products"),
    QT_TRANSLATE_NOOP("QObject", "Ice Cream"),       QT_TRANSLATE_NOOP("QObject", "Snacks"),
    QT_TRANSLATE_NOOP("QObject", "Spray Dried"),     QT_TRANSLATE_NOOP("QObject", "Canned Foods"),
    QT_TRANSLATE_NOOP("QObject", "Toothpaste"),      QT_TRANSLATE_NOOP("QObject", "Pharmaceuticals"),
    QT_TRANSLATE_NOOP("QObject", "Animal Feed"),     QT_TRANSLATE_NOOP("QObject", "Tobacco"),
};

// Suitability legend, from score 9 down to 0.
const char *const LegendTexts[10] = {
    QT_TRANSLATE_NOOP("QObject", "Very Good Performance"),
    QT_TRANSLATE_NOOP("QObject", "Good Performance"),
    QT_TRANSLATE_NOOP("QObject", "Reasonable performance"),
    QT_TRANSLATE_NOOP("QObject", "Fair performance"),
    QT_TRANSLATE_NOOP("QObject", "Mediocre performance"),
    QT_TRANSLATE_NOOP("QObject", "Slight stability problems"),
    QT_TRANSLATE_NOOP("QObject", "Discoloration problems"),
    QT_TRANSLATE_NOOP("QObject", "Stability problems"),
    QT_TRANSLATE_NOOP("QObject", "Major problems"),
    QT_TRANSLATE_NOOP("QObject", "XX Not recommended for use"),
};

// Collects the page in `text` and is meant for a single build(): a second call would append
// another whole page behind the first. It holds the material by reference, so the material must
// outlive it.
class Page
{
public:
    Page(const RawMaterial &material, bool exportVariant)
        : m(material)
        , exporting(exportVariant)
    {
    }

    QString build();

private:
    void add(const QString &piece) { text += piece; }
    // String literals land in this overload, which reads them as Latin-1; other characters have to
    // come in through the QString overload. Neither overload escapes anything, so field texts must
    // go through html() before they get here.
    void add(const char *piece) { text += QLatin1String(piece); }
    void exportOnly(const char *piece)
    {
        if (exporting)
            add(piece);
    }
    void topLink();
    void head();
    void pictureAndChart();
    void navigation();
    // The table of the kind's applications: each one's score and remark.
    void applicationTable(int kind);
    void perfumeryNotes();
    void flavourNotes();
    void physicalRow(double value, const char *label);
    void regulatoryRow(const char *label, const QString &value, const char *end = "</td></tr>\n");
    QString lookupLink(const QString &address, const QString &code) const;
    void footer();

    const RawMaterial &m;
    const bool exporting;
    QString text;
};

// The link leads to the "Top" anchor that build() writes at the start of the body. The in-program
// form gets no such links, so callers need not test for the form themselves.
void Page::topLink()
{
    if (!exporting)
        return;
    add("<DIV ALIGN=right><a href=\"#Top\"><FONT SIZE=\"-2\">");
    add(translated("Top^"));
    add("</FONT></a></DIV>\n");
}

void Page::head()
{
    add("<html>\n<head>\n");
    // The export declares utf-8, so whoever stores the returned text has to write it in that
    // encoding, or characters beyond ASCII will show wrongly.
    exportOnly("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">");
    add(QLatin1String("<title>") + html(MakerTexts::pageTitle()) + QLatin1String("</title>\n"));
    exportOnly("<meta content=\"text/html\" http-equiv=\"Content-Type\">\n");
    add(QLatin1String("<meta content=\"") + html(MakerTexts::author()) + QLatin1String("\" name=\"author\">\n"));
    add("<meta content=\"Brelvik\" name=\"GENERATOR\">\n");
    add(QLatin1String("<meta content=\"") + html(MakerTexts::comment())
        + QLatin1String("\" name=\"description\">\n"));
    // Loaded in the head so that the script has run before the inline code of pictureAndChart()
    // creates its Graph. The in-program form has no chart and leaves the script out.
    exportOnly("<SCRIPT LANGUAGE=\"JavaScript1.2\" SRC=\"graph26.js\"></SCRIPT>\n");
    add("<style></style>\n</head>\n");
    if (exporting)
        add(QLatin1String("<center><a href=\"") + html(MakerTexts::webSiteAddress())
            + QLatin1String("\" target=\"_blank\" rel=\"noopener\"><img src=\"kvbanner.gif\" alt=\"\" border=\"0\"></a></center>\n"));
}

// Must be called right after build() has opened the two-column table and its first row: it writes
// the two cells into that row, adds the rows below and then closes the table.
void Page::pictureAndChart()
{
    bool ok = false;
    // Only a whole number from 1 up names a picture; an empty text, "0", "-3" or "12a" falls back
    // to the general image. The path takes the text of the field and not the parsed number, so
    // leading zeros survive: "007" gives "PIC/007.ADS".
    const int pictureNumber = m.PicNo.value().toInt(&ok);
    const QString picture = ok && pictureNumber >= 1
                                ? QLatin1String("PIC/") + m.PicNo.value() + QLatin1String(".ADS")
                                : QStringLiteral("image.jpg");
    add("<td>\n<center><img src=\"");
    add(html(picture));
    add("\" alt=\"\" border=\"0\" hspace=\"0\"></center>\n</td>");

    add("<td>\n<DIV ALIGN=right>\n");
    add("<SCRIPT LANGUAGE=\"JavaScript1.2\">\n");
    add("var g = new Graph(200,75);\n");
    // Two layers, from the inside out: html() because the label is markup (it stands in an <i>
    // element), then jsString() because it stands in a script string. An "&" becomes "&amp;" and
    // then "\x26amp;", which the script reads as "&amp;".
    add(QLatin1String("g.xLabel = \"<i>") + jsString(html(translated("The Odoset"))) + QLatin1String("</i>\";\n"));
    add("g.yLabel = \"\";\n");
    // Appends straight to the page text, so it has to stand between the creation of g and
    // g.build(), which ends the script.
    appendOdosetsChart(m.Class, text);
    add("g.build();</SCRIPT>\n");
    add("</DIV>\n</td>");
    add("</tr>\n");

    const QString stockRef = m.StockRef6;
    // Without a stock reference, one is made from the first two characters of the class
    // abbreviation and the record's number: "ROS" and 512 give "RO512".
    const QString reference = stockRef.isEmpty()
                                  ? m.CLass2.value().left(2) + QString::number(m.Id)
                                  : stockRef;
    add("<tr><td><center><FONT SIZE=\"2\">Ref: ");
    add(html(reference));
    add("</Font></center></td>\n");
    add("<td><center></center></td></tr>\n");

    add("<tr><td colspan=\"2\">\n");
    add("</td></tr></tbody>\n");
    add("</center>\n");
    add("</table></center>\n");
}

// Written for the export only, between the picture table and the description.
void Page::navigation()
{
    add("<center><hr width=\"100%\">\n");
    struct Link
    {
        const char *anchor;
        const char *label;
        const char *end;
    };
    // The anchor names must agree with the <a name> tags that build() writes. Each link carries
    // its own ending, so that the last one closes without a " | ".
    static const Link links[] = {
        { "Synonyms", QT_TRANSLATE_NOOP("QObject", "SYNONYMS"), "</a> | " },
        { "Odour", QT_TRANSLATE_NOOP("QObject", "ODOUR"), "</a> | " },
        { "Physical", QT_TRANSLATE_NOOP("QObject", "PHYSICAL"), "</a> | " },
        { "Regulatory", QT_TRANSLATE_NOOP("QObject", "REGULATORY"), "</a> | " },
        { "Perfumery", QT_TRANSLATE_NOOP("QObject", "PERFUMES"), "</a> | " },
        { "Flavour", QT_TRANSLATE_NOOP("QObject", "FLAVOURS"), "</a>\n" },
    };
    for (const Link &link : links)
        add(QStringLiteral("<a href=\"#%1\">").arg(QLatin1String(link.anchor)) + translated(link.label)
            + QLatin1String(link.end));
    add("<hr width=\"100%\"></center>\n");
}

// Writes the header row and one row for each application; the caller opens and closes the table
// around them. A kind other than PerfumeKind is treated as flavour.
void Page::applicationTable(int kind)
{
    const bool perfume = kind == MaterialDescribers::PerfumeKind;
    const char *const *labels = perfume ? PerfumeLabels : FlavourLabels;
    const int count
        = perfume ? RawMaterial::PerfumeApplicationCount : RawMaterial::FlavourApplicationCount;
    // Scores, remarks, labels and count have to be picked for the same kind, since one index runs
    // through all of them below.
    const QVector<short> scores = perfume ? m.Perfume : m.Flavour;
    const QVector<QString> remarks = perfume ? m.RemarkFra : m.RemarkFla;
    // A material without scores of the kind has no grade to show.
    const bool scored = m.hasApplicationScores(kind);
    add(QLatin1String("<tr><td>") + translated(QT_TRANSLATE_NOOP("QObject", "Application"))
        + QLatin1String("</td><td>") + translated(QT_TRANSLATE_NOOP("QObject", "Suitability"))
        + QLatin1String("</td><td>") + translated(QT_TRANSLATE_NOOP("QObject", "Remarks"))
        + QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</td></tr>\n"));
    // value() gives 0 or an empty text past the end of a list, so lists shorter than the count
    // still produce a row for each label. With three scores, the fourth row shows 0 and an empty
    // remark. An unscored material gets an empty cell instead, because 0 is a grade with a meaning
    // of its own in the legend.
    for (int i = 0; i < count; ++i)
        add(QLatin1String("<tr><td>") + translated(labels[i]) + QLatin1String("</td><td>")
            + (scored ? QString::number(scores.value(i)) : QString()) + QLatin1String("</td><td>&nbsp;")
            + html(remarks.value(i)) + QLatin1String("</td></tr>\n"));
}

// Goes into the left-hand cell beneath the suitability legend, in the small font that build() has
// opened there and closes after the call.
void Page::perfumeryNotes()
{
    if (!exporting)
        return;
    add("<br><b>");
    add(translated("Important Notes:"));
    add("</b><br><i> \n");
    add(translated("End application data applies to experiments carried out by the authors or "
           "extrapolated from those experiments using computer algorithms. "));
    add(translated("As application product formulations vary widely this information is only a "
           "general guide. "));
    add("\n<br><br>");
    add(translated("Full testing by both perfumers, flavorists and end users is the only proven method "
           "to ensuring a perfume or flavour's safety, strength, suitability, stability and "
           "success."));
    add("\n<br><br>");
    add(translated("Legislation and regulations vary widely and change with time so it is your duty to "
           "check this."));
    add("</i>");
}

// The flavour counterpart of perfumeryNotes(), called from the left-hand cell of the flavour row;
// in the in-program form it adds nothing.
void Page::flavourNotes()
{
    if (!exporting)
        return;
    add("\n<br><br><b>");
    add(translated("Important Notes:"));
    add("</b><i> \n");
    add("\n<Br>");
    add(translated("Be very careful as there are many qualities of materials for Industrial, Technical, "
           "Perfumery, Flavour or Pharmaceutical use and you must check with the manufacturer "
           "if this is really a Flavour grade or Food grade material."));
    add("\n<Br><Br>");
    add(translated("Even though they may be Food or Flavour grade they may still be toxic in their "
           "concentrated form so be sure to check the appropriate concentration before use. "
           "Usually concentration in the final product will be expressed in ppm(Parts per "
           "million = 0.0001% or about 1 drop in 100 litres)"));
    add("\n<Br><Br>");
    add(translated("Keep out of the reach of children, those unable to understand the directions for "
           "use or animals."));
    add("</FONT></i><br>");
}

void Page::physicalRow(double value, const char *label)
{
    // 0 stands for "not recorded" here, so the row is left out. The comparison is exact: a tiny
    // value other than 0 still gets its row.
    if (value == 0.0)
        return;
    add("<tr><td valign=\"top\" width=\"30%\">\n");
    add(QLatin1String("<b>") + translated(label) + QLatin1String("</b></td><td valign=\"top\">")
        + formatNumber(value, 4) + QLatin1String("</td></tr>\n"));
}

// The value is inserted as finished markup, so the caller has to pass it through html() or build
// it with lookupLink(). The label is the untranslated source text and is translated here.
void Page::regulatoryRow(const char *label, const QString &value, const char *end)
{
    add(QLatin1String("<tr><td><b>") + translated(label) + QLatin1String("</b></td><td>") + value
        + QLatin1String(end));
}

// The code is percent-encoded as part of the address, and the whole address is then escaped for
// the attribute. The base address itself is not percent-encoded, as that would destroy its slashes
// and question marks. A code "12 34" gives "12%2034" in the link and "12 34" as the visible text.
QString Page::lookupLink(const QString &address, const QString &code) const
{
    return QLatin1String("<a href=\"") + html(address + urlComponent(code)) + QLatin1String("\">")
           + html(code) + QLatin1String("</a>");
}

// Has to come last, because it closes the body and the document. The rules are drawn in both
// forms; the footer picture and the print button appear in the export only.
void Page::footer()
{
    add("<center>\n");
    add("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" cols=\"1\">\n");
    add("<tbody><tr><td>\n");
    add("<center>\n");
    add("<hr>\n");
    if (exporting)
        add(QLatin1String("<img src=\"kvfooter.gif\" alt=\"") + html(MakerTexts::footerText())
            + QLatin1String("\" title=\"kvfooter\" height=\"36\" width=\"551\">\n"));
    add("<hr>\n");
    add("</Center></td></tr></tbody></table></center>\n");
    exportOnly("<FORM><INPUT type=\"button\" value=\"Print Page\"  onclick=\"window.print()\"></FORM>\n");
    add("</body></html>\n");
}

// Lays out the page in a fixed order: head, name, odour summary, description, then one large table
// with a row for each topic. Rows for optional texts are left out when the field is blank, while
// the odour, perfume and flavour rows are written for every material.
QString Page::build()
{
    head();
    add("<body>");
    exportOnly("<hr>\n");
    add("<a name=\"Top\"></a>\n");

    add(exporting ? "<b><font size=\"+3\">" : "<b><font size=\"+2\">");
    const QString sku = m.SKU;
    // The name becomes a link to the product page only in the export and only with a SKU, since
    // the address is made from it; otherwise the name stands as plain text.
    if (exporting && !sku.isEmpty())
        add(QLatin1String("<a href=\"") + html(MakerTexts::productPageAddress(sku))
            + QLatin1String("\" target=\"_blank\" rel=\"noopener\">") + html(m.Name)
            + QLatin1String("</a>"));
    else
        add(html(m.Name));
    add("</font></b>\n");
    add("<hr width=\"100%\">\n");

    if (exporting)
        add(QLatin1String("<FONT SIZE=\"2\">") + html(m.odourSummary()) + QLatin1String("</FONT>\n"));
    else
        add(QLatin1String("<FONT SIZE=\"+1\"><b>") + html(m.odourSummary()) + QLatin1String("</b></FONT>\n"));

    add("<center>\n");
    add("<table cellpadding=\"3\" cellspacing=\"3\" cols=\"2\" width=\"100%\">\n");
    add("<tbody>\n<tr>");
    // The row opened just above is filled by pictureAndChart(), so these two calls must keep their
    // place and order.
    if (exporting) {
        pictureAndChart();
        navigation();
    }

    // The one field that may bring markup of its own, hence descriptionHtml() and not html().
    add(QLatin1String("<div>") + descriptionHtml(m.Description) + QLatin1String("</div><br>\n"));
    add("<center>\n");
    add("<table border=\"0\" cellpadding=\"2\" width=\"98%\">\n");
    add("<tbody>\n");

    if (hasText(m.Synonyms)) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add(QLatin1String("<a name=\"Synonyms\"></a><b>") + translated("Synonyms:")
            + QLatin1String("</b><i><br><FONT SIZE=\"-2\">") + translated("Other names for this material")
            + QLatin1String("</i></FONT></td>\n"));
        add(QLatin1String("<td valign=\"top\">") + html(m.Synonyms) + QLatin1String("<br>\n"));
        add("</td></tr>\n");
    }
    if (hasText(m.Contains)) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add(QLatin1String("<FONT SIZE=\"-1\">") + translated("Contains  :")
            + QLatin1String("</td><td><FONT SIZE=\"-1\">") + html(m.Contains) + QLatin1String("</FONT>\n"));
        add("</td></tr>\n");
    }
    if (hasText(m.OccursIn)) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add(QLatin1String("<FONT SIZE=\"-1\">") + translated("Occurs in : ")
            + QLatin1String("</td><td><FONT SIZE=\"-1\">") + html(m.OccursIn) + QLatin1String("</FONT>\n"));
        add("</td></tr>\n");
    }

    // Odour
    add("<tr><td valign=\"top\" width=\"30%\">\n");
    add("<a name=\"Odour\">\n");
    add(QLatin1String("</a><b>") + translated("Odour & Description:") + QLatin1String("</b><br><i><FONT SIZE=\"-2\">")
        + translated("The odour of the material") + QLatin1String("</Font></i></td>\n"));
    add(QLatin1String("<td valign=\"top\">") + html(m.OdourDescription) + QLatin1String("<br><BR>\n"));
    // The numbers are formatted apart from the translated pieces and joined to them with "+", so a
    // "%" in a translation is never taken for a place marker of arg().
    add(QLatin1String("<FONT SIZE=\"-1\">") + translated("Relative Odour Impact ")
        + QStringLiteral("%1.").arg(general2(m.Impact)) + translated(" Odour Life ")
        + QStringLiteral("%1 ").arg(general2(m.ClassHr)) + translated("hours on a smelling strip.")
        + QLatin1String("<BR><BR></FONT>\n"));
    topLink();
    add("</td></tr>\n");

    // Perfumery
    add("<tr><td valign=\"top\" width=\"30%\">\n");
    add(QLatin1String("<a name=\"Perfumery\"></a><b>") + translated("Perfumery Uses:")
        + QLatin1String("</b><br><i><FONT SIZE=\"-2\">")
        + translated("Used in these perfume types but not limited to them.") + QLatin1String("</FONT></i>\n"));
    add("<FONT SIZE=\"-2\">\n");
    add(QLatin1String("<br><br>") + translated("APPLICATION SUITABILITY") + QLatin1String("<br>\n"));
    // The texts run from the best score down, so the score is 9 - i: i = 0 writes "9 = Very Good
    // Performance" and i = 9 writes the line for 0.
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("%1 = ").arg(9 - i) + translated(LegendTexts[i]) + QLatin1String("<br>\n"));
    perfumeryNotes();
    add("</FONT>\n</td>\n");
    add(QLatin1String("<td valign=\"top\">") + html(m.PerfumeUses) + QLatin1String("<br><br>"));
    // Perfume doses are percentages of the compound, whereas the flavour doses further down are
    // given in ppm of the finished product. The two must not share a label or a conversion.
    add(QLatin1String("<FONT SIZE=\"-1\">") + translated("Typically used ") + general2(m.DoseFraMin) + translated("% to ")
        + general2(m.DoseFraMax) + translated("% in perfume compounds, average use ") + general2(m.ClassFra)
        + QLatin1String("%<BR><BR></FONT>\n"));
    add("<center>\n");
    add("<table border=\"1\" cols=\"3\" width=\"100%\"><tbody>\n");
    applicationTable(MaterialDescribers::PerfumeKind);
    add("</tbody></table><br></center>\n");
    topLink();
    add("</td></tr>\n");

    // Flavour
    add("<tr><td valign=\"top\" width=\"30%\">\n");
    add("<a name=\"Flavour\">\n");
    add(QLatin1String("</a><b>") + translated("Flavour Uses:") + QLatin1String("</b><br><i><FONT SIZE=\"-2\">\n"));
    add(translated("Used in these Flavours"));
    flavourNotes();
    add("</td>\n<td valign=\"top\">\n");
    add(html(m.FlavourUses) + QLatin1String("<Br><Br>\n"));
    add(QLatin1String("<FONT SIZE=\"-1\">") + translated("Typically used ") + formatNumber(m.DoseFlaMin.value(), 2)
        + translated("ppm to ") + formatNumber(m.DoseFlaMax.value(), 2) + translated("ppm in finished product, average use ")
        + formatNumber(m.ClassFla.value(), 2) + translated("ppm") + QLatin1String("<BR><BR></FONT>\n"));
    add("<center><table border=\"1\" cols=\"3\" width=\"100%\">\n<tbody>\n");
    applicationTable(MaterialDescribers::FlavourKind);
    add("</tbody></table><br>\n");
    topLink();
    add("</center></td></tr>\n");

    if (hasText(m.TherapyUses)) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add(QLatin1String("<a name=\"Aromatherapy\"></a><b>") + translated("Aromatherapy uses:")
            + QLatin1String("</b></td>\n"));
        add(QLatin1String("<td valign=\"top\">") + html(m.TherapyUses) + QLatin1String("</td></tr>\n"));
    }

    add("<tr><td valign=\"top\" width=\"30%\">\n");
    add("<hr></td>\n");
    add("<td valign=\"top\">\n");
    topLink();

    if (hasText(m.State)) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add("<a name=\"Physical\">\n");
        add(QLatin1String("</a><b>") + translated("Physical State:") + QLatin1String("</b></td>\n"));
        add(QLatin1String("<td valign=\"top\">") + html(m.State) + QLatin1String("</td></tr>\n"));
    }
    physicalRow(m.SG, QT_TRANSLATE_NOOP("QObject", "Specific Gravity:"));
    physicalRow(m.RI, QT_TRANSLATE_NOOP("QObject", "Refractive Index:"));
    physicalRow(m.MP, QT_TRANSLATE_NOOP("QObject", "Melting Point:"));
    physicalRow(m.BP, QT_TRANSLATE_NOOP("QObject", "Boiling Point:"));
    physicalRow(m.FP, QT_TRANSLATE_NOOP("QObject", "Flash Point:"));

    // Trimmed once and kept, so that the test and the output use the same text and a result of
    // blanks gives no row.
    const QString solubility = m.solubilityText().trimmed();
    if (!solubility.isEmpty()) {
        add("<tr><td valign=\"top\" width=\"30%\">\n");
        add(QLatin1String("<b>") + translated("Soluble in:") + QLatin1String("</b></td><td valign=\"top\">")
            + html(solubility) + QLatin1String("</td></tr>\n"));
    }

    add("<tr><td>\n<hr width=\"100%\">\n");
    add("</td><td>\n");
    topLink();
    add("</td></tr><tr><td>\n");
    add(QLatin1String("<a name=\"Regulatory\"></a><b>") + translated("Regulatory") + QLatin1String("</b></td>\n"));
    add("<td></td></tr>\n");

    // lookupLink() returns finished markup with the code already escaped, so it goes in without
    // html(), unlike the plain texts in the rows below.
    if (hasText(m.CasNo))
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "CAS.#:"),
                      lookupLink(MakerTexts::casLookupAddress(), m.CasNo), "</td></tr>");
    const QString ifra = m.ifraText().trimmed();
    if (!ifra.isEmpty())
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "IFRA"), html(ifra));
    // For the one-character codes 0 means "no code". The test has to come before charText(), which
    // would make a null character of it.
    if (m.RIFM != '\0')
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "RIFM"), html(charText(m.RIFM)));
    if (m.EEC != '\0')
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "EEC"), html(charText(m.EEC)));
    if (hasText(m.FEMA))
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "FEMA No"),
                      lookupLink(MakerTexts::femaLookupAddress(), m.FEMA));
    const QString origin = m.originText().trimmed();
    if (!origin.isEmpty())
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "NatID Status"), html(origin));
    if (m.FCC != '\0')
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "FCC"), html(charText(m.FCC)));
    if (hasText(m.FDA))
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "FDA"), html(m.FDA));
    if (hasText(m.CoE))
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "CoE"), html(m.CoE));
    if (hasText(m.Tarif))
        regulatoryRow(QT_TRANSLATE_NOOP("QObject", "NAFTA H.#:"), html(m.Tarif));

    add("<tr><td></td><td></td></tr>\n");
    add("</tbody></table></center>\n");
    topLink();
    footer();
    return text;
}

} // namespace

QString toHtmlPage(const RawMaterial &material, bool exportVariant)
{
    if (!material.isValid())
        return QString();
    // The Page lives only for this statement, so its reference to the material cannot outlast the
    // call; build() hands the text back by value.
    return Page(material, exportVariant).build();
}

// Writes only the calls on g. The caller supplies the script element, the creation of g and the
// closing g.build().
void appendOdosetsChart(const Odosets &profile, QString &page)
{
    for (int i = 0; i < Odosets::count(); ++i) {
        const double value = profile[i];
        // A value that is no number would stop the chart script.
        if (value == 0.0 || !std::isfinite(value))
            continue;
        // The index is that of the class and not of the bar, so skipped classes leave gaps and
        // each class keeps its colour number. Values 0, 5, 0, 2.5 give two bars, with g.addclr(1)
        // and g.addclr(3). QString::number() writes a decimal point whatever the locale, as
        // JavaScript needs it.
        page += QLatin1String("g.addRow(") + QString::number(value, 'g', 6)
                + QLatin1String("); g.addlabl(\"") + jsString(Odosets::descriptions.value(i))
                + QLatin1String("\"); g.addclr(") + QString::number(i) + QLatin1String(");");
    }
}
