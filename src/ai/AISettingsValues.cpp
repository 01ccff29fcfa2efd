/*
 * Works out which host an endpoint names and whether it is local, and lets that decide which
 * settings fields show and whether a key would travel unencrypted. Both answers rest on
 * isLocalEndpoint, which takes its host from endpointHost. applyPreset writes the four preset
 * Values and then refreshes the visibility, while a depth counter turns away calls that arrive
 * during those writes.
 */
#include "AISettingsValues.h"

#include "AIPresets.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QHostAddress>
#include <QUrl>

namespace {

Value *value(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// Above zero while applyPreset writes on this thread; being per thread, it does not hold up a
// preset applied on another.
thread_local int applyPresetDepth = 0;

// Counting down in the destructor restores the depth on every way out of the scope, an exception
// included.
struct DepthGuard
{
    DepthGuard() { ++applyPresetDepth; }
    ~DepthGuard() { --applyPresetDepth; }
};

} // namespace

QString defaultAIBaseUrl()
{
    return QStringLiteral("https://api.anthropic.com");
}

QString endpointHost(const QString &endpoint)
{
    if (endpoint.isEmpty())
        return QString();
    QString host = QUrl(endpoint, QUrl::TolerantMode).host(QUrl::FullyDecoded);
    if (host.isEmpty())
        host = QUrl(QStringLiteral("http://") + endpoint, QUrl::TolerantMode)
                   .host(QUrl::FullyDecoded);
    return host.toLower();
}

bool isLocalEndpoint(const QString &endpoint)
{
    const QString host = endpointHost(endpoint);
    if (host.isEmpty())
        return false;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
        || host.endsWith(QLatin1String(".local")))
        return true;

    QHostAddress address;
    // Names are not resolved: a host that is neither a listed name nor a literal address counts as
    // not local.
    if (!address.setAddress(host))
        return false;
    if (address.isLoopback() || address.isLinkLocal())
        return true;

    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) {
        return (ipv4 >> 24) == 10u                // 10.0.0.0/8
               || (ipv4 >> 20) == 0xAC1u          // 172.16.0.0/12
               || (ipv4 >> 16) == 0xC0A8u;        // 192.168.0.0/16
    }
    return address.isUniqueLocalUnicast();       // fc00::/7
}

void updateAIFieldVisibility(const QString &provider, const QString &endpoint)
{
    const bool agent = provider == QLatin1String("claude-code");
    const bool local = isLocalEndpoint(endpoint);
    *value("AIShowBaseUrl") = !agent;
    *value("AIShowClaudeCodePath") = agent;
    *value("AIShowApiKey") = !agent && !local;
}

void applyPreset(const QString &name)
{
    const AIPresets::Preset preset = AIPresets::presetByName(name);
    if (preset.name.isEmpty())
        return;
    if (applyPresetDepth > 0)
        return;
    DepthGuard guard;

    Value *presetValue = value("AIPreset");
    Value *provider = value("AIProvider");
    Value *baseUrl = value("AIBaseUrl");
    Value *model = value("AIModel");

    const bool same = presetValue->toString() == preset.name;
    const QString currentModel = model->toString();
    QString chosenModel = currentModel;
    // Applying the current preset again keeps a model already chosen, while switching takes the
    // new default. A preset without a default leaves the model alone.
    if (!preset.defaultModel.isEmpty())
        chosenModel = same && !currentModel.isEmpty() ? currentModel : preset.defaultModel;

    if (same && provider->toString() == preset.providerClass
        && baseUrl->toString() == preset.baseUrl && currentModel == chosenModel)
        return;

    *presetValue = preset.name;
    *provider = preset.providerClass;
    *baseUrl = preset.baseUrl;
    *model = chosenModel;
    updateAIFieldVisibility(preset.providerClass, preset.baseUrl);
}

bool apiKeyWouldBeSentInClear(const QString &provider, const QString &endpoint,
                              const QString &key)
{
    if (key.isEmpty() || endpoint.trimmed().isEmpty())
        return false;
    if (provider != QLatin1String("anthropic") && provider != QLatin1String("openai-compat"))
        return false;
    if (isLocalEndpoint(endpoint))
        return false;
    // An endpoint without a scheme gives an empty text here and so counts as clear text.
    return QUrl(endpoint.trimmed(), QUrl::TolerantMode).scheme().toLower()
           != QLatin1String("https");
}
