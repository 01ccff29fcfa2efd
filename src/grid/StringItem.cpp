/*
 * Compares upper-cased display texts, so "apple" and "APPLE" rank as equal.
 */
#include "StringItem.h"

StringItem::~StringItem() = default;

bool StringItem::operator<(const QStandardItem &other) const
{
    return data(Qt::DisplayRole).toString().toUpper() < other.data(Qt::DisplayRole).toString().toUpper();
}
