/*
 * Checks that ClaudeCodeProcessProvider turns a request into one command line and the program's
 * output into a result. Most tests let a real QProcessRunner start the FakeAgent, which gives back
 * a prepared answer and keeps the arguments it received; one test uses FixedRunner to set the run
 * result directly. The FakeAgent is shared, so each test that starts it sets its answer first.
 * Output passes through stages: the run must succeed, stdout must be a JSON envelope, and the
 * answer inside is parsed if the request has a schema.
 */
#include "ClaudeCodeProcessProvider.h"
#include "../FakeAgent.h"
#include "HttpD2TService.h"
#include "QProcessRunner.h"
#include "TestEnvironment.h"

#include <QTest>

namespace {

// Comes last in the prompt, after any context, and is added only for a request with a schema. The
// two leading line breaks set it off from the text before it.
const QString instruction = QStringLiteral(
    "\n\nReturn ONLY the structured JSON object matching the schema, wrapped in a ```json "
    "fenced block.");

// Answers every run with the same result.
class FixedRunner : public ProcessRunner
{
public:
    // Ignores the program, arguments and input, so no process starts.
    Result run(const QString &, const QStringList &, const QByteArray &) override
    {
        return result;
    }
    Result result;
};

} // namespace

class TestClaudeCodeProcessProvider : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void bareNameOnPath();
    void replies_data();
    void replies();
    void failures_data();
    void failures();
    void runnerWithoutText();

private:
    FakeAgent m_agent;
};

void TestClaudeCodeProcessProvider::arguments_data()
{
    QTest::addColumn<QVariantMap>("schema");
    QTest::addColumn<QVariantMap>("context");
    QTest::addColumn<QString>("prompt");

    // Holds what a shell would change or a program could take for options: quotes, $HOME,
    // backticks, a semicolon, a line break and -p --help. It has to arrive unaltered within one
    // argument, and it must equal the prompt that arguments() passes.
    const QString brief = QStringLiteral("Line one\nline \"two\" with $HOME and `ls`;\n-p --help");
    QTest::newRow("schema") << targetSchema() << QVariantMap() << brief + instruction;
    QTest::newRow("no schema, no instruction") << QVariantMap() << QVariantMap() << brief;
    QTest::newRow("context kept, then the instruction")
        << targetSchema() << QVariantMap { { "Name", "Amber" }, { "SKU", "A-1" } }
        << brief + "\n\nContext:\n{\"Name\":\"Amber\"}" + instruction;
}

void TestClaudeCodeProcessProvider::arguments()
{
    QFETCH(QVariantMap, schema);
    QFETCH(QVariantMap, context);
    QFETCH(QString, prompt);

    m_agent.answer(FakeAgent::envelope("done"));
    QProcessRunner runner;
    ClaudeCodeProcessProvider provider(&runner, m_agent.path());
    QCOMPARE(provider.id(), QStringLiteral("claude-code"));
    const AIProvider::Result result = provider.complete(
        { QStringLiteral("Line one\nline \"two\" with $HOME and `ls`;\n-p --help"), schema, context });
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(m_agent.arguments(), QStringList({ "--output-format", "json", "-p", prompt }));
}

void TestClaudeCodeProcessProvider::bareNameOnPath()
{
    const QByteArray path = qgetenv("PATH");
    // The agent's folder goes first, so its name is found there before a program of the same name
    // elsewhere.
    qputenv("PATH", m_agent.folder().toUtf8() + ':' + path);
    m_agent.answer(FakeAgent::envelope("{\"name\": \"Found\"}"));
    QProcessRunner runner;
    ClaudeCodeProcessProvider provider(&runner, m_agent.name());
    const AIProvider::Result result = provider.complete({ "Brief", targetSchema(), {} });
    // PATH is restored before the first check, because a failing QVERIFY leaves the function at
    // once and later tests would run with the changed value.
    qputenv("PATH", path);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.data, QVariantMap({ { "name", "Found" } }));
    QCOMPARE(m_agent.arguments().size(), 4);
}

