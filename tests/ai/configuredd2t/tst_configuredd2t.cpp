/*
 * Tests the chain that turns a perfume description into a target: settings choose a provider, the
 * provider sends through an HTTP transport or a process runner, and a service builds the prompt
 * and reads the reply. A ConfiguredD2T owns these parts and passes the calls on. The tests check
 * which parts are built, then run the chain against a fake HTTP server and a fake agent, including
 * timeout and cancellation. Server and agent are shared by the tests, so init() empties the server
 * before each row and tests that use the agent give it an answer first.
 */
#include "../AITestValues.h"
#include "../FakeAgent.h"
#include "../KeyLeakWatch.h"
#include "AIPrompt.h"
#include "AnthropicHttpProvider.h"
#include "ClaudeCodeProcessProvider.h"
#include "ConfiguredD2T.h"
#include "CorpusExample.h"
#include "FakeHttpServer.h"
#include "HttpAITransport.h"
#include "HttpD2TService.h"
#include "OpenAICompatibleHttpProvider.h"
#include "PerfumeFormat.h"
#include "QProcessRunner.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

using Answer = FakeHttpServer::Answer;

namespace {

// The same literal goes into the settings and is searched for by noKeyIn() and m_watch, so a test
// that needs a key should use this one; another key could leak unnoticed.
const QString apiKey = QStringLiteral("sk-test-456");
// The HTTP provider appends this to the prompt it sends, while result.prompt stays without it.
// Tests therefore compare the sent message with prompt + chatInstruction.
const QString chatInstruction = QStringLiteral(
    "\n\nReturn ONLY the structured JSON object matching the schema, optionally wrapped in a "
    "```json fenced block.");

const QString amberObject = QStringLiteral(
    "{\"target\": \"C=20 F=15 R=10 V=25 W=15 X=15\", \"sex\": \"Female\", \"name\": \"Amber "
    "Veil\", \"topNotes\": \"bergamot, pink pepper\"}");
// Prose and a fence around the object make the reader find the JSON inside a longer text;
// amberObject alone covers the bare form. This line must stay below amberObject, because constants
// at namespace scope in one file are initialised in the order they are written.
const QString amberReply = "Here is the target:\n```json\n" + amberObject + "\n```";

// Builds the part of a chat completion that carries the text, choices[0].message.content.
// QJsonDocument escapes the quotes and line breaks of the content, so amberReply can be passed as
// it is.
QByteArray chatReply(const QString &content)
{
    QJsonObject message { { "role", "assistant" }, { "content", content } };
    QJsonObject choice { { "index", 0 }, { "message", message } };
    return QJsonDocument(QJsonObject { { "choices", QJsonArray { choice } } })
        .toJson(QJsonDocument::Compact);
}

// Fills a snapshot by hand, without touching the stored Values. Tests rely on the fixed parts:
// choice() expects "/formats", "test-model" and user files switched off, and agentEndToEnd()
// searches the arguments for the model name.
AISettingsSnapshot settings(const QString &provider, const QString &baseUrl, const QString &key,
                            const QString &path = QStringLiteral("claude"))
{
    AISettingsSnapshot s;
    s.provider = provider;
    s.baseUrl = baseUrl;
    s.model = QStringLiteral("test-model");
    s.apiKey = key;
    s.claudeCodePath = path;
    s.includeUserBRV = false;
    s.formatsDirectory = QStringLiteral("/formats");
    return s;
}

// Doubles that note when they are deleted.
QStringList deleted;

// The override on the destructor compiles only because the base destructor is virtual, and
// deletion through a base class pointer needs that to reach this note.
class NotedTransport : public AITransport
{
public:
    ~NotedTransport() override { deleted << "transport"; }
    Response post(const QString &, const QByteArray &, const QMap<QString, QString> &) override
    {
        return {};
    }
};

class NotedRunner : public ProcessRunner
{
public:
    ~NotedRunner() override { deleted << "runner"; }
    Result run(const QString &, const QStringList &, const QByteArray &) override { return {}; }
};

class NotedProvider : public AIProvider
{
public:
    ~NotedProvider() override { deleted << "provider"; }
    Result complete(const Request &) override { return {}; }
    QString id() const override { return QStringLiteral("noted"); }
};

// Inherits the constructors so that deletionOrder() can pass a provider pointer as for the real
// service. The derived destructor body runs before the base class part is destroyed, so the note
// is written at the start of the deletion.
class NotedService : public HttpD2TService
{
public:
    using HttpD2TService::HttpD2TService;
    ~NotedService() override { deleted << "service"; }
};

// Gives the target as one string, so a test compares all amounts at once. The text ends with a
// blank, which the expected strings have to include.
QString targetText(const IDescriptionToTarget::Result &result)
{
    return result.target.toString();
}

} // namespace

