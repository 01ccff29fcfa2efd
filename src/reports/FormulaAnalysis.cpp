/*
 * Derives cost, odour and application judgements from a formula's lines, each a material with an
 * amount. formulaTotals() supplies the quantity-weighted averages of odour life and impact;
 * describeFormulaOdour() feeds them to phaseNotes() and intensityWord(), and odourSummaryText()
 * lays out the result. The application functions instead compare the materials' score vectors
 * position by position with the two name tables. The functions keep no state between calls, and an
 * empty formula or one whose quantities sum to zero is caught before any division by that sum.
 */
#include "FormulaAnalysis.h"
#include "Conversions.h"

#include "Formula.h"
#include "Odosets.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The position is the key: entry n names score n of a material's Perfume vector, so entries must
// not be reordered or inserted without the data following. The texts are only marked for
// translation here and are translated on use, in the language then current.
const char *const perfumeApplications[] = {
    QT_TRANSLATE_NOOP("QObject", "alcoholic perfumes & colognes"),
    QT_TRANSLATE_NOOP("QObject", "deodorant & anti-perspirant"),
    QT_TRANSLATE_NOOP("QObject", "creams and lotions"),
    QT_TRANSLATE_NOOP("QObject", "lipsticks"),
    QT_TRANSLATE_NOOP("QObject", "talcum powder"),
    QT_TRANSLATE_NOOP("QObject", "tablet soap"),
    QT_TRANSLATE_NOOP("QObject", "liquid soap"),
    QT_TRANSLATE_NOOP("QObject", "hair shampoo"),
    QT_TRANSLATE_NOOP("QObject", "hair conditioner"),
    QT_TRANSLATE_NOOP("QObject", "bath foam and shower gel"),
    QT_TRANSLATE_NOOP("QObject", "cold wave"),
    QT_TRANSLATE_NOOP("QObject", "acid cleaner"),
    QT_TRANSLATE_NOOP("QObject", "ammonia cleaners"),
    QT_TRANSLATE_NOOP("QObject", "bleach (chlorine)"),
    QT_TRANSLATE_NOOP("QObject", "detergent powders"),
    QT_TRANSLATE_NOOP("QObject", "liquid detergents"),
    QT_TRANSLATE_NOOP("QObject", "fabric conditioners"),
    QT_TRANSLATE_NOOP("QObject", "candles"),
    QT_TRANSLATE_NOOP("QObject", "pot pourri"),
    QT_TRANSLATE_NOOP("QObject", "incense & joss sticks"),
};

// Indexed in the same way by a material's Flavour vector.
const char *const flavourApplications[] = {
    QT_TRANSLATE_NOOP("QObject", "baked food flavours"),
    QT_TRANSLATE_NOOP("QObject", "hard candy"),
    QT_TRANSLATE_NOOP("QObject", "chewing gum"),
    QT_TRANSLATE_NOOP("QObject", "soft drinks"),
    QT_TRANSLATE_NOOP("QObject", "alcoholic drinks"),
    QT_TRANSLATE_NOOP("QObject", "dairy products"),
    QT_TRANSLATE_NOOP("QObject", "ice cream"),
    QT_TRANSLATE_NOOP("QObject", "snacks"),
    QT_TRANSLATE_NOOP("QObject", "spray dried products"),
    QT_TRANSLATE_NOOP("QObject", "canned foods"),
    QT_TRANSLATE_NOOP("QObject", "toothpaste"),
    QT_TRANSLATE_NOOP("QObject", "pharmaceuticals"),
    QT_TRANSLATE_NOOP("QObject", "animal feed"),
    QT_TRANSLATE_NOOP("QObject", "tobacco and snuff"),
};

const char *const noApplicationData
    = QT_TRANSLATE_NOOP("QObject", "The materials of this formula carry no application data for %1");

constexpr int perfumeCount = int(sizeof perfumeApplications / sizeof *perfumeApplications);
constexpr int flavourCount = int(sizeof flavourApplications / sizeof *flavourApplications);

// Amounts are added with their sign, so 2 and -2 give 0, which callers treat like an empty
// formula.
double quantitySum(const QList<MaterialPair> &lines)
{
    double sum = 0.0;
    for (const MaterialPair &line : lines)
        sum += line.amount;
    return sum;
}

// Truncated toward zero, held within int (quantities that nearly cancel out
// can give any size of quotient).
int truncatedScore(double value)
{
    // Converting a double outside the int range is undefined behaviour, so the value is clamped
    // while still a double; both limits are exact there.
    constexpr double top = std::numeric_limits<int>::max();
    constexpr double bottom = std::numeric_limits<int>::min();
    return int(std::max(bottom, std::min(top, std::trunc(value))));
}

} // namespace

