/*
 * Sends a ready prompt down the same path as a brief, so an implementation that overrides describe
 * alone answers both requests.
 */
#include "IDescriptionToTarget.h"

IDescriptionToTarget::Result IDescriptionToTarget::describeFromPrompt(const QString &prompt)
{
    return describe(prompt);
}

IDescriptionToTarget::~IDescriptionToTarget() = default;
