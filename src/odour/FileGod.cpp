/*
 * Scores materials against a text and against an odour target, then turns the scores into a
 * formula. parseDescription and selectMaterials each add to their own number in a material's table
 * entry and refresh the total, so they can run in either order and repeated calls accumulate.
 * quantify reads only the totals and spends a private copy of the target while it hands out
 * amounts, so the scoring has to come first. The word search goes through SearchedTexts, which
 * lives for one parseDescription call.
 */
#include "FileGod.h"

#include "BrelvikConfig.h"
#include "Singleton.h"

#include <QStringList>
#include <QStringMatcher>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Texts longer than this many pieces are cut.
constexpr int maxPieces = 1000;

// What a material without any text is searched in instead.
const QString &emptyTextPlaceholder()
{
    // Description words are upper-cased and searched case-sensitively, so the small x in this text
    // does not match a word's X.
    static const QString text = QStringLiteral("|x(*||*)x||x(*||*)x||x(*||*)x||x(*||*)x||x(*||*)x|");
    return text;
}

// A tuning number of the wizard's definitions file; the default also when
// the stored text is not a number.
double tuning(const char *key, double defaultValue)
{
    const QVariant stored
        = Singleton<BrelvikConfig>::instance()->godVariable(QLatin1String(key), defaultValue);
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok ? value : defaultValue;
}

// Digits separate words as well, so "rose2musk" yields the two words ROSE and MUSK.
bool isDescriptionSeparator(QChar c)
{
    static const QString separators = QStringLiteral(".,-!@#$^&*()_+=|\\/?><':;~{}[]\n\r");
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || separators.contains(c);
}

// The upper-cased texts that description words are searched in, one per
// material: name, odour description and synonyms run together. Each text
// also has a sketch: one bit for every pair and every triple of successive
// characters in it (hashed into 2048 bits). A word can only occur in a text
// whose sketch holds all of the word's pairs or triples, so most texts are
// passed over without a search.
class SearchedTexts
{
public:
    struct Text
    {
        // Upper-cased, like the text; the three flags below are looked up in it once, so that
        // scoring a hit needs no further search.
        QString name;
        QString text;
        bool oil;
        bool absolute;
        bool quenaris;
    };
    // Where a word was found: material, position in its text, found in its name.
    struct Hit
    {
        int material;
        int position;
        bool inName;
    };

    bool isEmpty() const { return m_texts.isEmpty(); }
    const Text &at(int material) const { return m_texts.at(material); }

    // Texts and sketches are filled in step and share the material's list index, which find hands
    // back in each Hit. It appends, so it is meant to run once per object.
    void build(const QList<RawMaterial> &materials)
    {
        m_texts.reserve(materials.size());
        m_sketches.resize(materials.size());
        for (int m = 0; m < materials.size(); ++m) {
            const RawMaterial &material = materials.at(m);
            const QString name = material.Name.value().toUpper();
            QString text = name + material.OdourDescription.value().toUpper() + material.Synonyms.value().toUpper();
            if (text.isEmpty())
                text = emptyTextPlaceholder();
            Sketch &sketch = m_sketches[m];
            sketch.fill(0);
            const ushort *c = text.utf16();
            const int length = text.size();
            // A text "ROSE" sets the bits of the pairs RO, OS and SE and of the triples ROS and
            // OSE. Pairs are needed only for two-letter words, which have no triple.
            for (int i = 0; i + 1 < length; ++i) {
                set(sketch, pairBit(c[i], c[i + 1]));
                if (i + 2 < length)
                    set(sketch, tripleBit(c[i], c[i + 1], c[i + 2]));
            }
            m_texts.append({ name, text, name.contains(QLatin1String("OIL")),
                             name.contains(QLatin1String("ABSOLUTE")),
                             name.contains(QLatin1String("QUENARIS")) });
        }
    }

    // Every text holding `word` (2 characters or more), in material order,
    // at the word's first occurrence (case-sensitive).
    QVector<Hit> find(const QString &word) const
    {
        // The bits the word needs are worked out once and tested against each sketch. Different
        // pairs or triples may share a bit, so a sketch that holds them all shows only that a
        // match is possible; the matcher then decides. A missing bit is proof that the word does
        // not occur.
        QVector<uint> bits;
        const ushort *c = word.utf16();
        if (word.size() == 2) {
            bits.append(pairBit(c[0], c[1]));
        } else {
            for (int i = 0; i + 2 < word.size(); ++i)
                bits.append(tripleBit(c[i], c[i + 1], c[i + 2]));
        }
        const QStringMatcher matcher(word, Qt::CaseSensitive);
        QVector<Hit> hits;
        for (int m = 0; m < m_texts.size(); ++m) {
            const Sketch &sketch = m_sketches.at(m);
            bool possible = true;
            for (uint bit : bits) {
                // The upper part of the bit number picks one of the 32 words and the low six bits
                // the place in it: bit 130 is place 2 of word 2.
                if (!(sketch[bit >> 6] & (quint64(1) << (bit & 63)))) {
                    possible = false;
                    break;
                }
            }
            if (!possible)
                continue;
            const Text &text = m_texts.at(m);
            const int p = matcher.indexIn(text.text);
            if (p >= 0)
                hits.append({ m, p, text.name.contains(word, Qt::CaseInsensitive) });
        }
        return hits;
    }

private:
    using Sketch = std::array<quint64, 32>;

