/*
 * Fills the old and new value maps on column 1 while the command is constructed; the inherited
 * undo and redo replay them.
 */
#include "MakeAccord.h"

#include "FormulaGridModel.h"

MakeAccord::MakeAccord(const QString &text, FormulaGridModel *model, bool linear)
    : ModifyColumn(text, model, 1)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const double q = model->quantityAt(row, 1);
        if (q <= 0)
            continue;
        const RawMaterial m = model->material(row);
        if (!m.isValid())
            continue;
        m_oldData[m] = q;
        const double impact = m.Impact;
        // An impact of 400 gives 0.25 when linear and 4 when not; an impact of 0 never reaches the
        // division.
        if (impact > 0)
            m_newData[m] = linear ? 100 / impact : impact / 100;
    }
}

MakeAccord::MakeAccord() = default;

MakeAccord::MakeAccord(const MakeAccord &other) = default;
