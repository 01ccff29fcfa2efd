/*
 * Finds percentages of materials whose mixed odour profile points in the same direction as a
 * target vector. solveForTarget scores every usable material by its cosine with the target,
 * adjusts the scores for longevity and requested words, and keeps the best ones while trying to
 * have each note tier present. It then shifts the amounts step by step towards the target, with
 * projectOntoBounds bringing them back within the dose bounds after each step and mixCosine
 * judging the result. A mix that costs more than the budget is replaced by one filled from the
 * cheapest candidates. The functions share no state beyond their arguments.
 */
#include "FormulaSynthesis.h"

#include <QStringMatcher>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Scores at or below this count as no match at all.
constexpr double minScore = 1e-9;
constexpr int optimiserIterations = 200;
// Ends the sharing out in projectOntoBounds even if rounding keeps it from settling.
constexpr int projectionPasses = 256;

double dot(const ClassVector &a, const ClassVector &b)
{
    double sum = 0;
    for (int j = 0; j < 26; ++j)
        sum += a[j] * b[j];
    return sum;
}

// Scaling by impact makes a mix a plain sum of amount times profile, which mixOf and the optimiser
// rely on.
ClassVector profileOf(const RawMaterial &material)
{
    const Odosets &profile = material.Class.value();
    const double impact = material.Impact;
    ClassVector v;
    for (int j = 0; j < 26; ++j)
        v[j] = profile[j] * impact;
    return v;
}

ClassVector mixOf(const QVector<ClassVector> &profiles, const QVector<double> &x)
{
    ClassVector mix {};
    for (int k = 0; k < profiles.size(); ++k) {
        const ClassVector &v = profiles[k];
        const double amount = x[k];
        for (int j = 0; j < 26; ++j)
            mix[j] += amount * v[j];
    }
    return mix;
}

// The words of one list, each with its search table made once per call.
using WordMatchers = std::vector<QStringMatcher>;

WordMatchers matchersOf(const QStringList &words)
{
    WordMatchers matchers;
    matchers.reserve(words.size());
    for (const QString &word : words)
        matchers.emplace_back(word, Qt::CaseSensitive);
    return matchers;
}

// Matches parts of words too, so "rose" is found in "rosewood". Both sides have to be lower case
// already, and an empty list matches nothing.
bool anyOccurs(const WordMatchers &words, const QString &text)
{
    for (const QStringMatcher &word : words)
        if (word.indexIn(text) >= 0)
            return true;
    return false;
}

// A dose maximum of 0 or less, above 100 or not a number means no cap.
void setBounds(SynthesisCandidate &candidate, double low, double cap)
{
    // Written as a negated test so that a cap that is not a number also ends up as 100. A lower
    // bound above the cap is pulled down to it, which keeps floor <= cap for projectOntoBounds.
    if (!(cap > 0 && cap <= 100))
        cap = 100;
    candidate.cap = cap;
    candidate.floor = std::min(cap, std::max(0.0, low));
}

bool higherScoreFirst(const SynthesisCandidate &a, const SynthesisCandidate &b)
{
    if (a.score != b.score)
        return a.score > b.score;
    // Equal scores are ordered by id, because std::sort leaves the order of equals open and the
    // choice of materials would otherwise depend on it.
    return a.id < b.id;
}

// A price that is not a number sorts last.
double priceKey(double price)
{
    // A NaN compares false with everything, which would break the strict ordering std::sort
    // requires.
    return std::isnan(price) ? HUGE_VAL : price;
}

bool cheaperFirst(const SynthesisCandidate &a, const SynthesisCandidate &b)
{
    const double pa = priceKey(a.price);
    const double pb = priceKey(b.price);
    if (pa != pb)
        return pa < pb;
    return a.id < b.id;
}

// The candidates in the order of `before`, as pointers into the list.
template<class Before>
QVector<const SynthesisCandidate *> byOrder(const QVector<SynthesisCandidate> &candidates, Before before)
{
    // The pointers hold only while the candidate list is neither changed nor destroyed.
    QVector<const SynthesisCandidate *> order;
    order.reserve(candidates.size());
    for (const SynthesisCandidate &candidate : candidates)
        order.append(&candidate);
    std::sort(order.begin(), order.end(),
              [&](const SynthesisCandidate *a, const SynthesisCandidate *b) { return before(*a, *b); });
    return order;
}

} // namespace

FormulaSynthesis::~FormulaSynthesis() = default;

