/*
 * Tests the chat request that a provider for OpenAI-style servers builds, how it reads the reply,
 * and when it refuses to send its key. Tests using ask() go over real HTTP to a local fake server;
 * those that need other base URLs or an exact transport error use a recording transport instead.
 * The server's answers and requests are cleared before each data row, so a row sets its own answer
 * and counts requests from zero. A watch for the key runs from the start of the first test to the
 * end of the last.
 */
#include "../KeyLeakWatch.h"
#include "../RecordingTransport.h"
#include "FakeHttpServer.h"
#include "HttpAITransport.h"
#include "HttpD2TService.h"
#include "OpenAICompatibleHttpProvider.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Answer = FakeHttpServer::Answer;

namespace {

const QString apiKey = QStringLiteral("sk-test-456");
// Must match the provider's text character for character, since request() compares the whole
// message content. The leading blank line separates it from the prompt or the context.
const QString instruction = QStringLiteral(
    "\n\nReturn ONLY the structured JSON object matching the schema, optionally wrapped in a "
    "```json fenced block.");

// A chat reply whose first choice holds `content` (a JSON value).
QByteArray chatReply(const QByteArray &content)
{
    // The content is inserted as it is, so it must already be valid JSON: a string needs its own
    // quotes, as in "\"fine\"", while null or an array goes in bare.
    return "{\"id\":\"c1\",\"object\":\"chat.completion\",\"choices\":[{\"index\":0,\"message\":"
           "{\"role\":\"assistant\",\"content\":"
        + content + "},\"finish_reason\":\"stop\"}]}";
}

// Lets QJsonDocument do the escaping by wrapping the text in an array of one and cutting off the
// brackets. For a"b the array is ["a\"b"], 8 characters; mid(1, 6) leaves "a\"b" with its quotes.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

class TestOpenAICompatibleHttpProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void request_data();
    void request();
    void pathIsAppendedAsIs();
    void replies_data();
    void replies();
    void failedTransport();
    void keyNeverTravelsInClear_data();
    void keyNeverTravelsInClear();

private:
    AIProvider::Result ask(const QString &key, const AIProvider::Request &request);

    // Every Qt message and log line of the run, to show that none of them
    // holds the key.
    KeyLeakWatch m_watch { apiKey };
    FakeHttpServer m_server;
};

void TestOpenAICompatibleHttpProvider::initTestCase()
{
    // Started before the server, so that messages from the server's start are watched as well.
    m_watch.start();
    QVERIFY(m_server.start());
}

void TestOpenAICompatibleHttpProvider::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
}

void TestOpenAICompatibleHttpProvider::cleanupTestCase()
{
    m_watch.finish(QStringLiteral("end of the provider test"));
}

// Sends one request through a new transport and provider, so no state passes from one call to the
// next. The caller must have given the server an answer for the path first.
AIProvider::Result TestOpenAICompatibleHttpProvider::ask(const QString &key,
                                                         const AIProvider::Request &request)
{
    HttpAITransport transport(nullptr, AICancelFlag(), 5000, 5000);
    OpenAICompatibleHttpProvider provider(&transport, key, m_server.address() + "/v1", "local-model");
    const AIProvider::Result result = provider.complete(request);
    // Looks for the constant and not for the key parameter: every string contains an empty string,
    // so tests without a key would abort here. qFatal is used because QVERIFY returns without a
    // value, which does not compile in a function that returns a result.
    if (result.error.contains(apiKey) || result.text.contains(apiKey))
        qFatal("the API key leaked into a result");
    return result;
}

void TestOpenAICompatibleHttpProvider::request_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("schema");
    QTest::addColumn<QVariantMap>("context");
    QTest::addColumn<QString>("content");

    const QString prompt = QStringLiteral("A warm amber for evening.");
    // Only "Name" is expected in the text. The row that uses this also passes "Memo", which must
    // be dropped before the context is written.
    const QString withContext = prompt + "\n\nContext:\n{\"Name\":\"Amber\"}";
    QTest::newRow("schema, key") << apiKey << targetSchema() << QVariantMap()
                                 << prompt + instruction;
    QTest::newRow("schema, context, no key")
        << QString() << targetSchema() << QVariantMap({ { "Name", "Amber" }, { "Memo", "x" } })
        << withContext + instruction;
    QTest::newRow("free text, key") << apiKey << QVariantMap() << QVariantMap() << prompt;
    // "Memo" is the only entry, so nothing is left to send. The "Context:" heading must then be
    // missing too, leaving the bare prompt.
    QTest::newRow("free text, context emptied by redaction")
        << QString() << QVariantMap() << QVariantMap({ { "Memo", "secret" } }) << prompt;
}

