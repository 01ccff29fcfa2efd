/*
 * Checks how the built-in AI presets combine with an optional ai-presets.json in a temporary
 * directory. Each test starts without that file and with an empty message list; it writes JSON if
 * it needs some, loads the presets and compares them with the built-ins. A message handler
 * installed around each test collects the log lines in a global list, so a test can demand an
 * exact kind of message or silence. The built-in list is addressed by position, so reordering it
 * breaks these tests.
 */
#include "../AITestValues.h"
#include "AIPresets.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

using AIPresets::Preset;

// Lets a Preset travel in a QVariant, which the test table needs for its "expected" column.
Q_DECLARE_METATYPE(AIPresets::Preset)

namespace {

// Filled by recordMessage and emptied by init(); global because a Qt message handler is a plain
// function without an object.
QStringList messages;

// Stores the kind before the text, so "info AIPresets: ..." tests level and wording in one
// comparison. Messages are not passed on to the previous handler while this one is installed.
void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    const char *kind = type == QtInfoMsg ? "info" : type == QtWarningMsg ? "warning" : "other";
    messages << QString::fromLatin1(kind) + QLatin1Char(' ') + text;
}

} // namespace

class TestAIPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtInsWithoutFile();
    void overrides_data();
    void overrides();
    void byName_data();
    void byName();

private:
    void writeFile(const QByteArray &json);
    QString path() const { return m_dir.path() + QStringLiteral("/ai-presets.json"); }

    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

// The directory value ends in a slash and path() puts the same slash before the file name, so the
// path the loader builds can equal path() exactly.
void TestAIPresets::initTestCase()
{
    QVERIFY(m_dir.isValid());
    *AITestValues::value("Directory") = m_dir.path() + QLatin1Char('/');
}

// Removing the file keeps one row's overrides out of the next; the result is ignored because the
// file is often absent.
void TestAIPresets::init()
{
    QFile::remove(path());
    messages.clear();
    m_previous = qInstallMessageHandler(recordMessage);
}

void TestAIPresets::cleanup()
{
    qInstallMessageHandler(m_previous);
}

