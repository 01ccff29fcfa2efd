#pragma once

#include "FormularData.h"
#include "Property.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QString>

class Formula;

// The header of a formula: the entry the formula index holds for it.
//
// Copies share one header block for good: a field written through any copy is
// seen by all of them (including the store's own index entries). Only the
// constructors below that take no record make a new block.
class Formular : public PropertiesOwner
{
public:
    // A new header block: Id -1, Rating 1, Created now, the rest empty.
    Formular();
    // A new header block holding the given values (DbId -1, Exported null).
    Formular(const QString &name, const QString &code, const QString &memo, double price,
             const QDateTime &created, int rating, qint64 id, int artical, bool hidden);
    Formular(const Formular &other);
    Formular &operator=(const Formular &other);
    virtual ~Formular();

    Property<long long> Id;
    Property<QString> Name;
    Property<QString> Code;
    Property<QDateTime> Created;
    Property<double> Price;
    Property<int> Rating;
    // The short memo the index keeps (the full memo is Formula::Memo).
    Property<QString> Memo;
    Property<int> Artical;
    Property<bool> Hidden;

private:
    QExplicitlySharedDataPointer<FormularData> d;

    friend class Formula;
};