// The tier, 0 to 2, indexes the top, heart and base word lists in solveForTarget. The limits
// belong to the upper tier: 12 hours is tier 1 and 48 hours tier 2.
int noteTier(double lifeHours)
{
    if (lifeHours < 12)
        return 0;
    if (lifeHours < 48)
        return 1;
    return 2;
}

// Words of one or two characters and repeats are dropped, so "Rose, a rose & oud" gives "rose" and
// "oud".
QStringList splitWords(const QString &text)
{
    static const QString separators = QStringLiteral(".,-!@#$^&*()_+=|\\/?><':;~{}[]\"\n\r\t");
    QString cleaned = text.toLower();
    for (QChar &c : cleaned)
        if (separators.contains(c))
            c = QLatin1Char(' ');
    QStringList words;
    const QStringList pieces = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &piece : pieces)
        if (piece.size() > 2 && !words.contains(piece))
            words.append(piece);
    return words;
}

// Starts everyone at the floor and shares out what is missing to 100 in proportion to the weights;
// what a cap cuts off is shared again among the rest. With floors 0, caps 30 and 100 and equal
// weights, the first pass gives 30 and 50, the second 30 and 70. The sum stays below 100 when the
// caps do not allow more.
QVector<double> projectOntoBounds(const QVector<SynthesisCandidate> &chosen, const QVector<double> &w)
{
    const int n = chosen.size();
    QVector<double> x(n);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        x[k] = chosen[k].floor;
        sum += x[k];
    }
    QVector<int> free;
    free.reserve(n);
    for (int pass = 0; pass < projectionPasses; ++pass) {
        const double rest = 100 - sum;
        if (std::fabs(rest) < 1e-9)
            break;
        free.clear();
        for (int k = 0; k < n; ++k) {
            // If the floors alone exceed 100, `rest` is negative and nobody lies above the floor,
            // so the list stays empty and the floors are returned as they are.
            if (rest > 0 ? x[k] < chosen[k].cap - 1e-12 : x[k] > chosen[k].floor + 1e-12)
                free.append(k);
        }
        if (free.isEmpty())
            break;
        double weight = 0;
        for (int k : free)
            weight += std::max(0.0, w[k]);
        bool clamped = false;
        for (int k : free) {
            // Equal shares when the weights of all free entries are practically zero, which also
            // avoids a division by zero.
            const double share = weight > 1e-12 ? std::max(0.0, w[k]) / weight : 1.0 / free.size();
            double y = x[k] + share * rest;
            if (y > chosen[k].cap) {
                y = chosen[k].cap;
                clamped = true;
            }
            if (y < chosen[k].floor) {
                y = chosen[k].floor;
                clamped = true;
            }
            sum += y - x[k];
            x[k] = y;
        }
        // Without clamping the whole rest has been placed and the sum is 100, so another pass has
        // nothing to do.
        if (!clamped)
            break;
    }
    return x;
}

double mixCosine(const ClassVector &target, double targetLength, const QVector<ClassVector> &profiles,
                 const QVector<double> &x)
{
    const ClassVector mix = mixOf(profiles, x);
    const double length2 = dot(mix, mix);
    // A mix without any odour has no direction; -1 is the lowest cosine there is, so it cannot
    // displace a real mix. The caller must pass a targetLength above 0.
    if (!(length2 > 0))
        return -1;
    return dot(target, mix) / (std::sqrt(length2) * targetLength);
}