// An unknown kind or an index outside the table gives an empty text.
QString applicationName(int kind, int index)
{
    if (kind == perfumeKind && index >= 0 && index < perfumeCount)
        return translated(perfumeApplications[index]);
    if (kind == flavourKind && index >= 0 && index < flavourCount)
        return translated(flavourApplications[index]);
    return QString();
}

// Lists the applications for which no judged material scores 4 or less, joined by commas. The text
// is empty for a formula without quantity, and a sentence says so when no material has scores or
// no application passes. A kind other than perfumeKind is handled as flavours throughout.
QString suitableApplicationsText(const Formula &formula, int kind)
{
    const QList<MaterialPair> &lines = formula.Data;
    if (lines.isEmpty() || quantitySum(lines) == 0.0)
        return QString();

    const int applications = kind == perfumeKind ? perfumeCount : flavourCount;
    const int nameKind = kind == perfumeKind ? perfumeKind : flavourKind;
    const QString kindName = kind == perfumeKind ? translated("perfumes") : translated("flavours");
    // Only the lines whose materials hold scores of the kind are judged: the
    // 0s of a material without any grade nothing.
    QVector<bool> judged;
    judged.reserve(lines.size());
    bool anyScored = false;
    for (const MaterialPair &line : lines) {
        judged.append(line.amount > 0.0 && line.material.hasApplicationScores(nameKind));
        anyScored = anyScored || judged.last();
    }
    if (!anyScored)
        return translated(noApplicationData).arg(kindName);

    QString result;
    for (int index = 0; index < applications; ++index) {
        int counted = 0;
        int total = 0;
        bool rejected = false;
        for (int l = 0; l < lines.size(); ++l) {
            if (!judged.at(l))
                continue;
            const MaterialPair &line = lines.at(l);
            const QVector<short> &scores = kind == perfumeKind ? line.material.Perfume.value()
                                                               : line.material.Flavour.value();
            if (index >= scores.size())
                break;
            const short score = scores.at(index);
            // One low score rules the application out whatever its share of the mix: scores 9, 9
            // and 4 reject it. Amounts do not weigh in here, unlike in formulaApplicationScores().
            if (score <= 4) {
                rejected = true;
                break;
            }
            ++counted;
            total += score;
        }
        // Integer average: 7 and 6 give 6 and pass. The count is tested first, which prevents a
        // division by zero.
        if (counted > 0 && !rejected && total / counted > 4)
            result += applicationName(nameKind, index) + QStringLiteral(", ");
    }
    if (result.endsWith(QStringLiteral(", ")))
        result.chop(2);
    if (result.isEmpty())
        result = translated("Not suitable for use in %1").arg(kindName);
    return result;
}

// Sums the lines in one pass and, where the caller passes vectors, refills them in line order so
// that equal indexes belong together. Lines of zero or negative amount are kept. With 10 parts of
// life 4 and 30 of life 8, lifeSum is 280 and averageLife is 280 / 40 = 7.
FormulaTotals formulaTotals(const Formula &formula, QVector<RawMaterial> *materials,
                            QVector<double> *quantities)
{
    const QList<MaterialPair> &lines = formula.Data;
    if (materials) {
        materials->clear();
        materials->reserve(lines.size());
    }
    if (quantities) {
        quantities->clear();
        quantities->reserve(lines.size());
    }
    FormulaTotals totals;
    for (const MaterialPair &line : lines) {
        if (materials)
            materials->append(line.material);
        if (quantities)
            quantities->append(line.amount);
        totals.totalQuantity += line.amount;
        totals.lifeSum += line.amount * double(line.material.ClassHr);
        totals.impactSum += line.amount * double(line.material.Impact);
    }
    // An empty formula, or one whose quantities cancel out, has no averages:
    // it counts as odourless and without life.
    if (totals.totalQuantity != 0.0) {
        totals.averageLife = totals.lifeSum / totals.totalQuantity;
        totals.averageImpact = totals.impactSum / totals.totalQuantity;
    }
    return totals;
}

// Sums price times amount; a negative amount gives no credit, as only positive lines are counted.
double formulaCost(const Formula &formula)
{
    double cost = 0.0;
    for (const MaterialPair &line : formula.Data.value())
        if (line.amount > 0.0)
            cost += double(line.material.ArtPrice) * line.amount;
    return cost;
}

double formulaOdourLife(const Formula &formula)
{
    return formulaTotals(formula).averageLife;
}

