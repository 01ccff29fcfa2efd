#pragma once

#include <QStandardItem>

// A grid cell holding a text; it orders by the upper-cased text, code unit by
// code unit, so case does not matter.
class StringItem : public QStandardItem
{
public:
    using QStandardItem::QStandardItem;
    ~StringItem() override;

    bool operator<(const QStandardItem &other) const override;
};