// An answer becomes data if it is a bare JSON object or holds one in a fenced block; the tag may
// be json, JSON or missing, and of several fences the first counts. Otherwise data stays empty and
// the call still succeeds.
void TestClaudeCodeProcessProvider::replies_data()
{
    QTest::addColumn<bool>("withSchema");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QVariantMap>("data");

    const QString object = "{\"target\": \"C=20 F=15\", \"name\": \"Amber Veil\"}";
    const QVariantMap parsed { { "target", "C=20 F=15" }, { "name", "Amber Veil" } };
    QTest::newRow("bare object with blanks") << true << "  " + object + " \n" << parsed;
    QTest::newRow("json fence, prose around")
        << true << "Here you go:\n```json\n" + object + "\n```\nHope it helps." << parsed;
    QTest::newRow("JSON fence") << true << "```JSON " + object + "```" << parsed;
    QTest::newRow("untagged fence") << true << "Target:\n```\n" + object + "\n```" << parsed;
    QTest::newRow("the first of several fences")
        << true << "```json\n" + object + "\n```\nor\n```json\n{\"name\": \"Other\"}\n```"
        << parsed;
    QTest::newRow("an array") << true << "[" + object + "]" << QVariantMap();
    QTest::newRow("prose: text only") << true << "I would suggest amber." << QVariantMap();
    // A truncated object gives no data at all, even though the start of its name field could be
    // read.
    QTest::newRow("loose fields are not picked out")
        << true << "{\"name\": \"Cut off" << QVariantMap();
    QTest::newRow("no schema: not parsed") << false << object << QVariantMap();
}

void TestClaudeCodeProcessProvider::replies()
{
    QFETCH(bool, withSchema);
    QFETCH(QString, answer);
    QFETCH(QVariantMap, data);

    m_agent.answer(FakeAgent::envelope(answer));
    QProcessRunner runner;
    ClaudeCodeProcessProvider provider(&runner, m_agent.path());
    const AIProvider::Result result =
        provider.complete({ "Brief", withSchema ? targetSchema() : QVariantMap(), {} });
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    // The text is the whole answer, including fences, prose and outer blanks, whatever was parsed
    // from it.
    QCOMPARE(result.text, answer);
    QCOMPARE(result.data, data);
}

void TestClaudeCodeProcessProvider::failures_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    const QString notEnvelope = QStringLiteral("Claude Code: stdout is not a JSON envelope");
    QTest::newRow("plain text") << QByteArray("Please log in first.") << 0 << notEnvelope;
    QTest::newRow("nothing") << QByteArray() << 0 << notEnvelope;
    QTest::newRow("an array") << QByteArray("[{\"result\":\"x\"}]") << 0 << notEnvelope;
    // The exit code is decisive: the envelope is valid, yet neither its text nor its data reaches
    // the result.
    QTest::newRow("exit 1 with a valid envelope")
        << FakeAgent::envelope("{\"name\": \"x\"}") << 1 << "exit 1: agent complains\n";
}

void TestClaudeCodeProcessProvider::failures()
{
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    m_agent.answer(output, exitCode);
    QProcessRunner runner;
    ClaudeCodeProcessProvider provider(&runner, m_agent.path());
    const AIProvider::Result result = provider.complete({ "Brief", targetSchema(), {} });
    QCOMPARE(result.ok, false);
    QCOMPARE(result.error, error);
    QVERIFY(result.data.isEmpty());
    QVERIFY(result.text.isEmpty());

    // A program that is not there fails to start.
    ClaudeCodeProcessProvider missing(&runner, m_agent.folder() + "/no-such-agent");
    QVERIFY(missing.complete({ "Brief", {}, {} })
                .error.startsWith("failed to start '" + m_agent.folder() + "/no-such-agent': "));
}

// For an exit code without an error text the provider writes its own message from the code and
// standard error: 3 and broken give "Claude Code exited 3: broken". Once the runner has a text,
// that one is passed on unchanged, although the exit code is still 3.
void TestClaudeCodeProcessProvider::runnerWithoutText()
{
    FixedRunner runner;
    runner.result.exitCode = 3;
    runner.result.standardError = "broken";
    ClaudeCodeProcessProvider provider(&runner, "agent");
    QCOMPARE(provider.complete({ "Brief", {}, {} }).error, QStringLiteral("Claude Code exited 3: broken"));
    runner.result.error = "timeout after 300000 ms";
    QCOMPARE(provider.complete({ "Brief", {}, {} }).error, QStringLiteral("timeout after 300000 ms"));
}

BRELVIK_TEST_MAIN(TestClaudeCodeProcessProvider)
#include "tst_claudecodeprocessprovider.moc"
