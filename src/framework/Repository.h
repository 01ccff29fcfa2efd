#pragma once

#include "Logger.h"

#include <QHash>

// A table of named objects. A lookup never fails: a key nobody registered is
// logged once and gets a new object made from the key (`new Object(key)`),
// which is stored and returned from then on.
//
// Registration assigns the pointer to the key's slot of `entries`. The table
// holds plain pointers and never deletes or removes what it holds.
template<class Key, class Object> class Repository
{
public:
    virtual ~Repository() = default;

    QHash<Key, Object *> entries;

    Object *operator[](const Key &key) { return lookUp(key, true); }

    // As operator[], without the log line for a miss.
    Object *quietly(const Key &key) { return lookUp(key, false); }

private:
    Object *lookUp(const Key &key, bool logMiss)
    {
        const auto it = entries.constFind(key);
        if (it != entries.constEnd())
            return it.value();
        if (logMiss)
            Logger() << "not found key: " << key;
        Object *object = new Object(key);
        entries.insert(key, object);
        return object;
    }
};