// Spreads each line's amount times impact over the odour categories by the material's shares, then
// scales the sums to percentages. Sums of 30 and 10 become 75 and 25. A material without impact
// has no smell to contribute and is left out.
Odosets formulaOdourProfile(const Formula &formula)
{
    std::array<double, Odosets::count()> sums {};
    for (const MaterialPair &line : formula.Data.value()) {
        const double impact = line.material.Impact;
        if (!(impact > 0.0))
            continue;
        const Odosets &shares = line.material.Class;
        for (int c = 0; c < Odosets::count(); ++c) {
            const double share = shares[c];
            if (share > 0.0)
                sums[c] += line.amount * impact * share;
        }
    }

    // A negative amount can pull a category below zero. Such a sum stays out of the total and
    // becomes 0, so the positive ones still add up to 100.
    double total = 0.0;
    for (double v : sums)
        if (v >= 0.0)
            total += v;
    if (total > 0.0)
        for (double &v : sums)
            v = v > 0.0 ? 100.0 * v / total : 0.0;
    return Odosets(sums.data());
}

// Fills one remark and one score per application, the score being the quantity-weighted average
// truncated to int. For 3 parts scoring 7 and 1 part scoring 4 it is 25 / 4 = 6.25, stored as 6,
// with the stability remark because of the 4. Both vectors stay untouched if the formula has no
// quantity.
void formulaApplicationScores(const Formula &formula, int kind, QVector<QString> &remarks,
                              QVector<int> &scores)
{
    const QList<MaterialPair> &lines = formula.Data;
    const double quantity = quantitySum(lines);
    if (lines.isEmpty() || quantity == 0.0)
        return;

    const int applications = kind == perfumeKind ? perfumeCount : flavourCount;
    // The vectors only grow, so a longer one passed in keeps its entries past the last
    // application.
    if (remarks.size() < applications)
        remarks.resize(applications);
    if (scores.size() < applications)
        scores.resize(applications);

    // The score vectors, read once rather than once per application. A
    // material without scores of the kind adds no score and divides nothing:
    // the mix is judged from the lines that have scores (none: every score 0,
    // so the mix has no scores either).
    const int scoreKind = kind == perfumeKind ? perfumeKind : flavourKind;
    QVector<QVector<short>> lineScores;
    QVector<bool> scoredLine;
    lineScores.reserve(lines.size());
    scoredLine.reserve(lines.size());
    double divisor = 0.0;
    for (const MaterialPair &line : lines) {
        lineScores.append(kind == perfumeKind ? line.material.Perfume.value()
                                              : line.material.Flavour.value());
        // A line whose material is invalid still enters the divisor but adds no score, so it
        // dilutes the mix: 10 parts scoring 8 beside 10 invalid parts give 80 / 20 = 4.
        const bool scored = !line.material.isValid() || line.material.hasApplicationScores(scoreKind);
        scoredLine.append(scored);
        if (scored)
            divisor += line.amount;
    }

    const QString testStability = translated("Test stability");
    const QString noFema = translated("No FEMA No.");
    for (int index = 0; index < applications; ++index) {
        remarks[index] = QString();
        double total = 0.0;
        for (int l = 0; l < lines.size(); ++l) {
            const RawMaterial &material = lines.at(l).material;
            if (!material.isValid())
                continue;
            if (scoredLine.at(l)) {
                const QVector<short> &vector = lineScores.at(l);
                const double score = index < vector.size() ? vector.at(index) : 0;
                total += score * lines.at(l).amount;
                if (score <= 4)
                    remarks[index] = testStability;
            }
            // For flavours, one valid material without a FEMA number overrides everything gathered
            // so far: the score becomes 0, the remark replaces a stability remark, and later lines
            // no longer matter.
            if (kind == flavourKind && QString(material.FEMA).isEmpty()) {
                remarks[index] = noFema;
                total = 0.0;
                break;
            }
        }
        scores[index] = divisor == 0.0 ? 0 : truncatedScore(total / divisor);
    }
}

