/*
 * Writes a material as sections of lines such as "<Tag=>value" and reads such text back into a
 * material. toTaggedText() has plainText() collect the lines in a Writer, and htmlText() wraps
 * that result for display if asked. fromTaggedText() goes the other way: workingText() cuts off
 * the heading and joins the lines, then a Reader takes out one tagged value after another. Prices
 * pass through the shared Currency and MeasureUnits objects in both directions, so their current
 * settings affect what is written and what is read.
 */
#include "MaterialTaggedText.h"

#include "Conversions.h"
#include "Currency.h"
#include "MeasureUnits.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TaggedSections.h"

#include <QCoreApplication>
#include <QDateTime>

// 39 equals signs and a line end, 40 characters together. The line end is part of the separator,
// and both the search for anchors and the cutting of the heading rely on it, so they have to run
// before line ends are replaced.
const QString sectionSeparator = QString(39, QLatin1Char('=')) + QLatin1Char('\n');

namespace {

// Section titles, in the order they are written.
const char *const SynonymsTitle = QT_TRANSLATE_NOOP("QObject", "Synonyms");
// The titles are kept untranslated and are translated when written and when htmlText() looks for
// them. Reading does not use them, so a text may be read back under another language than the one
// it was written in.
const char *const OdourTitle = QT_TRANSLATE_NOOP("QObject", "Odour");
const char *const ClassificationTitle = QT_TRANSLATE_NOOP("QObject", "Classification");
const char *const StabilityTitle = QT_TRANSLATE_NOOP("QObject", "Stability Data");
const char *const PerfumeUseTitle = QT_TRANSLATE_NOOP("QObject", "Perfume Use");
const char *const PerfumePerformanceTitle =
    QT_TRANSLATE_NOOP("QObject", "Perfume Application Performance");
const char *const FlavourUseTitle = QT_TRANSLATE_NOOP("QObject", "Flavour Use");
const char *const FlavourPerformanceTitle =
    QT_TRANSLATE_NOOP("QObject", "Flavour Application Performance");
const char *const AromatherapyTitle = QT_TRANSLATE_NOOP("QObject", "Aromatherapy Use");
const char *const PhysicalTitle = QT_TRANSLATE_NOOP("QObject", "Physical Properties");
const char *const SolubilityTitle = QT_TRANSLATE_NOOP("QObject", "Solubility");
const char *const ChromatographyTitle = QT_TRANSLATE_NOOP("QObject", "GC/MS Data");
const char *const RegulatoryTitle = QT_TRANSLATE_NOOP("QObject", "Regulatory references");
const char *const SuppliersTitle = QT_TRANSLATE_NOOP("QObject", "Suppliers");
const char *const ReferencesTitle = QT_TRANSLATE_NOOP("QObject", "References");
const char *const NotesTitle = QT_TRANSLATE_NOOP("QObject", "Notes");
const char *const HiddenTitle = QT_TRANSLATE_NOOP("QObject", "Hidden");

// The position is the application's index into the scores and remarks. The same table serves
// writing and reading, so the two directions cannot drift apart, but text saved earlier is no
// longer understood once a tag changes. Unlike the titles, the tags are not translated.
const char *const PerfumeScoreTags[RawMaterial::PerfumeApplicationCount] = {
    "<Alcoholic-score=>",
    "<Deodorant-Antiperspirant-score=>",
    "<Creams-score=>",
    "<Lipstick-score=>",
    "<Talcum-powder-score=>",
    "<Milled-sodium-bar-soap-score=>",
    "<Liquid-potassium-soap-score=>",
    "<Shampoo-score=>",
    "<Hair-conditioner-score=>",
    "<Shower-gel-Bath-foam-score=>",
    "<Cold-wave-(Thioglycollic-acid)-score=>",
    "<Acid-cleaner-score=>",
    "<Ammonia-cleaner-score=>",
    "<Chlorine-cleaner-score=>",
    "<Detergent-powder-score=>",
    "<Liquid-clothes-detergent-score=>",
    "<Fabric-softener-score=>",
    "<Candle-score=>",
    "<Pot-pourri-flower-score=>",
    "<Joss-sticks-Incense-score=>",
};

// Read from left to right, three to a line: "<Soft-drink-score=>" is index 3. The order has to
// follow the material's flavour scores.
const char *const FlavourScoreTags[RawMaterial::FlavourApplicationCount] = {
    "<Bakery-product-score=>", "<Hard-candy-score=>",    "<Chewing-gum-score=>",
    "<Soft-drink-score=>",     "<Alcoholic-drink-score=>", "<Dairy-product-score=>",
    "<Ice-cream-score=>",      "<Snack-score=>",         "<Spray-dried-score=>",
    "<Canned-food-score=>",    "<Toothpaste-score=>",    "<Pharmaceutical-score=>",
    "<Animal-feed-score=>",    "<Tobacco-score=>",
};

// The sections that get an anchor in the HTML form, with the anchor's name.
struct Anchor
{
    // The untranslated title, the same pointer plainText() passes to section(); htmlText()
    // translates it before searching.
    const char *title;
    const char *name;
};
// Sections that are not listed, such as Suppliers, simply get no anchor. The order of the entries
// does not matter, because each one is searched for from the start of the body.
const Anchor Anchors[] = {
    { SynonymsTitle, "Synonyms" },       { OdourTitle, "Odour" },
    { ClassificationTitle, "Physical" }, { PerfumeUseTitle, "Perfumery" },
    { FlavourUseTitle, "Flavour" },      { AromatherapyTitle, "Safe" },
    { PhysicalTitle, "Stability" },      { RegulatoryTitle, "Regulatory" },
    { NotesTitle, "Notes" },
};

QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

QString d2(double value)
{
    return formatNumber(value, 2);
}

QString d4(double value)
{
    return formatNumber(value, 4);
}

// One 8-bit code as a one-character text; code 0 (no code) as nothing, not
// as a character that no font draws.
QString charText(char code)
{
    // The cast keeps codes above 127 positive where char is signed, so 0xE9 becomes the character
    // U+00E9.
    return code == '\0' ? QString() : QString(QChar(static_cast<uchar>(code)));
}

// A stored price in the displayed currency and unit with two decimals, or
// nothing when it is 0.
QString displayedPrice(double storedPrice)
{
    const double shown = Singleton<Currency>::instance()->toDisplayedPrice(storedPrice);
    // The test for 0 is made before rounding, so a very small price such as 0.004 is written as
    // "0.00" and not as nothing.
    return shown == 0.0 ? QString() : QString::number(shown, 'f', 2);
}

// Collects the lines in `text`, which is public because plainText() adds a few lines of a special
// form directly. Nothing is escaped here; the brackets of the tags have to stay as they are for
// reading.
class Writer
{
public:
    QString text;

