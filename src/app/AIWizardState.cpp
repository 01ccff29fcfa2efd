/*
 * One step installs the description service and publishes in AIConfigured whether it is a real
 * one; the other derives the wizard's flags from UseAIDescribe, AIConfigured and AIBrief.
 */
#include "AIWizardState.h"

#include "AIServicePointers.h"
#include "ConfiguredD2T.h"
#include "NullDescriptionToTarget.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

namespace {

Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

} // namespace

void rebuildDescriptionToTarget()
{
    setDescriptionToTarget(nullptr);
    std::unique_ptr<IDescriptionToTarget> configured = createConfiguredD2T();
    // Taken before the null form fills the pointer; afterwards the pointer is set in both cases.
    const bool isConfigured = configured != nullptr;
    if (!configured)
        configured = std::make_unique<NullDescriptionToTarget>();
    setDescriptionToTarget(std::move(configured));
    global("AIConfigured") = isConfigured;
}

void updateAIWizardState()
{
    Value &useAI = global("UseAIDescribe");
    if (bool(useAI) && !bool(global("AIConfigured"))) {
        // Re-enters through the connection of UseAIDescribe, which then
        // brings the rest in step.
        useAI = false;
        return;
    }
    const bool manual = !bool(useAI);
    global("ShowFormatOptions") = manual;
    global("ShowManualCalculateOdosets") = manual;
    // A brief of three spaces trims to nothing, so Next stays off unless the manual way is chosen.
    global("Step1NextEnabled") = manual || !global("AIBrief").toString().trimmed().isEmpty();
}
