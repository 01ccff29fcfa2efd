/*
 * Stores 26 class values in a shared block and converts them to and from text, number arrays and
 * percentages. Constructors fill a new zeroed block, and a later write first detaches it from
 * other copies. Text is read into tokens, gathered per class, then rounded or scaled to whole
 * percentages that are corrected until they add up to 100. The word, description and colour tables
 * use the same index, letter minus 'A', so their order must stay in step.
 */
#include "Odosets.h"

#include "Conversions.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The macro only marks the words for translation; categoryName() looks up the translation on each
// call. Capitals inside a word are part of the lookup key, so changing one detaches it from its
// translation.
const char *const classWords[26] = {
    QT_TRANSLATE_NOOP("QObject", "aliFATic"), QT_TRANSLATE_NOOP("QObject", "iceBerg"),
    QT_TRANSLATE_NOOP("QObject", "Citrus"),   QT_TRANSLATE_NOOP("QObject", "Dairy"),
    QT_TRANSLATE_NOOP("QObject", "Edible"),   QT_TRANSLATE_NOOP("QObject", "Fruit"),
    QT_TRANSLATE_NOOP("QObject", "Green"),    QT_TRANSLATE_NOOP("QObject", "Herb"),
    QT_TRANSLATE_NOOP("QObject", "Iris"),     QT_TRANSLATE_NOOP("QObject", "Jasmin"),
    QT_TRANSLATE_NOOP("QObject", "Konifer"),  QT_TRANSLATE_NOOP("QObject", "Linalool"),
    QT_TRANSLATE_NOOP("QObject", "Muguet"),   QT_TRANSLATE_NOOP("QObject", "Narcotic"),
    QT_TRANSLATE_NOOP("QObject", "Orchid"),   QT_TRANSLATE_NOOP("QObject", "Phenol"),
    QT_TRANSLATE_NOOP("QObject", "Balsam"),   QT_TRANSLATE_NOOP("QObject", "Rose"),
    QT_TRANSLATE_NOOP("QObject", "Spice"),    QT_TRANSLATE_NOOP("QObject", "Smoke"),
    QT_TRANSLATE_NOOP("QObject", "Animal"),   QT_TRANSLATE_NOOP("QObject", "Vanilla"),
    QT_TRANSLATE_NOOP("QObject", "Wood"),     QT_TRANSLATE_NOOP("QObject", "Musk"),
    QT_TRANSLATE_NOOP("QObject", "Earthy"),   QT_TRANSLATE_NOOP("QObject", "Zolvent"),
};