    // The mask keeps the result in 0 to 2047, the exact range of the 32 words of 64 bits in a
    // Sketch; the two have to change together. build and find must hash alike, or find would pass
    // over texts that hold the word.
    static uint mix(uint h)
    {
        h ^= h >> 16;
        h *= 0x7feb352dU;
        h ^= h >> 15;
        h *= 0x846ca68bU;
        h ^= h >> 16;
        return h & 2047;
    }
    static uint pairBit(ushort a, ushort b) { return mix((uint(a) << 16 | b) ^ 0x5bd1e995U); }
    static uint tripleBit(ushort a, ushort b, ushort c) { return mix((uint(a) << 16 | b) * 0x9e3779b1U + c); }
    static void set(Sketch &sketch, uint bit) { sketch[bit >> 6] |= quint64(1) << (bit & 63); }

    QVector<Text> m_texts;
    QVector<Sketch> m_sketches;
};

} // namespace

FileGod::FileGod(QObject *parent)
    : QObject(parent)
{
}

FileGod::~FileGod() = default;

FileGod::Key FileGod::keyOf(const RawMaterial &material)
{
    return Key { material.guid, material.Id };
}

// The returned pointer leads into a map node, which is why parseDescription can keep it in
// `entries` while other materials are still being added.
double *FileGod::itemFor(const RawMaterial &material)
{
    const Key key = keyOf(material);
    auto it = m_table.find(key);
    if (it == m_table.end()) {
        Item item;
        item.block = material.data();
        it = m_table.emplace(key, std::move(item)).first;
    }
    return it->second.numbers;
}

const FileGod::Item *FileGod::find(const RawMaterial &material) const
{
    const auto it = m_table.find(keyOf(material));
    return it == m_table.end() ? nullptr : &it->second;
}

void FileGod::parseDescription(const QString &description, const QList<RawMaterial> &materials)
{
    QString cleaned = description;
    for (QChar &c : cleaned)
        if (isDescriptionSeparator(c))
            c = QLatin1Char(' ');
    // Every blank separates, so two blanks in a row make an empty piece,
    // which takes a position like any other.
    QStringList pieces = cleaned.toUpper().trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (pieces.size() > maxPieces)
        pieces.erase(pieces.begin() + maxPieces, pieces.end());
    // The count is taken before the synonyms are applied, and the loop below reads this many
    // pieces, so applyGodSynonyms must not shorten the list.
    const int n = pieces.size();
    Singleton<BrelvikConfig>::instance()->applyGodSynonyms(pieces);

    const double inName = tuning("GetGODMatsP0", 2);
    const double oilName = tuning("GetGODMatsPOOIL", 1.2);
    const double absoluteName = tuning("GetGODMatsPOABS", 1.2);
    const double quenarisName = tuning("GetGODMatsPOQN", 1.2);

    SearchedTexts texts;
    QHash<QString, QVector<SearchedTexts::Hit>> hitsOfWord;
    QVector<double *> entries(materials.size(), nullptr);

    for (int i = 0; i < n; ++i) {
        const QString word = pieces.at(i).trimmed();
        // A piece that is too short scores nothing but has still used up a position, so the words
        // after it weigh less.
        if (word.size() < 2)
            continue;
        // The texts are built at the first usable word, so a description without one costs no pass
        // over the materials.
        if (texts.isEmpty())
            texts.build(materials);
        // A repeated word scores again, with the lower weight of its later position, but reuses
        // the hits of its first search.
        auto found = hitsOfWord.find(word);
        if (found == hitsOfWord.end())
            found = hitsOfWord.insert(word, texts.find(word));
        // With three pieces the weights are 4, 3 and 2, so even the last piece counts.
        const double weight = n + 1 - i;
        for (const SearchedTexts::Hit &hit : found.value()) {
            const SearchedTexts::Text &text = texts.at(hit.material);
            double *&entry = entries[hit.material];
            if (!entry)
                entry = itemFor(materials.at(hit.material));
            const double length = text.text.size();
            // With weight 2, a hit at position 10 of a 40-character text adds 2 * 30 / 40 = 1.5.
            // For a hit in the name the factors then multiply the whole score gathered so far, not
            // just this word's part: 3 from earlier words plus 2 becomes 10 with the default
            // factor 2. The order of the words therefore matters.
            double u = entry[DescriptionScore] + weight * (length - hit.position) / length;
            if (hit.inName) {
                u *= inName;
                if (text.oil)
                    u *= oilName;
                if (text.absolute)
                    u *= absoluteName;
                if (text.quenaris)
                    u *= quenarisName;
            }
            entry[DescriptionScore] = u;
            entry[Total] = u + entry[ClassScore];
        }
    }
}