class TestConfiguredD2T : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void choice_data();
    void choice();
    void fromValues();
    void emptyConfiguredD2T();
    void deletionOrder();
    void chatEndToEnd();
    void describeSendsThePrompt();
    void agentEndToEnd();
    void builtOnAPoolThread();
    void timeout();
    void cancelled_data();
    void cancelled();
    void cancelledWhileWaiting();

private:
    void noKeyIn(const IDescriptionToTarget::Result &result);

    // Started once in initTestCase() and kept for the whole run; only its answers and recorded
    // requests are cleared between tests.
    FakeHttpServer m_server;
    FakeAgent m_agent;
    // Every Qt message and log line of the run, to show that none of them
    // holds the key.
    KeyLeakWatch m_watch { apiKey };
};

// The watch starts before the server so that messages from the server's start are covered as well.
// If the server does not start, Qt Test skips the test functions.
void TestConfiguredD2T::initTestCase()
{
    m_watch.start();
    QVERIFY(m_server.start());
}

// Qt Test calls this before each data row, not just once per slot. That is why tests may compare
// requestCount() with an absolute 0 or 1, and why changed Values do not reach the next row.
void TestConfiguredD2T::init()
{
    AITestValues::reset();
    m_server.clearAnswers();
    m_server.clearRequests();
}

void TestConfiguredD2T::cleanupTestCase()
{
    m_watch.finish(QStringLiteral("end of the configured service test"));
}

// A failing QVERIFY returns only from this helper. The test is marked as failed, but its caller
// carries on with the next statement.
void TestConfiguredD2T::noKeyIn(const IDescriptionToTarget::Result &result)
{
    for (const QString &text : { result.prompt, result.rawResponse, result.providerError, result.memo })
        QVERIFY(!text.contains(apiKey));
}

