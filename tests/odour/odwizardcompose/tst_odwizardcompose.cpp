/*
 * Runs the composing part of the odour design wizard against a fake chat server or a fake
 * command-line agent: prompt preview, consent, one call or several variations, filling the wizard,
 * and the offer to resume a stored composition. init() gives each test a new data folder, a full
 * set of global values, a consent gate that answers from a member, and a new presenter. compose()
 * then walks the wizard's Next commands and waits for the batch. Results come back from worker
 * threads, so waits have to keep the event loop running. cleanup() lets a call end before the
 * presenter and the folder go.
 */
#include "../../ai/AITestValues.h"
#include "../../ai/FakeAgent.h"
#include "AIServicePointers.h"
#include "CloudConsentGate.h"
#include "Command.h"
#include "CommandRepository.h"
#include "CompositionVariant.h"
#include "CoreTestMain.h"
#include "DataDirectoryValue.h"
#include "FakeHttpServer.h"
#include "GODGridModel.h"
#include "LastCompose.h"
#include "LogCapture.h"
#include "NullDescriptionToTarget.h"
#include "ODWizardPresenter.h"
#include "ProxyThrough.h"
#include "Request.h"
#include "RunFiles.h"
#include "Singleton.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using Answer = FakeHttpServer::Answer;

namespace {

// A text that turns up nowhere else, so oneVariationFails can search the run files, the stored
// composition and the log for it.
const QString apiKey = QStringLiteral("sk-wizard-secret-5521");
// A host that is not local, so a call to it needs consent. Requests for it reach the fake server
// only while a ProxyThrough is in place.
const QString cloudBase = QStringLiteral("http://compose.example/v1");
// The names of the global values behind the tick boxes. init() sets them all to false, and
// compose() ticks the ones a test names.
const char *const sexValues[] = { "VarFemale", "VarMale", "VarUnisex" };
const char *const familyValues[] = { "VarFamFloral", "VarFamChypre", "VarFamFougere",
                                     "VarFamOriental", "VarFamWoody", "VarFamFresh" };

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Builds a chat completion whose message content is itself JSON inside a fenced code block, so the
// reader has to unwrap two levels. Sex and family are fixed unless given, whatever variation was
// asked for, so tests tell the replies apart by name.
QByteArray chatReply(const QString &name, const QString &target, const QString &sex = "Female")
{
    const QJsonObject fields { { "target", target }, { "sex", sex }, { "name", name },
                               { "family", "Floral" }, { "topNotes", "bergamot" } };
    const QString content = "```json\n"
        + QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) + "\n```";
    const QJsonObject message { { "role", "assistant" }, { "content", content } };
    const QJsonObject choice { { "index", 0 }, { "message", message } };
    return QJsonDocument(QJsonObject { { "choices", QJsonArray { choice } } })
        .toJson(QJsonDocument::Compact);
}

// The message text of a chat request.
QString sentMessage(const FakeHttpServer::Request &request)
{
    // A missing level gives an empty value in Qt's JSON classes, so a malformed request ends in an
    // empty string and a failed comparison, not in a crash.
    return QJsonDocument::fromJson(request.body)
        .object()
        .value("messages")
        .toArray()
        .at(0)
        .toObject()
        .value("content")
        .toString();
}

// Answers the requests to the chat path one by one from a script: the first
// answer stands ready, and each request that arrives readies the next.
class ScriptedAnswers
{
public:
    // The script starts at answer 0 and then follows the server's request count, so the count has
    // to be zero when this object is made; init() clears the requests for that. After the first
    // request the count is 1 and the second answer stands ready.
    ScriptedAnswers(FakeHttpServer &server, const QList<Answer> &script)
        : m_server(server)
        , m_script(script)
    {
        set(0);
        m_connection = QObject::connect(&server, &FakeHttpServer::requestReceived,
                                        [this] { set(m_server.requestCount()); });
    }
    // The lambda holds this object, and the server lives on after it, so the connection must not
    // remain.
    ~ScriptedAnswers() { QObject::disconnect(m_connection); }

private:
    void set(int index)
    {
        // A request beyond the end of the script gets status 500, so a call too many fails visibly
        // instead of receiving an earlier answer again.
        const Answer answer = m_script.value(index, Answer::withStatus(500, "script ended"));
        m_server.answer("/v1/chat/completions", answer);
        // A request sent through a proxy names the full address and not just the path, so the
        // answer is stored under both forms.
        m_server.answer(cloudBase.toUtf8() + "/chat/completions", answer);
    }
    FakeHttpServer &m_server;
    QList<Answer> m_script;
    QMetaObject::Connection m_connection;
};

struct RunSummary
{
    QString brief;
    QString status;
    QString kind;
    QString step;
    QString model;
};

// Reads the run files of the current data folder. Only the first step of a run is kept, and a run
// without steps gives empty step and model names.
QList<RunSummary> runs()
{
    QList<RunSummary> found;
    for (const QString &path : listRunFiles()) {
        const AgentRun run = readRunFile(path);
        found.append({ run.userBrief, run.status, run.kind,
                       run.steps.isEmpty() ? QString() : run.steps.first().name,
                       run.steps.isEmpty() ? QString() : run.steps.first().modelId });
    }
    return found;
}

// Finds a run by the end of its brief, because variations of one batch share the beginning and
// differ in the suffix. The first match counts, and the text for no match shows up in the failed
// comparison.
QString statusOfRun(const QString &briefEnd)
{
    for (const RunSummary &run : runs()) {
        if (run.brief.endsWith(briefEnd))
            return run.status;
    }
    return QStringLiteral("(no run)");
}

