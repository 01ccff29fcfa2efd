#include "Serializable.h"

#include "WideIdentities.h"

#include <QDataStream>
#include <QList>
#include <QMetaProperty>
#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

template<class To, class From> void registerNarrowing()
{
    QMetaType::registerConverter<From, To>([](const From &wide) {
        To narrow;
        narrow.reserve(wide.size());
        for (const auto value : wide)
            narrow.append(static_cast<typename To::value_type>(value));
        return narrow;
    });
}

template<class From> void registerNarrowingToBoth()
{
    registerNarrowing<QList<quint32>, From>();
    registerNarrowing<QVector<quint32>, From>();
}

// Bytes a value of this type takes at least in a stream, for types whose
// values have a fixed size; 0 for others.
int fixedStreamSize(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return 1;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QChar:
        return 2;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Float: // 4 or 8 bytes, by the stream's precision
    case QMetaType::QTime:
        return 4;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QPoint:
    case QMetaType::QSize:
        return 8;
    case QMetaType::QPointF:
    case QMetaType::QSizeF:
        return 16;
    default:
        return 0;
    }
}

// The element type of a list type (Qt's own lists, registered containers,
// QList<T> and QVector<T>); UnknownType for any other type.
int elementType(int type)
{
    switch (type) {
    case QMetaType::QStringList:
        return QMetaType::QString;
    case QMetaType::QByteArrayList:
        return QMetaType::QByteArray;
    case QMetaType::QPolygon:
        return QMetaType::QPoint;
    case QMetaType::QPolygonF:
        return QMetaType::QPointF;
    default:
        break;
    }
    // Containers registered with their sequential iterable converter (the
    // project's own list types among them) name their element type there.
    const int iterable = qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>();
    if (QMetaType::hasRegisteredConverterFunction(type, iterable)) {
        const QVariant probe(type, nullptr);
        QtMetaTypePrivate::QSequentialIterableImpl impl;
        if (QMetaType::convert(probe.constData(), type, &impl, iterable) && impl._metaType_id > 0)
            return impl._metaType_id;
    }
    const QByteArray name = QMetaType::typeName(type);
    for (const char *prefix : { "QList<", "QVector<" }) {
        if (name.startsWith(prefix) && name.endsWith('>'))
        {
            const int length = int(qstrlen(prefix));
            return QMetaType::type(name.mid(length, name.size() - length - 1).constData());
        }
    }
    return QMetaType::UnknownType;
}

// Whether the count that starts the next value of this type fits in what is
// left of the stream: a text or byte array of n bytes, a list of n elements of
// at least one byte each (more for elements of fixed size). A value without
// a leading count always fits.
bool countFits(QDataStream &stream, int type)
{
    QIODevice *device = stream.device();
    const bool text = type == QMetaType::QString || type == QMetaType::QByteArray;
    const int element = text ? QMetaType::UnknownType : elementType(type);
    if (!device || (!text && element == QMetaType::UnknownType))
        return true;
    const QByteArray head = device->peek(4);
    if (head.size() < 4)
        return false;
    const uchar *b = reinterpret_cast<const uchar *>(head.constData());
    const quint32 count = stream.byteOrder() == QDataStream::BigEndian
        ? (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]
        : (quint32(b[3]) << 24) | (quint32(b[2]) << 16) | (quint32(b[1]) << 8) | b[0];
    const qint64 left = device->bytesAvailable() - 4;
    if (text)
        return count == 0xFFFFFFFFu || qint64(count) <= left;
    const int size = element == QMetaType::QString || element == QMetaType::QByteArray
        ? 4 // each element's own count
        : fixedStreamSize(element);
    return qint64(count) * qMax(1, size) <= left;
}

// Types a build whose material identity was 64 bits wide wrote for what is
// now a 32-bit identity or a list of them.
bool isWideIdentityOf(int stored, int declared)
{
    const int wideScalars[] = { QMetaType::ULongLong, QMetaType::ULong };
    if (declared == QMetaType::UInt)
        return std::find(std::begin(wideScalars), std::end(wideScalars), stored)
            != std::end(wideScalars);
    const int wideLists[] = { qMetaTypeId<QList<qulonglong>>(), qMetaTypeId<QVector<qulonglong>>(),
                              qMetaTypeId<QList<unsigned long>>(),
                              qMetaTypeId<QVector<unsigned long>>() };
    if (declared == qMetaTypeId<QList<quint32>>() || declared == qMetaTypeId<QVector<quint32>>())
        return std::find(std::begin(wideLists), std::end(wideLists), stored)
            != std::end(wideLists);
    return false;
}

