/*
 * Checks the rules behind the AI settings without a dialog: which endpoints count as local, which
 * fields a provider needs, what applying a preset changes, and when a key would travel
 * unencrypted. The endpoint and key rules are called with plain arguments and judged by their
 * result, while the visibility and preset rules act on the shared Values, which the tests set up
 * beforehand and read afterwards. init() resets those Values before each data row, so no row
 * depends on the one before it.
 */
#include "../AITestValues.h"
#include "AISettingsValues.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using AITestValues::value;

class TestAISettingsValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void localEndpoint_data();
    void localEndpoint();

    void fieldVisibility_data();
    void fieldVisibility();

    void presetFillsValues_data();
    void presetFillsValues();
    void presetInForceEmitsNothing();
    void unknownPresetChangesNothing();
    void nestedApplyPresetDoesNothing();
    void presetLeavesOtherSettingsAlone();

    void keyInClear_data();
    void keyInClear();

private:
    // A member and not a local, because the directory is deleted with this object and "Directory"
    // points into it until the last test is done.
    QTemporaryDir m_dir;
};

void TestAISettingsValues::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No overrides file in the data directory: the built-in presets apply.
    *value("Directory") = m_dir.path() + QLatin1Char('/');
}

void TestAISettingsValues::init()
{
    // The tests count on what this restores: the Anthropic preset with the endpoint from
    // defaultAIBaseUrl().
    AITestValues::reset();
}

void TestAISettingsValues::localEndpoint_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("local");

    QTest::newRow("localhost") << "http://localhost:11434/v1" << true;
    QTest::newRow("LOCALHOST") << "http://LOCALHOST/v1" << true;
    QTest::newRow("under .localhost") << "http://a.localhost:8080" << true;
    QTest::newRow("under .local") << "http://printer.local/v1" << true;
    QTest::newRow("loopback v4") << "http://127.0.0.1:8080/v1" << true;
    QTest::newRow("loopback v4 other") << "https://127.9.9.9" << true;
    QTest::newRow("loopback v6") << "http://[::1]:1234/v1" << true;
    QTest::newRow("link-local v4") << "http://169.254.10.20/" << true;
    QTest::newRow("link-local v6") << "http://[fe80::1]/" << true;
    // A URL parser takes "localhost" here for the scheme and "1234" for the path, so an address
    // without a scheme needs separate treatment before its host can be judged.
    QTest::newRow("no scheme, port") << "localhost:1234" << true;
    QTest::newRow("bare private host") << "10.1.2.3" << true;
    QTest::newRow("10/8") << "http://10.1.2.3/v1" << true;
    QTest::newRow("172.16/12 low") << "http://172.16.0.1" << true;
    QTest::newRow("172.16/12 high") << "http://172.31.255.255" << true;
    QTest::newRow("192.168/16") << "http://192.168.1.10:8000/v1" << true;
    QTest::newRow("unique-local v6") << "http://[fd12::1]:8080/v1" << true;
    QTest::newRow("v4-mapped private") << "http://[::ffff:192.168.1.2]/" << true;

    QTest::newRow("just past 172.16/12") << "http://172.32.0.1" << false;
    QTest::newRow("just past 192.168/16") << "http://192.169.0.1" << false;
    QTest::newRow("public v4") << "http://8.8.8.8" << false;
    QTest::newRow("v4-mapped public") << "http://[::ffff:8.8.8.8]/" << false;
    QTest::newRow("documentation v6") << "http://[2001:db8::1]/" << false;
    QTest::newRow("public name") << "https://example.com/v1" << false;
    // The name has to end in the local suffix, and the suffix has to start at a dot.
    // "localhost.example.com" fails the first condition and "notlocal" the second; both can be
    // public hosts.
    QTest::newRow("name containing local") << "https://localhost.example.com" << false;
    QTest::newRow("name ending in local without dot") << "https://notlocal/" << false;
    // Without a host there is nothing to call local, so the answer is false and the key field
    // stays available while an address is still being typed.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("scheme only") << "http://" << false;
}

void TestAISettingsValues::localEndpoint()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, local);
    QCOMPARE(isLocalEndpoint(endpoint), local);
}

