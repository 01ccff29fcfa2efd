#pragma once

#include <QColor>
#include <QDebug>
#include <QMetaType>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

class OdosetsData : public QSharedData
{
public:
    double values[26] = {};
};

// The odour profile: one value for each of the 26 odour classes A to Z (index
// letter - 'A'); 0 means the class is absent and a class counts as present
// when its value is above 0. Implicitly shared: copies share one block until
// one of them is written.
class Odosets
{
public:
    Odosets();
    explicit Odosets(const double *values);
    explicit Odosets(const float *values);
    explicit Odosets(const short *values);
    // Fixed point with four decimals: 500 is 0.05.
    explicit Odosets(const qint64 *values);
    // Takes the first 26 elements; missing ones are 0.
    explicit Odosets(const QVector<double> &values);
    Odosets(const Odosets &other) = default;
    Odosets &operator=(const Odosets &other) = default;
    ~Odosets() = default;

    static constexpr int count() { return 26; }

    double operator[](int index) const { return d->values[index]; }
    double operator[](char letter) const { return d->values[letter - 'A']; }
    double &operator[](int index) { return d->values[index]; }
    double &operator[](char letter) { return d->values[letter - 'A']; }

    // The sum of the values above 0.
    double total() const;
    bool isNull() const;
    void clear();
    // Rescales to percentages of the total; without a positive value the
    // profile stays as it is.
    void normalize();

    // "A=0.5 C=12 Q=33.3333 ": every present class, each followed by a blank.
    QString toString() const;
    // Reads a text form such as "A=10 C=5" or "Citrus=10 Rose=5" (only the
    // first letter of a class word counts; a class given twice keeps its last
    // value). The values become whole numbers; with `percent` they become
    // whole percentages of their sum, every positive share keeping at least 1,
    // that add up to exactly 100 (unless a value is negative), so the text
    // form of the result reads back the same.
    static Odosets fromString(const QString &text, bool percent);

    void toShorts(short *values) const;
    void toFloats(float *values) const;

    // The class word, translated; empty outside the 26 classes.
    static QString categoryName(int index);
    static QString categoryName(char letter);

    static const QVector<QString> descriptions;
    static const QVector<QColor> colors;

    // One debug line per class.
    void dump() const;

private:
    QSharedDataPointer<OdosetsData> d;
};

QDebug operator<<(QDebug dbg, const Odosets &odosets);

Q_DECLARE_TYPEINFO(Odosets, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Odosets)
