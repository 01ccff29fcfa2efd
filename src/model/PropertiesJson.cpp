/*
 * Converts a table of named, typed properties to a JSON object and back. Both directions walk the
 * table, not the JSON, so unknown keys are ignored on reading, and both find the value type by
 * trying one cast after another. Formula lines hold whole materials, so their helpers call the two
 * public functions again for each nested material. A new property type needs a branch in both
 * functions and matching forms on each side; otherwise it is only logged.
 */
#include "PropertiesJson.h"

#include "MaterialPair.h"
#include "Odosets.h"
#include "RawMaterial.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVector>
#include <QtDebug>

#include <cmath>

namespace {

// Shared by writing and reading, which must agree. It has no milliseconds or time zone, so neither
// is carried over.
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A whole number within the signed 32-bit range, else 0.
qint32 readInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The range is tested before the cast, as converting a double that does not fit is undefined.
    // A fraction such as 2.5 gives 0 and is not rounded.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<qint32>(d);
}

// Truncated toward zero, then its low 16 bits.
short readShort(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return 0;
    // The remainder is taken while the value is still a double, so even a huge number fits the
    // cast. 70000 gives 4464, 40000 wraps to -25536, and -1 stays -1.
    const auto low = static_cast<qint64>(std::fmod(std::trunc(d), 65536.0));
    return static_cast<short>(static_cast<quint16>(low & 0xFFFF));
}

char readChar(const QJsonValue &value)
{
    const QString text = value.toString();
    // An empty text, a value that is not a string, or a character above 255 has no one-byte form
    // and reads as 0.
    if (text.isEmpty() || text.at(0).unicode() > 255)
        return 0;
    // Going through the unsigned type keeps codes from 128 to 255 intact and mirrors the way a
    // char is written.
    return static_cast<char>(static_cast<uchar>(text.at(0).unicode()));
}

QDateTime readDateTime(const QJsonValue &value)
{
    const QDateTime dateTime = QDateTime::fromString(value.toString(), dateTimeFormat);
    // A null date is written as an empty text, which does not parse and so comes back as a null
    // date here.
    return dateTime.isValid() ? dateTime : QDateTime();
}

QJsonObject odosetsToJson(const Odosets &profile)
{
    QJsonObject object;
    for (int i = 0; i < Odosets::count(); ++i) {
        // Zero classes are left out to keep the object small, but negative values are written.
        if (profile[i] != 0.0)
            object.insert(QString(QChar('A' + i)), profile[i]);
    }
    return object;
}

// Keys that do not start with a capital letter A to Z lie outside the
// profile and are skipped.
Odosets odosetsFromJson(Odosets profile, const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        if (key.isEmpty())
            continue;
        // 'C' gives 2. A character outside Latin-1 converts to 0, so its index is negative and the
        // key is skipped. Only the first character counts, so "Citrus" also sets class C.
        const int index = int(key.at(0).toLatin1()) - int('A');
        if (index < 0 || index >= Odosets::count())
            continue;
        // Classes without a key keep the value they had in the profile passed in; a value that is
        // not a number sets 0.
        profile[index] = it.value().toDouble();
    }
    return profile;
}

QJsonArray linesToJson(const QList<MaterialPair> &lines)
{
    QJsonArray array;
    for (const MaterialPair &line : lines) {
        QJsonObject object;
        object.insert(QStringLiteral("M"), propertiesToJson(line.material.properties()));
        object.insert(QStringLiteral("Q"), line.amount);
        array.append(object);
    }
    return array;
}

QList<MaterialPair> linesFromJson(const QJsonArray &array)
{
    QList<MaterialPair> lines;
    lines.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        // A new record for each element keeps profile classes that are absent from this element
        // from inheriting values of the previous line.
        RawMaterial material;
        // The table gives access to the material's own properties, so filling them must come
        // before the material is copied into the line. A missing "M" is read as an empty object.
        propertiesFromJson(material.properties(), object.value(QStringLiteral("M")).toObject());
        lines.append(MaterialPair(material, object.value(QStringLiteral("Q")).toDouble(0.0)));
    }
    return lines;
}

void warnUnhandled(const QString &name, const AnyProperty *property)
{
    qWarning() << "Unhandled property " << name << (property ? property->typeName() : "(none)");
}

// Gives null when the property holds another type, which lets the callers chain their tests. The
// type must match exactly: a short property is not found as int.
template<typename T> Property<T> *as(AnyProperty *property)
{
    return dynamic_cast<Property<T> *>(property);
}

} // namespace

