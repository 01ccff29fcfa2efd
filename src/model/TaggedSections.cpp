#include "TaggedSections.h"

#include <utility>

namespace {

// The first place of `tag` in `text`, ignoring case. A tag begins with '<',
// which matches no other character, so only the text's '<' are tried: a memo
// has a few of them in a thousand characters.
int indexOfTag(const QString &text, const QString &tag)
{
    if (!tag.startsWith(QLatin1Char('<')) || tag.size() < 2)
        return text.indexOf(tag, 0, Qt::CaseInsensitive);
    // Tags mostly differ in their first letter, which is looked at first.
    const QChar second = tag.at(1).toCaseFolded();
    for (int at = text.indexOf(QLatin1Char('<')); at >= 0 && at + tag.size() <= text.size();
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (text.at(at + 1).toCaseFolded() == second
            && text.midRef(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

// The first place of "===" in text[from, to), or -1. Found from the '='
// characters, which a section holds few of.
int indexOfRule(const QString &text, int from, int to)
{
    for (int at = text.indexOf(QLatin1Char('='), from); at >= 0 && at + 3 <= to;
         at = text.indexOf(QLatin1Char('='), at + 1)) {
        if (text.at(at + 1) == QLatin1Char('=') && text.at(at + 2) == QLatin1Char('='))
            return at;
    }
    return -1;
}

} // namespace

QString takeTaggedSection(const QString &tag, QString &text)
{
    int start = indexOfTag(text, tag);
    int tagLength = tag.length();
    if (start < 0 && tag.contains(QLatin1Char(' '))) {
        QString hyphenated = tag;
        hyphenated.replace(QLatin1Char(' '), QLatin1Char('-'));
        start = indexOfTag(text, hyphenated);
        tagLength = hyphenated.length();
    }
    if (start < 0) {
        if (!tag.contains(QLatin1String("Synonyms=")))
            return QString();
        // Older records begin with the synonyms, without a tag.
        start = 0;
        tagLength = 0;
    }
    const int contentStart = start + tagLength;
    const int bracket = text.indexOf(QLatin1Char('<'), contentStart);
    int end = bracket >= 0 ? bracket : text.length();
    const int equals = indexOfRule(text, contentStart, end);
    if (equals >= 0)
        end = equals;

    QString content = text.mid(contentStart, end - contentStart);
    text.remove(start, end - start);
    content.remove(QLatin1Char('\n'));
    return std::move(content).trimmed();
}

char taggedSectionChar(const QString &tag, QString &text)
{
    const QString content = takeTaggedSection(tag, text);
    if (content.isEmpty())
        return ' ';
    const ushort code = content.at(0).unicode();
    return code > 255 ? '\0' : static_cast<char>(code);
}
