/*
 * Builds materials from readable odour profiles and turns synthesis results, keyed by GUID, into
 * maps by material Id that tests can compare, add up and carry in data columns.
 */
#pragma once

#include "FormulaValues.h"
#include "Odosets.h"
#include "RawMaterial.h"
#include "TestMaterials.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// Amounts by material Id, the readable form of a synthesis result.
using Amounts = QMap<qint64, double>;

// A material with a profile given as "A=100 B=40", an impact and an odour
// life in hours.
inline RawMaterial odourMaterial(qint64 id, const QString &name, const QString &profile,
                                 double lifeHours = 24, double impact = 1)
{
    RawMaterial m = makeTestMaterial(id, name);
    m.Class = Odosets::fromString(profile, false);
    m.Impact = impact;
    m.ClassHr = lifeHours;
    return m;
}

inline Odosets profile(const QString &text)
{
    return Odosets::fromString(text, false);
}

inline Amounts amountsById(const FormulaValues &values, const QList<RawMaterial> &materials)
{
    Amounts amounts;
    for (const RawMaterial &m : materials) {
        // A material without an amount is left out rather than entered as 0, so an amount of 0
        // stays distinct from none.
        const FormulaValues::Key key = RawMaterial::GUID(m.guid);
        if (values.contains(key))
            amounts.insert(m.Id, values.value(key));
    }
    return amounts;
}

inline bool sameAmounts(const Amounts &a, const Amounts &b, double tolerance = 1e-9)
{
    // The key lists are compared first, because value() would read a missing Id as 0 and let it
    // pass against an amount of 0.
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (qAbs(it.value() - b.value(it.key())) > tolerance)
            return false;
    return true;
}

inline double sum(const Amounts &amounts)
{
    double total = 0;
    for (double v : amounts)
        total += v;
    return total;
}

Q_DECLARE_METATYPE(Amounts)
