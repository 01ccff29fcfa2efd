/*
 * Checks how AnthropicHttpProvider builds its request, reads the reply and guards the API key.
 * Tests of the wire format go through HttpAITransport to a FakeHttpServer; tests of the exact URL,
 * transport failures and refused addresses use a RecordingTransport, which keeps the calls for
 * inspection. One test object lives through the run: cleanup() gathers the requests both servers
 * received, and cleanupTestCase() searches that collection and the captured log for the key. A
 * test that talks to either server must therefore send apiKey, because the final search compares
 * the key header of each gathered request.
 */
#include "../KeyLeakWatch.h"
#include "../RecordingTransport.h"
#include "AnthropicHttpProvider.h"
#include "FakeHttpServer.h"
#include "HttpAITransport.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Answer = FakeHttpServer::Answer;

namespace {

// A plain value of letters, digits and hyphens, which JSON and HTTP headers carry unescaped, so a
// simple substring search finds it wherever it turns up.
const QString apiKey = QStringLiteral("sk-test-123");
const QString refusedText =
    QStringLiteral("Anthropic: refusing to send the API key over unencrypted HTTP");

QVariantMap targetSchema()
{
    return QVariantMap {
        { "type", "object" },
        { "properties", QVariantMap { { "target", QVariantMap { { "type", "string" } } },
                                      { "sex", QVariantMap { { "type", "string" },
                                                             { "enum", QStringList { "Male", "Female", "Unisex" } } } } } },
        { "required", QVariantList { "target" } },
    };
}

// Pastes the content into the message as raw JSON without checking it, so a row can also pass
// something that is not an array. For example, reply("[]") yields a message whose content member
// is an empty array.
QByteArray reply(const QByteArray &content)
{
    return "{\"id\":\"msg_1\",\"type\":\"message\",\"role\":\"assistant\",\"content\":" + content
        + ",\"stop_reason\":\"end_turn\"}";
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once for each
// row its _data slot adds.
class TestAnthropicHttpProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void request_data();
    void request();
    void baseUrlIsUsedAsGiven();
    void replies_data();
    void replies();
    void failedTransport_data();
    void failedTransport();
    void keyNeverTravelsInClear_data();
    void keyNeverTravelsInClear();
    void certificateError();

private:
    AIProvider::Result ask(const QString &baseUrl, const AIProvider::Request &request);

    // Every Qt message and log line of the run, to show that none of them
    // holds the key.
    KeyLeakWatch m_watch { apiKey };
    FakeHttpServer m_server;
    FakeHttpServer m_tlsServer;
    // Grows over the whole run, because the servers' own lists are emptied between tests.
    QList<FakeHttpServer::Request> m_allRequests;
};

void TestAnthropicHttpProvider::initTestCase()
{
    m_watch.start();
    QVERIFY(m_server.start());
    QVERIFY(m_tlsServer.startTls());
}

// Runs before each data row, so a test can count the plain server's requests from zero. The
// previous cleanup() has already copied the ones dropped here.
void TestAnthropicHttpProvider::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
}

// Copies the requests before they are lost. The TLS list is cleared right away because init()
// leaves that server alone; without this the next cleanup() would add the same requests again.
void TestAnthropicHttpProvider::cleanup()
{
    m_allRequests += m_server.requests();
    m_allRequests += m_tlsServer.requests();
    m_tlsServer.clearRequests();
}

// Runs after the last cleanup(), when the request list is complete. A search for the key proves
// something only if there was material to search, hence the checks that messages and requests are
// not empty.
void TestAnthropicHttpProvider::cleanupTestCase()
{
    // Neither the log file nor any message of the run holds the key.
    m_watch.finish(QStringLiteral("end of the provider test"));
    // A failed QVERIFY inside a helper returns from the helper alone, so the failure has to be
    // asked for here before going on.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_watch.logText.contains("SSL errors on"));
    QVERIFY(!m_watch.messages.isEmpty());

    // The fake server saw the key in x-api-key and nowhere else.
    QVERIFY(!m_allRequests.isEmpty());
    for (const FakeHttpServer::Request &request : m_allRequests) {
        QCOMPARE(request.header("x-api-key"), apiKey.toUtf8());
        QVERIFY(!request.target.contains(apiKey.toUtf8()));
        QVERIFY(!request.body.contains(apiKey.toUtf8()));
        for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it)
            if (it.key() != "x-api-key")
                QVERIFY2(!it.value().contains(apiKey.toUtf8()), it.key().constData());
    }
}

