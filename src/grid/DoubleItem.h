#pragma once

#include <QStandardItem>

// A grid cell holding a number as its display text; it orders by the number
// (a text that does not convert, and the empty text, count as 0).
class DoubleItem : public QStandardItem
{
public:
    using QStandardItem::QStandardItem;
    ~DoubleItem() override;

    bool operator<(const QStandardItem &other) const override;
};
