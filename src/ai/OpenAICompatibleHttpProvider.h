#pragma once

#include "HttpAIProvider.h"

class AITransport;

// The provider for any endpoint that speaks the chat-completions protocol,
// in the cloud or on a local server. With a schema it asks for the structured
// answer twice, as a response format and as an instruction after the prompt,
// and reads the reply with parseTargetReply. The API key, when there is one,
// goes into the authorization header only, and only over https or to a
// local endpoint.
class OpenAICompatibleHttpProvider : public HttpAIProvider
{
public:
    // The transport is not owned. An empty key sends no authorization.
    OpenAICompatibleHttpProvider(AITransport *transport, const QString &apiKey,
                                 const QString &baseUrl, const QString &model);

    Result complete(const Request &request) override;
    QString id() const override;
};
