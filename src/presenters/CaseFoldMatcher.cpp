/*
 * Folds the pattern once, unit by unit, when it is set, so that a search folds only the text it
 * scans and compares plain numbers.
 */
#include "CaseFoldMatcher.h"

#include <QChar>

namespace {

// The folding of the unit at `unit` within the text that starts at `start`.
inline uint foldedAt(const ushort *unit, const ushort *start)
{
    const ushort c = *unit;
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? uint(c) + ('a' - 'A') : uint(c);
    // The position test comes before unit[-1] is read, so the first unit never looks in front of
    // the text. A low surrogate with no high one before it is folded by its own value below.
    if (QChar::isLowSurrogate(c) && unit > start && QChar::isHighSurrogate(unit[-1]))
        return QChar::toCaseFolded(QChar::surrogateToUcs4(unit[-1], c));
    return QChar::toCaseFolded(uint(c));
}

} // namespace

void CaseFoldMatcher::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    m_folded.resize(pattern.size());
    const ushort *units = reinterpret_cast<const ushort *>(pattern.constData());
    for (int i = 0; i < pattern.size(); ++i)
        m_folded[i] = foldedAt(units + i, units);
}

int CaseFoldMatcher::indexIn(const QString &text) const
{
    const int length = m_folded.size();
    if (length == 0)
        return 0;
    const ushort *units = reinterpret_cast<const ushort *>(text.constData());
    const uint *folded = m_folded.constData();
    const uint first = folded[0];
    // Negative when the text is shorter than the pattern; the loop then never runs and the answer
    // is -1.
    const int last = text.size() - length;
    for (int i = 0; i <= last; ++i) {
        if (foldedAt(units + i, units) != first)
            continue;
        int k = 1;
        while (k < length && foldedAt(units + i + k, units) == folded[k])
            ++k;
        if (k == length)
            return i;
    }
    return -1;
}
