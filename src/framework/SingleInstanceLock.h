#pragma once

#include <functional>

// The running program's hold on its single-instance lock, for code that
// cannot reach the application object that holds it. A program handing over
// to a new process of itself releases the lock first (else the new process
// finds it running and ends) and takes it back when the new one did not start.
// Without a holder both steps do nothing.
class SingleInstanceLock
{
public:
    using Release = std::function<void()>;
    using Retake = std::function<bool()>;

    // Installed by the holder of the lock; empty functions remove it.
    static void install(Release release, Retake retake);

    static void release();
    // True when the lock is held again (or there is no holder).
    static bool retake();
};
