/*
 * One pair of callbacks is kept under a mutex; release() and retake() copy theirs under the lock
 * and call the copy after unlocking, so a callback may itself call install() without deadlocking.
 */
#include "SingleInstanceLock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Holder
{
    QMutex mutex;
    SingleInstanceLock::Release release;
    SingleInstanceLock::Retake retake;
};

Holder &holder()
{
    static Holder h;
    return h;
}

} // namespace

void SingleInstanceLock::install(Release release, Retake retake)
{
    QMutexLocker lock(&holder().mutex);
    holder().release = std::move(release);
    holder().retake = std::move(retake);
}

void SingleInstanceLock::release()
{
    Release step;
    {
        QMutexLocker lock(&holder().mutex);
        step = holder().release;
    }
    if (step)
        step();
}

bool SingleInstanceLock::retake()
{
    Retake step;
    {
        QMutexLocker lock(&holder().mutex);
        step = holder().retake;
    }
    // An empty callback short-circuits to true.
    return !step || step();
}
