#pragma once

#include "Value.h"

#include <QObject>

// The object whose address a Value carries (the presenters publish their
// models and the grid as an unsigned number); null for 0, for a text that is
// not a number (such as the name a Value holds until it is set) and for an
// object that is not a T.
template<class T> T *addressedObject(const Value &value)
{
    bool ok = false;
    const qulonglong address = value.variant().toULongLong(&ok);
    if (!ok || address == 0)
        return nullptr;
    return qobject_cast<T *>(reinterpret_cast<QObject *>(quintptr(address)));
}
