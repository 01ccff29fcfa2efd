#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QtGlobal>

class QDataStream;
class RawMaterial;

// The content of a formula column: a material's guid (widened to 64 bits) to
// its amount. Some commands reuse it with formula column numbers as keys.
// Copies share their data until one of them is written.
class FormulaValues
{
public:
    using Key = quint64;

    FormulaValues() = default;

    int count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    bool contains(Key key) const { return m_values.contains(key); }

    // 0 when the key is absent.
    double value(Key key) const { return m_values.value(key, 0.0); }

    // The slot is created with 0 when absent.
    double &operator[](Key key) { return m_values[key]; }
    double &operator[](const RawMaterial &material);

    QList<Key> keys() const { return m_values.keys(); }
    QList<double> values() const { return m_values.values(); }

    void insert(Key key, double amount) { m_values.insert(key, amount); }
    int remove(Key key) { return m_values.remove(key); }
    void clear() { m_values.clear(); }

    const QHash<Key, double> &hash() const { return m_values; }
    QHash<Key, double>::const_iterator begin() const { return m_values.cbegin(); }
    QHash<Key, double>::const_iterator end() const { return m_values.cend(); }

    bool operator==(const FormulaValues &other) const { return m_values == other.m_values; }
    bool operator!=(const FormulaValues &other) const { return !(*this == other); }

    // Registers "FormulaValues" and "QHash<unsigned long long, double>", both
    // with their stream operators, so that undo commands can keep them as
    // properties in the history file. Calling it again does nothing.
    static void registerMetaTypes();

private:
    QHash<Key, double> m_values;
};

// The history form: a 32-bit entry count, then for every entry, taken in
// reverse iteration order, the key as a 64-bit integer and the amount as a
// double. The reader takes the pairs in any order; a map that cannot be read
// whole reads as empty, with the stream failed.
QDataStream &operator<<(QDataStream &stream, const FormulaValues &values);
QDataStream &operator>>(QDataStream &stream, FormulaValues &values);

Q_DECLARE_METATYPE(FormulaValues)
