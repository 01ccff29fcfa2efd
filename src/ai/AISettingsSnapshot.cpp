/*
 * Copies the AI settings one after another out of the global Values into a plain struct that no
 * longer depends on them.
 */
#include "AISettingsSnapshot.h"

#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

namespace {

// Dereferences the looked-up pointer without a test, so the repository must answer a Value for the
// name.
Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

} // namespace

AISettingsSnapshot AISettingsSnapshot::fromValues(AICancelFlag cancel)
{
    AISettingsSnapshot settings;
    settings.provider = global("AIProvider").toString();
    settings.baseUrl = global("AIBaseUrl").toString();
    settings.model = global("AIModel").toString();
    settings.apiKey = global("AIApiKey").toString();
    settings.claudeCodePath = global("AIClaudeCodePath").toString();
    settings.includeUserBRV = bool(global("AIIncludeUserBRV"));
    settings.formatsDirectory = global("FormatsDirectory").toString();
    // The one member that comes from the caller and not from a Value.
    settings.cancel = std::move(cancel);
    return settings;
}
