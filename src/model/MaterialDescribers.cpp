/*
 * Turns the coded fields of a material into readable text, plus a picture number. Fixed tables
 * hold the untranslated phrases, and small helpers check a letter or number before it becomes an
 * index; the phrase is translated only when it is looked up. Codes that match no table entry give
 * an empty text, a default or the stored text, depending on the function. The application
 * functions share one pattern: the kind picks the perfume or flavour vectors, which may be shorter
 * than the number of applications. Nothing here changes the material.
 */
#include "MaterialDescribers.h"
#include "Conversions.h"

#include "RawMaterial.h"

#include <QCoreApplication>

namespace {

// Phrases of the main class letter (upper case) and of the second class
// letter (lower case), indexed by letter - 'A'.
const char *const MainClassPhrases[26] = {
    QT_TRANSLATE_NOOP("QObject", "Fatty "),
    QT_TRANSLATE_NOOP("QObject", "Cooling "),
    QT_TRANSLATE_NOOP("QObject", "Citrus "),
    QT_TRANSLATE_NOOP("QObject", "Milky "),
    QT_TRANSLATE_NOOP("QObject", "Edible "),
    QT_TRANSLATE_NOOP("QObject", "Fruity "),
    QT_TRANSLATE_NOOP("QObject", "Green "),
    QT_TRANSLATE_NOOP("QObject", "Herbal "),
    QT_TRANSLATE_NOOP("QObject", "Iris "),
    QT_TRANSLATE_NOOP("QObject", "Jasmin "),
    QT_TRANSLATE_NOOP("QObject", "Conifer "),
    QT_TRANSLATE_NOOP("QObject", "Light Floral "),
    QT_TRANSLATE_NOOP("QObject", "Lily of the Valley "),
    nullptr, // N has no phrase of its own
    QT_TRANSLATE_NOOP("QObject", "Aromatic Orchid "),
    QT_TRANSLATE_NOOP("QObject", "Phenolic "),
    QT_TRANSLATE_NOOP("QObject", "Balsamic "),
    QT_TRANSLATE_NOOP("QObject", "Rosey "),
    QT_TRANSLATE_NOOP("QObject", "Spicy "),
    QT_TRANSLATE_NOOP("QObject", "Smoky "),
    QT_TRANSLATE_NOOP("QObject", "Animalic "),
    QT_TRANSLATE_NOOP("QObject", "Sweet Vanillic "),
    QT_TRANSLATE_NOOP("QObject", "Woody "),
    QT_TRANSLATE_NOOP("QObject", "Musky "),
    QT_TRANSLATE_NOOP("QObject", "Mossy "),
    QT_TRANSLATE_NOOP("QObject", "Almost odourless "),
};

// Unlike the main table, this one has an entry for each letter, 'n' included.
const char *const SecondClassPhrases[26] = {
    QT_TRANSLATE_NOOP("QObject", "fatty note "),
    QT_TRANSLATE_NOOP("QObject", "cool note "),
    QT_TRANSLATE_NOOP("QObject", "citrus note "),
    QT_TRANSLATE_NOOP("QObject", "dairy note "),
    QT_TRANSLATE_NOOP("QObject", "edible note "),
    QT_TRANSLATE_NOOP("QObject", "fruit note "),
    QT_TRANSLATE_NOOP("QObject", "green note "),
    QT_TRANSLATE_NOOP("QObject", "herbal note "),
    QT_TRANSLATE_NOOP("QObject", "ionone note "),
    QT_TRANSLATE_NOOP("QObject", "jasmin note "),
    QT_TRANSLATE_NOOP("QObject", "piney note "),
    QT_TRANSLATE_NOOP("QObject", "light floral note "),
    QT_TRANSLATE_NOOP("QObject", "lily note "),
    QT_TRANSLATE_NOOP("QObject", "heavy sweet floral note "),
    QT_TRANSLATE_NOOP("QObject", "aromatic note "),
    QT_TRANSLATE_NOOP("QObject", "phenolic note "),
    QT_TRANSLATE_NOOP("QObject", "balsamic note "),
    QT_TRANSLATE_NOOP("QObject", "rose note "),
    QT_TRANSLATE_NOOP("QObject", "spice note "),
    QT_TRANSLATE_NOOP("QObject", "smoky note "),
    QT_TRANSLATE_NOOP("QObject", "animal note "),
    QT_TRANSLATE_NOOP("QObject", "sweet vanillic note "),
    QT_TRANSLATE_NOOP("QObject", "woody note "),
    QT_TRANSLATE_NOOP("QObject", "musky "),
    QT_TRANSLATE_NOOP("QObject", "earthy note "),
    QT_TRANSLATE_NOOP("QObject", "mild note "),
};

// Phrases of the function letters, as third and as last character of a code.
struct FunctionPhrase
{
    // Compared exactly, so a lower-case letter finds no phrase.
    char letter;
    // Follows the class phrases, which end in a blank, and so needs no separator of its own.
    const char *third;
    // Brings its own leading separator, since it may follow a third-character phrase that ends
    // without a blank.
    const char *last;
};

// 'Z' has no row, so it gives no phrase here although MaterialClass::functionWord() knows it. The
// letters are distinct, so the order of rows has no effect.
const FunctionPhrase FunctionPhrases[] = {
    { 'M', QT_TRANSLATE_NOOP("QObject", "used as a modifier"),
      QT_TRANSLATE_NOOP("QObject", ", modifier ") },
    { 'K', QT_TRANSLATE_NOOP("QObject", "with chemical character"),
      QT_TRANSLATE_NOOP("QObject", " & chemical character ") },
    { 'F', QT_TRANSLATE_NOOP("QObject", "used as a floraliser"),
      QT_TRANSLATE_NOOP("QObject", ", floraliser ") },
    { 'X', QT_TRANSLATE_NOOP("QObject", "used as a fixative"),
      QT_TRANSLATE_NOOP("QObject", ", fixative ") },
    { 'B', QT_TRANSLATE_NOOP("QObject", "used as a blender"),
      QT_TRANSLATE_NOOP("QObject", ", blender ") },
    { 'S', QT_TRANSLATE_NOOP("QObject", "used as a solvent"),
      QT_TRANSLATE_NOOP("QObject", ", solvent ") },
    { 'T', QT_TRANSLATE_NOOP("QObject", "used as a top note"),
      QT_TRANSLATE_NOOP("QObject", ", top note ") },
};

// Indexed directly by a score of 0 to 9; applicationRemark() checks that range first.
const char *const GradeTexts[10] = {
    QT_TRANSLATE_NOOP("QObject", "XX Not recommended for use"),
    QT_TRANSLATE_NOOP("QObject", "Major problems"),
    QT_TRANSLATE_NOOP("QObject", "Stability problems"),
    QT_TRANSLATE_NOOP("QObject", "Discoloration problems"),
    QT_TRANSLATE_NOOP("QObject", "Slight stability problems"),
    QT_TRANSLATE_NOOP("QObject", "Mediocre performance"),
    QT_TRANSLATE_NOOP("QObject", "Fair performance"),
    QT_TRANSLATE_NOOP("QObject", "Reasonable performance"),
    QT_TRANSLATE_NOOP("QObject", "Good performance"),
    QT_TRANSLATE_NOOP("QObject", "Very good performance"),
};

// Indexed by origin code minus 1, so the order of the entries is the meaning of codes 1 to 5.
const char *const OriginTexts[5] = {
    QT_TRANSLATE_NOOP("QObject",
                      "Natural (produced by physical processes only such as "
                      "distillation, expression or extraction"),
    QT_TRANSLATE_NOOP("QObject", "Nature Identical (may be of synthetic origin unless specified)"),
    QT_TRANSLATE_NOOP("QObject", "Synthetic origin"),
    QT_TRANSLATE_NOOP("QObject",
                      "Nature Identical (may be synthetic) but not found in human foodstuff"),
    QT_TRANSLATE_NOOP("QObject", "Mixed compound"),
};

// A class letter looked up in one of the 26-entry tables; exact and
// case-sensitive against `first` ('A' or 'a').
QString classPhrase(const char *const table[26], QChar c, char first)
{
    // The subtraction is done in int, so characters below `first` come out negative and are
    // refused: 'c' against 'a' gives 2, but 'C' against 'a' gives -30. The null check covers the
    // main class 'N'.
    const int index = c.unicode() - first;
    if (index < 0 || index >= 26 || !table[index])
        return QString();
    return translated(table[index]);
}

QString functionPhrase(QChar c, bool asThird)
{
    for (const FunctionPhrase &phrase : FunctionPhrases) {
        if (c == QLatin1Char(phrase.letter))
            return translated(asThird ? phrase.third : phrase.last);
    }
    return QString();
}

// A whole decimal number, white space around it allowed.
bool readInteger(const QString &text, int *value)
{
    // The whole trimmed text has to be a number: " 12 " reads as 12, while "12a" fails. On failure
    // *value is set to 0, so callers must test the result first.
    bool ok = false;
    *value = text.trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

namespace MaterialDescribers {

QString odourSummary(const QString &code)
{
    const int size = code.size();
    // The code is used without changing its case, because case is what separates a main class from
    // a second class. The size checks keep at() within range for short codes.
    const QString phrase1 = size >= 1 ? classPhrase(MainClassPhrases, code.at(0), 'A') : QString();
    QString phrase2 = size >= 2 ? classPhrase(SecondClassPhrases, code.at(1), 'a') : QString();
    const QString phrase3 = size >= 3 ? functionPhrase(code.at(2), true) : QString();
    QString phrase4;
    // The last character is skipped when it equals the third, which keeps a three-character code,
    // or one like "RoMM", from naming its function twice.
    if (size >= 1 && (size < 3 || code.at(size - 1) != code.at(2)))
        phrase4 = functionPhrase(code.at(size - 1), false);

    // A second class that merely repeats the first reads "note ".
    if (phrase2.left(4).toUpper() == phrase1.left(4).toUpper())
        phrase2 = translated(QT_TRANSLATE_NOOP("QObject", "note "));

    // The phrases carry their own blanks and commas, so they are joined directly. Untranslated,
    // "RoMX" gives "Rosey aromatic note used as a modifier, fixative ", and "Cc" gives "Citrus
    // note " because both class phrases start with the same four letters.
    return phrase1 + phrase2 + phrase3 + phrase4;
}

QString odourSummary(const RawMaterial &material)
{
    // The cast unwraps the property to a QString, which selects the overload that takes a code.
    return odourSummary(static_cast<const QString &>(material.CLass2));
}

QString stockCode(const RawMaterial &material)
{
    const QString &sku = material.SKU;
    const QString &stockRef = material.StockRef6;
    QString code;
    // The SKU is preferred, but an asterisk in the stock reference must not get lost: SKU "A7"
    // with reference "R1234*" gives "A7*". An SKU that has its own asterisk is taken as it is.
    if (sku.isEmpty())
        code = stockRef;
    else if (!stockRef.contains(QLatin1Char('*')) || sku.contains(QLatin1Char('*')))
        code = sku;
    else
        code = sku + QLatin1Char('*');
    // A double asterisk can come only from the stored texts, as the branch above appends one only
    // to an SKU without any.
    code.replace(QLatin1String("**"), QLatin1String("*"));
    return code;
}

QVector<short> applicationScores(const RawMaterial &material, int kind)
{
    // The vector is handed out at its stored length, so readers need value() with a default rather
    // than at().
    if (kind == PerfumeKind)
        return material.Perfume;
    if (kind == FlavourKind)
        return material.Flavour;
    return QVector<short>();
}

bool hasApplicationScores(const RawMaterial &material, int kind)
{
    // Other kinds have to leave here, since the choices below would treat them as flavour.
    if (kind != PerfumeKind && kind != FlavourKind)
        return false;
    const QVector<short> &scores = kind == PerfumeKind ? material.Perfume : material.Flavour;
    const int applications = kind == PerfumeKind ? PerfumeApplications : FlavourApplications;
    // Bounded by both lengths: missing scores count as 0, and scores past the last application are
    // ignored.
    for (int i = 0; i < applications && i < scores.size(); ++i) {
        if (scores.at(i) != 0)
            return true;
    }
    return false;
}

QString applicationRemark(const RawMaterial &material, int kind, short index)
{
    if (index < 0)
        return QString();
    // From here on, a kind other than PerfumeKind is handled as flavour.
    const bool perfume = kind == PerfumeKind;
    if (index >= (perfume ? PerfumeApplications : FlavourApplications))
        return QString();

    const QVector<QString> &remarks = perfume ? material.RemarkFra : material.RemarkFla;
    const QVector<short> &scores = perfume ? material.Perfume : material.Flavour;

    // value() gives an empty text when the vector is too short. A remark of only white space
    // counts as none, so the grade is used instead.
    const QString remark = remarks.value(index).trimmed();
    if (!remark.isEmpty())
        return remark;
    // Without scores of the kind there is no grade to tell.
    if (!hasApplicationScores(material, perfume ? PerfumeKind : FlavourKind))
        return QString();
    // Once the kind has some non-zero score, 0 is a grade like the others: with scores 0 and 7,
    // index 0 gives "XX Not recommended for use" and index 1 "Reasonable performance".
    const short score = scores.value(index, 0);
    if (score < 0 || score > 9)
        return QString();
    return translated(GradeTexts[score]);
}

QVector<QString> applicationLines(const RawMaterial &material, int kind)
{
    const QVector<short> scores = applicationScores(material, kind);
    const QVector<QString> &remarks = kind == PerfumeKind ? material.RemarkFra : material.RemarkFla;

    QVector<QString> lines;
    lines.reserve(PerfumeApplications);
    // The line count is PerfumeApplications for either kind. Positions without data are kept, as
    // "0 - ", so a line's position remains its application index.
    for (int i = 0; i < PerfumeApplications; ++i)
        lines.append(QString::number(scores.value(i, 0)) + QLatin1String(" - ") + remarks.value(i));
    return lines;
}

QString originText(const RawMaterial &material)
{
    const QString &origin = material.NaTid;
    int code = 0;
    // "2" gives the second text; a number outside 1 to 5, or text that is no number, is returned
    // exactly as stored.
    if (readInteger(origin, &code) && code >= 1 && code <= 5)
        return translated(OriginTexts[code - 1]);
    return origin;
}

QString ifraText(const RawMaterial &material)
{
    const QString &ifra = material.IFRA;
    // The dash stays for an empty field and for letters without a case below. The macro only marks
    // the texts for translation; the chosen one is translated once at the end.
    const char *text = QT_TRANSLATE_NOOP("QObject", "-");
    if (!ifra.isEmpty()) {
        // Only the first character decides, in either case, so whatever follows it has no effect.
        switch (ifra.at(0).toUpper().unicode()) {
        case 'P':
            text = QT_TRANSLATE_NOOP("QObject",
                                     "P -Prohibited from use in perfumes. Check IFRA "
                                     "website for latest recommendations.");
            break;
        case 'Q':
            text = QT_TRANSLATE_NOOP("QObject",
                                     "Q -Irritant should be mixed with a quenching agent (e.g an "
                                     "aldehyde with the corresponding alcohol. Check IFRA website "
                                     "for latest recommendations.");
            break;
        case 'R':
            text = QT_TRANSLATE_NOOP("QObject",
                                     "R -Restrictions on use. Please check IFRA website "
                                     "for latest recommendations.");
            break;
        case 'S':
            text = QT_TRANSLATE_NOOP("QObject",
                                     "S -Only special grades or qualities of this material should "
                                     "be used. Please check IFRA website for latest "
                                     "recommendations.");
            break;
        default:
            break;
        }
    }
    return translated(text);
}

QString solubilityText(const RawMaterial &material)
{
    // Each part ends in ", ", which the clean-up at the end relies on when it cuts two characters
    // and looks for the last comma.
    QString text;
    if (static_cast<double>(material.SolEtOH) > 0)
        text += translated(QT_TRANSLATE_NOOP("QObject", "Ethanol, "));
    if (static_cast<double>(material.SolFixOil) > 0)
        text += translated(QT_TRANSLATE_NOOP("QObject", "Fixed Oils, "));
    if (static_cast<double>(material.SolPG) > 0)
        text += translated(QT_TRANSLATE_NOOP("QObject", "Propylene Glycol, "));
    const double water = material.SolWater;
    // Water has two levels: 3 reads as slightly soluble, 5 and above as plain "Water", and 0 adds
    // nothing.
    if (water > 0 && water < 5)
        text += translated(QT_TRANSLATE_NOOP("QObject", "Slightly soluble in water, "));
    else if (water >= 5)
        text += translated(QT_TRANSLATE_NOOP("QObject", "Water, "));

    // With ethanol and fixed oils, "Ethanol, Fixed Oils, " is cut to "Ethanol, Fixed Oils" and
    // becomes "Ethanol and Fixed Oils". An empty text or a single entry has no comma left and
    // passes unchanged.
    text.chop(2);
    const int comma = text.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        text.replace(comma, 2, QLatin1String(" and "));
    return text;
}

int pictureNumber(const RawMaterial &material)
{
    int number = 0;
    // A readable number wins over the class code, even when it is 0 or negative.
    if (readInteger(material.PicNo, &number))
        return number;
    const QString &code = material.CLass2;
    if (code.isEmpty())
        return 101;
    // The numbers step by 10 per letter: 'A' (65) gives 110 and 'Z' (90) gives 360. The signed
    // cast makes characters above 127 come out the same on platforms where plain char is unsigned.
    const signed char latin1 = static_cast<signed char>(code.at(0).toUpper().toLatin1());
    return 10 * latin1 - 540;
}

} // namespace MaterialDescribers
