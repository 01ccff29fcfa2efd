#pragma once

#include "RawMaterial.h"
#include "SignalsSlots.h"
#include "SignalsSlotsSL.h"

#include <QList>
#include <QString>

// A process-wide current value, broadcast on every replacement (also when the
// same value is set again). Listeners connect to changed(); the argument refers
// to the held value.
template<class T>
class Holder : public SignalsSlots
{
public:
    T value {};

    void set(const T &newValue)
    {
        value = newValue;
        emit changed(value);
    }
};

template<class T>
class HolderSL : public SignalsSlotsSL
{
public:
    T value {};

    void set(const T &newValue)
    {
        if (!value.isSharedWith(newValue))
            value = newValue;
        emit changed(value);
    }
};

// The material selected in a materials list or the grid.
extern Holder<RawMaterial> currentMaterialHolder;
// The material whose data sheet is to be printed.
extern Holder<RawMaterial> printMaterialHolder;
// The table of a formula printout.
extern HolderSL<QList<QList<QString>>> printTableHolder;