// Each row gives four settings and what should come of them. The endpoint column holds the base
// URL for the two HTTP providers and the program path for claude-code; rows with built = false
// leave it empty, since choice() returns before reading it.
void TestConfiguredD2T::choice_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("built");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("endpoint"); // of the built provider

    const QString cloud = "https://api.example.com/v1";
    QTest::newRow("anthropic without a key") << "anthropic" << cloud << "" << "claude" << false << false << "";
    // Only anthropic has a root to fall back on. The openai-compat row without a URL is not built,
    // even though it has a key.
    QTest::newRow("anthropic, key, no URL: the default root")
        << "anthropic" << "" << apiKey << "claude" << true << false << defaultAIBaseUrl();
    QTest::newRow("anthropic, key, URL") << "anthropic" << "https://proxy.example.com" << apiKey
                                         << "claude" << true << false << "https://proxy.example.com";
    QTest::newRow("anthropic on a local proxy") << "anthropic" << "http://127.0.0.1:9" << apiKey
                                                << "" << true << true << "http://127.0.0.1:9";
    QTest::newRow("openai-compat local without a key")
        << "openai-compat" << "http://localhost:11434/v1" << "" << "" << true << true
        << "http://localhost:11434/v1";
    // A private network address counts as local just like localhost, so the key may be missing.
    // The public address further down needs one.
    QTest::newRow("openai-compat on the local network without a key")
        << "openai-compat" << "http://192.168.1.20:8080/v1" << "" << "" << true << true
        << "http://192.168.1.20:8080/v1";
    QTest::newRow("openai-compat public without a key")
        << "openai-compat" << cloud << "" << "" << false << false << "";
    QTest::newRow("openai-compat public with a key")
        << "openai-compat" << cloud << apiKey << "" << true << false << cloud;
    QTest::newRow("openai-compat without a URL, with a key")
        << "openai-compat" << "" << apiKey << "" << false << false << "";
    QTest::newRow("claude-code without a path") << "claude-code" << cloud << apiKey << "" << false << false << "";
    QTest::newRow("claude-code with a path")
        << "claude-code" << "" << "" << "claude" << true << false << "claude";
    // The URL is ignored for this provider, so a localhost address does not make it local, and
    // neither URL nor key is needed to build it. Only the path decides.
    QTest::newRow("claude-code is never local")
        << "claude-code" << "http://localhost:1" << "" << "/opt/agent/claude" << true << false
        << "/opt/agent/claude";
    // Provider names are matched exactly. These two rows have all the settings their lower case
    // forms need, so the spelling alone keeps them from being built.
    QTest::newRow("Anthropic in capitals") << "Anthropic" << cloud << apiKey << "claude" << false << false << "";
    QTest::newRow("openai-compat in other capitals")
        << "OpenAI-Compat" << cloud << apiKey << "" << false << false << "";
    // An unknown or empty name yields no service instead of falling back to a default provider.
    QTest::newRow("null") << "null" << cloud << apiKey << "claude" << false << false << "";
    QTest::newRow("empty") << "" << cloud << apiKey << "claude" << false << false << "";
}

void TestConfiguredD2T::choice()
{
    QFETCH(QString, provider);
    QFETCH(QString, baseUrl);
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(bool, built);
    QFETCH(bool, local);
    QFETCH(QString, endpoint);

    const std::unique_ptr<ConfiguredD2T> d2t =
        createConfiguredD2T(settings(provider, baseUrl, key, path));
    // Creation reports unusable settings by a null pointer. Rows that expect one stop here, as
    // everything below dereferences d2t.
    QCOMPARE(d2t != nullptr, built);
    if (!built)
        return;
    QVERIFY(d2t->service());
    // The service must talk to the very provider that d2t owns; a second instance would escape the
    // ownership and deletion order.
    QCOMPARE(d2t->service()->provider(), d2t->provider());
    QCOMPARE(d2t->service()->localEndpoint(), local);
    QCOMPARE(d2t->service()->includeUserFiles(), false);
    QCOMPARE(d2t->service()->formatsDirectory(), QString("/formats"));
    QCOMPARE(d2t->provider()->id(), provider);

    // The casts prove the concrete types behind the interfaces. HTTP providers come with a
    // transport and no runner, the agent with a runner and no transport.
    if (provider == "anthropic") {
        auto *p = dynamic_cast<AnthropicHttpProvider *>(d2t->provider());
        QVERIFY(p);
        QCOMPARE(p->baseUrl(), endpoint);
        QCOMPARE(p->model(), QString("test-model"));
        QVERIFY(dynamic_cast<HttpAITransport *>(d2t->transport()));
        QVERIFY(!d2t->runner());
    } else if (provider == "openai-compat") {
        auto *p = dynamic_cast<OpenAICompatibleHttpProvider *>(d2t->provider());
        QVERIFY(p);
        QCOMPARE(p->baseUrl(), endpoint);
        QCOMPARE(p->model(), QString("test-model"));
        QVERIFY(dynamic_cast<HttpAITransport *>(d2t->transport()));
        QVERIFY(!d2t->runner());
    } else {
        // Reached by the claude-code rows only, because rows with other provider names are not
        // built and have returned above.
        auto *p = dynamic_cast<ClaudeCodeProcessProvider *>(d2t->provider());
        QVERIFY(p);
        QCOMPARE(p->programPath(), endpoint);
        QVERIFY(dynamic_cast<QProcessRunner *>(d2t->runner()));
        QVERIFY(!d2t->transport());
    }
    QCOMPARE(m_server.requestCount(), 0);
}

