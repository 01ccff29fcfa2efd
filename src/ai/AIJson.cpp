/*
 * Converts in both directions by recursion: each container function hands its elements to the
 * single-value function, which calls back for nested maps, lists and objects. Nothing is kept
 * between calls, and nesting depth is limited only by the stack.
 */
#include "AIJson.h"

#include <QJsonArray>

#include <cmath>

QJsonValue variantToJson(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool();
    // Both integer widths go through the 64-bit constructor, so an int 7 and a qint64 7 give the
    // same JSON number.
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QVariantMap:
        return variantMapToJson(value.toMap());
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(variantToJson(element));
        return array;
    }
    case QMetaType::QString:
        return value.toString();
    // Types without a case of their own end here, among them string lists and the invalid variant,
    // which becomes JSON null.
    default:
        return QJsonValue::fromVariant(value);
    }
}

QJsonObject variantMapToJson(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), variantToJson(it.value()));
    return object;
}

QVariant jsonToVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The 64-bit range is [-2^63, 2^63); casting a double outside it is
        // undefined, so such numbers (and non-finite ones) stay doubles.
        const double limit = 9223372036854775808.0;
        // JSON has one number type, so the value decides: 3.0 comes back as the integer 3, 2.5
        // stays a double, and 1e19 stays a double because it is beyond the limit. The range test
        // has to precede the cast.
        if (std::isfinite(number) && number >= -limit && number < limit
            && number == std::trunc(number))
            return QVariant(static_cast<qint64>(number));
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue &element : array)
            list.append(jsonToVariant(element));
        return list;
    }
    case QJsonValue::Object:
        return jsonObjectToVariantMap(value.toObject());
    // Both leave the switch for the invalid variant below, so a null member keeps its key in the
    // resulting map.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

QVariantMap jsonObjectToVariantMap(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), jsonToVariant(it.value()));
    return map;
}
