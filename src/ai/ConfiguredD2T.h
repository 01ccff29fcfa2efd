#pragma once

#include "IDescriptionToTarget.h"

#include <memory>

// The description service the current AI settings describe (the Values
// AIProvider, AIBaseUrl, AIModel, AIApiKey, AIClaudeCodePath,
// AIIncludeUserBRV and FormatsDirectory, read at the call), owned by the
// caller; none when the chosen provider lacks what it needs. Until the
// providers are built into it every provider is refused.
std::unique_ptr<IDescriptionToTarget> createConfiguredD2T();
