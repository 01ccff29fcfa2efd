/*
 * Records the old column and its scaled copy in the constructor, for the base class to write.
 */
#include "CalculateNewTotal.h"

#include "FormulaGridModel.h"

CalculateNewTotal::CalculateNewTotal(const QString &text, FormulaGridModel *model, int column, double newTotal)
    : ModifyColumn(text, model, column)
{
    m_oldData = model->columnValues(column);
    const double oldTotal = model->total(column);
    const double target = newTotal == 0 ? 0.00001 : newTotal;
    // From total 40 to 100, an amount of 10 becomes 10 * 100 / 40 = 25.
    for (auto it = m_oldData.begin(); it != m_oldData.end(); ++it)
        m_newData.insert(it.key(), it.value() * target / oldTotal);
}

CalculateNewTotal::CalculateNewTotal() = default;

CalculateNewTotal::CalculateNewTotal(const CalculateNewTotal &other) = default;
