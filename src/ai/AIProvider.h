#pragma once

#include "AIJson.h"
#include "AITransport.h"

#include <QString>
#include <QVariantMap>

// One prompt in, one answer of a language model out. Every call blocks until
// the answer is complete or the call has failed, reports failures in its
// result and keeps nothing between calls.
class AIProvider
{
public:
    struct Request
    {
        // The whole prompt; sent, followed by the context block, as the
        // provider's only prompt text.
        QString prompt;
        // The JSON schema of the object the answer must be; empty for free text.
        QVariantMap schema;
        // Structured data attached after the prompt, always redacted first.
        QVariantMap context;
    };

    struct Result
    {
        bool ok = false;
        // The structured object of the answer; empty when it gave none.
        QVariantMap data;
        // The free text of the answer.
        QString text;
        // Empty on success.
        QString error;
    };

    // The provider ids, also the values of the provider setting.
    static const QString &anthropicId();
    static const QString &openAICompatibleId();
    static const QString &claudeCodeId();
    // The provider that stands in while none is configured; never a setting.
    static const QString &nullId();

    virtual Result complete(const Request &request) = 0;
    virtual QString id() const = 0;
    virtual ~AIProvider() = default;
};

// The message text of a request: the prompt, then, when anything of the
// context survives redaction, "\n\nContext:\n" and the redacted context as
// compact JSON.
QString messageWithContext(const QString &prompt, const QVariantMap &context);

// The error of an HTTP provider whose transport call failed: the
// transport's text, else "HTTP <status>: <body>".
QString failedTransportError(const AITransport::Response &response);
