/*
 * Checks the service that turns a perfume brief into a target profile by asking an AI provider,
 * with no network involved: a scripted provider records each request and gives back a fixed
 * result. describe() builds a prompt from the brief and the example corpus and passes it to
 * describeFromPrompt(), which sends it with the target schema and reads the reply's named values
 * into a result. The tests watch both ends of that path: what is sent, such as hidden identifiers
 * and the number of examples, and what is made of replies and failures. The null provider and null
 * service stand for a setup with no AI behind it.
 */
#include "AIPrompt.h"
#include "AIProvider.h"
#include "CorpusExample.h"
#include "HttpD2TService.h"
#include "NullAIProvider.h"
#include "NullDescriptionToTarget.h"
#include "PerfumeFormat.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Lets a Result be stored in a test-data column and read back with QFETCH, as replies() does.
Q_DECLARE_METATYPE(AIProvider::Result)

namespace {

// Records every request and answers each with the same result.
class ScriptedProvider : public AIProvider
{
public:
    Result complete(const Request &request) override
    {
        requests.append(request);
        return answer;
    }
    QString id() const override { return QStringLiteral("scripted"); }

    // In the order of the calls, so at(0) is the first request made.
    QList<Request> requests;
    Result answer;
};

// The arguments are not checked against each other, so a row can pair a failure with data and show
// that the data is ignored.
AIProvider::Result reply(bool ok, const QVariantMap &data, const QString &text = QString(),
                         const QString &error = QString())
{
    AIProvider::Result result;
    result.ok = ok;
    result.data = data;
    result.text = text;
    result.error = error;
    return result;
}

// Targets are compared as text, which leaves out classes at zero: A=100 alone reads "A=100 ", and
// an empty target gives an empty text.
QString targetText(const Odosets &target)
{
    return target.toString();
}

// A service whose only own answer is to ready prompts.
class PromptOnly : public HttpD2TService
{
public:
    using HttpD2TService::HttpD2TService;
    Result describeFromPrompt(const QString &prompt) override
    {
        Result result;
        // Twenty characters are enough to tell a built prompt from the bare brief.
        result.prompt = QStringLiteral("seen: ") + prompt.left(20);
        return result;
    }
};

} // namespace

class TestHttpD2TService : public QObject
{
    Q_OBJECT

private slots:
    void schema();
    void replies_data();
    void replies();
    void request();
    void untrustedTexts_data();
    void untrustedTexts();
    void identifiersStayOnTheMachine_data();
    void identifiersStayOnTheMachine();
    void noProvider();
    void nullService();
    void nullProvider();
    void describeReachesAnOverride();
    void describeKeepsToTwelveExamples();
};

void TestHttpD2TService::schema()
{
    const QVariantMap schema = targetSchema();
    // QVariantMap sorts its keys, so the expected lists are alphabetical whatever order the schema
    // was built in.
    QCOMPARE(schema.keys(), QStringList({ "additionalProperties", "properties", "required", "type" }));
    QCOMPARE(schema.value("type"), QVariant("object"));
    QCOMPARE(schema.value("additionalProperties"), QVariant(false));
    // The other nine properties may be missing from a reply, as in the "target only" row of
    // replies_data().
    QCOMPARE(schema.value("required"), QVariant(QVariantList { "target" }));
    const QVariantMap properties = schema.value("properties").toMap();
    QCOMPARE(properties.keys(),
             QStringList({ "baseNotes", "family", "heartNotes", "market", "memo", "name", "sex",
                           "target", "tone", "topNotes" }));
    for (const QString &field : properties.keys())
        QCOMPARE(properties.value(field).toMap().value("type"), QVariant("string"));
    QCOMPARE(properties.value("sex").toMap().value("enum"),
             QVariant(QVariantList { "Male", "Female", "Unisex" }));
    QCOMPARE(properties.value("target").toMap().value("description"),
             QVariant("Odosets 26-class target string, e.g. 'A=10 D=70 H=20'. Values should sum to ~100."));
    // The field is still read when a reply brings it, as replies_data() shows; it is just not
    // offered to the provider.
    QVERIFY(!properties.contains("perfumeApplication"));
}

