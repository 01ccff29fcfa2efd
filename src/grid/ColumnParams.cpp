/*
 * Keeps, streams and rescales the header values of a formula column as a plain list of variants.
 */
#include "ColumnParams.h"

#include <QDataStream>

ColumnParams::ColumnParams()
    : QVector<QVariant>(Size)
{
}

ColumnParams::ColumnParams(const QVector<QVariant> &other)
    : QVector<QVariant>(other)
{
}

QDataStream &operator<<(QDataStream &stream, const ColumnParams &params)
{
    stream << qint32(params.size());
    for (const QVariant &value : params)
        stream << value;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ColumnParams &params)
{
    params.clear();
    qint32 count = 0;
    stream >> count;
    // Checking the status here ends the loop when count exceeds the data.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QVariant value;
        stream >> value;
        if (stream.status() == QDataStream::Ok)
            params.append(value);
    }
    if (stream.status() != QDataStream::Ok)
        params.clear();
    return stream;
}

void ColumnParams::rescale(double ratio)
{
    // A list that failed to read is empty and has no entry 5 or 7.
    if (size() < Size)
        return;
    // With ratio 1000 a total of 2500 becomes 2.5 and a price of 0.02 becomes 20.
    QVariant &total = (*this)[5];
    if (!total.toString().isEmpty())
        total = total.toDouble() / ratio;
    QVariant &price = (*this)[7];
    if (!price.toString().isEmpty())
        price = price.toDouble() * ratio;
}