// Sends one request through a fresh transport and provider. A leak ends the program with qFatal()
// because QVERIFY needs a function that returns void; the message leaves out the offending text,
// so it does not spread the key further.
AIProvider::Result TestAnthropicHttpProvider::ask(const QString &baseUrl,
                                                  const AIProvider::Request &request)
{
    HttpAITransport transport(nullptr, AICancelFlag(), 5000, 5000);
    AnthropicHttpProvider provider(&transport, apiKey, baseUrl, QStringLiteral("claude-test"));
    const AIProvider::Result result = provider.complete(request);
    // No result text carries the key either.
    if (result.error.contains(apiKey) || result.text.contains(apiKey))
        qFatal("the API key leaked into a result");
    return result;
}

void TestAnthropicHttpProvider::request_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QVariantMap>("schema");
    QTest::addColumn<QVariantMap>("context");
    QTest::addColumn<QString>("content");

    const QString prompt = QStringLiteral("A warm amber for evening.");
    QTest::newRow("with a schema") << "claude-test" << targetSchema() << QVariantMap() << prompt;
    QTest::newRow("free text, empty model") << "" << QVariantMap() << QVariantMap() << prompt;
    // Both Memo and SKU are dropped, and with nothing left the Context heading goes too, so the
    // content is the bare prompt.
    QTest::newRow("context emptied by redaction")
        << "claude-test" << targetSchema() << QVariantMap({ { "Memo", "secret" }, { "SKU", "A-1" } })
        << prompt;
    // Memo is dropped and Name stays, so the remaining context ends up as one line of compact JSON
    // under the heading.
    QTest::newRow("context kept after the prompt")
        << "claude-test" << QVariantMap() << QVariantMap({ { "Name", "Amber" }, { "Memo", "x" } })
        << prompt + "\n\nContext:\n{\"Name\":\"Amber\"}";
}

void TestAnthropicHttpProvider::request()
{
    QFETCH(QString, model);
    QFETCH(QVariantMap, schema);
    QFETCH(QVariantMap, context);
    QFETCH(QString, content);

    m_server.answer("/v1/messages", Answer::ok(reply("[{\"type\":\"text\",\"text\":\"ok\"}]")));
    HttpAITransport transport(nullptr, AICancelFlag(), 5000, 5000);
    AnthropicHttpProvider provider(&transport, apiKey, m_server.address(), model);
    QCOMPARE(provider.id(), QStringLiteral("anthropic"));
    const AIProvider::Result result =
        provider.complete({ QStringLiteral("A warm amber for evening."), schema, context });
    QVERIFY2(result.ok, qPrintable(result.error));

    QCOMPARE(m_server.requestCount(), 1);
    const FakeHttpServer::Request sent = m_server.requests().at(0);
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.target, QByteArray("/v1/messages"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent.header("x-api-key"), apiKey.toUtf8());
    QCOMPARE(sent.header("anthropic-version"), QByteArray("2023-06-01"));
    // Compact JSON: no line breaks or indentation.
    QVERIFY(!sent.body.contains('\n'));

    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // QJsonObject::keys() returns the names sorted, so the expected list must be in alphabetical
    // order; tool_choice and tools sort after model and can simply be appended. Comparing the
    // whole list also catches a member that should not be there, such as tools without a schema.
    QStringList members = { "max_tokens", "messages", "model" };
    if (!schema.isEmpty())
        members << "tool_choice" << "tools";
    QCOMPARE(body.keys(), members);
    QCOMPARE(body.value("model"), QJsonValue(model));
    QCOMPARE(body.value("max_tokens"), QJsonValue(4096));
    QCOMPARE(body.value("messages"),
             QJsonValue(QJsonArray({ QJsonObject({ { "role", "user" }, { "content", content } }) })));
    if (!schema.isEmpty()) {
        // The schema travels as the input schema of a single tool, and tool_choice names that
        // tool, so the model has to answer with a tool_use block instead of prose.
        const QJsonObject tool {
            { "name", "emit_odosets_target" },
            { "description", "Emit the structured target an Odoset fragrance brief asks for." },
            { "input_schema", QJsonObject::fromVariantMap(schema) },
        };
        QCOMPARE(body.value("tools"), QJsonValue(QJsonArray({ tool })));
        QCOMPARE(body.value("tool_choice"),
                 QJsonValue(QJsonObject({ { "type", "tool" }, { "name", "emit_odosets_target" } })));
    }
}

