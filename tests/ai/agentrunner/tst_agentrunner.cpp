/*
 * Runs AgentRunner with small lambda steps in place of model calls and compares three views of the
 * same run: currentRun(), the copies carried by the signals, and the run file on disk. All tests
 * share one temporary data directory, and init() empties its runs folder before each of them,
 * which lets onlyRunFile() find the file of the run under test. The resume tests first leave a
 * file behind, through an earlier runner, storedRun() or raw bytes, and then let a fresh runner
 * continue from it. The last test delivers the signals to a Receiver living on a second thread.
 */
#include "DataDirectoryValue.h"
#include "AgentRunner.h"
#include "RunFiles.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The "shared" key is also returned by some steps, so tests can tell a replaced value from an
// added one.
const QVariantMap Input {{"description", "fresh citrus"}, {"shared", "from the input"}};

// A step that answers `result` and notes what it was given.
AgentStepSpec answering(const QString &name, const QVariantMap &result, QVector<QVariantMap> *given = nullptr)
{
    // The lambda copies `result` but copies `given` only as a pointer, so the vector has to
    // outlive the run. One map is appended per call, which makes an empty vector proof that the
    // step was not called.
    return {name, "model/" + name, [=](const QVariantMap &working) {
                if (given)
                    given->append(working);
                return result;
            }};
}