QJsonObject propertiesToJson(const PropertyTable &properties)
{
    QJsonObject object;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QString &name = it.key();
        AnyProperty *property = it.value();
        if (!property) {
            warnUnhandled(name, property);
        } else if (auto *p = as<long long>(property)) {
            // JSON numbers are doubles, so whole numbers are exact only up to 2 to the power 53.
            object.insert(name, double(p->value()));
        } else if (auto *p = as<QString>(property)) {
            object.insert(name, p->value());
        } else if (auto *p = as<bool>(property)) {
            object.insert(name, p->value());
        } else if (auto *p = as<double>(property)) {
            object.insert(name, p->value());
        } else if (auto *p = as<QDateTime>(property)) {
            const QDateTime &dateTime = p->value();
            // The null case is written as an explicit empty text, so the key is still present.
            object.insert(name, dateTime.isNull() ? QString() : dateTime.toString(dateTimeFormat));
        } else if (auto *p = as<RawMaterialGuid>(property)) {
            object.insert(name, double(p->value()));
        } else if (auto *p = as<short>(property)) {
            object.insert(name, p->value());
        } else if (auto *p = as<char>(property)) {
            // Without the cast to unsigned, a negative char would become a character far above
            // 255, which readChar() turns into 0.
            object.insert(name, QString(QChar(static_cast<uchar>(p->value()))));
        } else if (auto *p = as<QVector<short>>(property)) {
            QJsonArray array;
            for (short v : p->value())
                array.append(v);
            object.insert(name, array);
        } else if (auto *p = as<QVector<QString>>(property)) {
            QJsonArray array;
            for (const QString &v : p->value())
                array.append(v);
            object.insert(name, array);
        } else if (auto *p = as<Odosets>(property)) {
            object.insert(name, odosetsToJson(p->value()));
        } else if (auto *p = as<QList<MaterialPair>>(property)) {
            object.insert(name, linesToJson(p->value()));
        } else if (auto *p = as<int>(property)) {
            object.insert(name, p->value());
        } else {
            warnUnhandled(name, property);
        }
    }
    return object;
}

// The table is constant, but the properties it points to are overwritten. A missing key is not
// skipped: it resets the property to 0, false, or an empty text, list or date. Odour profiles
// differ, as they keep classes that the JSON does not name.
void propertiesFromJson(const PropertyTable &properties, const QJsonObject &object)
{
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QString &name = it.key();
        AnyProperty *property = it.value();
        // A missing key gives an undefined value, which the readers below treat like one of the
        // wrong type.
        const QJsonValue value = object.value(name);
        if (!property) {
            warnUnhandled(name, property);
        } else if (auto *p = as<long long>(property)) {
            *p = static_cast<long long>(readInteger(value));
        } else if (auto *p = as<QString>(property)) {
            *p = value.toString();
        } else if (auto *p = as<bool>(property)) {
            *p = value.toBool(false);
        } else if (auto *p = as<double>(property)) {
            *p = value.toDouble(0.0);
        } else if (auto *p = as<QDateTime>(property)) {
            *p = readDateTime(value);
        } else if (auto *p = as<RawMaterialGuid>(property)) {
            // The 32-bit pattern of the signed number read.
            *p = static_cast<RawMaterialGuid>(readInteger(value));
        } else if (auto *p = as<short>(property)) {
            *p = readShort(value);
        } else if (auto *p = as<char>(property)) {
            *p = readChar(value);
        } else if (auto *p = as<QVector<short>>(property)) {
            QVector<short> vector;
            const QJsonArray array = value.toArray();
            vector.reserve(array.size());
            // Each element must be a whole number in the 32-bit range before its low 16 bits are
            // taken: 70000 gives 4464, but 2.5 gives 0, where readShort() would give 2.
            for (const QJsonValue &element : array)
                vector.append(
                    static_cast<short>(static_cast<quint16>(readInteger(element) & 0xFFFF)));
            *p = vector;
        } else if (auto *p = as<QVector<QString>>(property)) {
            QVector<QString> vector;
            const QJsonArray array = value.toArray();
            vector.reserve(array.size());
            // An element that is not a string becomes an empty text instead of being dropped, so
            // later entries keep their positions.
            for (const QJsonValue &element : array)
                vector.append(element.toString());
            *p = vector;
        } else if (auto *p = as<Odosets>(property)) {
            *p = odosetsFromJson(p->value(), value.toObject());
        } else if (auto *p = as<QList<MaterialPair>>(property)) {
            *p = linesFromJson(value.toArray());
        } else if (auto *p = as<int>(property)) {
            *p = readInteger(value);
        } else {
            // The property keeps its present value, and reading goes on with the next one.
            warnUnhandled(name, property);
        }
    }
}
