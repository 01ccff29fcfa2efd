/*
 * Holds one unit's record, converts between two units by their coefficients and compares units by
 * their texts.
 */
#include "MeasureUnit.h"

namespace {
const char *const standAloneType = "useless";
}

MeasureUnit::MeasureUnit()
    : MeasureUnit(QStringLiteral("g"))
{
}

MeasureUnit::MeasureUnit(const QString &abbreviation)
    : m_abbreviation(abbreviation)
    , m_name(abbreviation)
    , m_coefficient(1.0)
    , m_id(-1)
    , m_type(QLatin1String(standAloneType))
{
}

MeasureUnit::MeasureUnit(const QString &abbreviation, const QString &name, double coefficient,
                         qint64 id, const QString &type)
    : m_abbreviation(abbreviation)
    , m_name(name)
    , m_coefficient(coefficient)
    , m_id(id)
    , m_type(type)
{
}

double MeasureUnit::ratioTo(const MeasureUnit &other) const
{
    // From g (1) to kg (1000) this gives 1000, from kg to g 0.001. This unit's coefficient must
    // not be 0.
    return (1.0 / m_coefficient) * other.m_coefficient;
}

bool MeasureUnit::operator==(const MeasureUnit &other) const
{
    return m_abbreviation == other.m_abbreviation && m_name == other.m_name;
}
