#include "DoubleItem.h"

DoubleItem::~DoubleItem() = default;

bool DoubleItem::operator<(const QStandardItem &other) const
{
    // toDouble answers 0 for the empty text and for one that does not convert.
    return data(Qt::DisplayRole).toString().toDouble() < other.data(Qt::DisplayRole).toString().toDouble();
}