// For the agent the endpoint plays no part: three different addresses give the same result. For
// the other providers the endpoint field is shown throughout, and only the key depends on whether
// the address is local.
void TestAISettingsValues::fieldVisibility_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("showBaseUrl");
    QTest::addColumn<bool>("showPath");
    QTest::addColumn<bool>("showKey");

    QTest::newRow("agent, no endpoint") << "claude-code" << "" << false << true << false;
    QTest::newRow("agent, cloud endpoint")
        << "claude-code" << "https://example.com" << false << true << false;
    QTest::newRow("agent, local endpoint")
        << "claude-code" << "http://localhost:8080" << false << true << false;
    QTest::newRow("compatible, local") << "openai-compat" << "http://localhost:11434/v1" << true
                                       << false << false;
    QTest::newRow("compatible, cloud") << "openai-compat" << "https://example.com/v1" << true
                                       << false << true;
    QTest::newRow("messages, cloud") << "anthropic" << defaultAIBaseUrl() << true << false << true;
    // The id is compared exactly, so this spelling is not the agent and gets the fields of a
    // network provider.
    QTest::newRow("agent id is case-sensitive")
        << "Claude-Code" << "https://example.com" << true << false << true;
}

void TestAISettingsValues::fieldVisibility()
{
    QFETCH(QString, provider);
    QFETCH(QString, endpoint);
    QFETCH(bool, showBaseUrl);
    QFETCH(bool, showPath);
    QFETCH(bool, showKey);

    // Start from the opposite of what is expected, so every Value must be set.
    *value("AIShowBaseUrl") = !showBaseUrl;
    *value("AIShowClaudeCodePath") = !showPath;
    *value("AIShowApiKey") = !showKey;

    // AIProvider and AIBaseUrl still hold their reset values, so the expected result can come only
    // from the two arguments.
    updateAIFieldVisibility(provider, endpoint);
    QCOMPARE(bool(*value("AIShowBaseUrl")), showBaseUrl);
    QCOMPARE(bool(*value("AIShowClaudeCodePath")), showPath);
    QCOMPARE(bool(*value("AIShowApiKey")), showKey);
}

void TestAISettingsValues::presetFillsValues_data()
{
    QTest::addColumn<QString>("presetBefore");
    QTest::addColumn<QString>("modelBefore");
    QTest::addColumn<QString>("apply");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("showKey");
    QTest::addColumn<bool>("showPath");

    QTest::newRow("agent preset empties the endpoint")
        << "Anthropic" << "claude-opus-4-7" << "Claude Code (local)" << "claude-code" << ""
        << "claude-sonnet-4-6" << false << true;
    // Changing to another preset replaces the model even if the user typed it, since a name meant
    // for one service is unlikely to exist on the next.
    QTest::newRow("another preset replaces a typed model")
        << "Anthropic" << "my-own-model" << "Ollama (local)" << "openai-compat"
        << "http://localhost:11434/v1" << "llama3.1:8b" << false << false;
    // Applying the preset that is already in force must not cost the user a typed model:
    // "my-own-model" stays, while the endpoint is still set back to the preset's own.
    QTest::newRow("preset in force keeps a typed model")
        << "OpenAI" << "my-own-model" << "OpenAI" << "openai-compat"
        << "https://api.openai.com/v1" << "my-own-model" << true << false;
    // The exception to keeping the model: an empty one is filled in again from the preset.
    QTest::newRow("preset in force refills an empty model")
        << "OpenAI" << "" << "OpenAI" << "openai-compat" << "https://api.openai.com/v1"
        << "gpt-5.5" << true << false;
    // Custom brings no model of its own, so the typed one survives even though the preset changes.
    // Its endpoint is empty as well, and that does overwrite the old address.
    QTest::newRow("preset without a model keeps the current one")
        << "Anthropic" << "typed-model" << "Custom" << "openai-compat" << "" << "typed-model"
        << true << false;
}

void TestAISettingsValues::presetFillsValues()
{
    QFETCH(QString, presetBefore);
    QFETCH(QString, modelBefore);
    QFETCH(QString, apply);

    *value("AIPreset") = presetBefore;
    *value("AIModel") = modelBefore;
    *value("AIBaseUrl") = QStringLiteral("https://typed.example.com");

    // Each row starts with the typed endpoint set above, so the expected address proves that the
    // preset wrote it, also when the preset's name did not change.
    applyPreset(apply);

    QCOMPARE(value("AIPreset")->toString(), apply);
    QTEST(value("AIProvider")->toString(), "provider");
    QTEST(value("AIBaseUrl")->toString(), "baseUrl");
    QTEST(value("AIModel")->toString(), "model");
    // No endpoint watch is connected in this program, so these two are right only if applyPreset()
    // updates the visibility itself.
    QTEST(bool(*value("AIShowApiKey")), "showKey");
    QTEST(bool(*value("AIShowClaudeCodePath")), "showPath");
}

