#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One global Value of the program's catalogue. An OwnName Value starts out
// holding its own name as its text; a Translated one the translation of its
// default text (context "QObject") at the moment it is registered.
struct CatalogueValue
{
    enum Kind { Text, OwnName, Translated, Int, Bool, Double };
    const char *name;
    Kind kind;
    QVariant defaultValue;

    QVariant startValue() const;
};

// The Values whose start value depends on nothing else, in no particular
// order: everything but the data directory, portable mode and the paths.
const QList<CatalogueValue> &fixedValueCatalogue();

// Registers a new Value without parent under `name` holding `value`; no
// change signal is emitted.
void registerValue(const QString &name, const QVariant &value);