// Follows the settings from the stored Values through the snapshot into the built parts. Values
// are set through pointers, and init() has reset them beforehand, so anything not assigned here
// has its start-up value.
void TestConfiguredD2T::fromValues()
{
    *AITestValues::value("AIProvider") = QStringLiteral("openai-compat");
    *AITestValues::value("AIBaseUrl") = QStringLiteral("http://127.0.0.1:11434/v1");
    *AITestValues::value("AIModel") = QStringLiteral("llama3.1:8b");
    *AITestValues::value("AIApiKey") = QString();
    *AITestValues::value("AIIncludeUserBRV") = true;
    *AITestValues::value("FormatsDirectory") = QStringLiteral("/home/me/Formats");

    const AISettingsSnapshot snapshot = AISettingsSnapshot::fromValues();
    QCOMPARE(snapshot.provider, QString("openai-compat"));
    QCOMPARE(snapshot.baseUrl, QString("http://127.0.0.1:11434/v1"));
    QCOMPARE(snapshot.model, QString("llama3.1:8b"));
    // Not assigned above, so this is the start-up value of the path.
    QCOMPARE(snapshot.claudeCodePath, QString("claude"));
    QCOMPARE(snapshot.includeUserBRV, true);
    QCOMPARE(snapshot.formatsDirectory, QString("/home/me/Formats"));
    // The Values hold no cancel flag. A caller that wants to stop a request has to put one into
    // the snapshot before building from it.
    QVERIFY(!snapshot.cancel);

    // Without an argument the current Values are read at the time of the call, which is why the
    // calls below give different results after each change.
    std::unique_ptr<ConfiguredD2T> d2t = createConfiguredD2T();
    QVERIFY(d2t);
    QCOMPARE(dynamic_cast<OpenAICompatibleHttpProvider *>(d2t->provider())->model(),
             QString("llama3.1:8b"));
    QVERIFY(d2t->service()->localEndpoint());
    QVERIFY(d2t->service()->includeUserFiles());
    QCOMPARE(d2t->service()->formatsDirectory(), QString("/home/me/Formats"));

    // The start-up settings name the messages provider, which waits for a key.
    AITestValues::reset();
    QVERIFY(!createConfiguredD2T());
    *AITestValues::value("AIApiKey") = apiKey;
    d2t = createConfiguredD2T();
    QVERIFY(d2t);
    QCOMPARE(dynamic_cast<AnthropicHttpProvider *>(d2t->provider())->baseUrl(), defaultAIBaseUrl());
}

// A default constructed object owns nothing, yet both describe calls must return an empty result
// instead of reaching through the missing service.
void TestConfiguredD2T::emptyConfiguredD2T()
{
    ConfiguredD2T empty;
    QVERIFY(!empty.transport() && !empty.runner() && !empty.provider() && !empty.service());
    for (const IDescriptionToTarget::Result &result :
         { empty.describe("brief"), empty.describeFromPrompt("prompt") }) {
        QVERIFY(result.target.isNull());
        QCOMPARE(result.perfumeApplication, 0);
        QVERIFY(result.prompt.isEmpty() && result.providerError.isEmpty()
                && result.rawResponse.isEmpty() && result.name.isEmpty());
    }
}

