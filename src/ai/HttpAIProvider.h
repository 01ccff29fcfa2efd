#pragma once

#include "AIProvider.h"

#include <QString>

class AITransport;

// What the providers that post JSON to a configured endpoint share: the
// transport, the key, the base URL and the model, and the refusal to send a
// key over plain http to anything but a local endpoint.
class HttpAIProvider : public AIProvider
{
public:
    QString baseUrl() const { return m_baseUrl; }
    QString model() const { return m_model; }

protected:
    // The transport is not owned.
    HttpAIProvider(AITransport *transport, const QString &apiKey, const QString &baseUrl,
                   const QString &model);

    // The endpoint: plain concatenation, the base URL used exactly as configured.
    QString endpoint(const char *path) const;
    // Whether the key would travel in clear to `url`; if so, `result` says so,
    // with `label` naming the provider.
    bool refusesKeyInClear(const QString &url, const QString &label, Result &result) const;

    AITransport *m_transport;
    QString m_apiKey;
    QString m_baseUrl;
    QString m_model;
};
