#pragma once

#include "FormulaData.h"
#include "Formular.h"
#include "MaterialPair.h"
#include "Property.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>

// A whole formula: its header (shared with the index entry it came from),
// its lines and its full memo.
//
// Copies share both blocks for good: writing a field through any copy, or
// through the index entry the formula was built from, changes them all.
class Formula : public PropertiesOwner
{
public:
    // A default header and a new, empty lines block.
    Formula();
    // A new formula; a name longer than 18 characters is cut to 18.
    Formula(const QString &name, const QString &code);
    // Holds `lines` and shares the header block of `entry`.
    Formula(FormulaData *lines, const Formular &entry);
    Formula(const Formula &other);
    Formula &operator=(const Formula &other);
    virtual ~Formula();

    // The sum of the amounts of all lines.
    double totalAmount() const;

    Property<long long> Id;
    Property<QString> Name;
    Property<QString> Code;
    // The full memo (the header's Memo is the index's short memo).
    Property<QString> Memo;
    Property<QDateTime> Created;
    Property<double> Price;
    Property<int> Rating;
    Property<int> Artical;
    Property<bool> Hidden;
    Property<QList<MaterialPair>> Data;
    Property<bool> imported;
    Property<long long> DbId;
    Property<QDateTime> Exported;

private:
    QExplicitlySharedDataPointer<FormulaData> d;

public:
    // The formula's header; it shares the formula's header block.
    Formular header;
};
