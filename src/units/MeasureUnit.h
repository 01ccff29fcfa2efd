#pragma once

#include <QString>

// One unit of the unit table: a weight or volume unit with its size in grams
// or millilitres. A coefficient of 0 marks a unit that cannot be used.
class MeasureUnit
{
public:
    // The stand-alone record of "g".
    MeasureUnit();
    // A stand-alone record: abbreviation and name both the text, coefficient 1,
    // id -1, type "useless".
    explicit MeasureUnit(const QString &abbreviation);
    MeasureUnit(const QString &abbreviation, const QString &name, double coefficient, qint64 id,
                const QString &type);

    QString abbreviation() const { return m_abbreviation; }
    QString name() const { return m_name; }
    double coefficient() const { return m_coefficient; }
    qint64 id() const { return m_id; }
    QString type() const { return m_type; }

    void setCoefficient(double coefficient) { m_coefficient = coefficient; }

    bool isValid() const { return m_coefficient != 0.0; }

    // How many of this unit make one of the other.
    double ratioTo(const MeasureUnit &other) const;

    // Units are the same unit when abbreviation and name agree.
    bool operator==(const MeasureUnit &other) const;
    bool operator!=(const MeasureUnit &other) const { return !(*this == other); }

private:
    QString m_abbreviation;
    QString m_name;
    double m_coefficient;
    qint64 m_id;
    QString m_type;
};