const char *const descriptionTexts[26] = {
    QT_TRANSLATE_NOOP("QObject", "  A-Aldehydic/Fatty - alifatic alcohol and aldehyde like notes "),
    QT_TRANSLATE_NOOP("QObject", "  B-iceBerg - Cool cyclic terpenoid like notes "),
    QT_TRANSLATE_NOOP("QObject", "  C-Citrus/Sour - Terpene alcohol and aldehyde like notes "),
    QT_TRANSLATE_NOOP("QObject", "  D-Dairy/Milky Lactonic Buttery Butyrate like notes "),
    QT_TRANSLATE_NOOP("QObject",
                      "  E-Edible Vegetable, Nut, Meat, Fish like notes -S,N Compounds "),
    QT_TRANSLATE_NOOP("QObject", "  F-Fruity/Sweet and Sour - Ester like notes "),
    QT_TRANSLATE_NOOP("QObject", "  G-Green Grassy Hexenol, Leafy Galbanum like notes "),
    QT_TRANSLATE_NOOP("QObject", "  H-Herb neutral herb, not hot - terpenoid like notes "),
    QT_TRANSLATE_NOOP("QObject", "  I-Iris, Violet - Ionone like notes "),
    QT_TRANSLATE_NOOP("QObject", "  J-Jasmin fruity,narcotic,sweet floral like notes "),
    QT_TRANSLATE_NOOP("QObject", "  K-Konifer Pine/Pineneedle - cyclic terpenoid like notes "),
    QT_TRANSLATE_NOOP("QObject",
                      "  L-Light-floral-chemical - Linalool, metallic, chemical like notes "),
    QT_TRANSLATE_NOOP("QObject", "  M-Muguet-LilyOfTheValley - Fresh green flowery like notes "),
    QT_TRANSLATE_NOOP("QObject",
                      "  N-Nacotic Heavy sweet floral-Anthranilate, Benzoate like notes "),
    QT_TRANSLATE_NOOP("QObject", "  O-Orchid Salicylate like notes "),
    QT_TRANSLATE_NOOP("QObject", "  P-Phenol, medicinal or honey(phenyl acetate) like notes "),
    QT_TRANSLATE_NOOP(
        "QObject",
        "  Q-QueenOfTheOrient - Balsam, Oriental, Resin(polymerised terpene) like notes "),
    QT_TRANSLATE_NOOP("QObject", "  R-Rose Mid-floral rosey notes "),
    QT_TRANSLATE_NOOP("QObject",
                      "  S-Spice Hot - Benzenoid structures Eugenyl, Cinnamyl like notes "),
    QT_TRANSLATE_NOOP("QObject", "  T-Tar'n'Smoke - smokey, burnt like notes "),
    QT_TRANSLATE_NOOP("QObject", "  U-Urine Animal Fecal like notes "),
    QT_TRANSLATE_NOOP(
        "QObject", "  V-Vanillic Edible sweet notes - Vanillin, Heliotropin, Coumarin like notes "),
    QT_TRANSLATE_NOOP("QObject",
                      "  W-Woody Cedar,Sandal,Vetivert - C15 sesquiterpenoid like notes "),
    QT_TRANSLATE_NOOP("QObject", "  X-X Rated Sexy Musk (Nitro/Macro/Polycylic like notes) "),
    QT_TRANSLATE_NOOP("QObject", "  Y-Yeast Mossy Earthy Fungal Ozone Seaweed like notes "),
    QT_TRANSLATE_NOOP("QObject", "  Z-Zolvents - Solvent like notes and low odour materials "),
};

QVector<QString> makeDescriptions()
{
    QVector<QString> texts;
    texts.reserve(26);
    for (const char *text : descriptionTexts)
        texts.append(QCoreApplication::translate("QObject", text));
    return texts;
}

// One colour per class in letter order, written as 0xRRGGBB. QColor built from such a number
// ignores the alpha byte and is opaque.
QVector<QColor> makeColors()
{
    static const QRgb rgb[26] = {
        0x1414c8, 0x96fafa, 0xffff00, 0xffffcc, 0x879900, 0xff00c8, 0x32ff32, 0x1e6e32, 0xc8b4ff,
        0xffdc32, 0xf6dd9f, 0xf0f0f0, 0x32d296, 0xffb400, 0xcc00ff, 0x828282, 0xe64e23, 0xffdcf0,
        0xff1e1e, 0x321e1e, 0xbeaa3c, 0x9000ff, 0xbe641e, 0xe6e6d2, 0x646432, 0xfafafa,
    };
    QVector<QColor> colors;
    colors.reserve(26);
    for (QRgb value : rgb)
        colors.append(QColor(value));
    return colors;
}

// Whole numbers outside the 16-bit range are held at its ends; NaN reads as 0.
short toShort(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits are applied before the cast because converting a double outside the range of
    // short is undefined. For example, 40000 becomes 32767.
    value = std::max(value, double(std::numeric_limits<short>::min()));
    value = std::min(value, double(std::numeric_limits<short>::max()));
    return short(value);
}

} // namespace

const QVector<QString> Odosets::descriptions = makeDescriptions();
const QVector<QColor> Odosets::colors = makeColors();

Odosets::Odosets()
    : d(new OdosetsData)
{
}

// The caller must supply at least 26 elements, as no length is passed; the same holds for the
// other pointer constructors.
Odosets::Odosets(const double *values)
    : d(new OdosetsData)
{
    std::copy(values, values + 26, d->values);
}

