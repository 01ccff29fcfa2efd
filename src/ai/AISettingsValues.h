#pragma once

#include <QString>

// The AI settings live in global Values (AIPreset, AIProvider, AIBaseUrl,
// AIModel, AIApiKey, AIClaudeCodePath, AIIncludeUserBRV, AIShowCloudConsent and
// the three visibility Values AIShowBaseUrl, AIShowApiKey, AIShowClaudeCodePath).

// The endpoint the program starts with: the default cloud provider's API root,
// also the endpoint of that provider's built-in preset.
QString defaultAIBaseUrl();

// Whether the endpoint lies on this machine or the local network: loopback,
// link-local, the private IPv4 ranges, unique-local IPv6, "localhost", and
// names under ".localhost" or ".local".
bool isLocalEndpoint(const QString &endpoint);

// The endpoint's host, lower-cased and fully decoded ("" when there is none);
// a text without a scheme is read as an http URL.
QString endpointHost(const QString &endpoint);

// Shows the endpoint field unless the provider is the command-line agent, its
// program path only for the agent, and the key field only for a cloud endpoint.
void updateAIFieldVisibility(const QString &provider, const QString &endpoint);

// Fills AIPreset, AIProvider, AIBaseUrl and AIModel from the named preset and
// updates the visibility Values. A nested call on the same thread does nothing.
void applyPreset(const QString &name);

// True when a key is set for one of the HTTP providers and the endpoint is
// neither local nor https, so the key would travel in clear text. The AI
// settings warn with it, and the HTTP providers refuse such a request URL
// before anything is sent.
bool apiKeyWouldBeSentInClear(const QString &provider, const QString &endpoint,
                              const QString &key);