namespace {

// The category words of one phase (1 top, 2 heart, 3 base notes).
QString phaseNotes(const QList<MaterialPair> &lines, int phase, double averageLife)
{
    // The shown life is the harmonic mean of the line's life and the average g, and the weight is
    // the part of it above the phase's threshold. With g = 10 and a life of 30, it is 600 / 40 =
    // 15: weight 1 for top, (15 - 5) / 15 = 0.67 for heart and (15 - 9.52) / 15 = 0.37 for base. A
    // line thus counts as heart from a life above g / 3 and as base above g / 1.1.
    const double g = averageLife;
    const double threshold = phase == 1 ? 0.0 : phase == 2 ? g * 0.5 : g / 1.05;

    std::array<double, Odosets::count()> profile {};
    for (const MaterialPair &line : lines) {
        const double life = line.material.ClassHr;
        const double sum = life + g;
        // The line's odour life as it shows beside the formula's average.
        const double o = sum != 0.0 ? 2.0 * g * life / sum : 0.0;
        double weight;
        if (o > 0.0)
            weight = std::max(0.0, (o - threshold) / o);
        else
            // No life of its own to weigh: the line counts fully among the top
            // notes (the limit as its life falls toward 0) and not later.
            weight = phase == 1 ? 1.0 : 0.0;
        // Written as a negated test so that a NaN also skips the line.
        const double impact = line.material.Impact;
        if (!(weight > 0.0 && line.amount > 0.0 && impact > 0.0))
            continue;
        const Odosets &shares = line.material.Class;
        for (int c = 0; c < Odosets::count(); ++c) {
            const double share = shares[c];
            if (share > 0.0)
                profile[c] += line.amount * share * weight * impact;
        }
    }

    double total = 0.0;
    for (double v : profile)
        if (v > 0.0)
            total += v;
    if (total > 0.0)
        for (double &v : profile)
            v = v > 0.0 ? v / total * 100.0 : 0.0;

    // Top notes name only categories 0 to 7, heart notes leave out 2 to 8, and base notes admit
    // all. An excluded category keeps its share of the 100 percent, so the others are not scaled
    // up to fill its place.
    auto excluded = [phase](int c) {
        if (phase == 1)
            return c > 7;
        if (phase == 2)
            return c >= 2 && c <= 8;
        return false;
    };

    // Names the categories from strongest to weakest by lowering a threshold from 50 in steps of
    // 0.1; the last of the 495 passes stands near 0.6, so weaker traces stay unnamed. Categories
    // that cross in the same pass, such as 40.02 and 40.05, come in index order. The listed flags
    // keep a category from being named twice.
    QString text;
    std::array<bool, Odosets::count()> listed {};
    double t = 50.0;
    for (int pass = 0; pass < 495; ++pass) {
        for (int c = 0; c < Odosets::count(); ++c) {
            if (listed[c] || !(profile[c] > t))
                continue;
            listed[c] = true;
            if (!excluded(c))
                text += Odosets::categoryName(c).trimmed() + QLatin1Char(' ');
        }
        t -= 0.1;
    }
    return text;
}

// Picks one word from average impact i and average life g. The tests run in sequence and a later
// match replaces an earlier one, so their order matters: 210 with 120 is first "Strong " and ends
// as "Powerful ", and 49.5 with 20 turns from "Soft " to "Light ". Combinations between the bands,
// such as 60 with 90, give an empty text. Each word ends in a space because the heart notes follow
// it directly.
QString intensityWord(double i, double g)
{
    QString word;
    if (i < 50) {
        word = translated("Soft ");
        if (g > 100)
            word = translated("Heavy ");
    }
    if (i > 49 && i < 75 && g < 80)
        word = translated("Light ");
    if (i > 74 && i < 110 && g < 120)
        word = translated("Light ");
    if (i > 109 && i < 135 && g < 50)
        word = translated("Fresh ");
    if (i > 134) {
        word = translated("Strong ");
        if (g < 10)
            word = translated("Ethereal") + QLatin1Char(' ');
    }
    if (i > 199 && g > 100)
        word = translated("Powerful ");
    return word;
}

} // namespace

FormulaOdour describeFormulaOdour(const Formula &formula)
{
    const FormulaTotals totals = formulaTotals(formula);
    const QList<MaterialPair> &lines = formula.Data;
    FormulaOdour odour;
    odour.impact = totals.averageImpact;
    odour.odourLife = totals.averageLife;
    // The three phases are weighed independently, so a long-lived material can appear in all of
    // them. The averages must be known first, as the thresholds derive from the average life.
    odour.topNotes = phaseNotes(lines, 1, totals.averageLife);
    odour.heartNotes = phaseNotes(lines, 2, totals.averageLife);
    odour.baseNotes = phaseNotes(lines, 3, totals.averageLife);
    odour.intensity = intensityWord(totals.averageImpact, totals.averageLife);
    // Only the base notes get a substitute word; empty top or heart notes stay empty.
    if (odour.baseNotes.isEmpty())
        odour.baseNotes = translated("faint");
    return odour;
}

QString odourSummaryText(const FormulaOdour &odour)
{
    // The impact is cut to a whole number, so 123.9 shows as 123, while the life keeps two
    // decimals.
    QString text = translated("Relative Odour Impact: %1").arg(qint64(odour.impact));
    text += QStringLiteral("  ");
    text += translated("Odour Life: %1 hours").arg(odour.odourLife, 0, 'f', 2);
    text += QLatin1Char('\n');
    text += translated("Top notes: ") + odour.topNotes + QLatin1Char('\n');
    text += translated("Heart notes: ") + odour.intensity + odour.heartNotes + QLatin1Char('\n');
    text += translated("Base notes: ") + odour.baseNotes + QLatin1Char('\n');
    return text;
}
