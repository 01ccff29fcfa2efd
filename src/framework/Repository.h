#pragma once

#include "Logger.h"

#include <QHash>
#include <QList>

// A table of named objects. A lookup never fails: a key nobody registered is
// logged once and gets a new object made from the key (`new Object(key)`),
// which is stored and returned from then on.
//
// The table holds plain pointers and never deletes what it holds.
template<class Key, class Object> class Repository
{
public:
    virtual ~Repository() = default;

    Object *operator[](const Key &key) { return lookUp(key, true); }

    // As operator[], without the log line for a miss.
    Object *quietly(const Key &key) { return lookUp(key, false); }

    // Registration: stores the object under the key, replacing what was there
    // (the earlier object is neither deleted nor disconnected).
    void insert(const Key &key, Object *object) { m_entries.insert(key, object); }
    // The object under the key, or null; a plain find that creates nothing.
    Object *find(const Key &key) const { return m_entries.value(key, nullptr); }
    bool contains(const Key &key) const { return m_entries.contains(key); }
    int size() const { return m_entries.size(); }
    QList<Key> keys() const { return m_entries.keys(); }
    QList<Object *> objects() const { return m_entries.values(); }
    // Takes the entry out of the table and answers it (null when there was
    // none); the object itself is left alone.
    Object *take(const Key &key) { return m_entries.take(key); }

private:
    Object *lookUp(const Key &key, bool logMiss)
    {
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd())
            return it.value();
        if (logMiss)
            Logger() << "not found key: " << key;
        Object *object = new Object(key);
        m_entries.insert(key, object);
        return object;
    }

    QHash<Key, Object *> m_entries;
};