void TestOpenAICompatibleHttpProvider::request()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, schema);
    QFETCH(QVariantMap, context);
    QFETCH(QString, content);

    m_server.answer("/v1/chat/completions", Answer::ok(chatReply("\"fine\"")));
    const AIProvider::Result result =
        ask(key, { QStringLiteral("A warm amber for evening."), schema, context });
    QVERIFY2(result.ok, qPrintable(result.error));

    QCOMPARE(m_server.requestCount(), 1);
    const FakeHttpServer::Request sent = m_server.requests().at(0);
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/v1/chat/completions"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    // Without a key the header must be absent altogether, not sent as "Bearer " with nothing after
    // it.
    if (key.isEmpty())
        QVERIFY(!sent.headers.contains("authorization"));
    else
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer ") + key.toUtf8());
    // Line breaks within the prompt are escaped in JSON as a backslash and an n. A raw newline
    // could only come from indented output, so this checks that the body is compact.
    QVERIFY(!sent.body.contains('\n'));
    // The key belongs in the header only. This is checked in the rows without a key as well.
    QVERIFY(!sent.body.contains(apiKey.toUtf8()));

    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // QJsonObject::keys() is sorted, so this list must be too. "response_format" sorts after
    // "model" and can simply be added at the end.
    QStringList members = { "max_tokens", "messages", "model" };
    if (!schema.isEmpty())
        members << "response_format";
    QCOMPARE(body.keys(), members);
    QCOMPARE(body.value("model"), QJsonValue("local-model"));
    QCOMPARE(body.value("max_tokens"), QJsonValue(4096));
    // Comparing the whole array shows that there is a single user message and no system message
    // beside it.
    QCOMPARE(body.value("messages"),
             QJsonValue(QJsonArray({ QJsonObject({ { "role", "user" }, { "content", content } }) })));
    if (!schema.isEmpty()) {
        const QJsonObject format {
            { "type", "json_schema" },
            { "json_schema", QJsonObject { { "name", "emit_odosets_target" },
                                           { "strict", false },
                                           { "schema", QJsonObject::fromVariantMap(schema) } } },
        };
        QCOMPARE(body.value("response_format"), QJsonValue(format));
    }
}

// The base URL is joined to "/chat/completions" without any trimming, so one that ends in "v1/"
// gives "v1//chat/completions". Whoever sets the URL decides about the last slash.
void TestOpenAICompatibleHttpProvider::pathIsAppendedAsIs()
{
    RecordingTransport transport;
    transport.answerOk(chatReply("\"x\""));
    OpenAICompatibleHttpProvider provider(&transport, apiKey, "https://api.example.invalid/v1/", "m");
    QCOMPARE(provider.id(), QStringLiteral("openai-compat"));
    QVERIFY(provider.complete({ "Hi", {}, {} }).ok);
    QCOMPARE(transport.urls(), QStringList { "https://api.example.invalid/v1//chat/completions" });
    QCOMPARE(transport.calls.at(0).headers.value("Authorization"), "Bearer " + apiKey);
}

void TestOpenAICompatibleHttpProvider::replies_data()
{
    QTest::addColumn<bool>("withSchema");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QString>("error");

    const QString noChoices = QStringLiteral("OpenAI-compat: no choices in response");
    const QString notObject = QStringLiteral("OpenAI-compat: response is not a JSON object");
    // The JSON sits in a fenced block after some prose. The rows expect the reply text to keep all
    // of this, while the parsed data holds just the two members of the object.
    const QString fenced = "Here:\n```json\n{\"target\": \"C=20\", \"name\": \"Amber Veil\"}\n```";

    QTest::newRow("string content, parsed")
        << true << chatReply(jsonString(fenced)) << true << fenced
        << QVariantMap { { "target", "C=20" }, { "name", "Amber Veil" } } << QString();
    // The same reply as above, but without a schema the JSON in it is left alone and the data
    // stays empty.
    QTest::newRow("string content without a schema: not parsed")
        << false << chatReply(jsonString(fenced)) << true << fenced << QVariantMap() << QString();
    // A reply without JSON still counts as a success, even though a schema was asked for. Callers
    // must check for empty data themselves and not rely on "ok".
    QTest::newRow("prose only") << true << chatReply("\"No idea.\"") << true << "No idea."
                                << QVariantMap() << QString();
    QTest::newRow("null content") << true << chatReply("null") << true << QString()
                                  << QVariantMap() << QString();
    // Only a plain string is taken as content. An array of parts gives an empty text and no data,
    // but no error either, just like null.
    QTest::newRow("content as parts")
        << true << chatReply("[{\"type\":\"text\",\"text\":\"{\\\"name\\\":\\\"x\\\"}\"}]") << true
        << QString() << QVariantMap() << QString();
    QTest::newRow("only the first choice counts")
        << true
        << QByteArray("{\"choices\":[{\"message\":{\"content\":\"{\\\"name\\\":\\\"One\\\"}\"}},"
                      "{\"message\":{\"content\":\"{\\\"name\\\":\\\"Two\\\"}\"}}]}")
        << true << "{\"name\":\"One\"}" << QVariantMap { { "name", "One" } } << QString();
    // A missing, an empty and a wrongly typed "choices" member all end in the same error.
    QTest::newRow("no choices member") << true << QByteArray("{\"id\":\"c1\"}") << false
                                       << QString() << QVariantMap() << noChoices;
    QTest::newRow("empty choices") << true << QByteArray("{\"choices\":[]}") << false << QString()
                                   << QVariantMap() << noChoices;
    QTest::newRow("choices not an array") << true << QByteArray("{\"choices\":{\"a\":1}}") << false
                                          << QString() << QVariantMap() << noChoices;
    // Valid JSON of the wrong kind is treated like a body that is not JSON at all.
    QTest::newRow("a JSON array") << true << QByteArray("[1]") << false << QString()
                                  << QVariantMap() << notObject;
    QTest::newRow("not JSON") << true << QByteArray("<html>busy</html>") << false << QString()
                              << QVariantMap() << notObject;
}