// Text that does not parse gives an empty object, so the checks on its entries fail instead of
// crashing.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// Builds the expected working map: entries of `over` win over those of `base`. For example, Input
// merged with {"shared": "one"} keeps "description" and has "shared" as "one". `base` is taken by
// value, so the caller's map stays as it was.
QVariantMap merged(QVariantMap base, const QVariantMap &over)
{
    for (auto it = over.begin(); it != over.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// Collects what the runner's signals bring, on its own thread.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Guards the three vectors, which the slots fill on the receiver's thread while the test
    // thread polls their sizes.
    QMutex mutex;
    QVector<AgentStep> steps;
    QVector<AgentRun> runs;
    // One entry per slot call of either kind, so the test can check where every delivery ran.
    QVector<QThread *> threads;

public slots:
    void onStep(const AgentStep &step)
    {
        QMutexLocker lock(&mutex);
        steps.append(step);
        threads.append(QThread::currentThread());
    }
    void onRun(const AgentRun &run)
    {
        QMutexLocker lock(&mutex);
        runs.append(run);
        threads.append(QThread::currentThread());
    }
};

class TestAgentRunner : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the directory outlasts all the tests and is deleted
    // with it.
    QTemporaryDir m_data;

    QString runs() const { return m_data.path() + "/runs/"; }

    // Gives an empty path when there is no file or more than one, so a stray second run file shows
    // up as a failed comparison instead of one of the two being picked.
    static QString onlyRunFile()
    {
        const QStringList files = listRunFiles();
        return files.size() == 1 ? files.first() : QString();
    }

    // A run on disk as a finished or interrupted run would have left it.
    static AgentRun storedRun(const QString &id, const QString &status)
    {
        AgentRun run;
        run.id = id;
        run.kind = "describe";
        run.status = status;
        // A fixed start in the past lets resumeAnInterruptedRun() notice if resuming stamped a new
        // start time.
        run.startedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
        run.finalOutput = Input;
        AgentStep step;
        step.name = "describeToTarget";
        // Any status but "done" leaves the step "running", as if the program had stopped in the
        // middle of it.
        step.status = status == "done" ? "ok" : "running";
        run.steps = {step};
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Has to come before the first run, since the tests expect run files under runs() in this
        // directory.
        useDataDirectory(m_data.path());
    }

    // Qt Test calls this before each test function and each data row, so no run file carries over
    // from one to the next.
    void init() { QDir(runs()).removeRecursively(); }

    void metaTypeNames()
    {
        // The runner is built before the lookup because QMetaType::type() finds a type by name
        // only once it has been registered at run time.
        AgentRunner runner;
        QVERIFY(QMetaType::type("AgentStep") != QMetaType::UnknownType);
        // The registered name has to be spelled as in the signal signature, or string-based and
        // queued connections cannot match the argument type.
        QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<AgentStep>())), QByteArray("AgentStep"));
        QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<AgentRun>())), QByteArray("AgentRun"));
        QVERIFY(runner.currentRun().id.isEmpty());
    }

    // An empty step list still makes a complete run: it ends as "done" with the input as its final
    // output, emits runFinished once and leaves a file. start() returns after the run has ended,
    // which is why the tests read the results straight away without an event loop.
    void noSteps()
    {
        AgentRunner runner;
        QSignalSpy stepSpy(&runner, &AgentRunner::stepFinished);
        QSignalSpy runSpy(&runner, &AgentRunner::runFinished);
        const QDateTime before = QDateTime::currentDateTime();
        runner.start("describe", "a brief", {}, Input);
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.status, QString("done"));
        QCOMPARE(run.finalOutput, Input);
        QCOMPARE(run.kind, QString("describe"));
        QCOMPARE(run.userBrief, QString("a brief"));
        // Allows one millisecond of difference between the two clock readings.
        QVERIFY(run.startedAt >= before.addMSecs(-1));
        QVERIFY(run.finishedAt >= run.startedAt);
        QCOMPARE(stepSpy.count(), 0);
        QCOMPARE(runSpy.count(), 1);
        QCOMPARE(runSpy.at(0).at(0).value<AgentRun>(), run);
        QCOMPARE(readRunFile(onlyRunFile()), run);
    }

    void successfulRunFile()
    {
        AgentRunner runner;
        runner.start("describe", "brief", {answering("one", {{"a", "1"}}), answering("two", {{"b", "2"}})}, Input);
        const AgentRun &run = runner.currentRun();
        // The id is a UUID in lower case without the braces that QUuid::toString() adds by
        // default.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(run.id)
                    .hasMatch());
        const QString path = runs() + QDate::currentDate().toString("yyyy-MM-dd") + "/" + run.id + ".run";
        // Comparing the whole list also shows that the repeated saves during a run end up in one
        // file, at day folder, then id, then ".run".
        QCOMPARE(listRunFiles(), QStringList {path});
        const QJsonObject json = jsonOf(path);
        QCOMPARE(json.value("$schema").toString(), QString("brelvik/agent-run"));
        QCOMPARE(json.value("version").toDouble(), 2.0);
        QCOMPARE(json.value("status").toString(), QString("done"));
        QVERIFY(!json.value("finishedAt").toString().isEmpty());
        const QJsonArray steps = json.value("steps").toArray();
        QCOMPARE(steps.size(), 2);
        for (const QJsonValue &step : steps) {
            QCOMPARE(step["status"].toString(), QString("ok"));
            // Parsing with the milliseconds format checks how the times are written, not merely
            // that some text is there.
            QVERIFY(QDateTime::fromString(step["startedAt"].toString(), Qt::ISODateWithMs).isValid());
            QVERIFY(QDateTime::fromString(step["finishedAt"].toString(), Qt::ISODateWithMs).isValid());
            // A step that succeeded has no "error" entry at all, not an empty one.
            QVERIFY(!step.toObject().contains("error"));
        }
        QCOMPARE(steps[1]["modelId"].toString(), QString("model/two"));
        QCOMPARE(readRunFile(path), run);
        for (const AgentStep &step : run.steps)
            QVERIFY(step.startedAt <= step.finishedAt);
        // Steps run strictly one after the other, so the second may not start before the first has
        // finished.
        QVERIFY(run.steps[0].finishedAt <= run.steps[1].startedAt);
    }

    // A failing step ends the run. Its whole result, "partial" included, stays in the step's own
    // output but is not merged into finalOutput, and the following step is never started.
    void failingFirstStep()
    {
        AgentRunner runner;
        QSignalSpy stepSpy(&runner, &AgentRunner::stepFinished);
        QSignalSpy runSpy(&runner, &AgentRunner::runFinished);
        QVector<QVariantMap> secondGiven;
        const QVariantMap failure {{"_error", "quota exceeded"}, {"partial", "half a target"}};
        runner.start("describe", "brief", {answering("one", failure), answering("two", {}, &secondGiven)}, Input);

        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.status, QString("failed"));
        QVERIFY(run.finishedAt.isValid());
        QCOMPARE(run.finalOutput, Input);
        QCOMPARE(run.steps[0].status, QString("failed"));
        QCOMPARE(run.steps[0].error, QString("quota exceeded"));
        QCOMPARE(run.steps[0].output, failure);
        QCOMPARE(run.steps[0].input, Input);
        QVERIFY(run.steps[0].finishedAt.isValid());
        // Later steps stay "pending" with null times and no input, which is how a resume can tell
        // them from steps that ran.
        QVERIFY(secondGiven.isEmpty());
        QCOMPARE(run.steps[1].status, QString("pending"));
        QVERIFY(run.steps[1].startedAt.isNull());
        QVERIFY(run.steps[1].finishedAt.isNull());
        QVERIFY(run.steps[1].input.isEmpty());

        // stepFinished is emitted for the failed step too, but not for the pending one, while
        // runFinished comes once whatever the outcome.
        QCOMPARE(stepSpy.count(), 1);
        QCOMPARE(stepSpy.at(0).at(0).value<AgentStep>(), run.steps[0]);
        QCOMPARE(runSpy.count(), 1);
        QCOMPARE(runSpy.at(0).at(0).value<AgentRun>(), run);

        const QJsonObject json = jsonOf(onlyRunFile());
        QCOMPARE(json.value("status").toString(), QString("failed"));
        const QJsonArray steps = json.value("steps").toArray();
        QCOMPARE(steps[0]["error"].toString(), QString("quota exceeded"));
        QCOMPARE(steps[0]["output"].toObject().toVariantMap(), failure);
        QCOMPARE(steps[1]["status"].toString(), QString("pending"));
        // A time that was never set reads back as empty text.
        QCOMPARE(steps[1]["startedAt"].toString(), QString(""));
        QCOMPARE(steps[1]["finishedAt"].toString(), QString(""));
        QCOMPARE(json.value("finalOutput").toObject().toVariantMap(), Input);
        QCOMPARE(readRunFile(onlyRunFile()), run);
    }

    // The rows fix when a result counts as a failure: when the text form of its "_error" entry is
    // not empty. The number 7 fails with "7" and a single blank fails untrimmed, while a null or
    // empty value passes. The key is case-sensitive, so "_Error" is ordinary data.
    void errorConvention_data()
    {
        QTest::addColumn<QVariantMap>("result");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("no error entry") << QVariantMap {{"target", "1,2"}} << "ok" << "";
        QTest::newRow("empty text") << QVariantMap {{"_error", ""}, {"target", "1,2"}} << "ok" << "";
        QTest::newRow("null value") << QVariantMap {{"_error", QVariant()}} << "ok" << "";
        QTest::newRow("text") << QVariantMap {{"_error", "no reply"}} << "failed" << "no reply";
        QTest::newRow("number") << QVariantMap {{"_error", 7}} << "failed" << "7";
        QTest::newRow("blank text") << QVariantMap {{"_error", " "}} << "failed" << " ";
        QTest::newRow("error key in other case") << QVariantMap {{"_Error", "x"}} << "ok" << "";
    }

    void errorConvention()
    {
        QFETCH(QVariantMap, result);
        QFETCH(QString, status);
        QFETCH(QString, error);
        AgentRunner runner;
        QVector<QVariantMap> secondGiven;
        // The second step serves as a probe: it records a working map if the first step passed and
        // nothing if it failed.
        runner.start("describe", "brief", {answering("one", result), answering("two", {}, &secondGiven)}, Input);
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.steps[0].status, status);
        QCOMPARE(run.steps[0].error, error);
        QCOMPARE(run.steps[0].output, result);
        if (status == "ok") {
            // The whole result, an empty error entry included, goes on.
            QCOMPARE(run.status, QString("done"));
            // Comparing with a vector of one map checks both what the second step was given and
            // that it was called exactly once.
            QCOMPARE(secondGiven, QVector<QVariantMap> {merged(Input, result)});
            QCOMPARE(run.finalOutput, merged(Input, result));
        } else {
            QCOMPARE(run.status, QString("failed"));
            QVERIFY(secondGiven.isEmpty());
        }
    }

    // Each step gets the input plus the outputs of all steps before it, and a later value replaces
    // an earlier one. Here "shared" goes from "from the input" to "from step one" for the second
    // step, and ends as "from step two" in finalOutput.
    void laterStepsSeeEarlierOutput()
    {
        AgentRunner runner;
        QVector<QVariantMap> firstGiven;
        QVector<QVariantMap> secondGiven;
        const QVariantMap first {{"shared", "from step one"}, {"target", "1,2"}};
        const QVariantMap second {{"shared", "from step two"}, {"name", "Citrine"}};
        runner.start("describe", "brief", {answering("one", first, &firstGiven), answering("two", second, &secondGiven)},
                     Input);
        const QVariantMap afterFirst {{"description", "fresh citrus"}, {"shared", "from step one"}, {"target", "1,2"}};
        QCOMPARE(firstGiven, QVector<QVariantMap> {Input});
        QCOMPARE(secondGiven, QVector<QVariantMap> {afterFirst});
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.steps[0].input, Input);
        // The input kept in a step is the map its function received, not just the run's original
        // input.
        QCOMPARE(run.steps[1].input, afterFirst);
        QCOMPARE(run.finalOutput, merged(afterFirst, second));
    }

    // The file is saved before a step's function is called, so it shows the progress even if the
    // program stops inside the step. The second of three steps reads the file from within its
    // function to see that state.
    void fileShowsHowFarTheRunGot()
    {
        AgentRunner runner;
        AgentRun seenDuringSecond;
        AgentStepSpec second {"two", "m", [&](const QVariantMap &) {
                                  seenDuringSecond = readRunFile(onlyRunFile());
                                  return QVariantMap {{"b", "2"}};
                              }};
        runner.start("describe", "brief", {answering("one", {{"a", "1"}}), second, answering("three", {})}, Input);
        QCOMPARE(seenDuringSecond.id, runner.currentRun().id);
        QCOMPARE(seenDuringSecond.status, QString("running"));
        QVERIFY(seenDuringSecond.finishedAt.isNull());
        QCOMPARE(seenDuringSecond.steps[0].status, QString("ok"));
        QCOMPARE(seenDuringSecond.steps[0].output, QVariantMap({{"a", "1"}}));
        QCOMPARE(seenDuringSecond.steps[1].status, QString("running"));
        QVERIFY(seenDuringSecond.steps[1].startedAt.isValid());
        QVERIFY(seenDuringSecond.steps[1].finishedAt.isNull());
        // Step one's output is already part of the second step's input here, while finalOutput
        // below still holds the plain Input: it is not updated step by step.
        QCOMPARE(seenDuringSecond.steps[1].input, merged(Input, {{"a", "1"}}));
        QCOMPARE(seenDuringSecond.steps[2].status, QString("pending"));
        QCOMPARE(seenDuringSecond.finalOutput, Input);
        QCOMPARE(readRunFile(onlyRunFile()), runner.currentRun());
    }

    // A description with an empty function is handled as a failed step and not called. The runner
    // makes up an "_error" result for it, so output and error look as they would after an ordinary
    // failure.
    void stepWithoutFunction()
    {
        AgentRunner runner;
        QSignalSpy runSpy(&runner, &AgentRunner::runFinished);
        QVector<QVariantMap> thirdGiven;
        runner.start("describe", "brief",
                     {answering("one", {{"a", "1"}}), AgentStepSpec {"two", "m", {}},
                      answering("three", {}, &thirdGiven)},
                     Input);
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.status, QString("failed"));
        QCOMPARE(run.steps[0].status, QString("ok"));
        QCOMPARE(run.steps[1].status, QString("failed"));
        QCOMPARE(run.steps[1].error, QString("step has no function"));
        QCOMPARE(run.steps[1].output, QVariantMap({{"_error", "step has no function"}}));
        QCOMPARE(run.steps[2].status, QString("pending"));
        QVERIFY(thirdGiven.isEmpty());
        // Step one succeeded, yet its output is missing here: a failed run keeps the original
        // input in finalOutput, and a resume builds on that.
        QCOMPARE(run.finalOutput, Input);
        QCOMPARE(runSpy.count(), 1);
        QCOMPARE(readRunFile(onlyRunFile()), run);
    }

    // Resuming skips steps that are already "ok" and repeats the failed one. The working map is
    // rebuilt from the stored finalOutput and the stored outputs of the skipped steps.
    void resumeAfterAFailedStep()
    {
        QString id;
        {
            // The first runner is gone before the second is made, so the run can come only from
            // its file.
            AgentRunner first;
            first.start("describe", "brief",
                        {answering("one", {{"a", "from one"}, {"shared", "one"}}), answering("two", {{"_error", "x"}})},
                        Input);
            id = first.currentRun().id;
        }
        AgentRunner runner;
        QSignalSpy stepSpy(&runner, &AgentRunner::stepFinished);
        int firstCalls = 0;
        QVector<QVariantMap> secondGiven;
        // Returns an empty map, so if this step ran again its stored output would be lost as well
        // as the count being wrong.
        AgentStepSpec one {"one", "m", [&](const QVariantMap &) {
                               ++firstCalls;
                               return QVariantMap();
                           }};
        QVERIFY(runner.resume(id, {one, answering("two", {{"b", "from two"}}, &secondGiven)}));
        QCOMPARE(firstCalls, 0);
        const QVariantMap afterOne = merged(Input, {{"a", "from one"}, {"shared", "one"}});
        QCOMPARE(secondGiven, QVector<QVariantMap> {afterOne});
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.id, id);
        QCOMPARE(run.status, QString("done"));
        QCOMPARE(run.steps[1].status, QString("ok"));
        // The error "x" of the first attempt has to be gone once the step succeeds.
        QCOMPARE(run.steps[1].error, QString());
        QCOMPARE(run.steps[1].input, afterOne);
        QCOMPARE(run.finalOutput, merged(afterOne, {{"b", "from two"}}));
        // Skipped steps are not announced again; only the step that really ran emits stepFinished.
        QCOMPARE(stepSpy.count(), 1);
        QCOMPARE(stepSpy.at(0).at(0).value<AgentStep>().name, QString("two"));
        QCOMPARE(readRunFile(onlyRunFile()), run);
    }

    // A step stored as "running" was cut off, so it is run again from the beginning. Whatever it
    // left behind must not show through in the new attempt.
    void resumeAnInterruptedRun()
    {
        AgentRun stored = storedRun("11111111-2222-3333-4444-555555555555", "running");
        // Leftovers of the broken attempt. The step's function reads the file to check that output
        // and error were cleared before it was called, not merely overwritten afterwards.
        stored.steps[0].output = {{"stale", "x"}};
        stored.steps[0].error = "stale";
        stored.steps[0].startedAt = stored.startedAt;
        stored.steps[0].input = {{"kept", "until the step runs"}};
        QVERIFY(writeRunFile(stored));
        AgentRunner runner;
        QVector<QVariantMap> given;
        AgentRun seenBeforeTheStep;
        AgentStepSpec step {"describeToTarget", "ai/d2t", [&](const QVariantMap &working) {
                                given.append(working);
                                seenBeforeTheStep = readRunFile(onlyRunFile());
                                return QVariantMap {{"target", "5"}};
                            }};
        QVERIFY(runner.resume(stored.id, {step}));
        // The step receives the stored finalOutput, which is Input, and not the {"kept": ...} map
        // stored as its own input.
        QCOMPARE(given, QVector<QVariantMap> {Input});
        QCOMPARE(seenBeforeTheStep.status, QString("running"));
        QCOMPARE(seenBeforeTheStep.steps[0].status, QString("running"));
        QVERIFY(seenBeforeTheStep.steps[0].output.isEmpty());
        QVERIFY(seenBeforeTheStep.steps[0].error.isEmpty());
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.status, QString("done"));
        // A resumed run keeps its original start time, and its file stays at the same path instead
        // of a second one appearing.
        QCOMPARE(run.startedAt, stored.startedAt);
        QCOMPARE(run.steps[0].output, QVariantMap({{"target", "5"}}));
        QCOMPARE(run.steps[0].error, QString());
        QCOMPARE(onlyRunFile(), runFilePath(stored));
    }

    // The stored run has three steps but the resume describes two. Those two run, the third stays
    // "pending" and untouched, and the run still ends as "done".
    void resumeWithFewerDescriptions()
    {
        QString id;
        {
            AgentRunner first;
            first.start("describe", "brief",
                        {answering("one", {{"_error", "x"}}), answering("two", {}), answering("three", {})}, Input);
            id = first.currentRun().id;
        }
        AgentRunner runner;
        QVERIFY(runner.resume(id, {answering("one", {{"a", "1"}}), answering("two", {{"b", "2"}})}));
        const AgentRun &run = runner.currentRun();
        QCOMPARE(run.status, QString("done"));
        QCOMPARE(run.steps.size(), 3);
        QCOMPARE(run.steps[1].status, QString("ok"));
        QCOMPARE(run.steps[2].status, QString("pending"));
        QVERIFY(run.steps[2].startedAt.isNull());
        QCOMPARE(run.finalOutput, merged(Input, {{"a", "1"}, {"b", "2"}}));
    }

    void resumeUnknownId()
    {
        AgentRunner runner;
        runner.start("describe", "brief", {answering("one", {{"_error", "x"}})}, Input);
        // A copy and not a reference, because it is compared with currentRun() after the refused
        // calls.
        const AgentRun before = runner.currentRun();
        QSignalSpy runSpy(&runner, &AgentRunner::runFinished);
        QVERIFY(!runner.resume("99999999-9999-9999-9999-999999999999", {answering("one", {})}));
        // The id has to match in full: its first eight characters are not enough, and an empty id
        // matches nothing. A refusal for an unknown id leaves the current run and the file as they
        // were and emits no runFinished.
        QVERIFY(!runner.resume(before.id.left(8), {answering("one", {})}));
        QVERIFY(!runner.resume(QString(), {answering("one", {})}));
        QCOMPARE(runner.currentRun(), before);
        QCOMPARE(runSpy.count(), 0);
        QCOMPARE(readRunFile(onlyRunFile()), before);
    }

    // Both files are found by name but cannot be resumed. `currentId` is the id currentRun() shows
    // after the refusal: empty for bytes that are not JSON, but "other" for the readable file
    // whose id differs from its file name.
    void resumeRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("currentId");
        QTest::newRow("unreadable file") << QByteArray("damaged") << QString();
        QJsonObject json {{"version", 2}, {"id", "other"}, {"status", "failed"}};
        QTest::newRow("file of another run") << QJsonDocument(json).toJson() << QString("other");
    }

    void resumeRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, currentId);
        const QString id = "abcdef01-2345-6789-abcd-ef0123456789";
        const QString path = runs() + "2026-02-01/" + id + ".run";
        // The content is written as raw bytes and not through writeRunFile(), so the day folder
        // has to be made here.
        QVERIFY(QDir().mkpath(runs() + "2026-02-01"));
        writeBytes(path, content);
        AgentRunner runner;
        int calls = 0;
        QVERIFY(!runner.resume(id, {AgentStepSpec {"one", "m", [&](const QVariantMap &) {
                                                       ++calls;
                                                       return QVariantMap();
                                                   }}}));
        QCOMPARE(calls, 0);
        QCOMPARE(runner.currentRun().id, currentId);
        // A refused file must not be saved over, or a damaged run would lose what is left of it.
        QCOMPARE(fileBytes(path), content);
    }

    // A run counts as unfinished unless its status is exactly "done" or "abandoned". With the six
    // statuses the expected ids are those numbered 0, 1, 4 and 5; "Done" with a capital is not
    // recognised as finished.
    void unfinishedRunIds()
    {
        const QStringList statuses {"failed", "running", "done", "abandoned", "Done", "pending"};
        QStringList expected;
        for (int i = 0; i < statuses.size(); ++i) {
            // The index fills the eighth digit of the first group, so the ids sort in the order of
            // the loop, which is the order the result is compared in.
            const QString id = QString("0000000%1-0000-0000-0000-000000000000").arg(i);
            QVERIFY(writeRunFile(storedRun(id, statuses[i])));
            if (statuses[i] != "done" && statuses[i] != "abandoned")
                expected.append(id);
        }
        // A file that cannot be parsed is left out of the result and does not stop the others from
        // being listed.
        QVERIFY(QDir().mkpath(runs() + "2026-01-01"));
        writeBytes(runs() + "2026-01-01/broken.run", "{");
        QCOMPARE(AgentRunner::unfinishedRunIds(), expected);
    }

    // init() has removed the runs folder, so this covers a missing folder, which gives an empty
    // list.
    void unfinishedRunIdsWithoutRuns() { QCOMPARE(AgentRunner::unfinishedRunIds(), QStringList()); }

    // Queued connections copy the arguments into an event, which works only for registered types.
    // The test covers both the function-pointer and the string-based form of connect().
    void signalsReachAnotherThread()
    {
        QThread thread;
        // Declared after the thread so that it is destroyed before it, once the thread has been
        // stopped below.
        Receiver receiver;
        receiver.moveToThread(&thread);
        thread.start();
        AgentRunner runner;
        connect(&runner, &AgentRunner::stepFinished, &receiver, &Receiver::onStep, Qt::QueuedConnection);
        connect(&runner, &AgentRunner::runFinished, &receiver, &Receiver::onRun, Qt::QueuedConnection);
        // The string-based form needs the registered names.
        QVERIFY(connect(&runner, SIGNAL(runFinished(AgentRun)), &receiver, SLOT(onRun(AgentRun)),
                        Qt::QueuedConnection));
        runner.start("describe", "brief", {answering("one", {{"a", "1"}}), answering("two", {{"_error", "no"}})},
                     Input);
        auto received = [&] {
            // The lambda takes the lock for each poll, as the slots may be appending at that
            // moment.
            QMutexLocker lock(&receiver.mutex);
            return receiver.steps.size() + receiver.runs.size();
        };
        // Four deliveries are expected: two steps, and the single runFinished twice because it is
        // connected in both forms. QTRY_COMPARE keeps polling, since queued slots run some time
        // after start() has returned.
        QTRY_COMPARE(received(), 4);
        thread.quit();
        // Once the thread has ended no slot can run any more, so the vectors are read below
        // without the lock.
        QVERIFY(thread.wait(5000));
        QCOMPARE(receiver.steps.size(), 2);
        QCOMPARE(receiver.steps[0], runner.currentRun().steps[0]);
        QCOMPARE(receiver.steps[1].status, QString("failed"));
        QCOMPARE(receiver.runs.size(), 2);
        QCOMPARE(receiver.runs[0], runner.currentRun());
        QCOMPARE(receiver.runs[1], runner.currentRun());
        // Each slot must have run on the receiver's thread, not on the one that called start().
        for (QThread *used : receiver.threads)
            QCOMPARE(used, &thread);
    }
};

// Receiver and TestAgentRunner declare Q_OBJECT in a .cpp file, so the moc output included below
// is needed for their meta-objects to be defined.
BRELVIK_TEST_MAIN(TestAgentRunner)
#include "tst_agentrunner.moc"