// Creates missing parent folders first. The result is true only if the file opened and took the
// whole content; the file is closed on return, so it can be read back straight away.
bool writeText(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Builds a stored composition in the layout the wizard reads at the next start, so a test can
// plant one without running a batch.
QByteArray composeFile(const QJsonArray &variants)
{
    return QJsonDocument(QJsonObject { { "brief", "stored brief" },
                                       { "savedAt", "2026-01-01T10:00:00Z" },
                                       { "variants", variants } })
        .toJson();
}

} // namespace

class TestODWizardCompose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void promptPreview_data();
    void promptPreview();
    void singleDefaultCall_data();
    void singleDefaultCall();
    void variationCalls_data();
    void variationCalls();
    void runFileStaysWhereTheCallStarted();
    void oneVariationFails();
    void allVariationsFail();
    void consentRefused();
    void notConfigured();
    void applyFillsTheWizard();
    void applyKeepsFilledLabels();
    void applyCleansTheTarget();
    void switchDuringRefillIsIgnored();
    void composedMemoHasTheMarker();
    void restoreAIOdosets();
    void resumeOffer();
    void resumeRefused();
    void resumeFileWithoutVariants_data();
    void resumeFileWithoutVariants();
    void resumeArmedOnce();
    void quitCancelsTheCall();

private:
    // Brief, preview and ticks set, Next on step 2 pressed; waits for the end.
    void compose(const QStringList &ticked = {});
    bool waitForBatch();
    ODWizardPresenter *wizard() { return m_presenter.get(); }
    GODGridModel *grid() { return qobject_cast<GODGridModel *>(m_presenter->model("GrdGODClass")); }

    FakeHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ODWizardPresenter> m_presenter;
    QStringList m_consentTexts;
    // The prompter reads this when the question is asked, so a test may change the answer after
    // init() has run.
    int m_consentAnswer = CloudConsent::SendBrief;
    QList<Request *> m_requests;
};

void TestODWizardCompose::initTestCase()
{
    QVERIFY(m_server.start());
    // Goes straight to the fake server, whatever proxy the system has set up.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestODWizardCompose::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    m_data = std::make_unique<QTemporaryDir>();
    useDataDirectory(m_data->path());
    QDir(m_data->path()).mkpath("Formats");

    // The reset comes first, since it would undo the settings that follow. The brief below has
    // spaces around it on purpose: the tests check where they are trimmed and where they are kept.
    AITestValues::reset();
    *AITestValues::value("AIProvider") = QStringLiteral("openai-compat");
    *AITestValues::value("AIBaseUrl") = m_server.address() + "/v1";
    *AITestValues::value("AIModel") = QStringLiteral("test-model");
    *AITestValues::value("AIApiKey") = apiKey;
    *global("AIConfigured") = true;
    *global("FormatsDirectory") = m_data->filePath("Formats");
    *global("FormatsFile") = m_data->filePath("FormatDB.DAT");
    *global("FormulaGrid") = qulonglong(0);
    *global("UseAIDescribe") = true;
    *global("GenerateAllVariants") = true;
    *global("GenerateLongevityVariants") = false;
    *global("Initialized2") = 0;
    *global("AIBrief") = QStringLiteral("  warm amber evening  ");
    for (const char *name : sexValues)
        *global(name) = false;
    for (const char *name : familyValues)
        *global(name) = false;
    *global("ErrorCaption") = QString();
    *global("Error") = QString();
    *global("Message") = QString();

    setDescriptionToTarget(std::make_unique<NullDescriptionToTarget>());
    auto gate = std::make_unique<CloudConsent::Gate>();
    m_consentTexts.clear();
    m_consentAnswer = CloudConsent::SendBrief;
    // Takes the place of the consent dialog: it records the payload the user would see and returns
    // the chosen answer without blocking.
    gate->setPrompter([this](const QString &preview) {
        m_consentTexts.append(preview);
        return m_consentAnswer;
    });
    setCloudConsentGate(std::move(gate));

    m_requests.clear();
    m_presenter = std::make_unique<ODWizardPresenter>();
    // The models have to exist before init() is called on the presenter, and grid() looks the
    // profile model up by the name given here.
    m_presenter->createProxyModel(QStringLiteral("PerfumeDB:PerfumeModel"));
    m_presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    m_presenter->createModel(QStringLiteral("GODPie"));
    m_presenter->init();
    // Questions from the presenter are only collected. A test answers one itself with accept() or
    // reject().
    connect(m_presenter.get(), &Presenter::request, this,
            [this](Request *request) { m_requests.append(request); });
}

void TestODWizardCompose::cleanup()
{
    // The order matters: the call has to end before its presenter is destroyed, then the worker
    // threads finish, and then the events they left behind are delivered while the application
    // still runs.
    QTRY_VERIFY_WITH_TIMEOUT(!m_presenter->isComposing(), 20000);
    m_presenter.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A test may have set a proxy, and the next one must not inherit it.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

bool TestODWizardCompose::waitForBatch()
{
    QElapsedTimer waited;
    waited.start();
    // qWait keeps the event loop running, which the presenter needs to receive its results. After
    // 20 seconds the loop gives up and the result is false.
    while (wizard()->isComposing() && waited.elapsed() < 20000)
        QTest::qWait(10);
    return !wizard()->isComposing();
}

void TestODWizardCompose::compose(const QStringList &ticked)
{
    for (const QString &name : ticked)
        *global(name) = true;
    // Next on step 1 builds the prompt preview and moves to page 1. A failed check in here returns
    // from this helper only, so the calling test goes on to its own checks.
    wizard()->command("Next_1")->execute();
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);
    wizard()->command("Next_2")->execute();
    // Next on step 2 never moves the page itself.
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);
    QVERIFY(waitForBatch());
}

