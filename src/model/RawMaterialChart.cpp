/*
 * Turns the positive values of the record's Class profile into a two-column model, largest value
 * first.
 */
#include "RawMaterial.h"

#include <QColor>
#include <QStandardItemModel>

QStandardItemModel *RawMaterial::createOdosetsModel() const
{
    auto *model = new QStandardItemModel(0, 2);
    const Odosets profile = Class;
    for (int i = 0; i < Odosets::count(); ++i) {
        const double v = profile[i];
        // Written as a negation so that NaN is skipped along with zero and negative values.
        if (!(v > 0))
            continue;
        const QString number = QString::number(v, 'g', 6);
        const QString word = Odosets::categoryName(i);
        auto *label = new QStandardItem(QChar('A' + i) + QStringLiteral("-") + number);
        label->setData(Odosets::colors.value(i), Qt::DecorationRole);
        label->setData(v, Qt::UserRole);
        label->setData(word, Qt::ToolTipRole);
        auto *value = new QStandardItem(number);
        value->setData(word, Qt::ToolTipRole);
        model->appendRow({label, value});
    }
    model->setSortRole(Qt::UserRole);
    model->sort(0, Qt::DescendingOrder);
    // The model gets no parent, so the caller owns it and has to delete it.
    return model;
}
