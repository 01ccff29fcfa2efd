#pragma once

#include <QObject>

class QDataStream;

// An object that writes all of its meta-properties to a data stream and reads
// them back: one QVariant per property, in meta-property order (QObject's
// objectName first, then those of each derived class in declaration order).
// The record carries no length; a reader must know the class.
//
// Values of the material identity stored by a build whose identity type was
// 64 bits wide (scalars, or QList / QVector of them) are narrowed to the 32-bit
// property they are read into.
class Serializable : public QObject
{
public:
    explicit Serializable(QObject *parent = nullptr);

    // False for a missing stream or when the stream has failed.
    bool write(QDataStream *stream) const;
    // Reads every property only as the type its class declares for it: a
    // stored value of another type, a count beyond the bytes left in the
    // stream or a value that does not read ends reading (the stream is then
    // marked corrupt). Properties holding variants of their own (variant lists
    // and maps) are never read. False for a missing stream or when the stream
    // has failed.
    bool read(QDataStream *stream);

    // Registers the stream operators and conversions the history needs for the
    // identity lists; idempotent, done by every constructor.
    static void registerStreamTypes();
};

QDataStream &operator<<(QDataStream &stream, const Serializable &object);
QDataStream &operator>>(QDataStream &stream, Serializable &object);
