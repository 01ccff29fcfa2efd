/*
 * Ignores its text; the inherited describeFromPrompt ends here too, so ready prompts get the same
 * empty result.
 */
#include "NullDescriptionToTarget.h"

IDescriptionToTarget::Result NullDescriptionToTarget::describe(const QString &)
{
    return Result();
}
