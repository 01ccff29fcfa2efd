#pragma once

#include "AICancelFlag.h"

#include <QString>

// The AI settings a description service is built from, copied out of their
// Values at one moment, so that a service can be built on another thread
// without reading a Value there. The key is kept in memory only.
struct AISettingsSnapshot
{
    QString provider;         // AIProvider
    QString baseUrl;          // AIBaseUrl
    QString model;            // AIModel
    QString apiKey;           // AIApiKey
    QString claudeCodePath;   // AIClaudeCodePath
    bool includeUserBRV = false; // AIIncludeUserBRV
    QString formatsDirectory; // FormatsDirectory
    // Reaches the transport or process runner of the service built from it;
    // empty when the calls cannot be cancelled.
    AICancelFlag cancel;

    // The current Values, read on the calling thread (the GUI thread).
    static AISettingsSnapshot fromValues(AICancelFlag cancel = AICancelFlag());
};
