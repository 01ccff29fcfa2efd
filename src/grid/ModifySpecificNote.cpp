/*
 * Works out the changed amounts of the chosen materials at construction and keeps the whole column
 * as the state to restore.
 */
#include "ModifySpecificNote.h"

#include "FormulaGridModel.h"

#include <algorithm>

ModifySpecificNote::ModifySpecificNote(const QString &text, FormulaGridModel *model,
                                       const QList<RawMaterial> &materials, double percent)
    : ModifyColumn(text, model, 1)
{
    m_oldData = model->columnValues(1);
    for (const RawMaterial &m : materials) {
        const double q = model->quantity(m, 1);
        // A quantity of 8 becomes 6 at -25 percent; at -150 percent it would be -4 and is held at
        // 0.
        m_newData[m] = std::max(0.0, q + q * percent / 100);
    }
}

ModifySpecificNote::ModifySpecificNote() = default;

ModifySpecificNote::ModifySpecificNote(const ModifySpecificNote &other) = default;