// The service holds a plain pointer to the provider, and a provider holds one to its transport, as
// timeout() shows. Users must therefore go before what they use: service, provider, runner,
// transport, the reverse of the constructor's parameters. The inner block ends the life of d2t
// before the notes are compared.
void TestConfiguredD2T::deletionOrder()
{
    deleted.clear();
    {
        auto provider = std::make_unique<NotedProvider>();
        // provider.get() has to be read before the provider is moved into d2t; afterwards it would
        // return null.
        auto service = std::make_unique<NotedService>(provider.get(), false, false, QString());
        ConfiguredD2T d2t(std::make_unique<NotedTransport>(), std::make_unique<NotedRunner>(),
                          std::move(provider), std::move(service));
    }
    QCOMPARE(deleted, QStringList({ "service", "provider", "runner", "transport" }));
}

// Sends a finished prompt over real HTTP to the fake server and checks both directions: the fields
// read from the reply, then the request that was sent. The base URL ends in "/v1" and the provider
// adds "/chat/completions".
void TestConfiguredD2T::chatEndToEnd()
{
    m_server.answer("/v1/chat/completions", Answer::ok(chatReply(amberReply)));
    std::unique_ptr<ConfiguredD2T> d2t =
        createConfiguredD2T(settings("openai-compat", m_server.address() + "/v1", apiKey));
    QVERIFY(d2t);
    const IDescriptionToTarget::Result result = d2t->describeFromPrompt("A ready prompt");
    QVERIFY2(result.providerError.isEmpty(), qPrintable(result.providerError));
    QCOMPARE(targetText(result), QString("C=20 F=15 R=10 V=25 W=15 X=15 "));
    QCOMPARE(result.name, QString("Amber Veil"));
    QCOMPARE(result.sex, QString("Female"));
    QCOMPARE(result.topNotes, QString("bergamot, pink pepper"));
    // The raw response is the content of the message with its prose and fence, neither the whole
    // HTTP body nor the extracted object.
    QCOMPARE(result.rawResponse, amberReply);
    QCOMPARE(result.prompt, QString("A ready prompt"));
    noKeyIn(result);

    QCOMPARE(m_server.requestCount(), 1);
    const FakeHttpServer::Request sent = m_server.requests().at(0);
    QCOMPARE(sent.header("authorization"), "Bearer " + apiKey.toUtf8());
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    QCOMPARE(body.value("model").toString(), QString("test-model"));
    QCOMPARE(body.value("messages").toArray().at(0).toObject().value("content").toString(),
             "A ready prompt" + chatInstruction);
    // The schema travels with the request and must equal targetSchema(), so a change there needs
    // no second copy here.
    QCOMPARE(body.value("response_format").toObject().value("json_schema").toObject().value("schema"),
             QJsonValue(QJsonObject::fromVariantMap(targetSchema())));
}