void TestAISettingsValues::presetInForceEmitsNothing()
{
    applyPreset(QStringLiteral("Mistral"));
    QCOMPARE(value("AIModel")->toString(), QStringLiteral("mistral-large-latest"));

    QList<QSignalSpy *> spies;
    for (const char *name : { "AIPreset", "AIProvider", "AIBaseUrl", "AIModel", "AIShowBaseUrl",
                              "AIShowApiKey", "AIShowClaudeCodePath" })
        spies << new QSignalSpy(value(name), qOverload<const Value &>(&Value::valueChanged));

    // The first call brought the Values to the preset's state and the spies were attached after
    // it. Applying the same preset again must leave listeners alone, including those of the
    // visibility Values.
    applyPreset(QStringLiteral("Mistral"));
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
}

void TestAISettingsValues::unknownPresetChangesNothing()
{
    QSignalSpy spy(value("AIPreset"), qOverload<const Value &>(&Value::valueChanged));
    // Names have to match exactly: a different case, a leading space and a null string are refused
    // just like a name that does not exist.
    for (const QString &name : { QStringLiteral("No such preset"), QStringLiteral("openai"),
                                 QStringLiteral(" OpenAI"), QString() })
        applyPreset(name);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(value("AIPreset")->toString(), QStringLiteral("Anthropic"));
    QCOMPARE(value("AIBaseUrl")->toString(), defaultAIBaseUrl());
}

void TestAISettingsValues::nestedApplyPresetDoesNothing()
{
    int nestedCalls = 0;
    // AIProvider changes in the middle of applyPreset(), so this listener calls it again while the
    // outer call is still filling in Values. Without a guard the result could be a mixture of two
    // presets. The connection is kept so that it can be cut before the counter, captured by
    // reference, goes out of scope.
    QMetaObject::Connection c = connect(value("AIProvider"),
                                        qOverload<const QString &>(&Value::valueChanged), this,
                                        [&nestedCalls](const QString &) {
                                            ++nestedCalls;
                                            applyPreset(QStringLiteral("Groq"));
                                        });
    applyPreset(QStringLiteral("Ollama (local)"));
    disconnect(c);

    // Makes sure the nested call really took place; otherwise the checks below would hold without
    // testing the guard.
    QVERIFY(nestedCalls > 0);
    QCOMPARE(value("AIPreset")->toString(), QStringLiteral("Ollama (local)"));
    QCOMPARE(value("AIBaseUrl")->toString(), QStringLiteral("http://localhost:11434/v1"));
    QCOMPARE(value("AIModel")->toString(), QStringLiteral("llama3.1:8b"));

    // The guard is left again: a later call works.
    applyPreset(QStringLiteral("Groq"));
    QCOMPARE(value("AIPreset")->toString(), QStringLiteral("Groq"));
}

void TestAISettingsValues::presetLeavesOtherSettingsAlone()
{
    *value("AIApiKey") = QStringLiteral("sk-keep");
    *value("AIClaudeCodePath") = QStringLiteral("/opt/agent");
    *value("AIIncludeUserBRV") = true;
    *value("AIShowCloudConsent") = false;
    // An agent preset and a local server preset are applied in turn, since they use different
    // fields. The key and the path must survive even while their fields are hidden, so that they
    // are still there on switching back.
    applyPreset(QStringLiteral("Claude Code (local)"));
    applyPreset(QStringLiteral("LM Studio (local)"));
    QCOMPARE(value("AIApiKey")->toString(), QStringLiteral("sk-keep"));
    QCOMPARE(value("AIClaudeCodePath")->toString(), QStringLiteral("/opt/agent"));
    QCOMPARE(bool(*value("AIIncludeUserBRV")), true);
    QCOMPARE(bool(*value("AIShowCloudConsent")), false);
}

// The first row meets all the conditions for the warning, and the later ones mostly break a single
// one: https, a private address, an empty key, the agent provider or no endpoint. The upper-case
// row shows that the scheme is compared without regard to case.
void TestAISettingsValues::keyInClear_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("warn");

    QTest::newRow("http cloud with key") << "openai-compat" << "http://example.com/v1" << "k" << true;
    QTest::newRow("HTTP upper case") << "anthropic" << "HTTP://example.com" << "k" << true;
    QTest::newRow("https cloud") << "openai-compat" << "https://example.com/v1" << "k" << false;
    QTest::newRow("http local") << "openai-compat" << "http://192.168.1.5:8080" << "k" << false;
    QTest::newRow("no key") << "openai-compat" << "http://example.com/v1" << "" << false;
    QTest::newRow("agent sends no key") << "claude-code" << "http://example.com" << "k" << false;
    QTest::newRow("no endpoint") << "openai-compat" << "" << "k" << false;
}

void TestAISettingsValues::keyInClear()
{
    QFETCH(QString, provider);
    QFETCH(QString, endpoint);
    QFETCH(QString, key);
    QTEST(apiKeyWouldBeSentInClear(provider, endpoint, key), "warn");
}

BRELVIK_TEST_MAIN(TestAISettingsValues)
#include "tst_aisettingsvalues.moc"
