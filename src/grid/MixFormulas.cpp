/*
 * Reads both columns row by row at construction and stores the target column's old and mixed
 * values, which the inherited undo and redo write later.
 */
#include "MixFormulas.h"

#include "FormulaGridModel.h"

MixFormulas::MixFormulas(const QString &text, FormulaGridModel *model, int sourceColumn, int targetColumn,
                         double amount, double sourceTotal)
    : ModifyColumn(text, model, targetColumn)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const RawMaterial m = model->material(row);
        // A row without a material holds no quantity anywhere.
        if (!m.isValid())
            continue;
        const FormulaValues::Key key = m.guid;
        const double x = model->quantityAt(row, targetColumn);
        m_oldData[key] = x;
        const double g = model->quantityAt(row, sourceColumn);
        if (g > 0) {
            // With x = 10, g = 20, a sourceTotal of 100 and an amount of 50 the cell becomes 10 +
            // 0.2 * 50 = 20. The caller must pass a sourceTotal other than 0.
            const double y = x + g / sourceTotal * amount;
            if (y > 0)
                m_newData[key] = y;
        } else {
            m_newData[key] = x;
        }
    }
}

MixFormulas::MixFormulas() = default;

MixFormulas::MixFormulas(const MixFormulas &other) = default;
