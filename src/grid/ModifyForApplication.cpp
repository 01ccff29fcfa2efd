/*
 * Walks column 1 at construction and, for each poorly scoring material, puts a zero and, where one
 * is found, a scaled amount of a substitute into the new-value map. Both rules turn the store's
 * materials into a Candidate table whose positions match the candidate list, then give walkFormula
 * a callback that picks a position. The walk copies the column into m_newData before the first
 * callback, because the callbacks overwrite and add to that copy. The grid is only read during
 * this; the inherited redo and undo write to it later.
 */
#include "ModifyForApplication.h"

#include "FileGod.h"
#include "FormulaGridModel.h"
#include "FormulaSynthesis.h"
#include "IRMService.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QSet>
#include <QVector>
#include <QtGlobal>

#include <cmath>
#include <functional>

namespace {

constexpr int PerfumeKind = 0;
constexpr int FlavourKind = 1;

// The separators of words in names and odour descriptions.
bool isWordSeparator(QChar c)
{
    static const QString separators = QStringLiteral(" .,-!@#$^&*()_+=|\\/?><':;~{}[]\"");
    return separators.contains(c);
}

// The material's score in the application, or -1 when it holds none there.
int applicationScore(const RawMaterial &m, int kind, int application)
{
    const QVector<short> scores = m.applicationScores(kind);
    // The -1 lies below both limits used here, so an application index out of range makes a
    // material unsuitable in the formula and unusable as a candidate.
    return application >= 0 && application < scores.size() ? scores.at(application) : -1;
}

// An impact as the amount ratio takes it: 100 for one below 1 or above 10000.
double ratioImpact(const RawMaterial &m)
{
    const double impact = m.Impact;
    // The fallback keeps the divisor in replace away from 0 and stops extreme impacts from
    // producing huge or vanishing amounts. An impact of 0.5 or 20000 counts as 100, while 1 and
    // 10000 are taken as they are.
    return impact < 1 || impact > 10000 ? 100 : impact;
}

// What the substitute searches read of a candidate, read once for all the
// materials to be replaced; the texts are made when first needed.
struct Candidate
{
    // Points into the caller's candidate list, which must outlive the table and stay unchanged
    // while the table is in use.
    const RawMaterial *material = nullptr;
    qint64 id = 0;
    int score = -1;
    bool hasFema = false;
    Odosets profile;
    double norm = 0;
    int tier = 0;
    QString classCode;
    mutable QString lowerText;
    mutable QString upperText;