void FileGod::selectMaterials(const Odosets &target, const QList<RawMaterial> &materials)
{
    const double bothZero = tuning("GetGODClassBothZero", 1);
    const double zeroMore = tuning("GetGODClassZeroMore", 1);
    const double both = tuning("GetGODClassBoth", 1);

    // With the default factors, a profile value of 30 adds 30 where the target is 50 and takes
    // away 30 where the target is 0, while a class that is zero on both sides adds 1. A class the
    // target wants but the material lacks changes nothing, nor does a profile value of 100 or more
    // that exceeds a target above 0.
    for (const RawMaterial &material : materials) {
        const Odosets &profile = material.Class.value();
        double *entry = nullptr;
        for (int j = 0; j < Odosets::count(); ++j) {
            const double a = profile[j];
            const double t = target[j];
            double change;
            if (a == 0 && t == 0)
                change = bothZero;
            else if (t == 0 && a > 0 && a <= 100)
                change = -a * zeroMore;
            else if (t > 0 && a > 0 && (a == t || a < t || a < 100))
                change = a * both;
            else
                continue;
            if (!entry)
                entry = itemFor(material);
            entry[ClassScore] += change;
            entry[Total] = entry[DescriptionScore] + entry[ClassScore];
        }
    }
}

FormulaValues FileGod::quantify(Odosets target, const QList<RawMaterial> &materials, int countLimit)
{
    const double reference = tuning("SortGODItem100", 100);
    const double least = tuning("SortGODItemMin", 0.1);
    const double most = tuning("SortGODItemMax", 0.9);
    const double amountScale = tuning("SortGODItemDivx", 10000);
    const double targetScale = tuning("SortGODItemSendQ", 10000);
    // The share of the remaining target that one material may cover; it shrinks as more materials
    // are allowed. With the defaults a limit of 30 gives 0.7, a limit of 5 is held at 0.9 and a
    // limit of 100 is raised to 0.1.
    const double f = std::min(most, std::max(least, (reference - countLimit) / reference));
    const double ceiling = 10000;

    // Materials are picked by falling total, below the ceiling and above 0;
    // of equal totals only the first in list order is ever picked. Sorting
    // once gives that sequence without a pass over the list per pick.
    struct Pick
    {
        double total;
        int material;
    };
    QVector<Pick> picks;
    for (int m = 0; m < materials.size(); ++m) {
        // itemFor makes a zero entry for a material not scored before; its total of 0 then keeps
        // it out of the picks.
        const double total = itemFor(materials.at(m))[Total];
        if (total > 0 && total < ceiling)
            picks.append({ total, m });
    }
    // The sort has to be stable: among equal totals the first in list order must come first,
    // because the loop below skips the others.
    std::stable_sort(picks.begin(), picks.end(),
                     [](const Pick &a, const Pick &b) { return a.total > b.total; });

    FormulaValues result;
    int placed = 0;
    for (int k = 0; k < picks.size(); ++k) {
        if (k > 0 && picks.at(k).total == picks.at(k - 1).total)
            continue;
        const RawMaterial &best = materials.at(picks.at(k).material);
        const double impact = best.Impact;
        if (impact > 0 && impact < 10000) {
            const Odosets &profile = best.Class.value();
            double dominant = 0; // whole number
            int dominantClass = -1;
            for (int j = 0; j < Odosets::count(); ++j) {
                if (profile[j] > dominant) {
                    dominant = std::trunc(profile[j]);
                    dominantClass = j;
                }
            }
            // Once earlier picks have brought a class down to 1 or less, materials dominated by
            // that class get no amount and do not count as placed.
            if (dominantClass >= 0 && dominant >= 2 && dominant <= 100
                && target[dominantClass] > 1 && target[dominantClass] <= 100) {
                // With target 50, f 0.7, dominant 50, impact 100 and the default scales, q is 50 *
                // 0.7 / 0.5 = 70. The subtraction below then takes 50 * 100 * 70 / 10000 = 35 from
                // the target and leaves 15 for later picks of this class.
                double q = target[dominantClass] * f / (dominant * impact / amountScale);
                if (q < best.DoseFraMin)
                    q = best.DoseFraMin;
                // An amount over the maximum is set to the share f of that maximum, not to the
                // maximum itself: 7 for a maximum of 10 and f 0.7.
                if (q > best.DoseFraMax)
                    q = f * best.DoseFraMax;
                target[dominantClass] -= dominant * impact * q / targetScale;
                result[best] = q;
                ++placed;
            }
        }
        // Tested after the pick, so the first material with a total below 1 is still handled
        // before the loop ends.
        if (placed >= countLimit || picks.at(k).total < 1)
            break;
    }
    return result;
}

QDebug operator<<(QDebug debug, const FileGod::Item &item)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << item.numbers[0] << ' ' << item.numbers[1] << ' ' << item.numbers[2] << ' '
                    << item.numbers[3] << ' ' << item.numbers[4];
    return debug;
}

QDebug operator<<(QDebug debug, const FileGod &god)
{
    for (const auto &entry : god.m_table)
        debug << entry.second << '\n';
    return debug;
}