Odosets::Odosets(const float *values)
    : d(new OdosetsData)
{
    for (int i = 0; i < 26; ++i)
        d->values[i] = double(values[i]);
}

Odosets::Odosets(const short *values)
    : d(new OdosetsData)
{
    for (int i = 0; i < 26; ++i)
        d->values[i] = double(values[i]);
}

Odosets::Odosets(const qint64 *values)
    : d(new OdosetsData)
{
    for (int i = 0; i < 26; ++i)
        d->values[i] = double(values[i]) / 10000.0;
}

Odosets::Odosets(const QVector<double> &values)
    : d(new OdosetsData)
{
    // A shorter vector fills only the leading classes, and the rest keep the zeros of the new
    // block.
    const int n = std::min(values.size(), 26);
    for (int i = 0; i < n; ++i)
        d->values[i] = values.at(i);
}

double Odosets::total() const
{
    double sum = 0.0;
    for (double value : d->values) {
        if (value > 0.0)
            sum += value;
    }
    return sum;
}

// Any nonzero value counts, negative ones too, so a profile can have a total() of 0 and still not
// be null.
bool Odosets::isNull() const
{
    for (double value : d->values) {
        if (value != 0.0)
            return false;
    }
    return true;
}

// Writing through the shared pointer detaches first, so other copies keep their values.
void Odosets::clear()
{
    std::fill(d->values, d->values + 26, 0.0);
}

void Odosets::normalize()
{
    // The sum is taken before any value changes, since each one is divided by the same total.
    // Values 1 and 3 become 25 and 75. Negative values are scaled by the same factor but do not
    // count in the sum.
    const double sum = total();
    // Written as a negation so that a NaN sum also leaves the profile alone.
    if (!(sum > 0.0))
        return;
    for (double &value : d->values)
        value = value * 100.0 / sum;
}

// Classes at or below 0 are left out, so an empty profile gives an empty text and negative values
// are not carried by this form.
QString Odosets::toString() const
{
    QString text;
    for (int i = 0; i < 26; ++i) {
        const double value = d->values[i];
        if (value > 0.0) {
            text += QLatin1Char(char('A' + i));
            text += QLatin1Char('=');
            // A whole number below a million reads the same in 'g' form, and
            // profiles of stored records hold whole numbers only.
            if (value < 1e6 && value == std::trunc(value))
                text += QString::number(qint64(value));
            else
                text += QString::number(value, 'g', 6);
            text += QLatin1Char(' ');
        }
    }
    return text;
}

