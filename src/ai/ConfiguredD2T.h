#pragma once

#include "AISettingsSnapshot.h"
#include "IDescriptionToTarget.h"

#include <memory>

class AIProvider;
class AITransport;
class HttpD2TService;
class ProcessRunner;

// The description service the AI settings describe, with everything under
// it: the transport (HTTP providers) or the process runner (the
// command-line agent), the provider and the service, all owned here and
// deleted top down (service, provider, runner, transport). Used and deleted
// on the thread that built it.
class ConfiguredD2T : public IDescriptionToTarget
{
public:
    // Without a service every answer is the empty result.
    ConfiguredD2T();
    ConfiguredD2T(std::unique_ptr<AITransport> transport, std::unique_ptr<ProcessRunner> runner,
                  std::unique_ptr<AIProvider> provider, std::unique_ptr<HttpD2TService> service);
    ~ConfiguredD2T() override;

    Result describe(const QString &brief) override;
    Result describeFromPrompt(const QString &prompt) override;

    AITransport *transport() const { return m_transport.get(); }
    ProcessRunner *runner() const { return m_runner.get(); }
    AIProvider *provider() const { return m_provider.get(); }
    HttpD2TService *service() const { return m_service.get(); }

private:
    std::unique_ptr<AITransport> m_transport;
    std::unique_ptr<ProcessRunner> m_runner;
    std::unique_ptr<AIProvider> m_provider;
    std::unique_ptr<HttpD2TService> m_service;
};

// The service for the settings, owned by the caller; none when the provider
// id is none of "anthropic", "openai-compat" and "claude-code" (compared
// exactly), or lacks what it needs: a key for "anthropic" (whose endpoint
// defaults to the public API root), an endpoint and, unless it is local, a
// key for "openai-compat", a program for "claude-code". The settings'
// cancel flag reaches the transport or runner. Reads no Value, so it may run
// on a pool thread that then uses the service.
std::unique_ptr<ConfiguredD2T> createConfiguredD2T(const AISettingsSnapshot &settings);

// The same from the current Values, read on the calling thread.
std::unique_ptr<ConfiguredD2T> createConfiguredD2T();
