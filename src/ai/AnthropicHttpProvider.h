#pragma once

#include "HttpAIProvider.h"

class AITransport;

// The provider for the Anthropic messages interface: the prompt goes as one
// user message; a schema becomes a single tool the model is forced to call,
// so the structured answer arrives as that tool's input. The API key goes
// into its one header only, and only over https or to a local endpoint.
class AnthropicHttpProvider : public HttpAIProvider
{
public:
    // The transport is not owned.
    AnthropicHttpProvider(AITransport *transport, const QString &apiKey, const QString &baseUrl,
                          const QString &model);

    Result complete(const Request &request) override;
    QString id() const override;
};