// Unlike describeFromPrompt(), describe() builds the prompt itself from the brief and the example
// files. The test builds the same prompt from the public functions and expects it in the result
// and, with the instruction added, in the request.
void TestConfiguredD2T::describeSendsThePrompt()
{
    QTemporaryDir folder;
    // Fourteen files are more than the twelve examples a prompt takes, so the limit has something
    // to cut. Padding to two digits gives own01 to own14, which keeps the names in numeric order
    // when sorted as text.
    for (int i = 1; i <= 14; ++i) {
        PerfumeFormat format;
        format.setName(QString("Own %1").arg(i, 2, 10, QChar('0')));
        format.setProfile(Odosets::fromString("W=40", false));
        QVERIFY(PerfumeFormat::save(folder.filePath(QString("own%1.kvc").arg(i, 2, 10, QChar('0'))), format));
    }
    m_server.answer("/v1/chat/completions", Answer::ok(chatReply(amberObject)));
    // A local endpoint: the user's own files join the examples.
    AISettingsSnapshot s = settings("openai-compat", m_server.address() + "/v1", QString());
    s.formatsDirectory = folder.path();
    std::unique_ptr<ConfiguredD2T> d2t = createConfiguredD2T(s);
    QVERIFY(d2t);
    const IDescriptionToTarget::Result result = d2t->describe("warm summer evening, salt skin");
    QCOMPARE(result.name, QString("Amber Veil"));

    // The two user file settings are true for the local endpoint and false for the switch, which
    // settings() leaves off; being local is enough to bring the files in.
    const QString expected = buildSystemPrompt("warm summer evening, salt skin",
                                               loadExampleCorpus(true, false, folder.path()), 12,
                                               QString());
    QCOMPARE(result.prompt, expected);
    // Checks the expected text itself: twelve numbered examples and no thirteenth. Without this,
    // two equally wrong prompts could still match.
    QVERIFY(expected.contains("[12] "));
    QVERIFY(!expected.contains("[13] "));
    QCOMPARE(m_server.requestCount(), 1);
    const FakeHttpServer::Request sent = m_server.requests().at(0);
    // With an empty key the header is left out altogether, not sent with an empty value.
    QVERIFY(!sent.headers.contains("authorization"));
    const QJsonArray messages = QJsonDocument::fromJson(sent.body).object().value("messages").toArray();
    QCOMPARE(messages.at(0).toObject().value("content").toString(), expected + chatInstruction);
}

// The same chain through a child process: the agent's path is used as the program, and its answer
// is the reply wrapped in an envelope. The fake agent records its arguments, which are the only
// view of what was passed on.
void TestConfiguredD2T::agentEndToEnd()
{
    m_agent.answer(FakeAgent::envelope(amberReply));
    // Key, endpoint and model do not reach the agent.
    std::unique_ptr<ConfiguredD2T> d2t =
        createConfiguredD2T(settings("claude-code", "https://api.example.com", apiKey, m_agent.path()));
    QVERIFY(d2t);
    const IDescriptionToTarget::Result result = d2t->describeFromPrompt("A ready prompt");
    QVERIFY2(result.providerError.isEmpty(), qPrintable(result.providerError));
    QCOMPARE(targetText(result), QString("C=20 F=15 R=10 V=25 W=15 X=15 "));
    QCOMPARE(result.name, QString("Amber Veil"));
    QCOMPARE(result.rawResponse, amberReply);
    const QStringList arguments = m_agent.arguments();
    QCOMPARE(arguments.size(), 4);
    // The prompt is the last of the four arguments and has the JSON instruction appended, as in
    // the HTTP request.
    QVERIFY(arguments.at(3).startsWith("A ready prompt\n\nReturn ONLY"));
    for (const QString &argument : arguments)
        QVERIFY(!argument.contains(apiKey) && !argument.contains("test-model"));
}

void TestConfiguredD2T::builtOnAPoolThread()
{
    // As the wizard's describe task does it: the snapshot is taken here, the
    // service built and used on a pool thread, which reads no Value.
    m_agent.answer(FakeAgent::envelope(amberObject));
    *AITestValues::value("AIProvider") = QStringLiteral("claude-code");
    *AITestValues::value("AIClaudeCodePath") = m_agent.path();
    *AITestValues::value("FormatsDirectory") = QStringLiteral("/nowhere");
    const AISettingsSnapshot snapshot = AISettingsSnapshot::fromValues();
    // The size is read after fromValues(), so whatever that call may add to the repository is
    // already counted and a later difference comes from the pool thread.
    ValueRepository *repository = Singleton<ValueRepository>::instance();
    const int values = repository->size();

    // The lambda copies the snapshot, and the service is created, used and deleted on the pool
    // thread; only the result comes back. result() blocks until then, so the comparisons below see
    // the finished work.
    const IDescriptionToTarget::Result result = QtConcurrent::run([snapshot]() {
        std::unique_ptr<ConfiguredD2T> d2t = createConfiguredD2T(snapshot);
        // A failed build returns an empty result, which shows up as a wrong name below rather than
        // as a crash on the pool thread.
        return d2t ? d2t->describe("brief") : IDescriptionToTarget::Result();
    }).result();
    QCOMPARE(result.name, QString("Amber Veil"));
    QCOMPARE(repository->size(), values);
}

