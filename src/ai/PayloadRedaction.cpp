#include "PayloadRedaction.h"

#include <QRegularExpression>

namespace {

const QStringList standardKeys = {
    QStringLiteral("StockRef6"), QStringLiteral("UniqueRef"), QStringLiteral("SKU"),
    QStringLiteral("OrderNo"),   QStringLiteral("Suppliers"), QStringLiteral("Supplier"),
    QStringLiteral("ArtPrice"),  QStringLiteral("KVPrice"),   QStringLiteral("Memo"),
    QStringLiteral("guid"),      QStringLiteral("GUID"),
};

const QRegularExpression idPattern(QStringLiteral(
    "\\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\b"));

QString redactText(const QString &text)
{
    QString result = text;
    return result.replace(idPattern, QStringLiteral("[redacted-id]"));
}

QVariantHash redactHash(const QStringList &keys, const QVariantHash &hash)
{
    QVariantHash result;
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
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

QVariantMap redactPayload(const QStringList &keys, const QVariantMap &map)
{
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!keys.contains(it.key()))
            result.insert(it.key(), redactValue(keys, it.value()));
    }
    return result;
}

QVariant redactValue(const QStringList &keys, const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::QVariantMap:
        return redactPayload(keys, value.toMap());
    case QMetaType::QVariantHash:
        return redactHash(keys, value.toHash());
    case QMetaType::QVariantList:
        return redactList(keys, value.toList());
    case QMetaType::QStringList: {
        const QStringList texts = value.toStringList();
        QStringList result;
        result.reserve(texts.size());
        for (const QString &text : texts)
            result.append(redactText(text));
        return result;
    }
    case QMetaType::QString:
        return redactText(value.toString());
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