void TestOpenAICompatibleHttpProvider::replies()
{
    QFETCH(bool, withSchema);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QVariantMap, data);
    QFETCH(QString, error);

    m_server.answer("/v1/chat/completions", Answer::ok(body));
    // No key is needed here, since these rows are about reading the reply. The schema decides
    // whether the text is searched for JSON.
    const AIProvider::Result result =
        ask(QString(), { "Brief", withSchema ? targetSchema() : QVariantMap(), {} });
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.text, text);
    QCOMPARE(result.data, data);
    QCOMPARE(result.error, error);
}

void TestOpenAICompatibleHttpProvider::failedTransport()
{
    // A server's refusal keeps its status and body in the error.
    m_server.answer("/v1/chat/completions", Answer::withStatus(401, "{\"error\":\"bad key\"}"));
    AIProvider::Result result = ask(apiKey, { "Brief", targetSchema(), {} });
    QCOMPARE(result.ok, false);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(result.text.isEmpty());
    QVERIFY(result.data.isEmpty());

    // This transport lets the test choose status, body and error itself, so the exact wording of
    // the message can be compared.
    RecordingTransport transport;
    transport.answer.status = 503;
    transport.answer.body = "busy";
    OpenAICompatibleHttpProvider provider(&transport, apiKey, "https://api.example.invalid/v1", "m");
    result = provider.complete({ "Brief", targetSchema(), {} });
    // With no error text from the transport, the message is put together from status and body.
    QCOMPARE(result.error, QStringLiteral("HTTP 503: busy"));
    // Status 503 and the body "busy" are still set from above. The transport's own error text must
    // win over them and come through unchanged.
    transport.answer.error = "timeout after 120 s (cloud endpoint)";
    QCOMPARE(provider.complete({ "Brief", {}, {} }).error,
             QStringLiteral("timeout after 120 s (cloud endpoint)"));
}

void TestOpenAICompatibleHttpProvider::keyNeverTravelsInClear_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");

    QTest::newRow("http to a public host") << "http://api.example.com/v1" << apiKey << true;
    // An address without a scheme is treated like plain HTTP and refused when there is a key.
    QTest::newRow("no scheme") << "api.example.com/v1" << apiKey << true;
    QTest::newRow("https to a public host") << "https://api.example.com/v1" << apiKey << false;
    // Plain HTTP with a key is accepted for this machine and, in the next row, for an address in
    // the private 10.x.x.x range, where local model servers run.
    QTest::newRow("http on loopback") << "http://127.0.0.1:11434/v1" << apiKey << false;
    QTest::newRow("http on the local network") << "http://10.0.0.5:8080/v1" << apiKey << false;
    QTest::newRow("no key: any URL") << "http://api.example.com/v1" << QString() << false;
}

void TestOpenAICompatibleHttpProvider::keyNeverTravelsInClear()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, key);
    QFETCH(bool, refused);

    RecordingTransport transport;
    // The answer is set for the refused rows too. If a request did go out, it would succeed and
    // the checks below would notice.
    transport.answerOk(chatReply("\"fine\""));
    OpenAICompatibleHttpProvider provider(&transport, key, baseUrl, "m");
    const AIProvider::Result result = provider.complete({ "Brief", {}, {} });
    if (refused) {
        // No call at all was made, so the refusal comes before the transport is used and not after
        // a failed attempt.
        QCOMPARE(transport.calls.size(), 0);
        QCOMPARE(result.ok, false);
        QCOMPARE(result.error,
                 QStringLiteral("OpenAI-compat: refusing to send the API key over unencrypted HTTP"));
    } else {
        QCOMPARE(transport.urls(), QStringList { baseUrl + "/chat/completions" });
        // The header is there exactly when a key was given. The row with a public HTTP address
        // passes because it has no key to expose.
        QCOMPARE(transport.calls.at(0).headers.contains("Authorization"), !key.isEmpty());
        QVERIFY2(result.ok, qPrintable(result.error));
    }
}

BRELVIK_TEST_MAIN(TestOpenAICompatibleHttpProvider)
#include "tst_openaicompatiblehttpprovider.moc"