    // A title stands between two separators, the first of which also ends the section before it.
    // htmlText() looks for a separator directly followed by the title, so nothing may be put
    // between them.
    void heading(const QString &title) { text += sectionSeparator + title + QLatin1Char('\n') + sectionSeparator; }
    void section(const char *title) { heading(translated(title)); }
    // The value follows its tag without a blank. Line ends inside the value are written as they
    // are, and workingText() turns them into blanks when the text is read.
    void line(const char *tag, const QString &value)
    {
        text += QLatin1String(tag) + value + QLatin1Char('\n');
    }
    // A first tag and value, then each further tag and value after a blank,
    // every value after a blank: "<A=> 1 <B=> 2".
    void spacedLine(std::initializer_list<std::pair<const char *, QString>> pieces)
    {
        bool first = true;
        for (const auto &piece : pieces) {
            if (!first)
                text += QLatin1Char(' ');
            text += QLatin1String(piece.first) + QLatin1Char(' ') + piece.second;
            first = false;
        }
        text += QLatin1Char('\n');
    }
    void rangeLine(const char *tag, double value, const char *maxTag, double maximum)
    {
        text += QLatin1String(tag) + d4(value) + QLatin1Char(' ') + QLatin1String(maxTag)
                + QLatin1Char(' ') + d4(maximum) + QLatin1Char('\n');
    }
    void scoreLines(const char *const *tags, int count, const QVector<short> &scores,
                    const QVector<QString> &remarks)
    {
        // Lists shorter than the count give 0 and an empty remark for the absent entries. The
        // three texts go into one arg() call, which fills all markers in a single pass, so a
        // remark that holds "%1" is left alone. Score 7 with the remark "good" gives
        // "<Candle-score=> 7 - good ".
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("%1 %2 - %3 \n")
                        .arg(QLatin1String(tags[i]), QString::number(scores.value(i)), remarks.value(i));
    }
};

// Writes the sections in a fixed order, empty fields included, so each tag is present even when it
// has no value. The heading with the name has to come first, because workingText() cuts off
// everything up to the second separator.
QString plainText(const RawMaterial &m, bool technical)
{
    Writer w;
    w.heading(m.Name);
    w.line("<Stock-Reference=>", m.StockRef6);
    w.line("<Production-Order=>", charText(m.ProductionOrder));
    // Sign, amount, " / " and unit, as in "$12.50 / kg". Reader::price() takes exactly these parts
    // away again, so a change of the layout has to be made in both places. A price of 0 leaves
    // only the amount out.
    w.text += QLatin1String("<Price=> ") + Singleton<Currency>::instance()->displayedSign()
              + displayedPrice(m.ArtPrice) + QLatin1String(" / ")
              + Singleton<MeasureUnits>::instance()->displayedAbbreviation() + QLatin1Char('\n');

    w.section(SynonymsTitle);
    w.line("<Synonyms=>", m.Synonyms);
    w.line("<Contains=>", m.Contains);
    w.line("<Occurs-in=>", m.OccursIn);

    w.section(OdourTitle);
    w.line("<Odour=>", m.OdourDescription);
    w.line("<Relative-odour-impact=>", d2(m.Impact));
    w.line("<Odour-life-in-hours=>", d2(m.ClassHr));
    w.line("<Evaporation-Note=>", m.T_N);

    w.section(ClassificationTitle);
    w.line("<Brief-description=>", m.BriefDescription);
    w.line("<Function-in-odour=>", m.ClassFunction);
    w.line("<Vapour-pressure=>", g6(m.ClassVap));
    w.line("<Odosets-Sub-class=>", m.ClassSubClass);
    w.line("<Odosets-Abbreviation=>", m.CLass2);
    // This tag has no "=" before its bracket; fromTaggedText() asks for it in the same spelling.
    w.line("<Odoset>", m.Class.value().toString());

    w.section(StabilityTitle);
    w.line("<Heat=>", m.Heat);
    w.line("<Discolouration=>", m.DisColour);
    w.text += QLatin1String("<Minimum-pH=>") + g6(m.pHMin) + QLatin1String("  <to-Maximum-pH=>")
              + g6(m.pHMax) + QLatin1Char('\n');

    w.section(PerfumeUseTitle);
    w.line("<Perfume-Uses=>", m.PerfumeUses);
    w.line("<Blends-well-with=>", m.BlendsWith);
    // The limits and the typical value share a line, and each has its own tag, so they are read
    // back one by one like values on lines of their own.
    w.spacedLine({ { "<perfume-use-levels-%=>", d2(m.DoseFraMin) },
                   { "<to-%=>", d2(m.DoseFraMax) },
                   { "<typical-%=>", d2(m.ClassFra) } });

    w.section(PerfumePerformanceTitle);
    w.scoreLines(PerfumeScoreTags, RawMaterial::PerfumeApplicationCount, m.Perfume, m.RemarkFra);

    w.section(FlavourUseTitle);
    w.line("<Flavour-Uses=>", m.FlavourUses);
    w.spacedLine({ { "<Flavour-use-levels-ppm=>", d2(m.DoseFlaMin) },
                   { "<to-ppm=>", d2(m.DoseFlaMax) },
                   { "<typical-ppm=>", d2(m.ClassFla) } });

    w.section(FlavourPerformanceTitle);
    w.scoreLines(FlavourScoreTags, RawMaterial::FlavourApplicationCount, m.Flavour, m.RemarkFla);

    w.section(AromatherapyTitle);
    w.line("<Therapy-uses=>", m.TherapyUses);
    w.line("<Therapy-Safety=>", m.TherapySafety);
    w.line("<Therapy-Actions=>", m.TherapyActions);
    w.line("<Therapy-Notes=>", m.TherapyNotes);

    w.section(PhysicalTitle);
    w.line("<Physical-State=>", m.State);
    w.line("<Molecular-Formula=>", m.MolFormula);
    w.line("<MW=>", d4(m.MW));
    w.rangeLine("<SG=>", m.SG, "<to-Maximum-SG=>", m.SGMax);
    w.rangeLine("<Refractive-Index-RI=>", m.RI, "<to-Maximum-RI=>", m.RIMax);
    w.rangeLine("<Optical-Rotation-OR=>", m.Rotat, "<to-Maximum-OR=>", m.RotatMax);
    w.rangeLine("<Flash-Point-FP=>", m.FP, "<to-Maximum-FP=>", m.FPMax);
    w.rangeLine("<Melting-Point-MP=>", m.MP, "<to-Maximum-MP=>", m.MPMax);
    w.rangeLine("<Boiling-Point-BP=>", m.BP, "<to-Maximum-BP=>", m.BPMax);

    w.section(SolubilityTitle);
    w.line("<Water=>", g6(m.SolWater));
    w.line("<Ethanol=>", g6(m.SolEtOH));
    w.line("<PG=>", g6(m.SolPG));
    w.line("<Fixed-oil=>", g6(m.SolFixOil));
    w.line("<DPG=>", g6(m.SolDPG));
    w.line("<BB=>", g6(m.SolBB));
    w.line("<BA=>", g6(m.SolBA));
    w.line("<DEP=>", g6(m.SolDEP));

    w.section(ChromatographyTitle);
    w.spacedLine({ { "<GC-Polar-p1=>", g6(m.RtPolar1) },
                   { "<p2=>", g6(m.RtPolar2) },
                   { "<p3=>", g6(m.RtPolar3) },
                   { "<p4=>", g6(m.RtPolar4) } });
    w.spacedLine({ { "<GC-Non-Polar-n1=>", g6(m.RtNonPolar1) },
                   { "<n2=>", g6(m.RtNonPolar2) },
                   { "<n3=>", g6(m.RtNonPolar3) },
                   { "<n4=>", g6(m.RtNonPolar4) } });
    w.spacedLine({ { "<MS-Peaks-ms1=>", QString::number(m.Ms1) },
                   { "<ms2=>", QString::number(m.Ms2) },
                   { "<ms3=>", QString::number(m.Ms3) },
                   { "<ms4=>", QString::number(m.Ms4) },
                   { "<ms5=>", QString::number(m.Ms5) } });

    w.section(RegulatoryTitle);
    w.line("<CAS No.=>", m.CasNo);
    w.line("<Tarif-H.Ref.=>", m.Tarif);
    w.line("<Natural=>", m.NaTid);
    w.line("<IFRA=>", m.IFRA);
    w.line("<RIFM=>", charText(m.RIFM));
    w.line("<CoE=>", m.CoE);
    w.line("<EEC=>", charText(m.EEC));
    w.line("<FDA=>", m.FDA);
    w.line("<FEMA=>", m.FEMA);
    w.line("<FCC=>", charText(m.FCC));
    w.line("<Safety=>", m.Safty);

    w.section(SuppliersTitle);
    w.line("<Suppliers=>", m.Suppliers);
    w.section(ReferencesTitle);
    w.line("<References=>", m.Refer);
    w.section(NotesTitle);
    w.line("<Notes=>", m.GNotes);

    // Record numbers, database codes and the like are written only on request. They come last, so
    // the rest of the text is the same with and without them.
    if (technical) {
        w.section(HiddenTitle);
        w.line("<Picture-File=>", m.PicNo);
        w.line("<Remarks-File=>", m.RemarksFile);
        w.line("<Unique-Reference=>", m.UniqueRef);
        w.line("<Solute-Rec=>", QString::number(m.SoluteRec));
        w.line("<Solute-Percent=>", g6(m.SolutePercent));
        w.line("<Diluent-Rec=>", QString::number(m.DiluentRec));
        w.line("<User-Database=>", QString::number(m.DBaseUser));
        w.line("<Extra-Database1=>", QString::number(m.DBaseExp1));
        w.line("<Extra-Database2=>", QString::number(m.DBaseExp2));
        w.line("<Extra-DCCode=>", QString::number(m.DcCode));
        // Only the amount is written, without sign or unit. Reader::price() reads this form too,
        // as it removes those parts only where they occur.
        w.line("<KVPrice=>", displayedPrice(m.KVPrice));
        w.line("<Spare-String=>", m.Spare);
    }
    return w.text;
}

// Without this a browser would take "<Synonyms=>" for an unknown element and hide it. The order of
// the two replacements does not matter, since neither entity contains a bracket.
QString escapedBrackets(QString text)
{
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

QString htmlText(const RawMaterial &m, const QString &plain)
{
    // The head is real markup, so it is joined only after the plain text has been escaped; the
    // name needs escaping of its own here.
    const QString head = QLatin1String("<html><head><meta content=\"Brelvik\" name=\"GENERATOR\">\n<title>")
                         + translated("The Brelvik") + QLatin1String(" - ") + m.Name.value().toHtmlEscaped()
                         + QLatin1String("</title></head><body>\n<a name=\"Top\"></a>\n");
    QString document = head + escapedBrackets(plain);

    // Sections are looked for behind the heading, so that a material named
    // like a section does not take its anchor.
    const int bodyStart = head.size() + escapedBrackets(sectionSeparator + m.Name + QLatin1Char('\n')).size();
    // For a material named "Odour" the search starts 40 + 5 + 1 = 46 characters behind the head,
    // past the name and its line end. The name is measured in its escaped form, the one that
    // stands in the document. Anchors are inserted at or behind that point, so the start stays
    // valid for the entries that follow.
    for (const Anchor &anchor : Anchors) {
        const int at = document.indexOf(sectionSeparator + escapedBrackets(translated(anchor.title)), bodyStart);
        // A title that is not found is passed over, and the document merely lacks that anchor.
        if (at >= 0)
            document.insert(at, QStringLiteral("<a name=\"%1\"></a>\n").arg(QLatin1String(anchor.name)));
    }
    document += QLatin1String("</body></html>\n");
    // Has to be the last step: the separators searched for above contain line ends. It also turns
    // the line ends of the head and of the anchors into <br>.
    document.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return document;
}

// Reads the tagged values out of the working text, each tag and value being
// removed as it is read.
class Reader
{
public:
    // Takes a copy of its own, because reading uses the text up; the caller's string is not
    // touched.
    explicit Reader(QString text)
        : m_text(std::move(text))
    {
    }

    // Passes the member itself, so the text shrinks with each call and a tag is meant to be asked
    // for once.
    QString text(const char *tag) { return takeTaggedSection(QLatin1String(tag), m_text); }
    // An empty field is a blank, save for a record that held no code (0 or
    // a blank, both written as nothing), which keeps what it held.
    char character(const char *tag, char held)
    {
        const char code = taggedSectionChar(QLatin1String(tag), m_text);
        return code == ' ' && held == '\0' ? held : code;
    }
    double real(const char *tag)
    {
        bool ok = false;
        // An empty or unreadable number becomes 0 and raises no error, so a mistyped value cannot
        // be told from a real 0 afterwards.
        const double value = text(tag).toDouble(&ok);
        return ok ? value : 0.0;
    }
    int int32(const char *tag)
    {
        bool ok = false;
        const int value = text(tag).toInt(&ok);
        return ok ? value : 0;
    }
    short int16(const char *tag)
    {
        bool ok = false;
        // toShort() also fails for numbers outside the range of a short, so 40000 becomes 0 and is
        // not wrapped to a negative value.
        const short value = text(tag).toShort(&ok);
        return ok ? value : short(0);
    }
    // A price shown in the displayed currency and unit, in the stored ones,
    // kept to four decimals.
    double price(const char *tag)
    {
        // "$12.50 / kg" loses the sign, then " / ", then the unit, and "12.50" is left. The
        // settings in force at the time of reading count: with another sign, "$" would stay in the
        // value, the conversion would fail and the price would be 0.
        QString value = text(tag);
        const QString sign = Singleton<Currency>::instance()->displayedSign();
        const QString unit = Singleton<MeasureUnits>::instance()->displayedAbbreviation();
        if (!sign.isEmpty())
            value.remove(sign, Qt::CaseSensitive);
        value.remove(QLatin1String(" / "), Qt::CaseSensitive);
        if (!unit.isEmpty())
            value.remove(unit, Qt::CaseSensitive);
        bool ok = false;
        const double shown = value.trimmed().toDouble(&ok);
        if (!ok)
            return 0.0;
        const double stored = Singleton<Currency>::instance()->toStoredPrice(shown);
        // Going to text and back rounds to four decimals: 12.345678 is stored as 12.3457.
        return stored == 0.0 ? 0.0 : QString::number(stored, 'f', 4).toDouble();
    }
    // "<Tag=> 7 - remark ": the score before the first '-', the remark after
    // it (which may hold dashes of its own); an empty remark reads as 15 blanks.
    void score(const char *tag, short *score, QString *remark)
    {
        // "7 - good - stable" is split at its first dash into the score 7 and the remark "good -
        // stable". Without a dash the whole value is taken as the score and the remark counts as
        // empty.
        const QString value = text(tag);
        const int dash = value.indexOf(QLatin1Char('-'));
        bool ok = false;
        *score = (dash < 0 ? value : value.left(dash)).trimmed().toShort(&ok);
        // Text that is no number before the dash gives the score 0, but the remark is still kept.
        if (!ok)
            *score = 0;
        *remark = dash < 0 ? QString() : value.mid(dash + 1).trimmed();
        if (remark->isEmpty())
            *remark = QString(15, QLatin1Char(' '));
    }
    // Reads the scores and remarks into a material's score and remark lists,
    // which are first grown to `count` entries.
    template <class ScoreField, class RemarkField>
    void scores(const char *const *tags, int count, ScoreField &scoreField, RemarkField &remarkField)
    {
        // Works on copies and assigns the whole lists back at the end, so the fields change once
        // and not entry by entry.
        QVector<short> scores = scoreField;
        QVector<QString> remarks = remarkField;
        // Lists are only ever grown, never cut: entries beyond the count keep what they held, and
        // new entries start as 0 or an empty text.
        if (scores.size() < count)
            scores.resize(count);
        if (remarks.size() < count)
            remarks.resize(count);
        for (int i = 0; i < count; ++i)
            score(tags[i], &scores[i], &remarks[i]);
        scoreField = scores;
        remarkField = remarks;
    }

private:
    QString m_text;
};

// The working text: the heading cut off (up to the run of '=' left of the
// second separator), then every line end a blank, so that the lines of a
// value read back joined by a blank.
QString workingText(const QString &text)
{
    QString working = text;
    // The text begins with a separator. Starting at 3 leaves only 36 of its equals signs, too few
    // for a match, so the second one is found. With the name "Rose" it lies at 40 + 4 + 1 = 45. If
    // there is no second separator, the text stays whole.
    const int separator = working.indexOf(sectionSeparator, 3, Qt::CaseSensitive);
    if (separator >= 0)
        working.remove(0, separator + 2);
    // The pair has to go first, or each Windows line end would leave two blanks in place of one.
    working.replace(QLatin1String("\r\n"), QLatin1String(" "));
    working.replace(QLatin1Char('\n'), QLatin1Char(' '));
    working.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return working;
}

} // namespace

// The HTML form is for display: its tags are escaped, so only the plain form carries them as
// fromTaggedText() looks for them.
QString toTaggedText(const RawMaterial &material, bool html, bool technical)
{
    const QString plain = plainText(material, technical);
    return html ? htmlText(material, plain) : plain;
}

// Overwrites the fields of an existing material one by one. The name is not among them, because
// workingText() cuts the heading off; it keeps the value it had.
void fromTaggedText(RawMaterial &m, const QString &text)
{
    Reader r(workingText(text));

    m.StockRef6 = r.text("<Stock-Reference=>");
    // The code held so far is handed in and read before the assignment, which lets character()
    // leave a record without a code unchanged.
    m.ProductionOrder = r.character("<Production-Order=>", m.ProductionOrder);
    m.ArtPrice = r.price("<Price=>");
    m.Synonyms = r.text("<Synonyms=>");
    m.Contains = r.text("<Contains=>");
    m.Suppliers = r.text("<Suppliers=>");
    m.OdourDescription = r.text("<Odour=>");
    m.PerfumeUses = r.text("<Perfume-Uses=>");
    m.FlavourUses = r.text("<Flavour-Uses=>");
    m.OccursIn = r.text("<Occurs-in=>");
    m.BlendsWith = r.text("<Blends-well-with=>");
    m.Impact = r.real("<Relative-odour-impact=>");
    m.ClassHr = r.real("<Odour-life-in-hours=>");
    m.T_N = r.text("<Evaporation-Note=>");
    m.BriefDescription = r.text("<Brief-description=>");
    m.ClassFunction = r.text("<Function-in-odour=>");
    m.ClassVap = r.real("<Vapour-pressure=>");
    m.ClassSubClass = r.text("<Odosets-Sub-class=>");
    m.CLass2 = r.text("<Odosets-Abbreviation=>");
    // The counterpart of the toString() call in plainText(); the profile is rebuilt from the
    // single text behind its tag.
    m.Class = Odosets::fromString(r.text("<Odoset>"), true);
    m.Heat = r.text("<Heat=>");
    m.DisColour = r.text("<Discolouration=>");
    m.pHMin = r.real("<Minimum-pH=>");
    m.pHMax = r.real("<to-Maximum-pH=>");
    m.DoseFraMin = r.real("<perfume-use-levels-%=>");
    m.DoseFraMax = r.real("<to-%=>");
    m.ClassFra = r.real("<typical-%=>");

    // Reads 20 or so lines in the order of the shared tag table, the same table plainText() writes
    // them from.
    r.scores(PerfumeScoreTags, RawMaterial::PerfumeApplicationCount, m.Perfume, m.RemarkFra);

    m.DoseFlaMin = r.real("<Flavour-use-levels-ppm=>");
    m.DoseFlaMax = r.real("<to-ppm=>");
    m.ClassFla = r.real("<typical-ppm=>");

    r.scores(FlavourScoreTags, RawMaterial::FlavourApplicationCount, m.Flavour, m.RemarkFla);

    m.TherapyUses = r.text("<Therapy-uses=>");
    m.TherapySafety = r.text("<Therapy-Safety=>");
    m.TherapyActions = r.text("<Therapy-Actions=>");
    m.TherapyNotes = r.text("<Therapy-Notes=>");
    m.State = r.text("<Physical-state=>");
    m.MolFormula = r.text("<Molecular-Formula=>");
    m.MW = r.real("<MW=>");
    m.SG = r.real("<SG=>");
    m.SGMax = r.real("<to-Maximum-SG=>");
    m.RI = r.real("<Refractive-Index-RI=>");
    m.RIMax = r.real("<to-Maximum-RI=>");
    m.Rotat = r.real("<Optical-Rotation-OR=>");
    m.RotatMax = r.real("<to-Maximum-OR=>");
    m.FP = r.real("<Flash-Point-FP=>");
    m.FPMax = r.real("<to-Maximum-FP=>");
    m.MP = r.real("<Melting-Point-MP=>");
    m.MPMax = r.real("<to-Maximum-MP=>");
    m.BP = r.real("<Boiling-Point-BP=>");
    m.BPMax = r.real("<to-Maximum-BP=>");
    m.SolWater = r.real("<Water=>");
    m.SolEtOH = r.real("<Ethanol=>");
    // The opening bracket is part of each tag, so a search for "<PG=>" cannot end up inside
    // "<DPG=>".
    m.SolPG = r.real("<PG=>");
    m.SolFixOil = r.real("<Fixed-oil=>");
    m.SolDPG = r.real("<DPG=>");
    m.SolBB = r.real("<BB=>");
    m.SolBA = r.real("<BA=>");
    m.SolDEP = r.real("<DEP=>");
    m.RtPolar1 = r.real("<GC-Polar-p1=>");
    m.RtPolar2 = r.real("<p2=>");
    m.RtPolar3 = r.real("<p3=>");
    m.RtPolar4 = r.real("<p4=>");
    m.RtNonPolar1 = r.real("<GC-Non-Polar-n1=>");
    m.RtNonPolar2 = r.real("<n2=>");
    m.RtNonPolar3 = r.real("<n3=>");
    m.RtNonPolar4 = r.real("<n4=>");
    // The peaks are read as whole numbers, so a value typed with decimals, such as 43.5, is not
    // accepted and becomes 0.
    m.Ms1 = r.int16("<MS-Peaks-ms1=>");
    m.Ms2 = r.int16("<ms2=>");
    m.Ms3 = r.int16("<ms3=>");
    m.Ms4 = r.int16("<ms4=>");
    m.Ms5 = r.int16("<ms5=>");
    m.CasNo = r.text("<CAS No.=>");
    m.Tarif = r.text("<Tarif-H.Ref.=>");
    m.NaTid = r.text("<Natural=>");
    m.IFRA = r.text("<IFRA=>");
    m.RIFM = r.character("<RIFM=>", m.RIFM);
    m.CoE = r.text("<CoE=>");
    m.EEC = r.character("<EEC=>", m.EEC);
    m.FDA = r.text("<FDA=>");
    m.FEMA = r.text("<FEMA=>");
    m.FCC = r.character("<FCC=>", m.FCC);
    m.Safty = r.text("<Safety=>");
    m.Refer = r.text("<References=>");
    m.GNotes = r.text("<Notes=>");

    // Not taken from the text: reading stamps the material with the present local time.
    m.CreatedNow = QDateTime::currentDateTime();

    // From here on the tags are those that plainText() writes only with `technical` set. The
    // assignments are made in any case, so a text meant to carry these fields over has to be a
    // technical one.
    m.PicNo = r.text("<Picture-File=>");
    m.RemarksFile = r.text("<Remarks-File=>");
    m.UniqueRef = r.text("<Unique-Reference=>");
    m.SoluteRec = r.int32("<Solute-Rec=>");
    m.SolutePercent = r.real("<Solute-Percent=>");
    m.DiluentRec = r.int32("<Diluent-Rec=>");
    m.DBaseUser = r.int16("<User-Database=>");
    m.DBaseExp1 = r.int16("<Extra-Database1=>");
    m.DBaseExp2 = r.int16("<Extra-Database2=>");
    m.DcCode = r.int16("<Extra-DCCode=>");
    m.KVPrice = r.price("<KVPrice=>");
    m.Spare = r.text("<Spare-String=>");
}
