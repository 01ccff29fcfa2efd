/*
 * Checks when the consent gate asks before a payload goes to a cloud provider, and which answers
 * it remembers. ask() returns the prompter's answer, or 0 without asking if the endpoint is local
 * or a consent covers the call; since 0 is also the answer for a single brief, the tests count
 * previews to tell the two apart. A session consent lives in the Gate object, while a standing one
 * lives in the shared values AIShowCloudConsent and AICloudConsentScope. init() resets the shared
 * values, so that tests do not inherit a consent.
 */
#include "../AITestValues.h"
#include "CloudConsentGate.h"
#include "PayloadRedaction.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

using AITestValues::value;
using CloudConsent::Gate;

namespace {

// Answers from a script and keeps every preview it was shown.
struct RecordingPrompter
{
    // Used up from the front, one per prompt. When none is left the prompter answers 3, so an
    // unplanned prompt shows up as a cancelled call.
    QList<int> answers;
    QStringList previews;

    // The returned function refers to this object and does not copy it, so the prompter has to
    // stay in place as long as a gate may call it.
    Gate::Prompter function()
    {
        return [this](const QString &preview) {
            previews << preview;
            return answers.isEmpty() ? 3 : answers.takeFirst();
        };
    }
};

const QString cloud = QStringLiteral("https://api.example.com/v1");
const QString otherCloud = QStringLiteral("https://other.example.net/v1");

const QVariantMap briefPayload{ { "brief", "a green fig accord" } };

} // namespace

class TestCloudConsentGate : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void localEndpointSkips_data();
    void localEndpointSkips();
    void asksOnce_data();
    void asksOnce();
    void defaultPrompterCancels();
    void emptyPrompterIgnored();
    void sessionConsentCoversItsPair();
    void standingConsentCoversItsPair();
    void declinedAnswersRecordNothing_data();
    void declinedAnswersRecordNothing();
    void agentAlwaysCloud();
    void missingShowConsentValueAsks();

    void previewText();
    void previewRedaction();
};

void TestCloudConsentGate::init()
{
    AITestValues::reset();
}

void TestCloudConsentGate::localEndpointSkips_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("localhost") << "http://localhost:11434/v1";
    QTest::newRow("private") << "http://192.168.1.20:8080/v1";
    QTest::newRow(".local") << "http://studio.local/v1";
}

void TestCloudConsentGate::localEndpointSkips()
{
    QFETCH(QString, endpoint);
    Gate gate;
    RecordingPrompter prompter;
    // The 1 is for the cloud call further down; a prompt for the local endpoint would already take
    // it and make the first comparison fail.
    prompter.answers = { 1 };
    gate.setPrompter(prompter.function());

    QCOMPARE(gate.ask("openai-compat", endpoint, briefPayload), 0);
    QVERIFY(prompter.previews.isEmpty());
    // Nothing was recorded: a cloud call still asks.
    QCOMPARE(gate.ask("openai-compat", cloud, briefPayload), 1);
    QCOMPARE(prompter.previews.size(), 1);
}

void TestCloudConsentGate::asksOnce_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("unscopedStandingConsent");

    QTest::newRow("empty endpoint") << "openai-compat" << QString() << false;
    // A standing consent from before consents were scoped carries no pair.
    QTest::newRow("standing consent without scope") << "anthropic" << cloud << true;
}

void TestCloudConsentGate::asksOnce()
{
    QFETCH(QString, provider);
    QFETCH(QString, endpoint);
    QFETCH(bool, unscopedStandingConsent);
    if (unscopedStandingConsent) {
        *value("AIShowCloudConsent") = false;
        *value("AICloudConsentScope") = QString();
    }
    Gate gate;
    RecordingPrompter prompter;
    prompter.answers = { 0 };
    gate.setPrompter(prompter.function());
    QCOMPARE(gate.ask(provider, endpoint, briefPayload), 0);
    QCOMPARE(prompter.previews.size(), 1);
    // The row without scope starts with false here; the gate has turned the switch back on, since
    // a consent that names no provider and host covers nothing.
    QCOMPARE(bool(*value("AIShowCloudConsent")), true);
}

// Until a prompter is set the answer is 3, so a gate that cannot ask refuses cloud calls instead
// of letting them through.
void TestCloudConsentGate::defaultPrompterCancels()
{
    Gate gate;
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 3);
    QCOMPARE(gate.ask("anthropic", QString(), briefPayload), 3);
    QCOMPARE(bool(*value("AIShowCloudConsent")), true);
}