void TestODWizardCompose::promptPreview_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("includeUserFiles");
    QTest::addColumn<bool>("userExample");
    // The user's own formats may serve as examples in a prompt that stays on the local machine. A
    // prompt for the cloud contains them only if AIIncludeUserBRV allows it.
    QTest::newRow("local endpoint") << "openai-compat" << false << true;
    // The agent sends its prompt to the cloud, whatever the endpoint says.
    QTest::newRow("command-line agent") << "claude-code" << false << false;
    QTest::newRow("agent, own files allowed") << "claude-code" << true << true;
}

void TestODWizardCompose::promptPreview()
{
    QFETCH(QString, provider);
    QFETCH(bool, includeUserFiles);
    QFETCH(bool, userExample);
    PerfumeFormat own;
    own.setName("Own Secret Accord");
    own.setDescription("ROSE\nAMBER");
    own.setProfile(Odosets::fromString("R=60 C=40", false));
    // Saved into the folder that init() made the formats directory, so the preview has one format
    // of the user's own to draw on.
    QVERIFY(PerfumeFormat::save(m_data->filePath("Formats/own.kvc"), own));
    *AITestValues::value("AIProvider") = provider;
    *AITestValues::value("AIIncludeUserBRV") = includeUserFiles;

    wizard()->command("Next_1")->execute();
    const QString preview = global("AIPromptPreview")->toString();
    QVERIFY(preview.contains("warm amber evening"));
    QVERIFY(!preview.contains("  warm amber evening  "));
    QCOMPARE(preview.contains("Own Secret Accord"), userExample);
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);

    *global("AIBrief") = QString(" \n ");
    // Going back and forward again makes Next on step 1 rebuild the preview, now from a brief of
    // nothing but white space.
    wizard()->command("Back_2")->execute();
    wizard()->command("Next_1")->execute();
    QCOMPARE(global("AIPromptPreview")->toString(),
             QString("[Type a description on step 1 before continuing.]"));
}

void TestODWizardCompose::singleDefaultCall_data()
{
    QTest::addColumn<QString>("preview");
    QTest::addColumn<bool>("sentAsPrompt");
    // Text in the preview field is sent as the prompt. A preview of spaces counts as empty, and
    // the prompt is then built from the brief.
    QTest::newRow("edited preview") << "My own edited prompt about amber." << true;
    QTest::newRow("empty preview") << "  " << false;
}

void TestODWizardCompose::singleDefaultCall()
{
    // The command-line agent counts as a cloud endpoint, so the consent
    // question shows its payload; the agent stands in for the provider.
    QFETCH(QString, preview);
    QFETCH(bool, sentAsPrompt);
    FakeAgent agent;
    agent.answer(FakeAgent::envelope(QString::fromUtf8(
        "{\"target\": \"C=20 V=60\", \"sex\": \"Female\", \"name\": \"Amber Veil\"}")));
    *AITestValues::value("AIProvider") = QStringLiteral("claude-code");
    *AITestValues::value("AIClaudeCodePath") = agent.path();

    wizard()->command("Next_1")->execute();
    QVERIFY(global("AIPromptPreview")->toString().contains("warm amber evening"));
    *global("AIPromptPreview") = preview;
    wizard()->command("Next_2")->execute();
    QVERIFY(waitForBatch());

    QCOMPARE(m_consentTexts.size(), 1);
    // The payload shows the trimmed brief. It has a prompt entry only when the edited preview is
    // what will be sent.
    QVERIFY(m_consentTexts.at(0).contains("\"brief\": \"warm amber evening\""));
    QVERIFY(m_consentTexts.at(0).contains("\"variations\": 1"));
    QCOMPARE(m_consentTexts.at(0).contains("\"prompt\""), sentAsPrompt);

    // The agent gets the message as its last argument. Only its beginning is compared, so more
    // text may follow the edited prompt.
    const QString message = agent.arguments().value(agent.arguments().size() - 1);
    if (sentAsPrompt) {
        QVERIFY2(message.startsWith(preview), qPrintable(message.left(80)));
    } else {
        QVERIFY(!message.startsWith(preview));
        QVERIFY(message.contains("warm amber evening"));
        QVERIFY(!message.contains("  warm amber evening  "));
    }
    // A single call is handled as a batch of one, so its result is found in the same list as those
    // of variations.
    QCOMPARE(wizard()->composedVariants().size(), 1);
    QCOMPARE(wizard()->composedVariants().at(0).usePrompt, sentAsPrompt);
    QVERIFY2(wizard()->composedVariants().at(0).ok,
             qPrintable(wizard()->composedVariants().at(0).result.providerError));
    QCOMPARE(int(*wizard()->value("PageIndex")), 2);

    // One call leaves one run record, and its kind, step and model names are what later readers of
    // the run files go by.
    const QList<RunSummary> recorded = runs();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.at(0).kind, QString("describe"));
    QCOMPARE(recorded.at(0).step, QString("describeToTarget"));
    QCOMPARE(recorded.at(0).model, QString("ai/d2t"));
    QCOMPARE(recorded.at(0).status, QString("done"));
}