Odosets Odosets::fromString(const QString &text, bool percent)
{
    static const QRegularExpression separators(QStringLiteral("[=\\s]"));
    // Equals signs and white space separate alike, so "Citrus=10 Rose=5" becomes CITRUS, 10, ROSE,
    // 5. Class and value are told apart by position alone.
    QStringList tokens = text.toUpper().split(separators, Qt::SkipEmptyParts);
    // A last class without a value gets 0, which completes the pair: "A=10 C" reads as A 10 and C
    // 0.
    if (tokens.size() % 2 != 0)
        tokens.append(QStringLiteral("0"));

    // The rounded values serve the plain result, while the unrounded ones are kept so that
    // percentages are not computed from rounded input.
    short whole[26] = {};
    double exact[26] = {};
    for (int i = 0; i + 1 < tokens.size(); i += 2) {
        const QString &classToken = tokens.at(i);
        // Empty parts were dropped by the split, so there is a first character to read.
        const char letter = classToken.toLocal8Bit().at(0);
        if (letter < 'A') {
            qWarning() << "Wrong value of Odoset: " << classToken;
            continue;
        }
        if (letter > 'Z')
            continue;
        // Text that is not a number converts to 0, so the class is kept as absent.
        double value = tokens.at(i + 1).toDouble();
        // One infinite or NaN value would spoil the sum by which all shares are divided.
        if (!std::isfinite(value))
            value = 0.0;
        const int index = letter - 'A';
        whole[index] = toShort(roundHalfUp(value));
        exact[index] = value;
    }
    // A class given twice holds its last value, and only that value counts
    // towards the sum.
    const double sum = std::accumulate(exact, exact + 26, 0.0);

    if (percent) {
        // Without a positive, finite sum there are no meaningful shares, and the result is an
        // empty profile.
        if (!(sum > 0.0) || !std::isfinite(sum))
            return Odosets();
        double scaled[26] = {};
        bool negative = false;
        int total = 0;
        for (int i = 0; i < 26; ++i) {
            scaled[i] = exact[i] / sum * 100.0;
            whole[i] = toShort(roundHalfUp(scaled[i]));
            // A tiny share would otherwise round to 0 and the class would disappear. For "A=1
            // B=999" the shares 0.1 and 99.9 become 1 and 100; the loop below then takes the
            // surplus point from B, giving 1 and 99.
            if (whole[i] == 0 && scaled[i] > 0.0)
                whole[i] = 1;
            negative = negative || exact[i] < 0.0;
            total += whole[i];
        }
        // Whole shares that sum to exactly 100 read back as they are, so a
        // profile written and read again stays the same. The rounding is
        // undone one point at a time where it moved a share the most (the
        // first class among equals); a positive share keeps at least 1.
        // Shares of a sum with negative values are left as they are.
        while (!negative && total != 100) {
            // Three equal classes have shares of 33.33, rounded to 33 with a total of 99. All
            // moved equally, so the first gains the point: 34, 33, 33. Each pass brings the total
            // one step nearer to 100, which ends the loop.
            int chosen = -1;
            double furthest = 0.0;
            for (int i = 0; i < 26; ++i) {
                if (!(scaled[i] > 0.0) || (total > 100 && whole[i] <= 1))
                    continue;
                // Positive when rounding went the way that must now be undone. An adjusted class
                // drops by 1 in this measure, so further points tend to go to other classes.
                const double moved = total > 100 ? whole[i] - scaled[i] : scaled[i] - whole[i];
                // The strict comparison keeps the first class among equals, and the test on chosen
                // accepts a first candidate even when its measure is negative.
                if (chosen < 0 || moved > furthest) {
                    chosen = i;
                    furthest = moved;
                }
            }
            // With no class left to adjust, the loop must stop, or it would run forever.
            if (chosen < 0)
                break;
            const int step = total > 100 ? -1 : 1;
            whole[chosen] = short(whole[chosen] + step);
            total += step;
        }
    }
    return Odosets(whole);
}

// Cuts decimals off instead of rounding, so 12.9 gives 12, and holds large values at the ends of
// short. The target needs room for 26 elements.
void Odosets::toShorts(short *values) const
{
    for (int i = 0; i < 26; ++i)
        values[i] = toShort(std::trunc(d->values[i]));
}

void Odosets::toFloats(float *values) const
{
    for (int i = 0; i < 26; ++i)
        values[i] = float(d->values[i]);
}

QString Odosets::categoryName(int index)
{
    // The range test guards the table read. The letter overload relies on it too: 'r' is 114 - 65
    // = 49 and gives an empty text.
    if (index < 0 || index >= 26)
        return QString();
    return QCoreApplication::translate("QObject", classWords[index]);
}

QString Odosets::categoryName(char letter)
{
    return categoryName(int(letter) - 'A');
}

void Odosets::dump() const
{
    const OdosetsData *data = d.constData();
    for (int i = 0; i < 26; ++i)
        qDebug() << char('A' + i) << ": " << data->values[i] << " ";
}

// Shows present classes only, on one line, whereas dump() prints all 26 including zeros.
QDebug operator<<(QDebug dbg, const Odosets &odosets)
{
    QString text;
    for (int i = 0; i < 26; ++i) {
        const double value = odosets[i];
        if (value > 0.0)
            text += QStringLiteral("%1=%2  ")
                        .arg(QLatin1Char(char('A' + i)))
                        .arg(QString::number(value, 'g', 6));
    }
    return dbg << text;
}
