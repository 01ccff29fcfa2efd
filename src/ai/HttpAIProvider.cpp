/*
 * Holds the settings shared by the HTTP providers and composes their request addresses, with a
 * check that a derived provider can make before it posts.
 */
#include "HttpAIProvider.h"

#include "AISettingsValues.h"

HttpAIProvider::HttpAIProvider(AITransport *transport, const QString &apiKey,
                               const QString &baseUrl, const QString &model)
    : m_transport(transport)
    , m_apiKey(apiKey)
    , m_baseUrl(baseUrl)
    , m_model(model)
{
}

QString HttpAIProvider::endpoint(const char *path) const
{
    return m_baseUrl + QLatin1String(path);
}

bool HttpAIProvider::refusesKeyInClear(const QString &url, const QString &label,
                                       Result &result) const
{
    // When the key may travel, `result` is left untouched, so the caller can go on filling it.
    if (!apiKeyWouldBeSentInClear(id(), url, m_apiKey))
        return false;
    result.error = label + QStringLiteral(": refusing to send the API key over unencrypted HTTP");
    return true;
}