void TestODWizardCompose::variationCalls_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("sexes");
    QTest::addColumn<QStringList>("families");
    // Two sexes and three families give 2 * 3 = 6 variations, which just meets the limit.
    QTest::newRow("2 x 3") << QStringList { "VarFemale", "VarMale", "VarFamFloral", "VarFamChypre",
                                            "VarFamFougere" }
                           << QStringList { "Female", "Male" }
                           << QStringList { "Floral", "Chypre", "Fougere" };
    // Three sexes and six families would give 18 variations, but the limit of 6 passed to
    // composeVariants cuts the list.
    QTest::newRow("3 x 6") << QStringList { "VarFemale", "VarMale", "VarUnisex", "VarFamFloral",
                                            "VarFamChypre", "VarFamFougere", "VarFamOriental",
                                            "VarFamWoody", "VarFamFresh" }
                           << QStringList { "Female", "Male", "Unisex" }
                           << QStringList { "Floral", "Chypre", "Fougere", "Oriental", "Woody",
                                            "Fresh" };
    // With no sex ticked the family alone makes one variation, and its gender stays empty.
    QTest::newRow("Floral alone") << QStringList { "VarFamFloral" } << QStringList {}
                                  << QStringList { "Floral" };
}

void TestODWizardCompose::variationCalls()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, sexes);
    QFETCH(QStringList, families);
    // The expected list comes from the same function and limit as the wizard's own, so its order
    // also fixes which reply belongs to which request.
    const QList<CompositionVariant> expected = composeVariants(sexes, families, 6);
    QList<Answer> script;
    for (int i = 0; i < expected.size(); ++i)
        script.append(Answer::ok(chatReply(QString("Variant %1").arg(i), "A=10 R=30")));
    ScriptedAnswers answers(m_server, script);
    QStringList statuses;
    // Ends the connection when the test returns. It is declared after the list the lambda writes
    // to, so it goes first, while the global value lives on.
    QObject listening;
    connect(global("Status"), qOverload<const QString &>(&Value::valueChanged), &listening,
            [&statuses](const QString &text) { statuses.append(text); });
    *global("AIPromptPreview") = QString("an edited preview that variations do not use");

    compose(ticked);

    QCOMPARE(m_server.requestCount(), expected.size());
    QCOMPARE(wizard()->composedVariants().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The suffix is added to the trimmed brief, and the full text has to be found both in the
        // stored variation and in the request that was sent.
        const QString brief = "warm amber evening" + variantBriefSuffix(expected.at(i));
        QCOMPARE(wizard()->composedVariants().at(i).brief, brief);
        QVERIFY(!wizard()->composedVariants().at(i).usePrompt);
        QVERIFY2(sentMessage(m_server.requests().at(i)).contains(brief), qPrintable(brief));
    }
    // A batch of one has its own status text without a counter, although it was started from a
    // tick box.
    if (expected.size() == 1) {
        QVERIFY(wizard()->composedVariants().at(0).brief.endsWith(" Fragrance family: Floral."));
        QVERIFY(wizard()->composedVariants().at(0).gender.isEmpty());
        QCOMPARE(statuses.value(0),
                 QString("Composing… contacting AI provider in the background; you can keep "
                         "working."));
    } else {
        QCOMPARE(statuses.value(0), QString("Composing variation 1/6 (%1)…")
                                        .arg(variantLabel(expected.at(0))));
    }
    // The status line is emptied when the batch ends.
    QCOMPARE(statuses.last(), QString());
    QCOMPARE(wizard()->successfulVariants().size(), expected.size());
}

// The call's run file goes to the runs folder of the data folder as it was
// when the call started: the task on the describe pool reads no Value, so a
// data folder changed meanwhile does not move it.
void TestODWizardCompose::runFileStaysWhereTheCallStarted()
{
    // The delay keeps the call open long enough for the test to change the data folder in the
    // middle of it.
    ScriptedAnswers answers(m_server, { Answer::delayed(400, Answer::ok(chatReply("Late", "A=10 R=30"))) });
    const QString started = global("Directory")->toString();
    QTemporaryDir other;
    wizard()->command("Next_1")->execute();
    wizard()->command("Next_2")->execute();
    // The folder may be switched only after the request has reached the server, for then the call
    // has surely started.
    QTRY_COMPARE(m_server.requestCount(), 1);
    *global("Directory") = other.path() + QLatin1Char('/');
    QVERIFY(waitForBatch());
    *global("Directory") = started;

    // The other folder must have stayed empty, and the one that was current at the start holds the
    // single finished run.
    QCOMPARE(listRunFiles(other.path() + "/runs/"), QStringList());
    const QStringList files = listRunFiles(started + "runs/");
    QCOMPARE(files.size(), 1);
    QCOMPARE(readRunFile(files.first()).status, QString("done"));
}