void TestHttpD2TService::replies_data()
{
    QTest::addColumn<AIProvider::Result>("answer");
    QTest::addColumn<QString>("target");
    // 0 when the reply gives no usable value.
    QTest::addColumn<int>("application");
    QTest::addColumn<QStringList>("texts"); // sex, family, name, tone, top, heart, base, market, memo
    QTest::addColumn<QString>("error");

    // Nine empty texts, one for each field in the order of the texts column.
    const QStringList none = QVector<QString>(9).toList();
    QTest::newRow("target only")
        << reply(true, { { "target", "C=20 F=15 R=10 V=25 W=15 X=15" } }, "{...}")
        << "C=20 F=15 R=10 V=25 W=15 X=15 " << 0 << none << QString();
    // 20.4 becomes 20 and 10.5 goes up to 11; the sum of 31 is not stretched to 100.
    QTest::newRow("target letters in lower case, values rounded, not rescaled")
        << reply(true, { { "target", "c=20.4 f=10.5" } }) << "C=20 F=11 " << 0 << none << QString();
    QTest::newRow("an empty target and a name")
        << reply(true, { { "target", "" }, { "name", "Amber Veil" } }) << QString() << 0
        << QStringList({ "", "", "Amber Veil", "", "", "", "", "", "" }) << QString();
    // The schema allows no additional properties, but a reply that brings one is not rejected:
    // "colour" is passed over and the rest is read.
    QTest::newRow("every field, untrimmed, and one the schema does not name")
        << reply(true, { { "target", "A=100" }, { "sex", "Female" }, { "family", " Floral " },
                         { "name", "N" }, { "tone", "warm" }, { "topNotes", "bergamot" },
                         { "heartNotes", "rose" }, { "baseNotes", "musk" }, { "market", "niche" },
                         { "memo", "why" }, { "colour", "gold" } })
        << "A=100 " << 0
        << QStringList({ "Female", " Floral ", "N", "warm", "bergamot", "rose", "musk", "niche", "why" })
        << QString();
    // The schema does not fix a type for this field, so the text "3" and the number 4 both count,
    // and a text that is no integer gives 0 without an error.
    QTest::newRow("application as a text") << reply(true, { { "perfumeApplication", "3" } })
                                           << QString() << 3 << none << QString();
    QTest::newRow("application as a number")
        << reply(true, { { "perfumeApplication", qint64(4) } }) << QString() << 4 << none << QString();
    QTest::newRow("application without an integer reading")
        << reply(true, { { "perfumeApplication", "three" } }) << QString() << 0 << none << QString();
    // An answer with ok set and no data is not an error: providerError stays empty and the prose
    // is found in rawResponse.
    QTest::newRow("ok without data: a refusal in prose")
        << reply(true, {}, "I cannot help with that.") << QString() << 0 << none << QString();
    // With ok false the data is not read, so "ignored" never reaches the name, while the text
    // "partial" is still passed on as rawResponse.
    QTest::newRow("failure: a time-out, the provider's error, no fields")
        << reply(false, { { "name", "ignored" } }, "partial", "timeout after 120 s (cloud endpoint)")
        << QString() << 0 << none << "timeout after 120 s (cloud endpoint)";
    QTest::newRow("failure without any reply text")
        << reply(false, {}, QString(), "HTTP 500: overloaded") << QString() << 0 << none
        << "HTTP 500: overloaded";
}

