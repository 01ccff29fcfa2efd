#include "Gender.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

bool startsWithAny(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        if (!word.isEmpty() && text.startsWith(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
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
        return tr("Unisex");
    case Male:
        return tr("Male");
    case Female:
        return tr("Female");
    default:
        return tr("Unknown");
    }
}

Gender Gender::fromString(const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (startsWithAny(word, { tr("male"), tr("mal"), tr("m"), QStringLiteral("m") }))
        return Gender(Male);
    if (startsWithAny(word, { tr("female"), tr("fem"), tr("f"), QStringLiteral("f") }))
        return Gender(Female);
    if (startsWithAny(word,
                      { tr("unisex"), tr("uni"), tr("all"), tr("any"), QStringLiteral("uni"),
                        QStringLiteral("all"), QStringLiteral("any") }))
        return Gender(Unisex);
    return Gender(Unknown);
}
