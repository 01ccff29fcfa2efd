#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

// The process-wide object of type T, created with `new T()` on the first call
// and kept until the process ends (it is never deleted).
//
// The fast path reads the pointer without a lock; the first creation happens
// under a mutex of T's own, so concurrent first calls construct T exactly once
// and creating one type never waits for another.
template<class T> class Singleton
{
public:
    static T *instance()
    {
        T *object = s_instance.load(std::memory_order_acquire);
        if (object)
            return object;
        QMutexLocker lock(&s_mutex);
        object = s_instance.load(std::memory_order_relaxed);
        if (!object) {
            object = new T();
            s_instance.store(object, std::memory_order_release);
        }
        return object;
    }

    Singleton() = delete;

private:
    // Both are constant-initialised, so instance() is usable during static
    // initialisation (the factories are filled before main runs).
    static inline std::atomic<T *> s_instance { nullptr };
    static inline QMutex s_mutex;
};