void TestCloudConsentGate::emptyPrompterIgnored()
{
    Gate gate;
    RecordingPrompter prompter;
    prompter.answers = { 0 };
    gate.setPrompter(prompter.function());
    gate.setPrompter(Gate::Prompter());
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 0);
    QCOMPARE(prompter.previews.size(), 1);
}

void TestCloudConsentGate::sessionConsentCoversItsPair()
{
    Gate gate;
    RecordingPrompter prompter;
    // The 1 grants the session consent, and the two 3s answer the prompts for the other host and
    // the other provider. After that the script is empty, so the new gate at the end also gets 3,
    // which shows that it asked.
    prompter.answers = { 1, 3, 3 };
    gate.setPrompter(prompter.function());

    QCOMPARE(gate.ask("openai-compat", cloud, briefPayload), 1);
    QCOMPARE(prompter.previews.size(), 1);
    // Same provider and host, another path: covered.
    QCOMPARE(gate.ask("openai-compat", "https://API.example.com/v2/chat", briefPayload), 0);
    // The host is compared without regard to case, and the path plays no part.
    QCOMPARE(prompter.previews.size(), 1);
    // Another host, or another provider on the same host: asked again.
    QCOMPARE(gate.ask("openai-compat", otherCloud, briefPayload), 3);
    QCOMPARE(prompter.previews.size(), 2);
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 3);
    QCOMPARE(prompter.previews.size(), 3);
    // The first pair is still covered, and the standing consent was never touched.
    QCOMPARE(gate.ask("openai-compat", cloud, briefPayload), 0);
    QCOMPARE(bool(*value("AIShowCloudConsent")), true);

    // A new run (a new gate) starts without it.
    Gate next;
    next.setPrompter(prompter.function());
    QCOMPARE(next.ask("openai-compat", cloud, briefPayload), 3);
}

void TestCloudConsentGate::standingConsentCoversItsPair()
{
    Gate gate;
    RecordingPrompter prompter;
    // The 2 grants the standing consent and the 0 is for the prompt about the other host. The
    // calls in between must not prompt, or they would take the 0 and raise the count of previews.
    prompter.answers = { 2, 0 };
    gate.setPrompter(prompter.function());
    QSignalSpy showSpy(value("AIShowCloudConsent"), qOverload<bool>(&Value::valueChanged));

    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 2);
    // False means that the user is no longer asked, but it holds for the stored provider and host
    // alone.
    QCOMPARE(bool(*value("AIShowCloudConsent")), false);
    QCOMPARE(showSpy.count(), 1);
    QVERIFY(!value("AICloudConsentScope")->toString().isEmpty());

    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 0);
    QCOMPARE(prompter.previews.size(), 1);

    // After a restart the stored pair still counts.
    Gate restarted;
    restarted.setPrompter(prompter.function());
    QCOMPARE(restarted.ask("anthropic", cloud + "/messages", briefPayload), 0);
    QCOMPARE(prompter.previews.size(), 1);

    // Another host: the standing consent is withdrawn (the box ticks again) and the user asked.
    QCOMPARE(gate.ask("anthropic", otherCloud, briefPayload), 0);
    QCOMPARE(prompter.previews.size(), 2);
    QCOMPARE(bool(*value("AIShowCloudConsent")), true);
    // Answer 0 granted nothing, so the first host asks again too.
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 3);
    QCOMPARE(prompter.previews.size(), 3);
}

// Answer 0 lets the call through, so it is not a refusal; it stands beside 3 because neither
// leaves a consent behind, and the second identical call prompts again.
void TestCloudConsentGate::declinedAnswersRecordNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("send this brief") << 0;
    QTest::newRow("cancel") << 3;
}

void TestCloudConsentGate::declinedAnswersRecordNothing()
{
    QFETCH(int, answer);
    Gate gate;
    RecordingPrompter prompter;
    prompter.answers = { answer, answer };
    gate.setPrompter(prompter.function());
    QSignalSpy showSpy(value("AIShowCloudConsent"), qOverload<const Value &>(&Value::valueChanged));

    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), answer);
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), answer);
    QCOMPARE(prompter.previews.size(), 2);
    QCOMPARE(showSpy.count(), 0);
    QVERIFY(value("AICloudConsentScope")->toString().isEmpty());
}

// The provider id outweighs the endpoint: claude-code leads to a prompt even with a localhost
// address, which for openai-compat is let through without one.
void TestCloudConsentGate::agentAlwaysCloud()
{
    Gate gate;
    RecordingPrompter prompter;
    prompter.answers = { 3 };
    gate.setPrompter(prompter.function());
    QCOMPARE(gate.ask("claude-code", "http://localhost:8080", briefPayload), 3);
    QCOMPARE(prompter.previews.size(), 1);
}