void TestODWizardCompose::oneVariationFails()
{
    // The second of three answers fails, so the tests below can tell a position in the batch from
    // a position among the successes.
    ScriptedAnswers answers(m_server, { Answer::ok(chatReply("First", "A=10 R=30")),
                                        Answer::withStatus(500, "upstream broke"),
                                        Answer::ok(chatReply("Third", "V=50")) });
    QStringList added;
    connect(wizard()->value("VariantSwitchAdd"), qOverload<const QString &>(&Value::valueChanged),
            this, [&added](const QString &label) { added.append(label); });
    QSignalSpy cleared(wizard()->command("VariantSwitchClear"), &Command::triggered);
    QSignalSpy shown((*Singleton<CommandRepository>::instance())["ShowGOD"], &Command::triggered);

    // Captures the log from before the batch on, because the key is searched for in it at the end.
    LogCapture log(LogCapture::EverythingPassedOn);
    compose({ "VarFemale", "VarMale", "VarUnisex" });

    const QList<ComposeVariant> &variants = wizard()->composedVariants();
    QCOMPARE(variants.size(), 3);
    const QString secondError = variants.at(1).result.providerError;
    QVERIFY(!secondError.isEmpty());
    QCOMPARE(global("ErrorCaption")->toString(), QString("Some variations failed"));
    QCOMPARE(global("Error")->toString(),
             "1 of 3 variations failed and were skipped.\n" + secondError);
    // The switch gets an entry only for a variation that succeeded, so Male is missing.
    QCOMPARE(added, QStringList({ "Female", "Unisex" }));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(bool(*global("ShowVariantSwitch")), true);
    // These are positions in the composed list. The failed variation keeps its place there, so the
    // third stays number 2 and does not move up.
    QCOMPARE(wizard()->successfulVariants(), QList<int>({ 0, 2 }));
    QCOMPARE(wizard()->shownVariant(), 0);
    QCOMPARE(int(*wizard()->value("PageIndex")), 2);
    QCOMPARE(shown.count(), 1);
    QVERIFY(wizard()->value("GODSummary")->toString().startsWith("Name: First\n"));
    QVERIFY(wizard()->value("GODMatsText")->toString().contains("<Name>First"));

    const QJsonObject stored = QJsonDocument::fromJson(fileBytes(lastComposePath())).object();
    // The file keeps the brief as it was typed, with its spaces, although the requests carried the
    // trimmed one.
    QCOMPARE(stored.value("brief").toString(), QString("  warm amber evening  "));
    QVERIFY(QDateTime::fromString(stored.value("savedAt").toString(), Qt::ISODate).isValid());
    const QJsonArray entries = stored.value("variants").toArray();
    // Only the two successes are stored, so a resumed composition never offers the failed one.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toObject().value("gender").toString(), QString("Female"));
    QCOMPARE(entries.at(0).toObject().value("name").toString(), QString("First"));
    // The target is stored with the weights the AI gave, not as the percentages of the grid, which
    // would be 25 and 75 here.
    QCOMPARE(entries.at(0).toObject().value("target").toString(), QString("A=10 R=30 "));
    QCOMPARE(entries.at(1).toObject().value("gender").toString(), QString("Unisex"));
    QCOMPARE(entries.at(1).toObject().value("name").toString(), QString("Third"));
    QCOMPARE(entries.at(0).toObject().keys().size(), 12);

    // A failed call is recorded as a run too, so there are three records for two results.
    QCOMPARE(runs().size(), 3);
    QCOMPARE(statusOfRun(" Make it Female."), QString("done"));
    QCOMPARE(statusOfRun(" Make it Male."), QString("failed"));
    QCOMPARE(statusOfRun(" Make it Unisex."), QString("done"));

    // The key went only into the request header.
    QCOMPARE(m_server.requests().at(0).header("authorization"), "Bearer " + apiKey.toUtf8());
    for (const QString &path : listRunFiles())
        QVERIFY2(!fileBytes(path).contains(apiKey.toUtf8()), qPrintable(path));
    QVERIFY(!fileBytes(lastComposePath()).contains(apiKey.toUtf8()));
    // An empty capture would let the last check pass without proving anything, so the log is first
    // shown to hold the batch.
    QVERIFY(!log.all().isEmpty());
    // The raw response is logged for the failed call as well, which makes three.
    QVERIFY(log.containing("GOD AI model response (raw)").size() == 3);
    QVERIFY(log.containing(apiKey).isEmpty());
}

void TestODWizardCompose::allVariationsFail()
{
    // A composition from an earlier batch. A batch with no success must not replace it, or the
    // user would lose work and get nothing for it.
    const QByteArray earlier = composeFile({ QJsonObject { { "name", "Kept" } } });
    QVERIFY(writeText(lastComposePath(), earlier));
    ScriptedAnswers answers(m_server, { Answer::withStatus(500, "down"), Answer::withStatus(500, "down") });
    compose({ "VarFemale", "VarMale" });

    QCOMPARE(m_server.requestCount(), 2);
    // When all calls fail, the error of the first one is reported, both in the error text and in
    // the message.
    const QString error = wizard()->composedVariants().at(0).result.providerError;
    QVERIFY(!error.isEmpty());
    QCOMPARE(global("ErrorCaption")->toString(), QString("Compose failed"));
    QCOMPARE(global("Error")->toString(), "AI call failed: " + error);
    QCOMPARE(global("Message")->toString(), "AI call failed: " + error);
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);
    QVERIFY(wizard()->successfulVariants().isEmpty());
    QCOMPARE(fileBytes(lastComposePath()), earlier);
    QCOMPARE(statusOfRun(" Make it Female."), QString("failed"));
}

void TestODWizardCompose::consentRefused()
{
    // Leads the cloud host to the fake server, so a request sent in spite of the refusal would be
    // counted there.
    ProxyThrough proxy(m_server);
    *AITestValues::value("AIBaseUrl") = cloudBase;
    m_consentAnswer = CloudConsent::Cancel;
    const QByteArray earlier = composeFile({ QJsonObject { { "name", "Kept" } } });
    QVERIFY(writeText(lastComposePath(), earlier));

    wizard()->command("Next_1")->execute();
    wizard()->command("Next_2")->execute();
    QCOMPARE(m_consentTexts.size(), 1);
    QVERIFY(!wizard()->isComposing());
    QCOMPARE(global("Message")->toString(), QString("Cancelled — no cloud call sent."));
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);
    // Gives a stray request time to arrive before the count is taken as zero.
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(fileBytes(lastComposePath()), earlier);
    // A refused call leaves no run record, unlike a call that was sent and failed.
    QVERIFY(runs().isEmpty());
}