void TestConfiguredD2T::timeout()
{
    m_server.answer("/v1/chat/completions", Answer::silence());
    auto transport = std::make_unique<HttpAITransport>(nullptr, AICancelFlag(), 300, 300);
    // Raw pointers are taken from transport and provider while the local variables still own them;
    // the moves into d2t come last.
    auto provider = std::make_unique<OpenAICompatibleHttpProvider>(
        transport.get(), apiKey, m_server.address() + "/v1", "m");
    auto service = std::make_unique<HttpD2TService>(provider.get(), true, false, QString());
    ConfiguredD2T d2t(std::move(transport), nullptr, std::move(provider), std::move(service));
    const IDescriptionToTarget::Result result = d2t.describeFromPrompt("Waiting prompt");
    QCOMPARE(result.providerError, QString("timeout after 0.3 s (local endpoint)"));
    QCOMPARE(result.prompt, QString("Waiting prompt"));
    QVERIFY(result.target.isNull());
    QVERIFY(result.rawResponse.isEmpty());
    noKeyIn(result);
}

// The rows name the part that must notice the flag: the HTTP transport or the process runner.
void TestConfiguredD2T::cancelled_data()
{
    QTest::addColumn<QString>("provider");
    QTest::newRow("transport") << "openai-compat";
    QTest::newRow("runner") << "claude-code";
}

// Both fakes have a good answer ready, so an empty target can only come from the cancellation.
void TestConfiguredD2T::cancelled()
{
    QFETCH(QString, provider);
    m_server.answer("/v1/chat/completions", Answer::ok(chatReply(amberObject)));
    m_agent.answer(FakeAgent::envelope(amberObject));
    AISettingsSnapshot s = settings(provider, m_server.address() + "/v1", apiKey, m_agent.path());
    s.cancel = makeAICancelFlag();
    std::unique_ptr<ConfiguredD2T> d2t = createConfiguredD2T(s);
    QVERIFY(d2t);
    // Set after the build on purpose: the parts share the flag with the snapshot, so the change
    // reaches them. It must stop the call before a request leaves or a process starts, as the last
    // two checks show.
    s.cancel->store(true);
    const IDescriptionToTarget::Result result = d2t->describeFromPrompt("Never sent");
    QCOMPARE(result.providerError, QString("cancelled"));
    QVERIFY(result.target.isNull());
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(m_agent.arguments().isEmpty());
}

// Here the flag changes while the request is open, so one request is recorded, unlike in
// cancelled().
void TestConfiguredD2T::cancelledWhileWaiting()
{
    m_server.answer("/v1/chat/completions", Answer::silence());
    AISettingsSnapshot s = settings("openai-compat", m_server.address() + "/v1", QString());
    s.cancel = makeAICancelFlag();
    std::unique_ptr<ConfiguredD2T> d2t = createConfiguredD2T(s);
    AICancelFlag flag = s.cancel;
    // The timer fires on this thread, so it can only run if describeFromPrompt() processes events
    // while it waits. The lambda holds its own copy of the shared flag.
    QTimer::singleShot(200, [flag]() { flag->store(true); });
    QElapsedTimer clock;
    clock.start();
    const IDescriptionToTarget::Result result = d2t->describeFromPrompt("Waiting prompt");
    QCOMPARE(result.providerError, QString("cancelled"));
    // A wide bound, far above the 200 ms of the timer, so that a slow machine does not fail the
    // test while an ignored flag is still noticed.
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(m_server.requestCount(), 1);
}

BRELVIK_TEST_MAIN(TestConfiguredD2T)
#include "tst_configuredd2t.moc"
