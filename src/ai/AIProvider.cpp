/*
 * Supplies what the providers have in common: their fixed ids, the message text built from prompt
 * and context, and the error text for a failed HTTP call.
 */
#include "AIProvider.h"

#include "PayloadRedaction.h"

#include <QJsonDocument>

const QString &AIProvider::anthropicId()
{
    static const QString id = QStringLiteral("anthropic");
    return id;
}

const QString &AIProvider::openAICompatibleId()
{
    static const QString id = QStringLiteral("openai-compat");
    return id;
}

const QString &AIProvider::claudeCodeId()
{
    static const QString id = QStringLiteral("claude-code");
    return id;
}

const QString &AIProvider::nullId()
{
    static const QString id = QStringLiteral("null");
    return id;
}

QString messageWithContext(const QString &prompt, const QVariantMap &context)
{
    const QVariantMap redacted = redactPayload(redactionKeys(), context);
    QString text = prompt;
    // Tested after redaction, so a context that loses everything adds no empty heading.
    if (!redacted.isEmpty())
        text += QStringLiteral("\n\nContext:\n")
            + QString::fromUtf8(
                    QJsonDocument(variantMapToJson(redacted)).toJson(QJsonDocument::Compact));
    return text;
}

QString failedTransportError(const AITransport::Response &response)
{
    if (!response.error.isEmpty())
        return response.error;
    // The body is substituted last, so a "%1" or "%2" inside a server's reply stays as it is.
    return QStringLiteral("HTTP %1: %2").arg(response.status).arg(QString::fromUtf8(response.body.constData(), response.body.size()));
}