// Without the value in the repository the gate still asks and passes on the answer, here a 2 that
// has no switch to turn off.
void TestCloudConsentGate::missingShowConsentValueAsks()
{
    ValueRepository *repository = Singleton<ValueRepository>::instance();
    Value *saved = repository->take("AIShowCloudConsent");
    Gate gate;
    RecordingPrompter prompter;
    prompter.answers = { 2 };
    gate.setPrompter(prompter.function());
    QCOMPARE(gate.ask("anthropic", cloud, briefPayload), 2);
    QCOMPARE(prompter.previews.size(), 1);
    // The lookup created nothing.
    QVERIFY(!repository->contains("AIShowCloudConsent"));
    repository->insert("AIShowCloudConsent", saved);
}

// Memo is dropped at the top level and SKU inside each entry of Materials, so redaction reaches
// into nested lists. Indented JSON already ends with a line break, which is why one follows the
// closing brace before the two that start the next paragraph.
void TestCloudConsentGate::previewText()
{
    const QVariantMap payload{
        { "Brief", "fresh citrus, bitter green" },
        { "Memo", "do not send" },
        { "Materials", QVariantList{ QVariantMap{ { "SKU", "A-100" }, { "Name", "Bergamot" } },
                                     QVariantMap{ { "SKU", "B-200" }, { "Name", "Galbanum" } } } },
    };
    const QString expected = QStringLiteral(
        "About to send a request to a cloud AI provider.\n\n"
        "Provider:  anthropic\n"
        "Endpoint:  https://api.example.com/v1\n\n"
        "The following payload will be transmitted (sensitive supplier/pricing/memo fields have "
        "been redacted):\n\n"
        "{\n"
        "    \"Brief\": \"fresh citrus, bitter green\",\n"
        "    \"Materials\": [\n"
        "        {\n"
        "            \"Name\": \"Bergamot\"\n"
        "        },\n"
        "        {\n"
        "            \"Name\": \"Galbanum\"\n"
        "        }\n"
        "    ]\n"
        "}\n"
        "\n\nPick Send (this brief) for a single call, Send (this session) to skip future "
        "prompts for the rest of this session, Don't ask again to grant a standing consent that "
        "survives restarts (revocable in AI settings), or Cancel.");
    QCOMPARE(CloudConsent::consentText(payload, "anthropic", cloud), expected);

    // The gate shows exactly this text.
    Gate gate;
    RecordingPrompter prompter;
    gate.setPrompter(prompter.function());
    gate.ask("anthropic", cloud, payload);
    QCOMPARE(prompter.previews, QStringList{ expected });
}

// Key names are matched with regard to case, so memo stays where Memo would go, while guid and
// GUID are both dropped. Ids within string values are replaced and the text around them is kept,
// which leaves the braces in the second tag.
void TestCloudConsentGate::previewRedaction()
{
    const QVariantMap payload{
        { "memo", "lower-case memo stays" },
        { "guid", "g1" },
        { "GUID", "g2" },
        { "Note", "batch 123e4567-e89b-12d3-a456-426614174000 from the lab" },
        { "count", 3 },
        { "ratio", 0.5 },
        { "ok", true },
        { "tags", QStringList{ "ok", "{123E4567-E89B-12D3-A456-426614174000}" } },
    };
    const QString text = CloudConsent::consentText(payload, "openai-compat", cloud);
    QVERIFY(text.contains("\"memo\": \"lower-case memo stays\""));
    QVERIFY(!text.contains("\"guid\""));
    QVERIFY(!text.contains("\"GUID\""));
    QVERIFY(text.contains("\"Note\": \"batch [redacted-id] from the lab\""));
    // Ignores case because the id in tags is written in capitals.
    QVERIFY(!text.contains("123e4567", Qt::CaseInsensitive));
    // The comma directly after the 3 shows that the number became neither a string nor 3.0; it is
    // there because more members follow in sorted order.
    QVERIFY(text.contains("\"count\": 3,"));
    QVERIFY(text.contains("\"ratio\": 0.5,"));
    QVERIFY(text.contains("\"ok\": true,"));
    QVERIFY(text.contains("\"{[redacted-id]}\""));
    // Keeps the gate's list equal to redactionKeys(), so a key added to one of them cannot be
    // missing from the other unnoticed.
    QCOMPARE(CloudConsent::defaultSensitiveKeys(), redactionKeys());
}

BRELVIK_TEST_MAIN(TestCloudConsentGate)
#include "tst_cloudconsentgate.moc"
