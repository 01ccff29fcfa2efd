/*
 * Reads and writes a material-to-amount map in its history form and makes the map known to the Qt
 * meta-type system. The writer fixes a layout that two read paths have to match: a block path for
 * double-precision streams and a pair-by-pair path for the rest. A change to the entry layout
 * therefore has to be made in the writer and in both paths.
 */
#include "FormulaValues.h"

#include "RawMaterial.h"

#include <QDataStream>
#include <QPair>
#include <QVector>
#include <QtEndian>

#include <cstring>

#include <mutex>

double &FormulaValues::operator[](const RawMaterial &material)
{
    return m_values[static_cast<Key>(static_cast<const RawMaterial::GUID &>(material.guid))];
}

void FormulaValues::registerMetaTypes()
{
    static std::once_flag once;
    // call_once also makes a second thread wait until the first has finished registering.
    std::call_once(once, [] {
        qRegisterMetaTypeStreamOperators<FormulaValues>("FormulaValues");
        qRegisterMetaTypeStreamOperators<QHash<quint64, double>>("QHash<unsigned long long, double>");
    });
}

QDataStream &operator<<(QDataStream &stream, const FormulaValues &values)
{
    // The pairs are copied out first because the hash is walked forwards only, while the stream
    // takes them backwards.
    QVector<QPair<FormulaValues::Key, double>> entries;
    entries.reserve(values.count());
    for (auto it = values.begin(); it != values.end(); ++it)
        entries.append(qMakePair(it.key(), it.value()));
    stream << qint32(entries.size());
    // The signed cast keeps the bit pattern, so the reader's cast back to Key restores keys of
    // 2^63 and above.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        stream << qint64(it->first) << it->second;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, FormulaValues &values)
{
    values.clear();
    qint32 count = 0;
    stream >> count;
    // Only at this precision does an amount take 8 bytes and a pair 16; at single precision the
    // stream stores it as a 4-byte float.
    if (stream.floatingPointPrecision() == QDataStream::DoublePrecision) {
        // The pairs in blocks, as a history holds millions of them; the
        // same values as read one by one below.
        const bool bigEndian = stream.byteOrder() == QDataStream::BigEndian;
        constexpr int PairsPerBlock = 256;
        char block[PairsPerBlock * 16];
        qint32 left = count;
        // No reservation from the count: a damaged count ends with the stream.
        while (left > 0 && stream.status() == QDataStream::Ok) {
            const int pairs = qMin<qint32>(left, PairsPerBlock);
            // 300 pairs arrive as blocks of 256 and 44. After a short read the whole pairs are
            // still inserted, but the failed status set below ends the loop.
            const int read = stream.readRawData(block, pairs * 16);
            for (int i = 0; i + 16 <= read; i += 16) {
                const quint64 key = bigEndian ? qFromBigEndian<quint64>(block + i)
                                              : qFromLittleEndian<quint64>(block + i);
                const quint64 bits = bigEndian ? qFromBigEndian<quint64>(block + i + 8)
                                               : qFromLittleEndian<quint64>(block + i + 8);
                double amount;
                std::memcpy(&amount, &bits, sizeof amount);
                values.insert(FormulaValues::Key(qint64(key)), amount);
            }
            if (read != pairs * 16)
                stream.setStatus(QDataStream::ReadPastEnd);
            left -= pairs;
        }
    } else {
        for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            qint64 key = 0;
            double amount = 0;
            stream >> key >> amount;
            if (stream.status() == QDataStream::Ok)
                values.insert(FormulaValues::Key(key), amount);
        }
    }
    // This drops what was inserted before the failure, so no caller sees half a map.
    if (stream.status() != QDataStream::Ok)
        values.clear();
    return stream;
}
