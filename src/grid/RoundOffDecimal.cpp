#include "RoundOffDecimal.h"

#include "FormulaGridModel.h"

#include <QString>

RoundOffDecimal::RoundOffDecimal(const QString &text, FormulaGridModel *model, int column)
    : ModifyColumn(text, model, column)
{
    m_oldData = model->columnValues(column);

    // usesDecimal[i]: some amount has a digit other than 0 in decimal place i + 1.
    bool usesDecimal[4] = {};
    for (auto it = m_oldData.begin(); it != m_oldData.end(); ++it) {
        const QString digits = QString::number(it.value(), 'f', 4);
        for (int place = 0; place < 4; ++place) {
            if (digits.at(digits.size() - 4 + place) != QLatin1Char('0'))
                usesDecimal[place] = true;
        }
    }
    int kept = 2; // whole numbers only: rounding to two places changes nothing
    for (int place = 3; place >= 0; --place) {
        if (usesDecimal[place]) {
            kept = place;
            break;
        }
    }

    for (auto it = m_oldData.begin(); it != m_oldData.end(); ++it) {
        const double old = it.value();
        const double rounded = QString::number(old, 'f', kept).toDouble();
        const double ratio = old / rounded;
        // A NaN ratio (both 0) compares false both ways and keeps the rounded amount.
        m_newData.insert(it.key(), ratio < 0.6667 || ratio > 1.5 ? old : rounded);
    }
}

RoundOffDecimal::RoundOffDecimal() = default;

RoundOffDecimal::RoundOffDecimal(const RoundOffDecimal &other) = default;
