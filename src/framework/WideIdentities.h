#pragma once

#include <QDataStream>
#include <QtGlobal>

// Lists of material identities as the undo history stores them: a 32-bit
// count, then every identity as a 64-bit integer (zero-extended). The reader
// keeps as many low bits as the container's element type holds, so a list
// written by a build with wider identities still reads into 32-bit ones.
// A list that cannot be read whole reads as empty, with the stream failed.

template<class Container> QDataStream &writeWideIdentities(QDataStream &stream, const Container &values)
{
    stream << quint32(values.size());
    for (const auto value : values)
        stream << quint64(value);
    return stream;
}

template<class Container> QDataStream &readWideIdentities(QDataStream &stream, Container &values)
{
    values.clear();
    quint32 count = 0;
    stream >> count;
    // No reservation from the count: a damaged count ends with the stream.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint64 value = 0;
        stream >> value;
        if (stream.status() == QDataStream::Ok)
            values.append(static_cast<typename Container::value_type>(value));
    }
    if (stream.status() != QDataStream::Ok)
        values.clear();
    return stream;
}
