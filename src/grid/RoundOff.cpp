/*
 * Works out the rounded column once, in the constructor, which only reads the grid; applying and
 * reverting it is left to ModifyColumn through m_oldData and m_newData.
 */
#include "RoundOff.h"

#include "FormulaGridModel.h"

#include <QString>

#include <algorithm>

RoundOff::RoundOff(const QString &text, FormulaGridModel *model, int column, double newTotal)
    : ModifyColumn(text, model, column)
{
    m_oldData = model->columnValues(column);
    if (m_oldData.isEmpty())
        return;
    const double oldTotal = model->total(column);
    // A new total of 0 scales by a tiny target instead, and ordinary positive amounts then round
    // to 0.00.
    const double target = newTotal == 0 ? 0.00001 : newTotal;

    QList<FormulaValues::Key> keys = m_oldData.keys();
    std::sort(keys.begin(), keys.end());

    double roundedSum = 0;
    for (const FormulaValues::Key key : qAsConst(keys)) {
        const double rounded = QString::number(m_oldData.value(key) * target / oldTotal, 'f', 2).toDouble();
        m_newData.insert(key, rounded);
        roundedSum += rounded;
    }

    // The remainder is measured against the total asked for, not its stand-in for 0.
    const double remainder = newTotal - roundedSum;
    if (remainder == 0)
        return;
    // Three amounts of 1 scaled to 10 become 3.33 each and sum to 9.99; the remainder of about
    // 0.01 makes the first key's amount 3.34.
    FormulaValues::Key chosen = keys.first();
    for (const FormulaValues::Key key : qAsConst(keys)) {
        const double amount = m_newData.value(key);
        if (remainder > 0 ? amount < m_newData.value(chosen) : amount > m_newData.value(chosen))
            chosen = key;
    }
    m_newData[chosen] += remainder;
}

RoundOff::RoundOff() = default;

RoundOff::RoundOff(const RoundOff &other) = default;
