#pragma once

#include "RawMaterial.h"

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