void TestHttpD2TService::replies()
{
    QFETCH(AIProvider::Result, answer);
    QFETCH(QString, target);
    QFETCH(int, application);
    QFETCH(QStringList, texts);
    QFETCH(QString, error);

    // Declared before the service, which is given its address, so that it is destroyed after the
    // service.
    ScriptedProvider provider;
    provider.answer = answer;
    HttpD2TService service(&provider, false, false, QString());
    const IDescriptionToTarget::Result result = service.describeFromPrompt("The prompt");
    QCOMPARE(targetText(result.target), target);
    QCOMPARE(result.perfumeApplication, application);
    QCOMPARE(QStringList({ result.sex, result.family, result.name, result.tone, result.topNotes,
                           result.heartNotes, result.baseNotes, result.market, result.memo }),
             texts);
    // Checked for failures too: the prompt and the raw reply come back in each row, so a caller
    // can show what was asked and answered.
    QCOMPARE(result.prompt, QString("The prompt"));
    QCOMPARE(result.rawResponse, answer.text);
    QCOMPARE(result.providerError, error);
}

void TestHttpD2TService::untrustedTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("kept");

    QTest::newRow("a name holding a line break") << "name" << "Amber\nVeil" << "Amber Veil";
    // The pair counts once; replaced one by one, the two characters would leave two blanks.
    QTest::newRow("CR LF is one line break") << "name" << "Amber\r\nVeil" << "Amber Veil";
    // Two tabs give two blanks and the escape character gives the one before "[31m". The printable
    // rest of the sequence stays.
    QTest::newRow("each control character one blank")
        << "tone" << "warm\t\tsoft\x1b[31m" << "warm  soft [31m";
    // U+2028 is a separator in Unicode, not a control character, so a test for control characters
    // alone would let it through.
    QTest::newRow("Unicode line separators") << "market"
                                             << QString("niche") + QChar(0x2028) + "men"
                                             << "niche men";
    // The line break turns into a blank, and that blank is kept at the end like the two in front.
    QTest::newRow("nothing trimmed") << "family" << "  Floral\n" << "  Floral ";
    // The schema's list of three values is not enforced on the reply: only the line break is
    // replaced and the odd value is passed on.
    QTest::newRow("sex, not checked") << "sex" << "Male\rish" << "Male ish";
    for (const char *notes : { "topNotes", "heartNotes", "baseNotes" })
        QTest::newRow(notes) << notes << "rose,\nmusk\x07" << "rose, musk ";
    // Here CR LF and a lone CR both become LF. Other control characters are dropped, not replaced:
    // the escape and the tab vanish and leave "threeend".
    QTest::newRow("the memo keeps its lines")
        << "memo" << "line one\r\nline two\rthree\x1b\tend\n" << "line one\nline two\nthreeend\n";
}

void TestHttpD2TService::untrustedTexts()
{
    QFETCH(QString, field);
    QFETCH(QString, sent);
    QFETCH(QString, kept);

    // Holds a CR LF and an escape character, so cleaning applied to the raw reply by mistake would
    // show.
    const QString raw = "{\"" + field + "\": \"...\"}\r\n\x1b";
    ScriptedProvider provider;
    provider.answer = reply(true, { { "target", "A=10" }, { field, sent } }, raw);
    HttpD2TService service(&provider, false, false, QString());
    const IDescriptionToTarget::Result result = service.describeFromPrompt("p");
    // Ties the names used in the reply to the result's members, so that a row can pick its field
    // by name.
    const QMap<QString, QString> fields {
        { "sex", result.sex },         { "family", result.family },
        { "name", result.name },       { "tone", result.tone },
        { "topNotes", result.topNotes }, { "heartNotes", result.heartNotes },
        { "baseNotes", result.baseNotes }, { "market", result.market },
        { "memo", result.memo },
    };
    QCOMPARE(fields.value(field), kept);
    // The reply as received stays as it came.
    QCOMPARE(result.rawResponse, raw);
}

void TestHttpD2TService::identifiersStayOnTheMachine_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("cloud endpoint") << false;
    QTest::newRow("local endpoint") << true;
}

