/*
 * Copies a nested payload while dropping listed keys and masking UUIDs in its texts. redactValue
 * picks the treatment by type and calls the map and list functions, which call it again for each
 * value they keep, so the recursion reaches every depth. The input is never changed.
 */
#include "PayloadRedaction.h"

#include <QRegularExpression>

namespace {

// Both spellings of "guid" are needed because contains compares case-sensitively. The list is
// built during static initialisation, so static initialisers in other files cannot count on it
// being filled.
const QStringList standardKeys = {
    QStringLiteral("StockRef6"), QStringLiteral("UniqueRef"), QStringLiteral("SKU"),
    QStringLiteral("OrderNo"),   QStringLiteral("Suppliers"), QStringLiteral("Supplier"),
    QStringLiteral("ArtPrice"),  QStringLiteral("KVPrice"),   QStringLiteral("Memo"),
    QStringLiteral("guid"),      QStringLiteral("GUID"),
};

// The word boundaries keep a longer run of letters or digits from being matched in part. Braces
// around an identifier are not part of the match and stay in the text.
const QRegularExpression idPattern(QStringLiteral(
    "\\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\b"));

// A map or a hash without the listed keys, every remaining value redacted.
template<class Container> Container redactEntries(const QStringList &keys, const Container &entries)
{
    Container result;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // The key is tested before its value is visited, so everything below a listed key goes
        // with it: {"Supplier": {"a": 1}, "items": [{"SKU": 5, "b": 2}]} becomes {"items": [{"b":
        // 2}]}.
        if (!keys.contains(it.key()))
            result.insert(it.key(), redactValue(keys, it.value()));
    }
    return result;
}

} // namespace

QStringList redactionKeys()
{
    return standardKeys;
}

const QRegularExpression &redactionIdPattern()
{
    return idPattern;
}

QString redactIdentifiers(const QString &text)
{
    QString result = text;
    return result.replace(idPattern, QStringLiteral("[redacted-id]"));
}

QVariantMap redactPayload(const QStringList &keys, const QVariantMap &map)
{
    return redactEntries(keys, map);
}

QVariant redactValue(const QStringList &keys, const QVariant &value)
{
    // type() returns a QVariant::Type while the labels are QMetaType values; the numbers agree,
    // and the cast lets the two enumerations meet in one switch.
    switch (static_cast<int>(value.type())) {
    case QMetaType::QVariantMap:
        return redactPayload(keys, value.toMap());
    case QMetaType::QVariantHash:
        return redactEntries(keys, value.toHash());
    case QMetaType::QVariantList:
        return redactList(keys, value.toList());
    // A string list is a variant type of its own, so the QVariantList case does not catch it.
    case QMetaType::QStringList: {
        const QStringList texts = value.toStringList();
        QStringList result;
        result.reserve(texts.size());
        for (const QString &text : texts)
            result.append(redactIdentifiers(text));
        return result;
    }
    case QMetaType::QString:
        return redactIdentifiers(value.toString());
    // Numbers and booleans, for example, have no text to mask and pass unchanged.
    default:
        return value;
    }
}

QVariantList redactList(const QStringList &keys, const QVariantList &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant &element : list)
        result.append(redactValue(keys, element));
    return result;
}
