#pragma once

#include "Formula.h"
#include "RawMaterial.h"

#include <QList>
#include <QString>

// A small valid material for tests: Id, name, and the Id as stock reference.
inline RawMaterial makeTestMaterial(qint64 id, const QString &name)
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = QString::number(id);
    m.calculateGuid();
    return m;
}

// A formula "ROSE", code "ROS00042", of these lines and this memo.
inline Formula makeTestFormula(const QList<MaterialPair> &lines, const QString &memo = QString())
{
    Formula f(QStringLiteral("ROSE"), QStringLiteral("ROS00042"));
    f.Data = lines;
    f.Memo = memo;
    return f;
}
