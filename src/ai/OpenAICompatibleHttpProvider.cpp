/*
 * Sends one request as a single user message to a chat-completions endpoint and takes the text of
 * the first choice as the answer. The key check comes before anything is posted, then the body and
 * headers are built, posted through the borrowed transport, and the reply is unpacked. Each
 * failure returns early with an error text and ok not yet set. Whether the request has a schema
 * decides both how the question is put and whether the answer is parsed.
 */
#include "OpenAICompatibleHttpProvider.h"

#include "AISettingsValues.h"
#include "AITransport.h"
#include "TargetReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char schemaName[] = "emit_odosets_target";
const char completionsPath[] = "/chat/completions";
const char schemaInstruction[] =
    "\n\nReturn ONLY the structured JSON object matching the schema, optionally wrapped in a "
    "```json fenced block.";
const int maxTokens = 4096;

} // namespace

OpenAICompatibleHttpProvider::OpenAICompatibleHttpProvider(AITransport *transport,
                                                           const QString &apiKey,
                                                           const QString &baseUrl,
                                                           const QString &model)
    : HttpAIProvider(transport, apiKey, baseUrl, model)
{
}

QString OpenAICompatibleHttpProvider::id() const
{
    return openAICompatibleId();
}

AIProvider::Result OpenAICompatibleHttpProvider::complete(const Request &request)
{
    Result result;

    // The preset endpoints end with their version segment.
    const QString url = endpoint(completionsPath);
    // The result is handed over so that a refusal can carry its reason back; it is then returned
    // as it is and nothing is sent.
    if (refusesKeyInClear(url, QStringLiteral("OpenAI-compat"), result))
        return result;

    // Governs three places that belong together: the instruction in the message, the response
    // format in the body and the parsing of the reply.
    const bool structured = !request.schema.isEmpty();
    QString content = messageWithContext(request.prompt, request.context);
    if (structured)
        content += QLatin1String(schemaInstruction);

    QJsonObject message;
    message.insert(QStringLiteral("role"), QStringLiteral("user"));
    message.insert(QStringLiteral("content"), content);

    QJsonObject body;
    body.insert(QStringLiteral("model"), m_model);
    body.insert(QStringLiteral("max_tokens"), maxTokens);
    body.insert(QStringLiteral("messages"), QJsonArray { message });
    if (structured) {
        QJsonObject schema;
        schema.insert(QStringLiteral("name"), QLatin1String(schemaName));
        // Without strict mode the schema guides the model but does not bind it. Strict mode
        // accepts only a restricted form of JSON schema, so an arbitrary request schema could be
        // turned down.
        schema.insert(QStringLiteral("strict"), false);
        schema.insert(QStringLiteral("schema"), variantMapToJson(request.schema));
        QJsonObject format;
        format.insert(QStringLiteral("type"), QStringLiteral("json_schema"));
        format.insert(QStringLiteral("json_schema"), schema);
        body.insert(QStringLiteral("response_format"), format);
    }

    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    // A local server may need no key; the header is then left out rather than sent as a bare
    // "Bearer ".
    if (!m_apiKey.isEmpty())
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_apiKey);

    const AITransport::Response response =
        m_transport->post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    if (!response.ok) {
        result.error = failedTransportError(response);
        return result;
    }

    // Text that is not valid JSON gives a null document, so this one test catches both broken JSON
    // and a top-level array.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject()) {
        result.error = QStringLiteral("OpenAI-compat: response is not a JSON object");
        return result;
    }
    // A missing "choices" or one of another type reads as an empty array, so an object that
    // carries only an error message ends here too.
    const QJsonArray choices = document.object().value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty()) {
        result.error = QStringLiteral("OpenAI-compat: no choices in response");
        return result;
    }

    // Content that is not a string (null, an array of parts) reads as empty.
    result.ok = true;
    // Each lookup gives an empty value when its part is missing, so a choice without a message
    // yields an empty text instead of a failure.
    result.text = choices.at(0)
                      .toObject()
                      .value(QStringLiteral("message"))
                      .toObject()
                      .value(QStringLiteral("content"))
                      .toString();
    // The raw text is kept beside the parsed data. The parse outcome does not change ok, which
    // says that the exchange worked, not that the reply fits the schema.
    if (structured)
        result.data = parseTargetReply(result.text);
    return result;
}
