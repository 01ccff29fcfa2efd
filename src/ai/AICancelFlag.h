#pragma once

#include <atomic>
#include <memory>

// A flag shared between the code waiting for an AI call and whoever may stop
// it (the application quitting, the user). The transport and the process
// runner watch it while they wait; once set, the call ends with "cancelled".
// An empty pointer means the call cannot be cancelled.
using AICancelFlag = std::shared_ptr<std::atomic_bool>;

inline AICancelFlag makeAICancelFlag()
{
    return std::make_shared<std::atomic_bool>(false);
}

inline bool isCancelled(const AICancelFlag &flag)
{
    return flag && flag->load();
}
