#pragma once

#include "BackgroundThreadBase.h"

#include <atomic>

// The thread of one service of type T. The thread object is created without a
// parent and not started; start() runs `run`, which creates the T object on
// the thread (so the object and its children live there), publishes it,
// emits initialized and runs the event loop. When the loop ends the object is
// deleted on the thread; object() is null before and after.
template<class T> class BackgroundThread : public BackgroundThreadBase
{
public:
    explicit BackgroundThread(QObject *parent = nullptr)
        : BackgroundThreadBase(parent)
    {
        quitWithApplication();
    }

    // The service, once the thread has created it; null until then.
    T *object() const { return m_object.load(std::memory_order_acquire); }

protected:
    void run() override
    {
        quitWithApplication();
        T *object = new T();
        object->moveToThread(this);
        m_object.store(object, std::memory_order_release);
        emit initialized(this);
        exec();
        m_object.store(nullptr, std::memory_order_release);
        // Deleted by the deferred deletions that run when the thread finishes.
        object->deleteLater();
    }

private:
    std::atomic<T *> m_object { nullptr };
};