void TestODWizardCompose::notConfigured()
{
    *global("AIConfigured") = false;
    wizard()->command("Next_1")->execute();
    wizard()->command("Next_2")->execute();
    QVERIFY(!wizard()->isComposing());
    // The missing configuration is found before the batch starts, so the wizard stays on its page
    // and nothing is sent.
    QCOMPARE(global("ErrorCaption")->toString(), QString("Compose unavailable"));
    QVERIFY(global("Error")->toString().startsWith("AI is not configured yet."));
    QCOMPARE(int(*wizard()->value("PageIndex")), 1);
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);

    // An empty brief is refused the same way, before any call.
    *global("AIConfigured") = true;
    *global("AIBrief") = QString("   ");
    // The page has not moved, so Next on step 2 can be pressed again directly.
    wizard()->command("Next_2")->execute();
    QCOMPARE(global("ErrorCaption")->toString(), QString("Compose from description"));
    QVERIFY(!wizard()->isComposing());
}

void TestODWizardCompose::applyFillsTheWizard()
{
    IDescriptionToTarget::Result female;
    // The weights add up to 40, so the grid shows 30 / 40 = 75 and 10 / 40 = 25 percent. The
    // summary and the message keep the weights as the AI gave them.
    female.target = Odosets::fromString("A=30 R=10", false);
    female.sex = "Female";
    female.family = "Floral ";
    female.name = " Rose Veil ";
    female.heartNotes = "rose, jasmine";
    wizard()->applyAIResult(female);
    const QString text = wizard()->value("GODMatsText")->toString();
    QVERIFY(text.contains("<Name>Rose Veil "));
    QVERIFY(text.contains("<Gender>Female\n"));
    QVERIFY(text.contains("<Family>Floral "));
    QVERIFY(text.contains("1. List Main Descriptors and Heart Notes first: rose, jasmine\n"));
    QCOMPARE(wizard()->value("GODSummary")->toString(),
             QString("Name: Rose Veil\nFamily: Floral\nSex: Female\nHeart notes: rose, "
                     "jasmine\nOdosets: A=30 R=10 "));
    // The two spaces before the bracket are right: the text form of a profile ends with a space of
    // its own.
    QCOMPARE(global("Message")->toString(),
             QString("AI returned Odosets: A=30 R=10  (family: Floral, sex: Female)"));
    QCOMPARE(grid()->rowData(0), 75.0);
    QCOMPARE(grid()->rowData('R' - 'A'), 25.0);

    // A sex word the gender reader does not know fills nothing.
    wizard()->resetDescriptorText();
    // The descriptor text is reset before this, because a filled label is kept: the gender would
    // otherwise still read Female from the first result.
    IDescriptionToTarget::Result unknown;
    unknown.sex = "Robot";
    wizard()->applyAIResult(unknown);
    QVERIFY(wizard()->value("GODMatsText")->toString().contains("<Gender>\n"));
    // The unknown word is left out of the summary too, and an empty profile leaves nothing after
    // its label.
    QCOMPARE(wizard()->value("GODSummary")->toString(), QString("Odosets: "));
    QCOMPARE(global("Message")->toString(), QString("AI returned Odosets: "));
}

void TestODWizardCompose::applyKeepsFilledLabels()
{
    // A label the user has filled wins over the AI's value. Only the empty ones, such as the tone
    // here, are filled in.
    wizard()->insertAfterLabel("<Name>", "My Own");
    IDescriptionToTarget::Result result;
    result.name = "AI Name";
    result.tone = "warm";
    wizard()->applyAIResult(result);
    const QString text = wizard()->value("GODMatsText")->toString();
    QVERIFY(text.contains("<Name>My Own "));
    QVERIFY(!text.contains("AI Name"));
    QVERIFY(text.contains("<Tone>warm\n"));
}

void TestODWizardCompose::applyCleansTheTarget()
{
    IDescriptionToTarget::Result result;
    // A negative number, a NaN and an infinity count as zero. Left in, the infinity would make the
    // sum infinite and the share of D zero; cleaned, D with its 10 is the whole profile and gets
    // 100 percent.
    result.target['A'] = -5;
    result.target['B'] = std::numeric_limits<double>::quiet_NaN();
    result.target['C'] = std::numeric_limits<double>::infinity();
    result.target['D'] = 10;
    wizard()->applyAIResult(result);
    QCOMPARE(grid()->rowData(0), 0.0);
    QCOMPARE(grid()->rowData(1), 0.0);
    QCOMPARE(grid()->rowData(2), 0.0);
    QCOMPARE(grid()->rowData(3), 100.0);
    QCOMPARE(wizard()->value("GODSummary")->toString(), QString("Odosets: D=10 "));
}

