/*
 * Looks settings up by name and creates an entry the first time it is asked for, so reset() works
 * on an empty repository as well as on one that earlier tests have changed.
 */
#pragma once

#include "AISettingsValues.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QString>
#include <QVariant>

// The AI setting Values with the defaults the program starts with, made or
// reset in the process-wide repository.
namespace AITestValues {

inline Value *value(const QString &name)
{
    ValueRepository *repository = Singleton<ValueRepository>::instance();
    if (!repository->contains(name)) {
        auto *value = new Value();
        value->setObjectName(name);
        repository->insert(name, value);
    }
    return repository->find(name);
}

// Assigns through the pointers from value(), so an entry that already exists is overwritten in
// place and not inserted a second time.
inline void reset()
{
    *value("AIPreset") = QStringLiteral("Anthropic");
    *value("AIProvider") = QStringLiteral("anthropic");
    *value("AIBaseUrl") = defaultAIBaseUrl();
    *value("AIModel") = QStringLiteral("claude-opus-4-7");
    *value("AIApiKey") = QString();
    *value("AIClaudeCodePath") = QStringLiteral("claude");
    *value("AIIncludeUserBRV") = false;
    *value("AIShowCloudConsent") = true;
    *value("AIShowBaseUrl") = true;
    *value("AIShowApiKey") = true;
    *value("AIShowClaudeCodePath") = false;
    *value("AICloudConsentScope") = QString();
}

} // namespace AITestValues