// The recording transport shows the URL as the provider built it, while the server shows what
// arrives after Qt's network layer.
void TestAnthropicHttpProvider::baseUrlIsUsedAsGiven()
{
    // The path is appended as it is: a trailing slash is not removed. (Qt's
    // network layer merges the doubled slash on the wire.)
    RecordingTransport transport;
    transport.answerOk(reply("[{\"type\":\"text\",\"text\":\"ok\"}]"));
    AnthropicHttpProvider provider(&transport, apiKey, "https://api.example.invalid/", "m");
    const AIProvider::Result result = provider.complete({ "Hi", {}, {} });
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(transport.urls(), QStringList { "https://api.example.invalid//v1/messages" });

    m_server.setDefaultAnswer(Answer::ok(transport.answer.body));
    QVERIFY(ask(m_server.address() + "/proxy/", { "Hi", {}, {} }).ok);
    QCOMPARE(m_server.requestCount(), 1);
    QVERIFY(m_server.requests().at(0).target.endsWith("/v1/messages"));
    QVERIFY(m_server.requests().at(0).target.startsWith("/proxy/"));
}

// Success depends on finding a text or tool_use block, not on what the block holds: an empty text
// or a tool_use without input still counts as an answer. Text blocks are joined, and of two
// tool_use blocks the later one supplies the data.
void TestAnthropicHttpProvider::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QString>("error");

    const QString noBlocks = QStringLiteral("Anthropic: no content blocks in response");
    const QString notObject = QStringLiteral("Anthropic: response is not a JSON object");

    QTest::newRow("text blocks only, joined")
        << reply("[{\"type\":\"text\",\"text\":\"Warm \"},{\"type\":\"text\",\"text\":\"amber\"}]")
        << true << "Warm amber" << QVariantMap() << QString();
    QTest::newRow("text then tool use")
        << reply("[{\"type\":\"text\",\"text\":\"Here it is.\"},"
                 "{\"type\":\"tool_use\",\"id\":\"t1\",\"name\":\"emit_odosets_target\","
                 "\"input\":{\"target\":\"A 10\",\"perfumeApplication\":2}}]")
        << true << "Here it is."
        << QVariantMap({ { "target", "A 10" }, { "perfumeApplication", qint64(2) } }) << QString();
    QTest::newRow("two tool uses: the second counts")
        << reply("[{\"type\":\"tool_use\",\"input\":{\"target\":\"first\"}},"
                 "{\"type\":\"tool_use\",\"input\":{\"target\":\"second\"}}]")
        << true << QString() << QVariantMap({ { "target", "second" } }) << QString();
    QTest::newRow("tool use without input")
        << reply("[{\"type\":\"tool_use\",\"name\":\"emit_odosets_target\"}]") << true << QString()
        << QVariantMap() << QString();
    QTest::newRow("tool use with a list as input")
        << reply("[{\"type\":\"tool_use\",\"input\":[1,2]}]") << true << QString() << QVariantMap()
        << QString();
    QTest::newRow("an empty text block still answers")
        << reply("[{\"type\":\"text\",\"text\":\"\"}]") << true << QString() << QVariantMap()
        << QString();
    QTest::newRow("a JSON array") << QByteArray("[{\"type\":\"text\",\"text\":\"x\"}]") << false
                                  << QString() << QVariantMap() << notObject;
    QTest::newRow("not JSON") << QByteArray("Service temporarily unavailable") << false
                              << QString() << QVariantMap() << notObject;
    QTest::newRow("empty content") << reply("[]") << false << QString() << QVariantMap()
                                   << noBlocks;
    QTest::newRow("no content member") << QByteArray("{\"id\":\"msg_1\"}") << false << QString()
                                       << QVariantMap() << noBlocks;
    QTest::newRow("content not an array") << reply("{\"type\":\"text\",\"text\":\"x\"}") << false
                                          << QString() << QVariantMap() << noBlocks;
    // A block of another type, a bare string and a number are skipped without an error of their
    // own; as nothing usable remains, the result is the same as for empty content.
    QTest::newRow("foreign blocks only")
        << reply("[{\"type\":\"thinking\",\"thinking\":\"hm\"},\"text\",7]") << false << QString()
        << QVariantMap() << noBlocks;
}