void TestODWizardCompose::switchDuringRefillIsIgnored()
{
    ScriptedAnswers answers(m_server, { Answer::ok(chatReply("One", "A=10")),
                                        Answer::ok(chatReply("Two", "B=10")),
                                        Answer::ok(chatReply("Three", "C=10")) });
    // The form's switch answers every added entry with a change of position.
    QList<int> shownDuringRefill;
    // Imitates a combo box that moves its position while it is being filled. The presenter has to
    // ignore this, or it would apply a variation in the middle of the refill.
    connect(wizard()->value("VariantSwitchAdd"), qOverload<const QString &>(&Value::valueChanged),
            this, [this, &shownDuringRefill](const QString &) {
                *wizard()->value("VariantSwitchIndex") = 1;
                shownDuringRefill.append(wizard()->shownVariant());
            });
    compose({ "VarFemale", "VarMale", "VarUnisex" });
    // While the switch is refilled no variation counts as shown, which is what -1 says for the
    // three added entries.
    QCOMPARE(shownDuringRefill, QList<int>({ -1, -1, -1 }));
    QCOMPARE(wizard()->shownVariant(), 0);
    QVERIFY(wizard()->value("GODSummary")->toString().startsWith("Name: One\n"));
    QCOMPARE(wizard()->value("FinishVariantsList")->toString(),
             QString("Will generate all 3 variation(s), one formula column each:\n1. Female\n2. "
                     "Male\n3. Unisex"));

    *wizard()->value("VariantSwitchIndex") = 2;
    // After the refill the switch works: position 2 applies the third result. Position 3 is past
    // the end and leaves the shown one as it was.
    QCOMPARE(wizard()->shownVariant(), 2);
    QVERIFY(wizard()->value("GODSummary")->toString().startsWith("Name: Three\n"));
    *wizard()->value("VariantSwitchIndex") = 3;
    QCOMPARE(wizard()->shownVariant(), 2);

    *global("GenerateAllVariants") = false;
    *global("GenerateLongevityVariants") = true;
    // With the choice for all variations off, the text names the one that is shown, Unisex from
    // position 2, and adds the line on longevity versions.
    QCOMPARE(wizard()->value("FinishVariantsList")->toString(),
             QString("Will generate the selected variation:\nUnisex\n(× Light / Balanced / Long "
                     "longevity versions)"));
    *global("UseAIDescribe") = false;
    *global("GenerateAllVariants") = true;
    // Without AI describing there is no list, even if all variations are asked for.
    QCOMPARE(wizard()->value("FinishVariantsList")->toString(), QString());
}

void TestODWizardCompose::composedMemoHasTheMarker()
{
    IDescriptionToTarget::Result result;
    result.name = "Amber Veil";
    result.market = " niche ";
    const QString memo = wizard()->composedMemo(result);
    // The server address holds dots, which have a meaning in a pattern, so it is escaped. The date
    // is captured for the check below, and the fields after the marker are trimmed, so " niche "
    // ends as "niche".
    const QRegularExpression marker(
        "^<<<AI: provider=openai-compat base=" + QRegularExpression::escape(m_server.address())
        + "/v1 model=test-model date=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)>>>\n\nName: Amber "
          "Veil\nMarket: niche$");
    const QRegularExpressionMatch match = marker.match(memo);
    QVERIFY2(match.hasMatch(), qPrintable(memo));
    const QDateTime date = QDateTime::fromString(match.captured(1), Qt::ISODate);
    // The date is written in UTC, so it is compared with the UTC clock, with a minute to spare for
    // a slow run.
    QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

void TestODWizardCompose::restoreAIOdosets()
{
    // Before a result has been applied there is nothing to go back to, and the command says so.
    wizard()->command("RestoreAIOdosets")->execute();
    QCOMPARE(global("Message")->toString(), QString("No AI Odosets to restore yet."));

    IDescriptionToTarget::Result result;
    result.target = Odosets::fromString("A=10 B=30", false);
    wizard()->applyAIResult(result);
    grid()->clear();
    // Letter 5 is F. The restore has to replace the whole grid, so this value must be gone and not
    // merely be joined by A and B.
    grid()->setData(5, 40);
    wizard()->command("RestoreAIOdosets")->execute();
    // The kept weights 10 and 30 are scaled again on restoring, which gives 25 and 75 percent.
    QCOMPARE(grid()->rowData(0), 25.0);
    QCOMPARE(grid()->rowData(1), 75.0);
    QCOMPARE(grid()->rowData(5), 0.0);
    QCOMPARE(global("Message")->toString(), QString("Restored the AI's Odoset values: A=10 B=30 "));
}

void TestODWizardCompose::resumeOffer()
{
    // The second entry has only a gender and a name, so the reader has to cope with fields that
    // are not there.
    QVERIFY(writeText(lastComposePath(),
                      composeFile({ QJsonObject { { "gender", "Female" },
                                                  { "family", "Floral" },
                                                  { "target", "A=12.7 F=40.2 " },
                                                  { "name", "Stored One" } },
                                    QJsonObject { { "gender", "Male" }, { "name", "Stored Two" } } })));
    // The delay leaves room to see that the question does not come at once: nothing after 50 ms,
    // one request later.
    wizard()->setResumeDelay(150);
    *global("UseAIDescribe") = false;
    QStringList added;
    connect(wizard()->value("VariantSwitchAdd"), qOverload<const QString &>(&Value::valueChanged),
            this, [&added](const QString &label) { added.append(label); });

    *global("Initialized2") = 1;
    QTest::qWait(50);
    QVERIFY(m_requests.isEmpty());
    QTRY_COMPARE(m_requests.size(), 1);
    Request *question = m_requests.at(0);
    QCOMPARE(question->kind, int(Request::Question));
    QCOMPARE(question->caption(), QString("Resume last composition?"));
    QCOMPARE(question->text(),
             QString("Your last AI composition (2 variation(s)) was not turned into a formula. "
                     "Restore it so you don't lose the work?"));
    question->accept();

    // The label of a variation joins gender and family with a dot and leaves out the part that is
    // empty.
    QCOMPARE(added, QStringList({ "Female · Floral", "Male" }));
    QCOMPARE(bool(*global("ShowVariantSwitch")), true);
    QCOMPARE(bool(*global("UseAIDescribe")), true);
    QCOMPARE(wizard()->successfulVariants(), QList<int>({ 0, 1 }));
    // Accepting puts the wizard where a finished batch would leave it, on page 2 with the first
    // variation applied, and switches AI describing back on.
    QCOMPARE(wizard()->shownVariant(), 0);
    QCOMPARE(int(*wizard()->value("PageIndex")), 2);
    QCOMPARE(global("Message")->toString(), QString("Restored your last AI composition."));
    const ComposeVariant first = wizard()->composedVariants().at(0);
    // The stored weights are rounded to whole numbers, 12.7 to 13 and 40.2 to 40, before they are
    // scaled. The sum is therefore 53, and A gets 13 * 100 / 53, about 24.5 percent.
    QCOMPARE(first.result.target.toString(), QString("A=13 F=40 "));
    // The brief and the prompt of a single variation are not restored, so nothing may rely on them
    // after a resume.
    QVERIFY(first.brief.isEmpty());
    QVERIFY(first.result.prompt.isEmpty());
    QCOMPARE(grid()->rowData(0), 13 * 100.0 / 53);
    QCOMPARE(grid()->rowData(5), 40 * 100.0 / 53);
    QVERIFY(wizard()->value("GODMatsText")->toString().contains("<Name>Stored One"));
    // The file stays until formulas are made or a new batch replaces it.
    QVERIFY(QFile::exists(lastComposePath()));
}

void TestODWizardCompose::resumeRefused()
{
    const QByteArray stored = composeFile({ QJsonObject { { "name", "Stored" } } });
    QVERIFY(writeText(lastComposePath(), stored));
    wizard()->setResumeDelay(0);
    *global("Initialized2") = 1;
    QTRY_COMPARE(m_requests.size(), 1);
    // A refusal leaves the file as it is, byte for byte, and the wizard stays on its first page
    // with no variations.
    m_requests.at(0)->reject();
    QCOMPARE(fileBytes(lastComposePath()), stored);
    QVERIFY(wizard()->composedVariants().isEmpty());
    QCOMPARE(int(*wizard()->value("PageIndex")), 0);
}

void TestODWizardCompose::resumeFileWithoutVariants_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("deleted");
    // A file that can be read but lists no variations is of no use and is deleted. One that cannot
    // be parsed is kept, since it may still hold the user's work.
    QTest::newRow("empty variants") << composeFile({}) << true;
    QTest::newRow("unparsable") << QByteArray("{ \"variants\": [ {\"name\": ") << false;
}

