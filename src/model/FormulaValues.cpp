#include "FormulaValues.h"

#include "RawMaterial.h"

#include <QDataStream>
#include <QPair>
#include <QVector>

#include <mutex>

double &FormulaValues::operator[](const RawMaterial &material)
{
    return m_values[static_cast<Key>(static_cast<const RawMaterial::GUID &>(material.guid))];
}

void FormulaValues::registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaTypeStreamOperators<FormulaValues>("FormulaValues");
        qRegisterMetaTypeStreamOperators<QHash<quint64, double>>("QHash<unsigned long long, double>");
    });
}

QDataStream &operator<<(QDataStream &stream, const FormulaValues &values)
{
    QVector<QPair<FormulaValues::Key, double>> entries;
    entries.reserve(values.count());
    for (auto it = values.begin(); it != values.end(); ++it)
        entries.append(qMakePair(it.key(), it.value()));
    stream << qint32(entries.size());
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        stream << qint64(it->first) << it->second;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, FormulaValues &values)
{
    values.clear();
    qint32 count = 0;
    stream >> count;
    // No reservation from the count: a damaged count ends with the stream.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint64 key = 0;
        double amount = 0;
        stream >> key >> amount;
        if (stream.status() == QDataStream::Ok)
            values.insert(FormulaValues::Key(key), amount);
    }
    if (stream.status() != QDataStream::Ok)
        values.clear();
    return stream;
}
