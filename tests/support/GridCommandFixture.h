#pragma once

#include "FormulaGridModel.h"
#include "FormulaValues.h"
#include "GridOdourProfile.h"
#include "IRMService.h"
#include "ModifyColumn.h"
#include "ModelTexts.h"
#include "Odosets.h"
#include "RawMaterial.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>

#include <algorithm>
#include <initializer_list>
#include <utility>

// Helpers of the tests of the grid's column commands.
namespace GridCommandFixture {

inline FormulaValues amounts(std::initializer_list<std::pair<FormulaValues::Key, double>> pairs)
{
    FormulaValues values;
    for (const auto &pair : pairs)
        values[pair.first] = pair.second;
    return values;
}

// "key=amount" pairs in key order, amounts to 9 significant digits: two maps
// that agree to rounding noise read the same.
inline QString describe(const FormulaValues &values)
{
    QList<FormulaValues::Key> keys = values.keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const FormulaValues::Key key : qAsConst(keys))
        parts << QStringLiteral("%1=%2").arg(key).arg(QString::number(values.value(key), 'g', 9));
    return parts.join(QLatin1Char(' '));
}

// Registers a global Value the way the composition root does: no parent,
// named, holding its default.
inline void registerValue(const QString &name, const QVariant &initial)
{
    auto *value = new Value(initial);
    value->setObjectName(name);
    Singleton<ValueRepository>::instance()->insert(name, value);
}

inline Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// A material with the odour facts the commands read; the profile is given
// as class letter -> share.
inline RawMaterial odourMaterial(qint64 id, const QString &name, const QString &code, double impact,
                                 double hours, std::initializer_list<std::pair<char, double>> profile = {})
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = QString::number(id);
    m.CLass2 = code;
    m.Impact = impact;
    m.ClassHr = hours;
    m.Class = GridOdourProfile::fromShares(profile);
    m.calculateGuid();
    return m;
}

// The grid cell of material m in formula column c.
inline QString cellText(const FormulaGridModel &grid, const RawMaterial &m, int c)
{
    const int row = grid.rowOfGuid(m.guid);
    return row < 0 ? QStringLiteral("<no row>")
                   : grid.index(row, c + FormulaGridModel::FormulaColumnOffset).data().toString();
}

// Serves `store` as the materials store for the scope, also when a check
// fails and leaves it early.
class StoreScope
{
public:
    explicit StoreScope(IRMService *store)
        : m_previous(rmService())
    {
        setRmService(store);
    }
    ~StoreScope() { setRmService(m_previous); }
    StoreScope(const StoreScope &) = delete;
    StoreScope &operator=(const StoreScope &) = delete;

private:
    IRMService *m_previous;
};

// Writes one quantity through a command, so that a history replayed in
// another grid builds the same rows in the same order.
inline void place(FormulaGridModel &grid, RawMaterial::GUID guid, int column, double quantity)
{
    FormulaValues one;
    one[guid] = quantity;
    grid.undoStack()->push(new ModifyColumn(QStringLiteral("Wizard created formula"), &grid, column, one));
}

// Reads the history at `path` into a fresh grid, replays it and compares
// every cell with `expected`.
inline void checkReplay(const QString &path, const FormulaGridModel &expected, int commands)
{
    QVERIFY(QFile::exists(path));
    FormulaGridModel fresh;
    fresh.undoStack()->setFileName(path);
    QCOMPARE(fresh.undoStack()->loadedCount(), commands);
    fresh.undoStack()->restore();
    QCOMPARE(cellTexts(fresh), cellTexts(expected));
}

} // namespace GridCommandFixture