void TestHttpD2TService::identifiersStayOnTheMachine()
{
    QFETCH(bool, local);
    // The usual UUID form: groups of 8, 4, 4, 4 and 12 hexadecimal digits.
    const QString id = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    const QString brief = "like batch " + id + ", but warmer";

    ScriptedProvider provider;
    // A failure on purpose: the result has to report the prompt that was sent even when the call
    // brings nothing back.
    provider.answer = reply(false, {}, QString(), "timeout after 120 s (cloud endpoint)");
    HttpD2TService service(&provider, local, false, QString());
    const IDescriptionToTarget::Result fromBrief = service.describe(brief);
    const IDescriptionToTarget::Result fromPrompt = service.describeFromPrompt("Prompt: " + brief);
    QCOMPARE(provider.requests.size(), 2);

    // For a cloud endpoint only the id is replaced and the words around it stay; for a local one
    // the brief goes out unchanged.
    const QString expectedBrief = local ? brief : "like batch [redacted-id], but warmer";
    // describe() was called first, so at(0) is the built prompt and at(1) the ready one. Both ways
    // have to hide the id.
    QCOMPARE(provider.requests.at(1).prompt, "Prompt: " + expectedBrief);
    QVERIFY(provider.requests.at(0).prompt.contains("Brief: " + expectedBrief + "\n\n"));
    // Looks at the whole prompt, so an id copied to a place other than the "Brief:" line is
    // noticed too.
    QCOMPARE(provider.requests.at(0).prompt.contains(id), local);
    // The result tells what was actually sent.
    QCOMPARE(fromBrief.prompt, provider.requests.at(0).prompt);
    QCOMPARE(fromPrompt.prompt, provider.requests.at(1).prompt);
    QCOMPARE(fromPrompt.providerError, QString("timeout after 120 s (cloud endpoint)"));
}

void TestHttpD2TService::request()
{
    ScriptedProvider provider;
    provider.answer = reply(true, {});
    HttpD2TService service(&provider, true, false, "/formats");
    QCOMPARE(service.provider(), &provider);
    QVERIFY(service.localEndpoint());
    QVERIFY(!service.includeUserFiles());
    QCOMPARE(service.formatsDirectory(), QString("/formats"));

    service.describeFromPrompt("Ready prompt");
    QCOMPARE(provider.requests.size(), 1);
    QCOMPARE(provider.requests.at(0).prompt, QString("Ready prompt"));
    QCOMPARE(provider.requests.at(0).schema, targetSchema());
    // What the provider needs is in the prompt and the schema; the context is left unused.
    QVERIFY(provider.requests.at(0).context.isEmpty());

    // describe sends the prompt built from the brief and the corpus.
    service.describe("salt skin");
    QCOMPARE(provider.requests.size(), 2);
    // The expected prompt is built from the service's own settings and a limit of 12, so a
    // different corpus, order or limit would show.
    QCOMPARE(provider.requests.at(1).prompt,
             buildSystemPrompt("salt skin", loadExampleCorpus(true, false, "/formats"), 12, QString()));
}

void TestHttpD2TService::noProvider()
{
    // With a null pointer describe() gives a blank result without prompt or error. A
    // NullAIProvider is different: its refusal is reported in providerError, as nullProvider()
    // checks.
    HttpD2TService service(nullptr, false, false, QString());
    const IDescriptionToTarget::Result result = service.describe("brief");
    QVERIFY(result.prompt.isEmpty());
    QVERIFY(result.providerError.isEmpty());
    QVERIFY(result.target.isNull());
}

void TestHttpD2TService::nullService()
{
    // Both entry points give a blank result and, unlike the null provider, no error text.
    NullDescriptionToTarget service;
    for (const IDescriptionToTarget::Result &result :
         { service.describe("any brief"), service.describeFromPrompt("any prompt") }) {
        QVERIFY(result.target.isNull());
        QVERIFY(result.prompt.isEmpty() && result.rawResponse.isEmpty() && result.name.isEmpty());
        QVERIFY(result.providerError.isEmpty());
    }
}

