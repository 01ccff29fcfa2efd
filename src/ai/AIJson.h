#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

// Conversions between variant maps and JSON, shared by the AI providers and
// the consent preview.

// Booleans, integers (as 64-bit), doubles, strings, maps and lists of
// variants by their own rules; every other type by QJsonValue::fromVariant.
QJsonValue variantToJson(const QVariant &value);
QJsonObject variantMapToJson(const QVariantMap &map);

// A whole number within the 64-bit range becomes a qint64 (-0.0 gives 0),
// any other number stays a double; null and undefined give an invalid variant.
QVariant jsonToVariant(const QJsonValue &value);
QVariantMap jsonObjectToVariantMap(const QJsonObject &object);
