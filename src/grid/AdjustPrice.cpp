#include "AdjustPrice.h"

#include "Currency.h"
#include "FormulaGridModel.h"
#include "Singleton.h"

#include <QVector>

namespace {

constexpr int MostPasses = 100;

struct PricedRow
{
    FormulaValues::Key key;
    double price;
    bool solvent;
};

} // namespace

AdjustPrice::AdjustPrice(const QString &text, FormulaGridModel *model, double targetPrice)
    : ModifyColumn(text, model, 1)
{
    m_oldData = model->columnValues(1);
    m_newData = m_oldData;
    // The grid's price per unit is in the shown currency, the target and the
    // materials' prices below in the stored one.
    const double price = Singleton<Currency>::instance()->toStoredCurrency(model->pricePerUnit(1));
    if (!(price > targetPrice))
        return;

    const double t = targetPrice;
    // Rows in grid order; a material without a price is taken at the target price.
    QVector<PricedRow> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const RawMaterial m = model->material(row);
        if (!m.isValid())
            continue;
        const double price = m.ArtPrice;
        rows.append({ FormulaValues::Key(m.guid), price == 0 ? t : price,
                      m.CLass2.value().startsWith(QLatin1Char('Z')) });
    }

    for (int pass = 0; pass < MostPasses; ++pass) {
        double cost = 0;
        double sum = 0;
        for (const PricedRow &row : qAsConst(rows)) {
            const double g = m_newData.value(row.key);
            if (g <= 0)
                continue;
            const double p = row.price;
            double b;
            if (row.solvent || (p > t && p * g / t <= 1))
                b = g;
            else if (p <= t)
                b = g * 1.05;
            else if (p <= 5 * t)
                b = g * (1 - p / (100 * t));
            else
                b = g * 0.95;
            m_newData[row.key] = b;
            cost += p * b;
            sum += b;
        }
        if (!(cost / sum > t))
            break;
    }
}

AdjustPrice::AdjustPrice() = default;

AdjustPrice::AdjustPrice(const AdjustPrice &other) = default;
