/*
 * Builds a formula's lines by pairing the entries of `cv` and `qv` at the same position, with a
 * lookup turning each `cv` entry into a material.
 */
#include "FormulaData.h"

#include "MaterialSource.h"

#include <QDebug>

#include <algorithm>

FormulaData::FormulaData(const QString &memo)
    : memo(memo)
{
}

FormulaData::FormulaData(const QVector<qint32> &cv, const QVector<double> &qv, const QString &memo)
    : FormulaData(cv, qv, memo, &materialFromSource)
{
}

FormulaData::FormulaData(const QVector<qint32> &cv, const QVector<double> &qv, const QString &memo,
                         const MaterialLookup &lookup)
    : memo(memo)
{
    if (cv.count() != qv.count())
        qWarning() << "FormulaData::FormulaData cv.count != qv.count";
    // Three entries against two amounts give two lines; the surplus is dropped after the warning.
    const int n = std::min(cv.count(), qv.count());
    lines.reserve(n);
    for (int i = 0; i < n; ++i)
        lines.append(MaterialPair(lookup ? lookup(cv.at(i)) : RawMaterial(), qv.at(i)));
}
