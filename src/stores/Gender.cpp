/*
 * Converts a gender to its fixed English word or a translated one, and reads one back from the
 * start of a text. Both outputs switch on kind(), so any number outside 0 to 2 lands in the
 * default branch.
 */
#include "Gender.h"
#include "Conversions.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

bool startsWithAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        // Every text starts with the empty string, so an empty word in the list would otherwise
        // match anything.
        if (!word.isEmpty() && text.startsWith(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString Gender::toString() const
{
    switch (kind()) {
    case Unisex:
        return QStringLiteral("Unisex");
    case Male:
        return QStringLiteral("Male");
    case Female:
        return QStringLiteral("Female");
    default:
        return QStringLiteral("Unknown");
    }
}

QString Gender::toDisplayString() const
{
    switch (kind()) {
    case Unisex:
        return translated("Unisex");
    case Male:
        return translated("Male");
    case Female:
        return translated("Female");
    default:
        return translated("Unknown");
    }
}

Gender Gender::fromString(const QString &text)
{
    const QString word = text.trimmed().toLower();
    // The first matching list wins. "Masculine" misses "male" and "mal" but begins with "m", so it
    // is male.
    if (startsWithAny(word, { translated("male"), translated("mal"), translated("m"), QStringLiteral("m") }))
        return Gender(Male);
    if (startsWithAny(word, { translated("female"), translated("fem"), translated("f"), QStringLiteral("f") }))
        return Gender(Female);
    if (startsWithAny(word,
                      { translated("unisex"), translated("uni"), translated("all"), translated("any"), QStringLiteral("uni"),
                        QStringLiteral("all"), QStringLiteral("any") }))
        return Gender(Unisex);
    return Gender(Unknown);
}
