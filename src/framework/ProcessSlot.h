#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// One process-wide value that any thread may read or replace, guarded by a
// mutex of its own. Readers get a copy, so a replacement never pulls the
// value away from under a caller that is still using it. Meant to live as a
// function-local static:
//
//     ProcessSlot<Hook> &hookSlot() { static ProcessSlot<Hook> slot; return slot; }
template<class T> class ProcessSlot
{
public:
    T get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    void set(T value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = std::move(value);
    }

private:
    mutable QMutex m_mutex;
    T m_value {};
};