void TestAnthropicHttpProvider::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QVariantMap, data);
    QFETCH(QString, error);

    m_server.answer("/v1/messages", Answer::ok(body));
    const AIProvider::Result result = ask(m_server.address(), { "Brief", targetSchema(), {} });
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.text, text);
    QCOMPARE(result.data, data);
    QCOMPARE(result.error, error);
}

// Without an error text from the transport, the provider builds one from the status and the body:
// 503 and busy give "HTTP 503: busy".
void TestAnthropicHttpProvider::failedTransport_data()
{
    QTest::addColumn<QString>("transportError");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the transport's text") << "timeout after 120 s (cloud endpoint)"
                                          << "timeout after 120 s (cloud endpoint)";
    QTest::newRow("no text") << QString() << "HTTP 503: busy";
}

void TestAnthropicHttpProvider::failedTransport()
{
    QFETCH(QString, transportError);
    QFETCH(QString, expected);

    RecordingTransport transport;
    transport.answer.status = 503;
    transport.answer.body = "busy";
    transport.answer.error = transportError;
    AnthropicHttpProvider provider(&transport, apiKey, "https://api.example.invalid", "m");
    const AIProvider::Result result = provider.complete({ "Brief", targetSchema(), {} });
    QCOMPARE(transport.calls.size(), 1);
    QCOMPARE(result.ok, false);
    QCOMPARE(result.error, expected);
    QVERIFY(result.text.isEmpty());
    QVERIFY(result.data.isEmpty());
}

// Plain HTTP with a key passes for loopback, a private address and localhost. An address without a
// scheme or with ftp is refused, and an upper-case HTTP is treated like the lower-case one.
void TestAnthropicHttpProvider::keyNeverTravelsInClear_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");

    QTest::newRow("http to a public host") << "http://api.example.com" << apiKey << true;
    QTest::newRow("upper-case scheme") << "HTTP://api.example.com" << apiKey << true;
    QTest::newRow("no scheme") << "api.example.com" << apiKey << true;
    QTest::newRow("another scheme") << "ftp://api.example.com" << apiKey << true;
    QTest::newRow("https to a public host") << "https://api.example.com" << apiKey << false;
    QTest::newRow("http on loopback") << "http://127.0.0.1:8080" << apiKey << false;
    QTest::newRow("http on the local network") << "http://192.168.1.20" << apiKey << false;
    QTest::newRow("http to localhost") << "http://localhost:11434" << apiKey << false;
    // With no key there is nothing to protect, so the same public address that is refused in the
    // first row is allowed.
    QTest::newRow("no key to protect") << "http://api.example.com" << QString() << false;
}

void TestAnthropicHttpProvider::keyNeverTravelsInClear()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, key);
    QFETCH(bool, refused);

    RecordingTransport transport;
    transport.answerOk(reply("[{\"type\":\"text\",\"text\":\"fine\"}]"));
    AnthropicHttpProvider provider(&transport, key, baseUrl, "m");
    const AIProvider::Result result = provider.complete({ "Brief", {}, {} });

    if (refused) {
        // No recorded call shows that the refusal comes before anything is handed to the
        // transport, not after a failed attempt.
        QCOMPARE(transport.calls.size(), 0);
        QCOMPARE(result.ok, false);
        QCOMPARE(result.error, refusedText);
    } else {
        QCOMPARE(transport.urls(), QStringList { baseUrl + "/v1/messages" });
        QCOMPARE(transport.calls.at(0).headers.value("x-api-key"), key);
        QVERIFY2(result.ok, qPrintable(result.error));
    }
}

// The server is set up to answer with a valid reply, so the failure has to come from the TLS
// connection: the client does not accept the server's certificate.
void TestAnthropicHttpProvider::certificateError()
{
    m_tlsServer.setDefaultAnswer(Answer::ok(reply("[{\"type\":\"text\",\"text\":\"x\"}]")));
    const AIProvider::Result result = ask(m_tlsServer.address(), { "Brief", {}, {} });
    QCOMPARE(result.ok, false);
    // The leading bar shows that the SSL details are appended to an earlier error text. What
    // follows the colon is not compared.
    const QString ssl =
        QStringLiteral(" | SSL errors on %1/v1/messages: ").arg(m_tlsServer.address());
    QVERIFY2(result.error.contains(ssl), qPrintable(result.error));
}

// The environment is isolated before the application and the test object exist. The source path
// macro does here what QTEST_MAIN would do, so that QFINDTESTDATA can find files next to the
// source.
int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestAnthropicHttpProvider tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_anthropichttpprovider.moc"
