#include "Serializable.h"

#include "WideIdentities.h"

#include <QDataStream>
#include <QList>
#include <QMetaProperty>
#include <QMetaType>
#include <QVariant>
#include <QVector>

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
        QVariant value;
        *stream >> value;
        if (stream->status() == QDataStream::Ok)
            setProperty(meta->property(i).name(), value);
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