    // Name and odour description in lower case, as the profile rule matches words.
    const QString &lower() const
    {
        // A null string means "not built yet". The blank in the middle keeps the built text from
        // being null even when name and description are empty, so it is built once per candidate.
        if (lowerText.isNull())
            lowerText = (material->Name.value() + QLatin1Char(' ') + material->OdourDescription.value()).toLower();
        return lowerText;
    }
    // Odour description and name in upper case, as the classic rule matches words.
    const QString &upper() const
    {
        if (upperText.isNull())
            upperText = material->OdourDescription.value().toUpper() + QLatin1Char(' ')
                        + material->Name.value().toUpper();
        return upperText;
    }
};

QVector<Candidate> candidateTable(const QList<RawMaterial> &candidates, int kind, int application)
{
    // Every candidate gets an entry, even an unusable one, so that a table index is also an index
    // into `candidates`. Filtering here would make callers pick the wrong material.
    QVector<Candidate> table;
    table.reserve(candidates.size());
    for (const RawMaterial &m : candidates) {
        Candidate c;
        c.material = &m;
        c.id = m.Id;
        c.score = applicationScore(m, kind, application);
        // toInt gives 0 for an empty text or one that is not purely a number, so such a FEMA entry
        // counts as missing.
        c.hasFema = m.FEMA.value().trimmed().toInt() >= 1;
        c.profile = m.Class.value();
        double squares = 0;
        for (int k = 0; k < Odosets::count(); ++k)
            squares += c.profile[k] * c.profile[k];
        // A norm of 0 marks an empty profile, which bestIn skips before it divides by the norm.
        c.norm = squares > 0 ? std::sqrt(squares) : 0;
        c.tier = noteTier(m.ClassHr);
        c.classCode = m.CLass2;
        table.append(c);
    }
    return table;
}

// The profile rule's words of a material: name and description in lower
// case, cut at blanks and separators, each word of three or more letters once.
QStringList profileWords(const RawMaterial &m)
{
    QString text = (m.Name.value() + QLatin1Char(' ') + m.OdourDescription.value()).toLower();
    for (QChar &c : text) {
        if (isWordSeparator(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    QStringList words;
    QSet<QString> seen;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() > 2 && !seen.contains(word)) {
            seen.insert(word);
            words << word;
        }
    }
    return words;
}

// Scores each candidate by the cosine of the two odour profiles, then multiplies in bonuses for an
// equal note tier and shared words and the application score. Returns a table index, or -1 when
// the material has no profile or no candidate passes the filters. The table must have been built
// for the same kind of application as `flavour` says.
int bestIn(const RawMaterial &m, const QVector<Candidate> &table, bool flavour)
{
    const Odosets &v = m.Class.value();
    int k = 0;
    double squares = 0;
    for (int j = 0; j < Odosets::count(); ++j) {
        squares += v[j] * v[j];
        // The strict comparison leaves k at the first of several equally large classes.
        if (v[j] > v[k])
            k = j;
    }
    // Written as a negation so that a NaN in the profile also ends the search.
    if (!(squares > 0))
        return -1;
    const double norm = std::sqrt(squares);
    const QStringList words = profileWords(m);
    const int tier = noteTier(m.ClassHr);
    const qint64 id = m.Id;

    int best = -1;
    double bestScore = 0;
    for (int i = 0; i < table.size(); ++i) {
        const Candidate &c = table.at(i);
        // The cheap exclusions come before the dot product and the text search, so the lower-case
        // text is made only for candidates that get that far.
        if (c.id == id || c.score <= 5 || (flavour && !c.hasFema) || !(c.profile[k] > 0) || !(c.norm > 0))
            continue;
        double dot = 0;
        for (int j = 0; j < Odosets::count(); ++j)
            dot += v[j] * c.profile[j];
        // The cosine compares the shape of the profiles, not their size: shares of 10 and 20
        // against 20 and 40 give 1.
        double score = dot / (norm * c.norm);
        if (score <= 0)
            continue;
        if (c.tier == tier)
            score *= 1.5;
        // Words are looked up as substrings, so "rose" also matches "primrose". The bonus
        // compounds: three matching words multiply the score by about 1.95.
        for (const QString &word : words) {
            if (c.lower().contains(word))
                score *= 1.25;
        }
        score *= c.score / 10.0;
        if (best < 0) {
            best = i;
            bestScore = score;
        } else if (qFuzzyCompare(score, bestScore)) {
            if (c.id < table.at(best).id) {
                best = i;
                bestScore = score;
            }
        } else if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// The classic rule's words: most of the name, then the description, in upper
// case, cut at every separator (adjacent ones leave empty words); at most ten.
QStringList classicWords(const RawMaterial &m)
{
    const QString name = m.Name;
    // The length is cut to a whole number: of the ten characters of "Rose Oxide" the first eight,
    // "Rose Oxi", remain.
    const QString text = name.left(int(0.8 * name.size())).trimmed().toUpper()
                         + m.OdourDescription.value().toUpper();
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (isWordSeparator(c)) {
            words << word;
            word.clear();
            // Reaching ten words ends the scan at once, so the rest of the text is ignored.
            if (words.size() == 10)
                return words;
        } else {
            word += c;
        }
    }
    words << word;
    return words;
}

// The class with the largest whole-number share (the first of equals), or -1
// when no class reaches 1.
int dominantClass(const Odosets &profile)
{
    int k = -1;
    int largest = 0;
    for (int j = 0; j < Odosets::count(); ++j) {
        // Fractions are dropped before comparing, so shares of 1.2 and 1.9 are equal and the
        // earlier class wins.
        const int whole = int(profile[j]);
        if (whole >= 1 && whole > largest) {
            largest = whole;
            k = j;
        }
    }
    return k;
}

} // namespace

ModifyForApplication::ModifyForApplication(const QString &text, FormulaGridModel *model, bool perfume,
                                           int application)
    : ModifyColumn(text, model, 1)
{
    const bool classic = *(*Singleton<ValueRepository>::instance())[QStringLiteral("ClassicSynthesis")];
    if (classic)
        classicModify(perfume, application);
    else
        profileModify(perfume, application);
}

ModifyForApplication::ModifyForApplication() = default;

ModifyForApplication::ModifyForApplication(const ModifyForApplication &other)
    : ModifyColumn(other)
    , m_line(other.m_line)
    , m_removed(other.m_removed)
{
}

void ModifyForApplication::undo()
{
    // The old quantities go back first, so the substitutes no longer hold an amount in this column
    // when their rows are checked for use.
    ModifyColumn::undo();
    removeUnusedRows(m_line, model());
}

int ModifyForApplication::bestSubstitute(const RawMaterial &material, const QList<RawMaterial> &candidates,
                                         bool flavour, int application)
{
    // The temporary table lives until bestIn returns, and its pointers refer to the caller's list,
    // so only the index leaves this function.
    return bestIn(material, candidateTable(candidates, flavour ? FlavourKind : PerfumeKind, application), flavour);
}

namespace {

// Calls `unsuitable` with every material of formula 1 that scores 4 or less
// in the application and its quantity, after recording the column. A
// material without scores of the kind has no grade there and stays.
void walkFormula(FormulaGridModel *model, int kind, int application, FormulaValues &oldData,
                 FormulaValues &newData, const std::function<void(const RawMaterial &, double)> &unsuitable)
{
    // Starting from a full copy keeps suitable materials at their quantity and lets a substitute
    // already in the formula add to what it has.
    newData = model->columnValues(1);
    for (int row = 0; row < model->rowCount(); ++row) {
        const double d = model->quantityAt(row, 1);
        if (d <= 0)
            continue;
        const RawMaterial m = model->material(row);
        // Empty cells need no entry, since undo clears the column before it writes these values.
        oldData[m] = d;
        // The first test is needed because applicationScore also returns -1 for a material without
        // any scores, which would otherwise pass as 4 or less.
        if (m.hasApplicationScores(kind) && applicationScore(m, kind, application) <= 4)
            unsuitable(m, d);
    }
}

QList<RawMaterial> storeCandidates()
{
    // Without the service the list is empty, no substitute can be found, and both rules set every
    // unsuitable material to 0.
    return rmService() ? rmService()->visibleMaterials() : QList<RawMaterial>();
}

} // namespace

void ModifyForApplication::replace(const RawMaterial &material, double quantity, const RawMaterial &substitute)
{
    // The explicit 0 empties the cell on redo; without an entry the old quantity would stay.
    m_newData[material] = 0;
    // Only substitutes without a row are noted, so that undo leaves alone the rows that were there
    // before.
    if (model()->findRow(substitute) < 0)
        m_line.append(substitute.guid);
    // Keeps quantity times impact constant: 2 units at impact 400 become 8 units at impact 100.
    // The sum matters when several materials get the same substitute.
    m_newData[substitute] += quantity * ratioImpact(material) / ratioImpact(substitute);
}

void ModifyForApplication::profileModify(bool perfume, int application)
{
    const int kind = perfume ? PerfumeKind : FlavourKind;
    const QList<RawMaterial> candidates = storeCandidates();
    // Built once for the whole walk; `candidates` is const, so the table's pointers and the
    // returned indices stay valid in the callback.
    const QVector<Candidate> table = candidateTable(candidates, kind, application);
    walkFormula(model(), kind, application, m_oldData, m_newData, [&](const RawMaterial &m, double d) {
        const int best = bestIn(m, table, !perfume);
        if (best < 0) {
            m_newData[m] = 0;
            m_removed << m.Name.value();
        } else {
            replace(m, d, candidates.at(best));
        }
    });
}

void ModifyForApplication::classicModify(bool perfume, int application)
{
    const int kind = perfume ? PerfumeKind : FlavourKind;
    const QList<RawMaterial> candidates = storeCandidates();
    const QVector<Candidate> table = candidateTable(candidates, kind, application);
    walkFormula(model(), kind, application, m_oldData, m_newData, [&](const RawMaterial &m, double d) {
        // Set before the search so that each way out without a substitute leaves the material
        // taken out.
        m_newData[m] = 0;
        // Without a class of at least 1 no candidate can share it: taken out.
        const int k = dominantClass(m.Class);
        if (k < 0)
            return;
        const QStringList words = classicWords(m);
        const QString code = m.CLass2;
        // A missing letter becomes a null character, which matches no ordinary letter of a
        // candidate's code.
        const QChar first = code.size() > 0 ? code.at(0) : QChar();
        const QChar second = code.size() > 1 ? code.at(1) : QChar();

        FileGod scores;
        for (const Candidate &c : table) {
            if (!(c.profile[k] > 0) || c.score <= 5 || (!perfume && !c.hasFema))
                continue;
            double v = 0;
            if (!c.classCode.isEmpty()) {
                const QChar letter = c.classCode.at(0);
                if (letter == first)
                    v += 25;
                if (letter == second)
                    v += 25;
                // Comes on top of the single letters: codes "RM" and "RM" give 25 + 75 = 100,
                // while "RM" against a candidate's "RT" gives 25.
                if (code.size() > 1 && c.classCode.size() > 1 && c.classCode.leftRef(2) == code.leftRef(2))
                    v += 75;
            }
            double w = 0;
            for (int n = 1; n <= 9 && n <= words.size(); ++n) {
                const QString &word = words.at(n - 1);
                // The first word is worth 24 and the ninth 16. Empty words must be passed over
                // because every text contains the empty string, yet they still use up a position.
                if (!word.isEmpty() && c.upper().contains(word))
                    w += 25 - n;
            }
            // With an application score of 8, v = 100 and a match on the first word only, the
            // total is 0.8 * 100 + 24 = 104.
            scores.itemFor(*c.material)[FileGod::Total] = c.score / 10.0 * v + w;
        }

        int substitute = -1;
        double runningBest = 0;
        for (int i = 0; i < table.size(); ++i) {
            const FileGod::Item *item = scores.find(*table.at(i).material);
            const double score = item ? item->total() : 0;
            if (score > runningBest && score < 30000) {
                substitute = i;
                // Only the whole part is kept, so after a 104.6 a later 104.3 still takes over,
                // while a later 104 does not. The outcome therefore depends on the order of the
                // candidates.
                runningBest = std::trunc(score);
            }
        }
        if (substitute >= 0)
            replace(m, d, candidates.at(substitute));
    });
}
