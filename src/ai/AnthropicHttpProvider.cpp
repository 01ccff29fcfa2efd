/*
 * Turns a request into one POST to the messages interface and the reply back into text, structured
 * data or an error. complete first checks that the key may go to the address, then builds the JSON
 * body and the headers, hands them to the borrowed transport and walks the content blocks of the
 * reply. When the transport or the reply fails, the reason is put in the result's error and ok
 * stays false.
 */
#include "AnthropicHttpProvider.h"

#include "AISettingsValues.h"
#include "AITransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Used for both the tool and the forced choice; the two must agree, or the choice would name a
// tool that was not sent.
const char toolName[] = "emit_odosets_target";
const char toolDescription[] = "Emit the structured target an Odoset fragrance brief asks for.";
// The service requires this header value, which fixes the request and reply format the code below
// relies on.
const char apiVersion[] = "2023-06-01";
const char messagesPath[] = "/v1/messages";
const int maxTokens = 4096;

} // namespace

AnthropicHttpProvider::AnthropicHttpProvider(AITransport *transport, const QString &apiKey,
                                             const QString &baseUrl, const QString &model)
    : HttpAIProvider(transport, apiKey, baseUrl, model)
{
}

QString AnthropicHttpProvider::id() const
{
    return anthropicId();
}

AIProvider::Result AnthropicHttpProvider::complete(const Request &request)
{
    Result result;

    const QString url = endpoint(messagesPath);
    // Comes before the headers are built, so a refused call hands nothing to the transport.
    if (refusesKeyInClear(url, QStringLiteral("Anthropic"), result))
        return result;

    QJsonObject message;
    message.insert(QStringLiteral("role"), QStringLiteral("user"));
    message.insert(QStringLiteral("content"), messageWithContext(request.prompt, request.context));

    QJsonObject body;
    body.insert(QStringLiteral("model"), m_model);
    body.insert(QStringLiteral("max_tokens"), maxTokens);
    body.insert(QStringLiteral("messages"), QJsonArray { message });
    // An empty schema leaves out both "tools" and "tool_choice", and the model answers in free
    // text.
    if (!request.schema.isEmpty()) {
        QJsonObject tool;
        tool.insert(QStringLiteral("name"), QLatin1String(toolName));
        tool.insert(QStringLiteral("description"), QLatin1String(toolDescription));
        tool.insert(QStringLiteral("input_schema"), variantMapToJson(request.schema));
        body.insert(QStringLiteral("tools"), QJsonArray { tool });
        QJsonObject choice;
        choice.insert(QStringLiteral("type"), QStringLiteral("tool"));
        choice.insert(QStringLiteral("name"), QLatin1String(toolName));
        body.insert(QStringLiteral("tool_choice"), choice);
    }

    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    headers.insert(QStringLiteral("x-api-key"), m_apiKey);
    headers.insert(QStringLiteral("anthropic-version"), QLatin1String(apiVersion));

    const AITransport::Response response =
        m_transport->post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    // A status outside 200 to 299 ends here too, so an error body is not read as an answer.
    if (!response.ok) {
        result.error = failedTransportError(response);
        return result;
    }

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // Malformed JSON gives a null document, so this catches it as well as a top-level array.
    if (!document.isObject()) {
        result.error = QStringLiteral("Anthropic: response is not a JSON object");
        return result;
    }

    // A missing or wrongly typed member gives an empty array, which leads to the error after the
    // loop.
    const QJsonArray content = document.object().value(QStringLiteral("content")).toArray();
    for (const QJsonValue &element : content) {
        const QJsonObject block = element.toObject();
        const QString type = block.value(QStringLiteral("type")).toString();
        // Texts are joined in order, while a later tool block replaces the data of an earlier one:
        // text "a", a tool call and text "b" give "ab" and that call's input. Blocks of other
        // types are skipped.
        if (type == QLatin1String("tool_use")) {
            result.data = jsonObjectToVariantMap(block.value(QStringLiteral("input")).toObject());
            result.ok = true;
        } else if (type == QLatin1String("text")) {
            result.text += block.value(QStringLiteral("text")).toString();
            result.ok = true;
        }
    }
    // One block of a known type is enough for success, even if its text or input is empty.
    if (!result.ok)
        result.error = QStringLiteral("Anthropic: no content blocks in response");
    return result;
}