void TestHttpD2TService::nullProvider()
{
    NullAIProvider provider;
    QCOMPARE(provider.id(), QString("null"));
    QCOMPARE(provider.id(), AIProvider::nullId());
    AIProvider::Request request;
    request.prompt = "anything";
    request.schema = targetSchema();
    request.context = { { "brief", "rose" } };
    // An empty and a filled request must fail alike: the answer does not depend on what was asked.
    for (const AIProvider::Request &r : { AIProvider::Request(), request }) {
        const AIProvider::Result result = provider.complete(r);
        QVERIFY(!result.ok);
        QVERIFY(result.data.isEmpty());
        QVERIFY(result.text.isEmpty());
        QCOMPARE(result.error, QString("AI provider not configured"));
    }

    // Behind the service: the provider's error, the prompt it was given.
    HttpD2TService service(&provider, true, false, QString());
    const IDescriptionToTarget::Result result = service.describeFromPrompt("ready");
    QCOMPARE(result.providerError, QString("AI provider not configured"));
    // The prompt is reported although the call failed, because a provider was there to receive it.
    QCOMPARE(result.prompt, QString("ready"));
    QVERIFY(result.rawResponse.isEmpty());
    QVERIFY(result.target.isNull());
}

void TestHttpD2TService::describeReachesAnOverride()
{
    // Even without a provider describe() must build the prompt and hand it to the overridden
    // method. "You are a perfumery " is exactly the first 20 characters of that prompt, not the
    // brief.
    PromptOnly service(nullptr, false, false, QString());
    QCOMPARE(service.describe("brief").prompt, QString("seen: You are a perfumery "));
}

void TestHttpD2TService::describeKeepsToTwelveExamples()
{
    QTemporaryDir folder;
    for (int i = 1; i <= 30; ++i) {
        PerfumeFormat format;
        // Numbers are padded to two digits, "Own 01" to "Own 30", and the file names match.
        format.setName(QString("Own %1").arg(i, 2, 10, QChar('0')));
        // A file with only a name is left out of the corpus, so each one gets a descriptor and a
        // profile.
        format.setDescription("rose\n");
        format.setProfile(Odosets::fromString("R=50", false));
        QVERIFY(PerfumeFormat::save(folder.filePath(QString("own%1.kvc").arg(i, 2, 10, QChar('0'))), format));
    }
    ScriptedProvider provider;
    provider.answer = reply(true, {});
    // The endpoint is local, so the user's 30 files do join the corpus; only the limit can keep
    // them out of the prompt.
    HttpD2TService service(&provider, true, false, folder.path());
    service.describe("brief");
    const QString prompt = provider.requests.at(0).prompt;
    // An example's heading starts a line, as in "[7] ". The multiline option lets ^ match at each
    // line start and not just at the start of the prompt.
    QCOMPARE(prompt.count(QRegularExpression("^\\[\\d+\\] ", QRegularExpression::MultilineOption)), 12);
    QVERIFY(!prompt.contains("[13] "));
    // The built-in examples come first and outnumber the limit: the user's
    // own files do not reach the prompt.
    const QList<CorpusExample> builtin = builtinExampleCorpus();
    // The rest depends on this: with fewer than 12 built-in examples, the user's files would fill
    // the places left.
    QVERIFY(builtin.size() > 12);
    // The prompt counts from 1 and the list from 0, so "[1]" goes with builtin.at(0) and "[12]"
    // with builtin.at(11).
    for (int i = 0; i < 12; ++i)
        QVERIFY(prompt.contains(QString("[%1] %2\n").arg(i + 1).arg(builtin.at(i).name)));
    QVERIFY(!prompt.contains("Own "));
    // They are there for a prompt without a limit.
    QVERIFY(buildSystemPrompt("brief", loadExampleCorpus(true, false, folder.path()), 0, QString())
                .contains("Own 30"));
}

BRELVIK_TEST_MAIN(TestHttpD2TService)
#include "tst_httpd2tservice.moc"