FormulaValues FormulaSynthesis::solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                               const Constraints &constraints)
{
    FormulaValues result;
    if (materials.isEmpty())
        return result;
    ClassVector t;
    for (int j = 0; j < 26; ++j)
        t[j] = target[j];
    const double targetLength = std::sqrt(dot(t, t));
    // An all-zero target has no direction to aim at, and its length is a divisor below.
    if (!(targetLength > 0))
        return result;

    // Requested words and their factors.
    const WordMatchers descriptorWords = matchersOf(splitWords(constraints.descriptors));
    const WordMatchers noteWords[3] = { matchersOf(splitWords(constraints.topNotes)),
                                        matchersOf(splitWords(constraints.heartNotes)),
                                        matchersOf(splitWords(constraints.baseNotes)) };
    const WordMatchers toneWords = matchersOf(splitWords(constraints.tone));
    const bool hasNotes = !noteWords[0].empty() || !noteWords[1].empty() || !noteWords[2].empty();
    const double bias = constraints.noteBias;
    // A bias of 1.5 gives 1.5 for a match in the material's own tier and 1.25 for a weaker match;
    // a bias of 1 or less switches both off.
    const double own = bias > 1 ? bias : 1;
    const double other = bias > 1 ? 1 + (bias - 1) / 2 : 1;
    // With both factors 1 the words change nothing, so the texts are not read.
    const bool useWords = own != 1 && (hasNotes || !descriptorWords.empty());
    QString text; // one buffer for every material's text

    // Candidates.
    QVector<SynthesisCandidate> candidates;
    candidates.reserve(materials.size());
    for (int p = 0; p < materials.size(); ++p) {
        const RawMaterial &material = materials.at(p);
        const double impact = material.Impact;
        if (!(impact > 0))
            continue;
        const ClassVector v = profileOf(material);
        const double length2 = dot(v, v);
        if (!(length2 > 0))
            continue;
        // The impact cancels out of this cosine, so it does not affect the ranking, only how
        // strongly an amount counts in the mix.
        double score = dot(t, v) / (std::sqrt(length2) * targetLength);
        if (std::isnan(score))
            continue;
        const double life = material.ClassHr;
        if (constraints.longevityBias != 0) {
            // With a bias of 1, lives under 12 hours are multiplied by 0.5, those under 48 by 1
            // and longer ones by 1.5. The lower limit of 0.05 keeps a strong bias from turning the
            // score negative.
            const int s = life < 12 ? -1 : life < 48 ? 0 : 1;
            score *= std::max(0.05, 1 + 0.5 * constraints.longevityBias * s);
        }
        if (useWords) {
            text.resize(0);
            // The blanks between the fields keep a word from matching across the end of one field
            // and the start of the next.
            text.append(material.Name.value())
                .append(QLatin1Char(' '))
                .append(material.Synonyms.value())
                .append(QLatin1Char(' '))
                .append(material.OdourDescription.value());
            text = std::move(text).toLower();
            // Words for the material's own tier earn the full factor; words for another tier, or
            // tone words, earn the smaller one. Descriptor words count only when no notes are
            // given, and tone words only when some are.
            if (hasNotes) {
                const int tier = noteTier(life);
                if (anyOccurs(noteWords[tier], text))
                    score *= own;
                else if (anyOccurs(noteWords[(tier + 1) % 3], text)
                         || anyOccurs(noteWords[(tier + 2) % 3], text) || anyOccurs(toneWords, text))
                    score *= other;
            } else if (anyOccurs(descriptorWords, text)) {
                score *= own;
            }
        }
        SynthesisCandidate candidate;
        candidate.index = p;
        candidate.id = material.Id;
        candidate.score = score;
        candidate.price = material.KVPrice;
        candidate.life = life;
        // When both rules are requested the flavour doses win and the fragrance doses are not
        // looked at.
        if (constraints.respectFEMA)
            setBounds(candidate, material.DoseFlaMin, material.DoseFlaMax);
        else if (constraints.respectIFRA)
            setBounds(candidate, material.DoseFraMin, material.DoseFraMax);
        else
            setBounds(candidate, 0, 100);
        candidates.append(candidate);
    }
    if (candidates.isEmpty())
        return result;

    // Ranking and selection.
    QVector<const SynthesisCandidate *> ranked = byOrder(candidates, higherScoreFirst);
    const int limit = constraints.maxMaterials < 1 ? 30 : constraints.maxMaterials;
    QVector<SynthesisCandidate> chosen;
    for (const SynthesisCandidate *candidate : ranked) {
        if (chosen.size() >= limit || !(candidate->score > minScore))
            break;
        // Copied, because the floors of the chosen ones are raised later while the budget step
        // still needs the candidates' own bounds.
        chosen.append(*candidate);
    }
    if (chosen.isEmpty())
        return result;

    // Every note tier represented when a candidate of it scores at all.
    int tierCount[3] = { 0, 0, 0 };
    for (const SynthesisCandidate &member : chosen)
        ++tierCount[noteTier(member.life)];
    for (int tier = 0; tier < 3; ++tier) {
        if (tierCount[tier] != 0)
            continue;
        const SynthesisCandidate *found = nullptr;
        for (const SynthesisCandidate *candidate : ranked) {
            if (!(candidate->score > minScore))
                break;
            if (noteTier(candidate->life) == tier) {
                found = candidate;
                break;
            }
        }
        if (!found)
            continue;
        if (chosen.size() < limit) {
            chosen.append(*found);
        } else {
            int replaced = -1;
            // Searches from the end, where the lowest scores stand, for a member whose tier has
            // another one left. With tiers 0, 0, 1 and a limit of 3, the second member gives way
            // to the best candidate of tier 2. If every tier present has just one member, nothing
            // is replaced.
            for (int k = chosen.size() - 1; k >= 0; --k) {
                if (tierCount[noteTier(chosen[k].life)] > 1) {
                    replaced = k;
                    break;
                }
            }
            if (replaced < 0)
                continue;
            --tierCount[noteTier(chosen[replaced].life)];
            chosen[replaced] = *found;
        }
        tierCount[tier] = 1;
    }

    // Start: a least amount for everyone, weights from the scores.
    const int n = chosen.size();
    // This is 0.1 for up to 500 materials; beyond that 50 / n keeps these least amounts at 50 in
    // total, so the optimiser has room to move.
    const double leastAmount = std::min(50.0 / n, 0.1);
    QVector<double> w(n);
    QVector<ClassVector> profiles(n);
    QVector<double> vt(n);
    for (int k = 0; k < n; ++k) {
        SynthesisCandidate &member = chosen[k];
        member.floor = std::min(member.cap, std::max(leastAmount, member.floor));
        w[k] = std::max(0.0, member.score);
        profiles[k] = profileOf(materials.at(member.index));
        vt[k] = dot(profiles[k], t);
    }

    // Multiplicative weights towards the target direction, keeping the best mix.
    QVector<double> x = projectOntoBounds(chosen, w);
    QVector<double> best = x;
    double bestCos = mixCosine(t, targetLength, profiles, x);
    QVector<double> g(n);
    for (int iteration = 0; iteration < optimiserIterations; ++iteration) {
        const ClassVector mix = mixOf(profiles, x);
        const double mm = dot(mix, mix);
        if (!(mm > 0))
            break;
        const double tm = dot(t, mix);
        double largest = 0;
        for (int k = 0; k < n; ++k) {
            // Up to a positive factor, this is the slope of the cosine for amount k: positive when
            // more of the material turns the mix towards the target.
            g[k] = vt[k] - dot(profiles[k], mix) * tm / mm;
            largest = std::max(largest, std::fabs(g[k]));
        }
        // No amount changes the direction noticeably any more, and dividing by this value below
        // would be meaningless.
        if (!(largest > 1e-12))
            break;
        // Dividing by the largest slope keeps each step's factor between exp(-0.5), about 0.61,
        // and exp(0.5), about 1.65. The lower limit matters because a weight that reached 0 could
        // not grow again by multiplication.
        for (int k = 0; k < n; ++k)
            w[k] = std::max(1e-12, w[k] * std::exp(0.5 * g[k] / largest));
        x = projectOntoBounds(chosen, w);
        const double c = mixCosine(t, targetLength, profiles, x);
        // A step can also make the mix worse, so the best one seen is kept apart from the current
        // one.
        if (c > bestCos) {
            best = x;
            bestCos = c;
        }
    }
    x = best;

    // Over budget: the cheapest materials instead.
    if (constraints.maxBudget > 0) {
        // Amounts are percentages, so 60 at price 10 and 40 at price 50 cost 6 + 20 = 26. A price
        // that is not a number makes the comparison below false and leaves the mix alone.
        double cost = 0;
        for (int k = 0; k < n; ++k)
            cost += x[k] / 100 * chosen[k].price;
        if (cost > constraints.maxBudget + 1e-9) {
            // Draws on all candidates, not just the chosen ones, and ignores their scores. Each
            // takes as much as its cap allows: caps of 60, 30 and 100 give 60, 30 and 10.
            const QVector<const SynthesisCandidate *> cheapest = byOrder(candidates, cheaperFirst);
            QVector<SynthesisCandidate> taken;
            QVector<double> amounts;
            double rest = 100;
            for (const SynthesisCandidate *candidate : cheapest) {
                if (taken.size() >= limit || !(rest > 1e-9))
                    break;
                const double a = std::min(rest, candidate->cap);
                if (!(a > 0))
                    continue;
                // The floor wins over what is left; if it is larger, `rest` turns negative and the
                // loop ends.
                const double amount = std::max(candidate->floor, a);
                taken.append(*candidate);
                amounts.append(amount);
                rest -= amount;
            }
            if (!taken.isEmpty()) {
                chosen = taken;
                x = amounts;
            }
        }
    }

    // Runs over chosen.size() rather than n, since the budget step may have put in a list of
    // another length.
    for (int k = 0; k < chosen.size(); ++k)
        if (x[k] > 1e-9)
            result[materials.at(chosen[k].index)] = x[k];
    return result;
}
