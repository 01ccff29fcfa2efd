/*
 * Decodes variants from a data stream while limiting how deep they nest and which types they may
 * hold. readVariant() reads the type id, then recurses through readMap() or readList() for
 * containers of variants, or hands a plain type to QMetaType::load(). Errors travel through the
 * stream's status, which is checked after each read; on failure the caller is left with an invalid
 * variant or an empty map.
 */
#include "StreamVariants.h"

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace {

// The JSON reader stops at the same depth; deeper nesting only serves to
// exhaust the stack.
constexpr int MaxNesting = 1024;

bool ok(const QDataStream &in)
{
    return in.status() == QDataStream::Ok;
}

// Sets the status only while it is still Ok, so an earlier error such as ReadPastEnd is kept.
void corrupt(QDataStream &in)
{
    if (ok(in))
        in.setStatus(QDataStream::ReadCorruptData);
}

// Types whose stream form holds no element count of its own.
bool isPlainType(quint32 type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QBitArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QLocale:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRegularExpression:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
    case QMetaType::Nullptr:
        return true;
    default:
        return false;
    }
}

void readVariant(QDataStream &in, QVariant &value, int depth);

// The count only limits the loop and reserves no memory: a count of 4000000000 with few bytes
// behind it stops at the first failed read. A failure empties the map, so no partial result gets
// out. The depth is that of the entries; callers have already added the level.
template<class Map> void readMap(QDataStream &in, Map &map, int depth)
{
    map.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && ok(in); ++i) {
        QString key;
        QVariant entry;
        in >> key;
        readVariant(in, entry, depth);
        if (!ok(in))
            break;
        // The writer puts equal keys last-inserted last: the later one wins.
        map.insert(key, entry);
    }
    if (!ok(in))
        map.clear();
}

template<class List, class Reader> void readList(QDataStream &in, List &list, Reader readOne)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && ok(in); ++i) {
        typename List::value_type entry;
        readOne(entry);
        if (!ok(in))
            break;
        list.append(entry);
    }
    if (!ok(in))
        list.clear();
}

void readVariant(QDataStream &in, QVariant &value, int depth)
{
    value = QVariant();
    // The outermost variant has depth 0, so depth 1024 is still read and 1025 marks the stream
    // corrupt.
    if (depth > MaxNesting) {
        corrupt(in);
        return;
    }
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type;
    // Streams older than Qt 4.2 have no null flag; reading one there would swallow the first byte
    // of the value.
    if (in.version() >= QDataStream::Qt_4_2)
        in >> isNull;
    if (!ok(in))
        return;
    switch (type) {
    case QMetaType::UnknownType:
        return;
    case QMetaType::QVariantMap: {
        QVariantMap map;
        readMap(in, map, depth + 1);
        if (ok(in))
            value = map;
        return;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash;
        readMap(in, hash, depth + 1);
        if (ok(in))
            value = hash;
        return;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        // A list at depth 3 reads its entries at depth 4.
        readList(in, list, [&](QVariant &entry) { readVariant(in, entry, depth + 1); });
        if (ok(in))
            value = list;
        return;
    }
    case QMetaType::QStringList: {
        QStringList list;
        readList(in, list, [&](QString &entry) { in >> entry; });
        if (ok(in))
            value = list;
        return;
    }
    case QMetaType::QByteArrayList: {
        QByteArrayList list;
        readList(in, list, [&](QByteArray &entry) { in >> entry; });
        if (ok(in))
            value = QVariant::fromValue(list);
        return;
    }
    case QMetaType::QVariant:
        readVariant(in, value, depth + 1);
        return;
    default:
        break;
    }
    // Types not listed, user types included, are refused before their stream operators can run.
    if (!isPlainType(type)) {
        corrupt(in);
        return;
    }
    // load() fills an existing object, so a default-constructed value of the stored type must be
    // there first.
    QVariant loaded(int(type), nullptr);
    if (!QMetaType::load(in, int(type), loaded.data()))
        corrupt(in);
    if (ok(in))
        value = loaded;
}

} // namespace

void readStreamVariant(QDataStream &in, QVariant &value)
{
    readVariant(in, value, 0);
}

void readStreamVariantMap(QDataStream &in, QVariantMap &map)
{
    // Starts at 1, as the entries of a map inside an outermost variant do, so both entry points
    // share one limit.
    readMap(in, map, 1);
}