void TestODWizardCompose::resumeFileWithoutVariants()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, deleted);
    QVERIFY(writeText(lastComposePath(), content));
    wizard()->setResumeDelay(0);
    *global("Initialized2") = 1;
    // The delay is zero, so this wait is long enough for a question to have come up if there were
    // going to be one.
    QTest::qWait(100);
    QVERIFY(m_requests.isEmpty());
    QCOMPARE(QFile::exists(lastComposePath()), !deleted);
    if (!deleted)
        QCOMPARE(fileBytes(lastComposePath()), content);
}

void TestODWizardCompose::resumeArmedOnce()
{
    wizard()->setResumeDelay(0);
    *global("Initialized2") = 1;
    // No file exists yet, so the one check of this start finds nothing and is used up.
    QTest::qWait(50);
    QVERIFY(m_requests.isEmpty());
    // A composition that turns up later is offered at the next start only.
    QVERIFY(writeText(lastComposePath(), composeFile({ QJsonObject { { "name", "Later" } } })));
    *global("Initialized2") = 2;
    *global("Initialized2") = 1;
    // The value went to 2 and back to 1, so it did change, yet the check must not run a second
    // time.
    QTest::qWait(100);
    QVERIFY(m_requests.isEmpty());
}

void TestODWizardCompose::quitCancelsTheCall()
{
    // The server takes the request and never answers, so only the cancelling can end the call.
    m_server.answer("/v1/chat/completions", Answer::silence());
    wizard()->command("Next_1")->execute();
    *global("AIPromptPreview") = QString();
    wizard()->command("Next_2")->execute();
    // Once the request has arrived the call is surely running, which the checks on the disabled
    // commands and the refused second start need.
    QVERIFY(m_server.waitForRequests(1));
    QVERIFY(wizard()->isComposing());
    QVERIFY(!wizard()->command("Back_2")->isEnabled());
    QVERIFY(!wizard()->command("Next_2")->isEnabled());
    {
        // A second start while the call runs is refused.
        LogCapture log;
        QCOMPARE(wizard()->runAIDescribeAndFillOdosets(), false);
        QCOMPARE(log.containing("a call is already running, ignoring").size(), 1);
    }

    QElapsedTimer quitting;
    quitting.start();
    // aboutToQuit is a private signal, so it is sent by name through the meta-object. The direct
    // connection makes handlers in this thread run before the call returns, so the measured time
    // includes any waiting they do. The application itself does not quit here.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                      Qt::DirectConnection));
    QVERIFY(quitting.elapsed() < 5000);
    QVERIFY(waitForBatch());

    // The commands come back after a cancelled call, just as after a finished one.
    QVERIFY(wizard()->command("Back_2")->isEnabled());
    QVERIFY(wizard()->command("Next_2")->isEnabled());
    QCOMPARE(m_server.requestCount(), 1);
    const QString error = wizard()->composedVariants().at(0).result.providerError;
    // A cancelled call ends like a failed one: it has an error text, shows the caption of a failed
    // batch and leaves a run record marked as failed.
    QVERIFY2(error.contains("cancelled"), qPrintable(error));
    QCOMPARE(global("ErrorCaption")->toString(), QString("Compose failed"));
    const QList<RunSummary> recorded = runs();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.at(0).status, QString("failed"));
}

BRELVIK_TEST_CORE_MAIN(TestODWizardCompose)
#include "tst_odwizardcompose.moc"
