#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVector>

class QDataStream;

// The header of one formula column: [0] the caption, then the formula's name,
// code, memo, opened flag, total, material count and price per unit.
class ColumnParams : public QVector<QVariant>
{
public:
    static constexpr int Size = 8;

    // Eight empty values.
    ColumnParams();
    ColumnParams(const QVector<QVariant> &other);

    // The displayed weight unit grew by `ratio`: the total is divided by it,
    // the price per unit multiplied by it (empty entries stay empty).
    void rescale(double ratio);
};

// A 32-bit count, then every element as a QVariant. A list that cannot be
// read whole reads as empty, with the stream failed.
QDataStream &operator<<(QDataStream &stream, const ColumnParams &params);
QDataStream &operator>>(QDataStream &stream, ColumnParams &params);

Q_DECLARE_METATYPE(ColumnParams)