// Reads one QVariant as QDataStream writes it, accepting only a value of the
// declared type (or a wide identity where an identity is declared). Every
// count is checked against the bytes left before anything is allocated. False
// for any other type, a count beyond the end or a value that does not read.
bool readDeclared(QDataStream &stream, int declared, QVariant *value)
{
    quint32 typeId = 0;
    qint8 isNull = 0;
    stream >> typeId >> isNull;
    if (stream.status() != QDataStream::Ok)
        return false;
    int stored = int(typeId);
    if (typeId == quint32(QMetaType::User)) {
        if (!countFits(stream, QMetaType::QByteArray))
            return false;
        QByteArray name;
        stream >> name;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (name.endsWith('\0'))
            name.chop(1);
        stored = QMetaType::type(name.constData());
    }
    if (stored == QMetaType::UnknownType || stored == QMetaType::QVariant)
        return false;
    // A property of any type takes a plain value; one that holds variants of
    // their own would read values of any type, so it is not read at all.
    const bool plain = fixedStreamSize(stored) > 0 || stored == QMetaType::QString
        || stored == QMetaType::QByteArray;
    if (declared == QMetaType::QVariantList || declared == QMetaType::QVariantMap
        || declared == QMetaType::QVariantHash)
        return false;
    if (stored != declared && !isWideIdentityOf(stored, declared)
        && !(declared == QMetaType::QVariant && plain))
        return false;
    if (!countFits(stream, stored))
        return false;
    QVariant read(stored, nullptr);
    if (!QMetaType::load(stream, stored, read.data()) || stream.status() != QDataStream::Ok)
        return false;
    if (stored != declared && declared != QMetaType::QVariant && !read.convert(declared))
        return false;
    *value = read;
    return true;
}

} // namespace

// `unsigned long` has no QDataStream operator of its own; it is stored 64 bits
// wide, as QVariant stores a single unsigned long.
QDataStream &operator<<(QDataStream &stream, const QList<unsigned long> &values)
{
    return writeWideIdentities(stream, values);
}
QDataStream &operator>>(QDataStream &stream, QList<unsigned long> &values)
{
    return readWideIdentities(stream, values);
}
QDataStream &operator<<(QDataStream &stream, const QVector<unsigned long> &values)
{
    return writeWideIdentities(stream, values);
}
QDataStream &operator>>(QDataStream &stream, QVector<unsigned long> &values)
{
    return readWideIdentities(stream, values);
}

void Serializable::registerStreamTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaTypeStreamOperators<QList<quint32>>();
        qRegisterMetaTypeStreamOperators<QVector<quint32>>();
        qRegisterMetaTypeStreamOperators<QList<qulonglong>>();
        qRegisterMetaTypeStreamOperators<QVector<qulonglong>>();
        qRegisterMetaTypeStreamOperators<QList<unsigned long>>();
        qRegisterMetaTypeStreamOperators<QVector<unsigned long>>();
        registerNarrowingToBoth<QList<qulonglong>>();
        registerNarrowingToBoth<QVector<qulonglong>>();
        registerNarrowingToBoth<QList<unsigned long>>();
        registerNarrowingToBoth<QVector<unsigned long>>();
    });
}

Serializable::Serializable(QObject *parent)
    : QObject(parent)
{
    registerStreamTypes();
}

bool Serializable::write(QDataStream *stream) const
{
    if (!stream)
        return false;
    const QMetaObject *meta = metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        *stream << property(meta->property(i).name());
    return stream->status() == QDataStream::Ok;
}

bool Serializable::read(QDataStream *stream)
{
    if (!stream)
        return false;
    const QMetaObject *meta = metaObject();
    for (int i = 0; i < meta->propertyCount() && stream->status() == QDataStream::Ok; ++i) {
        const QMetaProperty property = meta->property(i);
        QVariant value;
        if (readDeclared(*stream, property.userType(), &value))
            setProperty(property.name(), value);
        else if (stream->status() == QDataStream::Ok)
            stream->setStatus(QDataStream::ReadCorruptData);
    }
    return stream->status() == QDataStream::Ok;
}

QDataStream &operator<<(QDataStream &stream, const Serializable &object)
{
    object.write(&stream);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, Serializable &object)
{
    object.read(&stream);
    return stream;
}