// A failing QVERIFY leaves only this helper, though the test is marked as failed. The file is
// closed when the function returns, so the content is on disk before the caller loads it.
void TestAIPresets::writeFile(const QByteArray &json)
{
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

void TestAIPresets::builtInsWithoutFile()
{
    QCOMPARE(AIPresets::presetsFilePath(), path());
    const QStringList expected = { "Anthropic", "Claude Code (local)", "OpenAI", "Google Gemini",
                                   "Groq", "OpenRouter", "Together", "Fireworks", "Mistral",
                                   "Ollama (local)", "llama.cpp (local)", "LM Studio (local)",
                                   "Custom" };
    const QList<Preset> presets = AIPresets::loadPresetOverrides();
    QStringList names;
    for (const Preset &preset : presets)
        names << preset.name;
    QCOMPARE(names, expected);
    // Compares whole presets, where the check above covers only names and order.
    QCOMPARE(presets, AIPresets::builtInPresets());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

    // Position 1 is the local agent: it has no endpoint, and its local flag is false in spite of
    // its name, so the loop below applies neither branch to it.
    const Preset agent = presets.at(1);
    QCOMPARE(agent.providerClass, QStringLiteral("claude-code"));
    QVERIFY(agent.baseUrl.isEmpty());
    QVERIFY(!agent.local);
    QCOMPARE(presets.at(0).baseUrl, defaultAIBaseUrl());
    for (const Preset &preset : presets) {
        // Local presets need no key and point at this machine; the rest (but
        // the agent) are cloud services reached over https.
        if (preset.local) {
            QVERIFY2(isLocalEndpoint(preset.baseUrl), qPrintable(preset.name));
            QVERIFY(!preset.keyRequired);
        } else if (!preset.baseUrl.isEmpty()) {
            QVERIFY2(preset.baseUrl.startsWith("https://"), qPrintable(preset.name));
            QVERIFY(preset.keyRequired);
        }
    }
}

void TestAIPresets::overrides_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Preset>("expected");
    QTest::addColumn<QString>("message");

    const QList<Preset> builtIn = AIPresets::builtInPresets();
    Preset openai = builtIn.at(2);

    // Starts from the built-in and changes one member, so the row also proves that members absent
    // from the JSON keep their values.
    Preset changed = openai;
    changed.baseUrl = "https://proxy.example.com/v1";
    QTest::newRow("trimmed name changes the built-in")
        << QByteArray(R"j({"presets":[{"name":"  OpenAI  ","baseUrl":"https://proxy.example.com/v1"}]})j")
        << 13 << "OpenAI" << changed
        << "info AIPresets: applied 1 override(s) and 0 new preset(s) from";

    // Names are matched with case, so "openai" is a new, fourteenth preset. Its other members show
    // the defaults: openai-compat, no URL or model, key required, not local.
    QTest::newRow("other letter case adds a preset")
        << QByteArray(R"j({"presets":[{"name":"openai"}]})j") << 14 << "openai"
        << Preset("openai", "openai-compat", "", "", true, false)
        << "info AIPresets: applied 0 override(s) and 1 new preset(s) from";

    // The first element adds Lab and the second finds it again, giving one new preset and one
    // override but a count of 14. The URL from the first element survives because the second does
    // not mention it.
    QTest::newRow("same new name twice: add, then change")
        << QByteArray(R"j({"presets":[{"name":"Lab","baseUrl":"http://lab.local/v1"},
                                     {"name":"Lab","model":"m2","local":true}]})j")
        << 14 << "Lab" << Preset("Lab", "openai-compat", "http://lab.local/v1", "m2", true, true)
        << "info AIPresets: applied 1 override(s) and 1 new preset(s) from";

    changed = openai;
    changed.defaultModel = "second";
    changed.local = false;
    // Both spellings stand in one element with conflicting values: "second" must win over "first",
    // and false over true.
    QTest::newRow("defaultModel beats model, isLocal beats local")
        << QByteArray(R"j({"presets":[{"name":"OpenAI","defaultModel":"second","model":"first",
                                      "isLocal":false,"local":true}]})j")
        << 13 << "OpenAI" << changed << "info AIPresets: applied 1 override(s)";

    changed = openai;
    changed.baseUrl.clear();
    // A wrong type acts differently by member: "no" leaves keyRequired as it was, while 42 turns
    // baseUrl into an empty string. The element still counts as an override.
    QTest::newRow("flag not a bool stays, text not a string empties")
        << QByteArray(R"j({"presets":[{"name":"OpenAI","keyRequired":"no","baseUrl":42}]})j") << 13
        << "OpenAI" << changed << "info AIPresets: applied 1 override(s)";

    // Position 9 is "Ollama (local)", a local preset without a key, so setting keyRequired to true
    // is a visible change; its URL and local flag stay.
    changed = builtIn.at(9);
    changed.providerClass = "anthropic";
    changed.keyRequired = true;
    QTest::newRow("every member of a built-in")
        << QByteArray(R"j({"presets":[{"name":"Ollama (local)","providerClass":"anthropic",
                                      "keyRequired":true}], "other":1})j")
        << 13 << "Ollama (local)" << changed << "info AIPresets: applied 1 override(s)";

    // A number, a string, an object without a name and a name that is blank after trimming: none
    // is applied, so no summary is logged either.
    QTest::newRow("unusable elements are skipped silently")
        << QByteArray(R"j({"presets":[1,"x",{"baseUrl":"http://a"},{"name":"   "}]})j") << 13
        << "OpenAI" << openai << "";
    QTest::newRow("empty presets array") << QByteArray(R"j({"presets":[]})j") << 13 << "OpenAI"
                                         << openai << "";
    QTest::newRow("no presets member") << QByteArray(R"j({"other":[]})j") << 13 << "OpenAI" << openai
                                       << "";
    // Valid JSON, but the presets must sit inside an object, so it is reported like broken text.
    QTest::newRow("top-level array is malformed")
        << QByteArray(R"j([{"name":"OpenAI","baseUrl":"http://x"}])j") << 13 << "OpenAI" << openai
        << "warning AIPresets: ignoring malformed";
    QTest::newRow("broken JSON")
        << QByteArray(R"j({"presets":[{"name":"OpenAI",)j") << 13 << "OpenAI" << openai
        << "warning AIPresets: ignoring malformed";
}

void TestAIPresets::overrides()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    QFETCH(QString, name);
    QFETCH(Preset, expected);
    QFETCH(QString, message);

    writeFile(json);
    const QList<Preset> presets = AIPresets::loadPresetOverrides();
    QCOMPARE(presets.size(), count);
    // Built-ins keep their order; new presets come after them.
    for (int i = 0; i < 13; ++i)
        QCOMPARE(presets.at(i).name, AIPresets::builtInPresets().at(i).name);

    // Searches by name because an added preset has no fixed place in the built-in order.
    auto found = std::find_if(presets.begin(), presets.end(),
                              [&name](const Preset &p) { return p.name == name; });
    QVERIFY(found != presets.end());
    QCOMPARE(found->providerClass, expected.providerClass);
    QCOMPARE(found->baseUrl, expected.baseUrl);
    QCOMPARE(found->defaultModel, expected.defaultModel);
    QCOMPARE(found->keyRequired, expected.keyRequired);
    QCOMPARE(found->local, expected.local);

    if (message.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    } else {
        // Exactly one message, compared by its beginning because the file path follows the
        // wording; the path is checked separately.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(message), qPrintable(messages.first()));
        QVERIFY(messages.first().contains(path()));
    }
}

void TestAIPresets::byName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("found");

    QTest::newRow("built-in") << QByteArray() << "Custom" << "" << true;
    QTest::newRow("override") << QByteArray(R"j({"presets":[{"name":"Custom","baseUrl":"http://x.local"}]})j")
                              << "Custom" << "http://x.local" << true;
    QTest::newRow("new from file") << QByteArray(R"j({"presets":[{"name":"Mine","baseUrl":"https://m"}]})j")
                                   << "Mine" << "https://m" << true;
    // The loader trims names read from the file, but the lookup takes its argument as it is: "
    // Custom" finds nothing.
    QTest::newRow("no trimming") << QByteArray() << " Custom" << "" << false;
    QTest::newRow("case-sensitive") << QByteArray() << "custom" << "" << false;
}

void TestAIPresets::byName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(bool, found);
    // Empty JSON means no file at all, which init() has already ensured; writing it would create
    // an empty file instead.
    if (!json.isEmpty())
        writeFile(json);

    const Preset preset = AIPresets::presetByName(name);
    // An unknown name yields a default-constructed preset, so callers can recognise a miss. The
    // row's baseUrl is not looked at in that case.
    if (!found) {
        QCOMPARE(preset, Preset());
        return;
    }
    QCOMPARE(preset.name, name);
    QTEST(preset.baseUrl, "baseUrl");
}

BRELVIK_TEST_MAIN(TestAIPresets)
#include "tst_aipresets.moc"
