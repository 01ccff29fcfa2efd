/*
 * Builds a description service from a settings snapshot and keeps its parts alive together. The
 * factory picks the provider by its id, gives it a borrowed transport or process runner, puts the
 * service on top and moves all of them into one owner. The describe calls then simply pass through
 * to that service. Since the parts hold raw pointers to each other, the order of destruction
 * matters.
 */
#include "ConfiguredD2T.h"

#include "AISettingsValues.h"
#include "AnthropicHttpProvider.h"
#include "ClaudeCodeProcessProvider.h"
#include "HttpAITransport.h"
#include "HttpD2TService.h"
#include "OpenAICompatibleHttpProvider.h"
#include "QProcessRunner.h"

// Defined here because the header only forward-declares the part types, and the unique_ptr members
// need the complete types to delete them.
ConfiguredD2T::ConfiguredD2T() = default;

ConfiguredD2T::ConfiguredD2T(std::unique_ptr<AITransport> transport,
                             std::unique_ptr<ProcessRunner> runner,
                             std::unique_ptr<AIProvider> provider,
                             std::unique_ptr<HttpD2TService> service)
    : m_transport(std::move(transport))
    , m_runner(std::move(runner))
    , m_provider(std::move(provider))
    , m_service(std::move(service))
{
}

ConfiguredD2T::~ConfiguredD2T()
{
    // Each part refers to the one below it.
    m_service.reset();
    m_provider.reset();
    m_runner.reset();
    m_transport.reset();
}

IDescriptionToTarget::Result ConfiguredD2T::describe(const QString &brief)
{
    // An owner built without parts has no service, so the answer is a default result and not a
    // crash.
    return m_service ? m_service->describe(brief) : Result();
}

IDescriptionToTarget::Result ConfiguredD2T::describeFromPrompt(const QString &prompt)
{
    return m_service ? m_service->describeFromPrompt(prompt) : Result();
}

std::unique_ptr<ConfiguredD2T> createConfiguredD2T(const AISettingsSnapshot &settings)
{
    std::unique_ptr<AITransport> transport;
    std::unique_ptr<ProcessRunner> runner;
    std::unique_ptr<AIProvider> provider;
    // Judged from the configured address, before an empty one is replaced by the default below.
    // The service later uses this flag to decide on redaction and on the user's own examples.
    bool local = isLocalEndpoint(settings.baseUrl);

    if (settings.provider == AIProvider::anthropicId()) {
        if (settings.apiKey.isEmpty())
            return nullptr;
        const QString endpoint = settings.baseUrl.isEmpty() ? defaultAIBaseUrl() : settings.baseUrl;
        // The provider keeps only the raw pointer. Moving the unique_ptr into `transport`
        // afterwards changes the owner but not the object's address, so that pointer stays valid.
        auto http = std::make_unique<HttpAITransport>(nullptr, settings.cancel);
        provider = std::make_unique<AnthropicHttpProvider>(http.get(), settings.apiKey, endpoint,
                                                           settings.model);
        transport = std::move(http);
    } else if (settings.provider == AIProvider::openAICompatibleId()) {
        if (settings.baseUrl.isEmpty() || (!local && settings.apiKey.isEmpty()))
            return nullptr;
        auto http = std::make_unique<HttpAITransport>(nullptr, settings.cancel);
        provider = std::make_unique<OpenAICompatibleHttpProvider>(http.get(), settings.apiKey,
                                                                  settings.baseUrl, settings.model);
        transport = std::move(http);
    } else if (settings.provider == AIProvider::claudeCodeId()) {
        if (settings.claudeCodePath.isEmpty())
            return nullptr;
        // The agent talks to its own cloud service whatever the endpoint
        // setting holds, so the user's files are never sent as if local.
        local = false;
        runner = std::make_unique<QProcessRunner>(settings.cancel);
        provider = std::make_unique<ClaudeCodeProcessProvider>(runner.get(), settings.claudeCodePath);
    } else {
        return nullptr;
    }

    // With `local` set, the service adds the user's files even when includeUserBRV is false, and
    // sends the prompt unredacted; a wrong true here would therefore leak both to a cloud
    // provider.
    auto service = std::make_unique<HttpD2TService>(provider.get(), local, settings.includeUserBRV,
                                                    settings.formatsDirectory);
    return std::make_unique<ConfiguredD2T>(std::move(transport), std::move(runner),
                                           std::move(provider), std::move(service));
}

std::unique_ptr<ConfiguredD2T> createConfiguredD2T()
{
    return createConfiguredD2T(AISettingsSnapshot::fromValues());
}
