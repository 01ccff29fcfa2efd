#pragma once

#include "IDescriptionToTarget.h"

// The description service in use while no AI provider is configured: every
// answer is the empty result, without a provider error.
class NullDescriptionToTarget : public IDescriptionToTarget
{
public:
    Result describe(const QString &brief) override;
};
