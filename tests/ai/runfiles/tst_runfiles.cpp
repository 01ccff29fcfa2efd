/*
 * Tests how agent runs are saved to and read back from files, in the JSON form that is written now
 * and in the older binary form that is still read. Sample runs come from finishedRun() and two
 * variants of it; tests either save them with writeRunFile() or place raw bytes with put(), then
 * compare what readRunFile() returns. initTestCase() points the data folder at a temporary one,
 * and init() empties its runs folder before each test and each data row, so no case sees another's
 * files. Damaged content has to come back as a default run, even under a memory limit.
 */
#include "DataDirectoryValue.h"
#include "AddressSpaceLimit.h"
#include "RunFiles.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using RunChange = std::function<void(AgentRun &)>;
// Lets the functions travel through test data columns, which hold their values by meta-type. The
// macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(RunChange)

namespace {

// Local time with milliseconds. The day folder "2026-03-04" and the time texts written out in the
// tests follow from this value, so changing it means changing them too.
const QDateTime Start(QDate(2026, 3, 4), QTime(10, 11, 12, 345));

// Leaves both times null and the error empty, which is also what a pending step looks like;
// callers set the times of steps that have run.
AgentStep step(const QString &name, const QString &status, const QVariantMap &input, const QVariantMap &output)
{
    AgentStep s;
    s.name = name;
    s.status = status;
    s.modelId = QStringLiteral("ai/d2t");
    s.input = input;
    s.output = output;
    return s;
}

// A finished two-step run holding only values that JSON keeps as they are.
AgentRun finishedRun()
{
    AgentRun run;
    run.id = QStringLiteral("3f2c9a4e-5b1d-4c7e-9a0f-1e2d3c4b5a69");
    run.kind = QStringLiteral("describe");
    run.userBrief = QStringLiteral("Bergamot, then a soft musk – « très » frais");
    run.status = QStringLiteral("done");
    run.startedAt = Start;
    // 10:11:12.345 plus 4321 ms is 10:11:16.666, the finish time that jsonMembers() expects as
    // text.
    run.finishedAt = Start.addMSecs(4321);
    const QVariantMap input {{"description", "fresh citrus"}, {"variants", QStringList {"Male", "Unisex"}}};
    const QVariantMap first {{"target", "0,0,12.5"}, {"ok", true}, {"nested", QVariantMap {{"deep", 0.25}}}};
    AgentStep one = step("describeToTarget", "ok", input, first);
    one.startedAt = Start.addMSecs(5);
    one.finishedAt = Start.addMSecs(2000);
    // The second step receives the first step's input and output merged, and finalOutput below
    // adds the second step's own results to that. The payload thus grows from step to step.
    QVariantMap second = input;
    second.insert(first);
    AgentStep two = step("check", "ok", second, {{"score", 7.5}, {"empty", QVariantList()}});
    two.startedAt = Start.addMSecs(2001);
    two.finishedAt = Start.addMSecs(4300);
    run.steps = {one, two};
    run.finalOutput = second;
    run.finalOutput.insert("score", 7.5);
    run.finalOutput.insert("empty", QVariantList());
    return run;
}

// What an interrupted run looks like: running, one step started, one pending.
AgentRun interruptedRun()
{
    AgentRun run = finishedRun();
    run.status = QStringLiteral("running");
    run.finishedAt = QDateTime();
    run.steps[0].status = QStringLiteral("running");
    run.steps[0].finishedAt = QDateTime();
    run.steps[0].output.clear();
    run.steps[1] = step("check", "pending", {}, {});
    // No step has completed, so the output so far is still what the first step was given.
    run.finalOutput = run.steps[0].input;
    return run;
}

// The first step failed, so the second stays pending. The error text is stored twice, in the
// step's error field and under "_error" in its output, and jsonMembers() looks for both. Unlike an
// interrupted run, this one keeps its finish times.
AgentRun failedRun()
{
    AgentRun run = finishedRun();
    run.status = QStringLiteral("failed");
    run.steps[0].status = QStringLiteral("failed");
    run.steps[0].error = QStringLiteral("Anthropic: HTTP 529 overloaded");
    run.steps[0].output = {{"_error", run.steps[0].error}};
    run.steps[1] = step("check", "pending", {}, {});
    run.finalOutput = run.steps[0].input;
    return run;
}

// The binary form by hand, so that tests can announce another step count
// than the steps that follow.
QByteArray binaryForm(const AgentRun &run, qint32 announcedSteps, qint32 magic = 0x41475254, qint32 version = 1,
                      bool withTail = true)
{
    // The fields go out in the order the reader takes them: magic, version, four texts, step
    // count, the steps, then final output and both times. The stream version is fixed because it
    // decides how Qt lays out variants and times.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_12);
    out << magic << version << run.id << run.kind << run.userBrief << run.status << announcedSteps;
    for (const AgentStep &s : run.steps)
        out << s;
    // Without the tail the bytes end right after the last step, so a reader that wants one more
    // step meets the end of the data and not bytes it could misread.
    if (withTail)
        out << run.finalOutput << run.startedAt << run.finishedAt;
    return bytes;
}

// A binary run file whose first step's input map holds, under "x", the
// variant written by `writeValue`, and nothing after it.
QByteArray binaryWithInputValue(const std::function<void(QDataStream &)> &writeValue)
{
    // After the usual header with one step announced come the step's name, status and model, then
    // the input map with an entry count of 1 and the key. writeValue has to supply a complete
    // variant head itself: type id as quint32, null flag as qint8, then the payload.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_12);
    out << qint32(0x41475254) << qint32(1) << QString("id") << QString("describe") << QString("brief")
        << QString("running") << qint32(1) << QString("step") << QString("running") << QString("model")
        << quint32(1) << QString("x");
    writeValue(out);
    return bytes;
}

// Content that does not parse gives an empty object, in which each member looked up is missing.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

} // namespace

class TestRunFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;

    // Ends in a slash, so relative paths can be appended directly. It is built from the temporary
    // folder and not from runsDirectory(), which foldersFollowTheDataFolder() checks against it.
    QString runs() const { return m_data.path() + "/runs/"; }

    // Makes missing folders on the way and returns the full path, or a null string if the file
    // could not be opened or written whole. Tests check for that so a failed setup does not look
    // like a failed read.
    QString put(const QString &relative, const QByteArray &bytes)
    {
        const QString path = runs() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Has to happen before any run is saved, or files would land in the real data folder.
        useDataDirectory(m_data.path());
    }

    // Qt Test calls this before every row, after the _data() function has run. Files that a
    // _data() function writes are therefore gone by the time its rows are tested.
    void init() { QDir(runs()).removeRecursively(); }

    // The path is built from the day the run started and its id, so both have to stay the same for
    // a later save to find the same file.
    void foldersFollowTheDataFolder()
    {
        QCOMPARE(runsDirectory(), m_data.path() + "/runs/");
        const AgentRun run = finishedRun();
        QCOMPARE(runFilePath(run), runs() + "2026-03-04/" + run.id + ".run");
    }

    // Each row changes one thing in a copy of finishedRun(), so a field left out of the comparison
    // fails under its own name.
    void equality_data()
    {
        QTest::addColumn<RunChange>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("copy") << RunChange([](AgentRun &) {}) << true;
        // QDateTime compares instants, so the same moment expressed in UTC has to leave the runs
        // equal.
        QTest::newRow("same instant in UTC") << RunChange([](AgentRun &r) { r.startedAt = r.startedAt.toUTC(); })
                                             << true;
        QTest::newRow("id") << RunChange([](AgentRun &r) { r.id[0] = 'e'; }) << false;
        QTest::newRow("kind") << RunChange([](AgentRun &r) { r.kind = "compose"; }) << false;
        QTest::newRow("brief") << RunChange([](AgentRun &r) { r.userBrief += ' '; }) << false;
        QTest::newRow("status") << RunChange([](AgentRun &r) { r.status = "failed"; }) << false;
        QTest::newRow("final output value") << RunChange([](AgentRun &r) { r.finalOutput["score"] = 7.6; })
                                            << false;
        QTest::newRow("final output key") << RunChange([](AgentRun &r) { r.finalOutput.remove("empty"); }) << false;
        QTest::newRow("started") << RunChange([](AgentRun &r) { r.startedAt = r.startedAt.addMSecs(1); }) << false;
        QTest::newRow("finished") << RunChange([](AgentRun &r) { r.finishedAt = QDateTime(); }) << false;
        QTest::newRow("one step fewer") << RunChange([](AgentRun &r) { r.steps.removeLast(); }) << false;
        // The same two steps in another order make a different run.
        QTest::newRow("steps swapped") << RunChange([](AgentRun &r) { std::swap(r.steps[0], r.steps[1]); })
                                       << false;
        QTest::newRow("step name") << RunChange([](AgentRun &r) { r.steps[1].name = "Check"; }) << false;
        QTest::newRow("step status") << RunChange([](AgentRun &r) { r.steps[1].status = "failed"; }) << false;
        QTest::newRow("step model") << RunChange([](AgentRun &r) { r.steps[1].modelId.clear(); }) << false;
        QTest::newRow("step input") << RunChange([](AgentRun &r) { r.steps[0].input["description"] = "warm"; })
                                    << false;
        QTest::newRow("step output nested")
            << RunChange([](AgentRun &r) { r.steps[0].output["nested"] = QVariantMap {{"deep", 0.5}}; }) << false;
        QTest::newRow("step started") << RunChange([](AgentRun &r) { r.steps[0].startedAt = QDateTime(); })
                                      << false;
        QTest::newRow("step finished")
            << RunChange([](AgentRun &r) { r.steps[0].finishedAt = r.steps[0].finishedAt.addSecs(1); }) << false;
        QTest::newRow("step error") << RunChange([](AgentRun &r) { r.steps[1].error = "x"; }) << false;
    }

    // Both operators are checked, with the operands the other way round for the second, so they
    // cannot disagree. Two default runs have to be equal as well, since the tests for damaged
    // files compare against one.
    void equality()
    {
        QFETCH(RunChange, change);
        QFETCH(bool, equal);
        const AgentRun original = finishedRun();
        AgentRun changed = original;
        change(changed);
        QCOMPARE(changed == original, equal);
        QCOMPARE(original != changed, !equal);
        QVERIFY(AgentRun() == AgentRun());
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<AgentRun>("run");
        QTest::newRow("finished") << finishedRun();
        QTest::newRow("interrupted") << interruptedRun();
        QTest::newRow("failed") << failedRun();
        // An id is the least a run needs, because a run without one is refused. Having no start
        // time, this one is filed under the current day.
        AgentRun bare;
        bare.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
        QTest::newRow("nothing but an id") << bare;
    }

    void jsonRoundTrip()
    {
        QFETCH(AgentRun, run);
        QVERIFY(writeRunFile(run));
        const AgentRun read = readRunFile(runFilePath(run));
        QCOMPARE(read, run);
        for (int i = 0; i < run.steps.size(); ++i) {
            // isNull() is true only when date and time are both null, which is stricter than being
            // invalid. An empty text in the file has to give back exactly that.
            QCOMPARE(read.steps[i].startedAt.isNull(), run.steps[i].startedAt.isNull());
            QCOMPARE(read.steps[i].finishedAt.isNull(), run.steps[i].finishedAt.isNull());
        }
    }

    // Fixes the names and JSON types of the members, which a round trip alone would not notice if
    // writer and reader changed together. The failed run is used because it has a step with an
    // error and one without.
    void jsonMembers()
    {
        const AgentRun run = failedRun();
        QVERIFY(writeRunFile(run));
        const QString path = runFilePath(run);
        QVERIFY(fileBytes(path).contains("\n    \"")); // indented
        const QJsonObject json = jsonOf(path);
        QCOMPARE(json.value("$schema").toString(), QString("brelvik/agent-run"));
        // The version has to be a number and not a text, since unreadable_data() lists a version
        // of "2" as unreadable.
        QVERIFY(json.value("version").isDouble());
        QCOMPARE(json.value("version").toDouble(), 2.0);
        QCOMPARE(json.value("id").toString(), run.id);
        QCOMPARE(json.value("kind").toString(), QString("describe"));
        QCOMPARE(json.value("userBrief").toString(), run.userBrief);
        QCOMPARE(json.value("status").toString(), QString("failed"));
        // Local times are written without an offset, always with three digits of milliseconds
        // here.
        QCOMPARE(json.value("startedAt").toString(), QString("2026-03-04T10:11:12.345"));
        QCOMPARE(json.value("finishedAt").toString(), QString("2026-03-04T10:11:16.666"));
        QCOMPARE(json.value("finalOutput").toObject().value("description").toString(), QString("fresh citrus"));
        const QJsonArray steps = json.value("steps").toArray();
        QCOMPARE(steps.size(), 2);
        const QJsonObject failed = steps[0].toObject();
        QCOMPARE(failed.value("name").toString(), QString("describeToTarget"));
        QCOMPARE(failed.value("modelId").toString(), QString("ai/d2t"));
        QCOMPARE(failed.value("startedAt").toString(), QString("2026-03-04T10:11:12.350"));
        QCOMPARE(failed.value("error").toString(), run.steps[0].error);
        QCOMPARE(failed.value("output").toObject().value("_error").toString(), run.steps[0].error);
        QCOMPARE(failed.value("input").toObject().value("variants").toArray(), QJsonArray({"Male", "Unisex"}));
        const QJsonObject pending = steps[1].toObject();
        QCOMPARE(pending.value("status").toString(), QString("pending"));
        // toString() also gives an empty text for a missing member, so this check is what shows
        // that the member is present.
        QVERIFY(pending.value("startedAt").isString());
        QCOMPARE(pending.value("startedAt").toString(), QString());
        QCOMPARE(pending.value("finishedAt").toString(), QString());
        // An empty error is left out altogether, while empty times, input and output are still
        // written.
        QVERIFY(!pending.contains("error"));
        QVERIFY(pending.value("input").isObject());
        QVERIFY(pending.value("output").isObject());
    }

    // Shows the same for the run itself: a finish time that is not known yet is an empty text in
    // the file and null after reading.
    void runningRunHasEmptyFinishTime()
    {
        const AgentRun run = interruptedRun();
        QVERIFY(writeRunFile(run));
        const QJsonObject json = jsonOf(runFilePath(run));
        QVERIFY(json.value("finishedAt").isString());
        QCOMPARE(json.value("finishedAt").toString(), QString());
        QVERIFY(readRunFile(runFilePath(run)).finishedAt.isNull());
    }

    void numbersComeBackAsDoubles()
    {
        AgentRun run = finishedRun();
        // JSON knows only one kind of number, so integers return as doubles at every depth: 3
        // becomes 3.0. The value 2 to the power of 40 is below 2 to the power of 53 and so
        // survives exactly.
        run.steps[0].output = {{"count", 3},
                               {"list", QVariantList {1, "two"}},
                               {"map", QVariantMap {{"big", qlonglong(1) << 40}}},
                               {"nothing", QVariant()}};
        QVERIFY(writeRunFile(run));
        const AgentRun read = readRunFile(runFilePath(run));
        const QVariant count = read.steps[0].output.value("count");
        QCOMPARE(count.userType(), int(QMetaType::Double));
        QCOMPARE(count.toDouble(), 3.0);
        const QVariantList list = read.steps[0].output.value("list").toList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].userType(), int(QMetaType::Double));
        QCOMPARE(list[1].toString(), QString("two"));
        const QVariant big = read.steps[0].output.value("map").toMap().value("big");
        QCOMPARE(big.userType(), int(QMetaType::Double));
        QCOMPARE(big.toDouble(), double(qlonglong(1) << 40));
        // An invalid variant is written as null and reads back as a null value.
        QVERIFY(read.steps[0].output.contains("nothing"));
        QVERIFY(read.steps[0].output.value("nothing").isNull());
    }

    // Both runs share id and start time and therefore one path, so the second save has to replace
    // the first.
    void savedAgainReplacesTheFile()
    {
        AgentRun run = interruptedRun();
        QVERIFY(writeRunFile(run));
        run = finishedRun();
        QVERIFY(writeRunFile(run));
        QCOMPARE(readRunFile(runFilePath(run)), finishedRun());
        // Hidden files are included in the listing, so a temporary file left over from saving
        // would be noticed too.
        QCOMPARE(QDir(runs() + "2026-03-04").entryList(QDir::Files | QDir::Hidden), QStringList {run.id + ".run"});
    }

    void dayFolder_data()
    {
        QTest::addColumn<QDateTime>("startedAt");
        QTest::addColumn<QDate>("day");
        // Read once, so that both rows work from the same day.
        const QDate today = QDate::currentDate();
        QTest::newRow("not started: today") << QDateTime() << today;
        // The run ends on a later day than it started, yet it has to stay in the folder of its
        // first day.
        QTest::newRow("yesterday at 23:59") << QDateTime(today.addDays(-1), QTime(23, 59, 0)) << today.addDays(-1);
    }

    void dayFolder()
    {
        QFETCH(QDateTime, startedAt);
        QFETCH(QDate, day);
        AgentRun run = interruptedRun();
        run.startedAt = startedAt;
        const QString expected = runs() + day.toString("yyyy-MM-dd") + "/" + run.id + ".run";
        QCOMPARE(runFilePath(run), expected);
        QVERIFY(writeRunFile(run));
        QVERIFY(QFileInfo(expected).isFile());
        // Saved again after the run ended (whenever that is): the same file.
        run.status = "done";
        run.finishedAt = QDateTime::currentDateTime();
        QVERIFY(writeRunFile(run));
        // Exactly one path may be listed; a second one would mean that the later save had gone to
        // another folder.
        QCOMPARE(listRunFiles(), QStringList {expected});
        QCOMPARE(readRunFile(expected).status, QString("done"));
    }

    void idThatCannotNameAFile_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("parent folder") << QString("..");
        // From the day folder, two steps up lead out of the runs folder into the data folder,
        // which is where the test looks for escaped.run.
        QTest::newRow("climbs out") << QString("../../escaped");
        QTest::newRow("sub-folder") << QString("a/b");
        // Refused although a backslash is an ordinary character in a Linux file name, because on
        // Windows it separates folders.
        QTest::newRow("backslash") << QString("a\\b");
    }

    void idThatCannotNameAFile()
    {
        QFETCH(QString, id);
        AgentRun run = finishedRun();
        run.id = id;
        // The save has to report failure, and the checks after it make sure that nothing was
        // written before the id was turned down.
        QVERIFY(!writeRunFile(run));
        QVERIFY(!QFileInfo::exists(m_data.path() + "/escaped.run"));
        QVERIFY(!QFileInfo::exists(runs() + "escaped.run"));
        QCOMPARE(listRunFiles(), QStringList());
    }

    void unwritableFolder()
    {
        // A file where the day folder should be.
        QVERIFY(!put("2026-03-04", "not a folder").isEmpty());
        QVERIFY(!writeRunFile(finishedRun()));
    }

    // JSON that is valid but not as the writer would form it. A member with the wrong type or a
    // malformed time counts as absent, while the rest of the run is still read.
    void jsonMemberForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<AgentRun>("expected");
        AgentRun plain;
        plain.id = "i";
        plain.status = "done";
        QTest::newRow("another schema")
            << QByteArray(R"({"$schema":"someone/else","version":2,"id":"i","status":"done"})") << plain;
        // The number 2.0 is the same as 2 in JSON, so the version is accepted. A number for kind,
        // an object for steps and an array for finalOutput all leave the defaults in place.
        QTest::newRow("no schema, members of other types")
            << QByteArray(R"({"version":2.0,"id":"i","status":"done","kind":7,"steps":{},"finalOutput":[1]})")
            << plain;
        // A time without an offset is local time, and one ending in Z is UTC.
        AgentRun times = plain;
        times.startedAt = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
        times.finishedAt = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 500), Qt::UTC);
        QTest::newRow("times without milliseconds and in UTC")
            << QByteArray(R"({"version":2,"id":"i","status":"done","startedAt":"2026-03-04T10:11:12",)"
                          R"("finishedAt":"2026-03-04T10:11:12.500Z"})")
            << times;
        QTest::newRow("malformed times")
            << QByteArray(R"({"version":2,"id":"i","status":"done","startedAt":"yesterday","finishedAt":12})")
            << plain;
        // The first time has a month 13, and the second a year of ten digits that is too large for
        // a 32-bit integer.
        QTest::newRow("malformed expanded years")
            << QByteArray(R"({"version":2,"id":"i","status":"done","startedAt":"+12026-13-04T10:11:12.000",)"
                          R"("finishedAt":"+9999999999-03-04T10:11:12.000"})")
            << plain;
        // Years that a time cannot hold must not come back as some other year.
        QTest::newRow("expanded years beyond any time")
            << QByteArray(R"({"version":2,"id":"i","status":"done","startedAt":"+999999999-01-01T00:00:00.000",)"
                          R"("finishedAt":"-300000000-01-01T00:00:00.000"})")
            << plain;
        AgentRun expanded = plain;
        expanded.startedAt = QDateTime(QDate(12026, 2, 29), QTime(10, 11, 12));
        QTest::newRow("an expanded year without milliseconds")
            << QByteArray(R"({"version":2,"id":"i","status":"done","startedAt":"+12026-02-29T10:11:12",)"
                          R"("finishedAt":"-0001-02-30T10:11:12"})")
            << expanded;
        AgentRun odd = plain;
        // The number 5 in the array becomes a default step and is not skipped, so the step after
        // it keeps its index. That step's input is a text and therefore reads as an empty map.
        odd.steps = {AgentStep(), step("b", "ok", {}, {{"k", "v"}})};
        // step() fills in a model, but the JSON below has none.
        odd.steps[1].modelId.clear();
        QTest::newRow("a step that is no object")
            << QByteArray(R"({"version":2,"id":"i","status":"done","steps":[5,)"
                          R"({"name":"b","status":"ok","input":"x","output":{"k":"v"}}]})")
            << odd;
    }

    // The file is read by the path it is given, so it does not matter that its name and folder do
    // not follow from the run's own start time.
    void jsonMemberForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(AgentRun, expected);
        const QString path = put("2026-03-04/i.run", json);
        QCOMPARE(readRunFile(path), expected);
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("content");
        AgentRun run = finishedRun();
        // Starts from a file that writeRunFile() produced, so in the next rows the version is the
        // only thing wrong with it.
        QJsonObject json = QJsonDocument::fromJson([&] {
                               writeRunFile(run);
                               return fileBytes(runFilePath(run));
                           }())
                               .object();
        QVERIFY(!json.isEmpty());
        json["version"] = 1;
        QTest::newRow("version 1") << QJsonDocument(json).toJson();
        json["version"] = "2";
        QTest::newRow("version 2 as a text") << QJsonDocument(json).toJson();
        json["version"] = 3;
        QTest::newRow("version 3") << QJsonDocument(json).toJson();
        json.remove("version");
        QTest::newRow("no version") << QJsonDocument(json).toJson();
        QTest::newRow("array") << QByteArray(R"([{"version":2,"id":"i"}])");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("an agent run, honestly");
        QTest::newRow("truncated JSON") << QJsonDocument(json).toJson().left(40);
        QTest::newRow("magic alone") << QByteArray("AGRT");
        // The last byte of the magic is one too low, and the rest is well formed.
        QTest::newRow("wrong magic") << binaryForm(run, run.steps.size(), 0x41475253);
        QTest::newRow("binary version 2") << binaryForm(run, run.steps.size(), 0x41475254, 2);
        // After the two real steps the reader takes the tail for a third one. The row without a
        // tail runs out of data at that point instead.
        QTest::newRow("five steps announced, two present") << binaryForm(run, 5);
        QTest::newRow("five steps announced, file ends after two") << binaryForm(run, 5, 0x41475254, 1, false);
        // The count is the largest qint32. Reserving room for that many steps before reading them
        // would already fail.
        QTest::newRow("largest step count") << binaryForm(run, 0x7fffffff);
        // The finish time of the run is written last, so it is the field cut short.
        QTest::newRow("truncated binary") << binaryForm(run, 2).chopped(3);
        // The announced count is all there is apart from four more bytes, so the reader has to
        // find out from the data, not from the count, how much it can hold.
        QTest::newRow("list announcing 2^31 - 1 entries") << binaryWithInputValue([](QDataStream &out) {
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0x7fffffff) << quint32(0);
        });
        QTest::newRow("string list announcing 2^31 - 2 entries") << binaryWithInputValue([](QDataStream &out) {
            out << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x7ffffffe) << QString("one");
        });
        QTest::newRow("map announcing 2^32 - 1 entries") << binaryWithInputValue([](QDataStream &out) {
            out << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(0xffffffff) << QString("k");
        });
        // A type of its own is stored with its name after the null flag, and Qt would look up that
        // name to read the value. Such a value makes the whole file unreadable.
        QTest::newRow("a type of its own") << binaryWithInputValue([](QDataStream &out) {
            out << quint32(QMetaType::User) << qint8(0) << QByteArray("AgentRun") << quint32(0);
        });
        // Each level takes 9 bytes, 4 for the type, 1 for the null flag and 4 for a count of one,
        // so about 1.8 MB describe 200000 nested lists. Reading them with one nested call per
        // level could exhaust the stack.
        QTest::newRow("lists nested far too deep") << binaryWithInputValue([](QDataStream &out) {
            for (int i = 0; i < 200000; ++i)
                out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
            out << quint32(QMetaType::Int) << qint8(0) << qint32(1);
        });
    }

    void unreadable()
    {
        QFETCH(QByteArray, content);
        const QString path = put("2026-03-04/damaged.run", content);
        QVERIFY(!path.isEmpty());
        // 256 MiB. Even at one byte per entry, 2^31 - 1 entries would take almost 2 GiB, so a
        // reader that trusts an announced count runs into the limit.
        AddressSpaceLimit limit(256 * 1024 * 1024);
        // If the limit were not in force, a huge allocation might succeed unnoticed and the row
        // would prove nothing.
        QVERIFY(limit.isActive());
        const AgentRun read = readRunFile(path);
        // An empty id is how a caller can tell that nothing was read, since a run with an empty id
        // cannot be saved.
        QVERIFY(read.id.isEmpty());
        QCOMPARE(read, AgentRun());
    }

    // A missing file and a null path give the same default run as a damaged file.
    void missingFile()
    {
        QCOMPARE(readRunFile(runs() + "2026-03-04/none.run"), AgentRun());
        QCOMPARE(readRunFile(QString()), AgentRun());
    }

    void binaryReadsBack_data()
    {
        QTest::addColumn<AgentRun>("run");
        AgentRun typed = finishedRun();
        // The binary form keeps every variant type, unlike JSON.
        typed.steps[0].output.insert("count", 3);
        typed.steps[0].output.insert("big", qlonglong(1) << 40);
        typed.steps[0].output.insert("when", QDate(2026, 1, 2));
        // The length is passed because the bytes begin with a zero, at which a plain C string
        // would end.
        typed.steps[0].output.insert("bytes", QByteArray("\x00\x01", 2));
        typed.steps[0].output.insert("list", QVariantList {1, "two", QVariantMap {{"three", 3.0}}});
        typed.steps[0].output.insert("hash", QVariantHash {{"h", true}});
        typed.steps[1].input.insert("words", QStringList {"citrus", ""});
        QTest::newRow("all kinds of values") << typed;
        QTest::newRow("interrupted") << interruptedRun();
        AgentRun noSteps = finishedRun();
        noSteps.steps.clear();
        QTest::newRow("no steps") << noSteps;
    }

    void binaryReadsBack()
    {
        QFETCH(AgentRun, run);
        const QString path = put("2026-03-04/" + run.id + ".run", binaryRunFile(run));
        // Four letters of magic, then version 1 as a big-endian 32-bit number. The length is given
        // because the literal contains zero bytes.
        QVERIFY(binaryRunFile(run).startsWith(QByteArray("AGRT\x00\x00\x00\x01", 8)));
        const AgentRun read = readRunFile(path);
        QCOMPARE(read, run);
        // Only the first row has a "count". It has to come back as an int here, where
        // numbersComeBackAsDoubles() expects a double from JSON.
        if (run.steps.size() > 0 && run.steps[0].output.contains("count")) {
            QCOMPARE(read.steps[0].output.value("count").userType(), int(QMetaType::Int));
            QCOMPARE(read.steps[0].output.value("hash").userType(), int(QMetaType::QVariantHash));
        }
    }

    // A run file of version 1 may hold any valid date; rewritten as
    // version 2 it reads back the same, however far its year lies.
    void farDatesSurviveTheRewrite_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text"); // "startedAt" in the rewritten file
        // Years beyond 9999 are written with a sign and as many digits as they need.
        QTest::newRow("year 10000") << QDate(10000, 3, 4) << "+10000-03-04T10:11:12.345";
        QTest::newRow("year 275760") << QDate(275760, 9, 13) << "+275760-09-13T10:11:12.345";
        // QDate has no year 0 and calls 1 BC year -1, while the text counts 1 BC as year 0. Years
        // before 1 therefore shift by one: -1 becomes +0000 and -501 becomes -0500.
        QTest::newRow("year 1 BC") << QDate(-1, 3, 4) << "+0000-03-04T10:11:12.345";
        QTest::newRow("year 501 BC") << QDate(-501, 12, 31) << "-0500-12-31T10:11:12.345";
        QTest::newRow("year 1") << QDate(1, 1, 1) << "0001-01-01T10:11:12.345";
        // The last year written with four digits and no sign. The finish time one day later
        // already falls in the year 10000, so this row covers both forms.
        QTest::newRow("year 9999") << QDate(9999, 12, 31) << "9999-12-31T10:11:12.345";
    }

    void farDatesSurviveTheRewrite()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        AgentRun run = finishedRun();
        const QTime clock(10, 11, 12, 345);
        run.startedAt = QDateTime(day, clock);
        run.finishedAt = QDateTime(day.addDays(1), clock);
        run.steps[0].startedAt = QDateTime(day, clock);
        // In the row for year 1 this is 31 December of 1 BC, so the step back has to cross the
        // missing year 0.
        run.steps[1].finishedAt = QDateTime(day.addDays(-1), clock);
        // Kept in a folder of its own, apart from the day folders, so the rewritten file does not
        // replace the old one.
        const QString old = put("old/" + run.id + ".run", binaryRunFile(run));
        const AgentRun read = readRunFile(old);
        QCOMPARE(read, run);

        QVERIFY(writeRunFile(read));
        const QString rewritten = runFilePath(read);
        QCOMPARE(jsonOf(rewritten).value("startedAt").toString(), text);
        const AgentRun again = readRunFile(rewritten);
        QCOMPARE(again, run);
        // Saving the run that was just read has to give the same bytes, so repeated reading and
        // saving changes nothing further.
        const QByteArray first = fileBytes(rewritten);
        QVERIFY(writeRunFile(again));
        QCOMPARE(fileBytes(rewritten), first);
    }

    void streamFormStopsAtTheFirstDamagedStep()
    {
        const AgentRun run = finishedRun();
        // Five steps are announced, two follow, and there is no tail.
        const QByteArray bytes = binaryForm(run, 5, 0x41475254, 1, false);
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_12);
        qint32 magic = 0;
        qint32 version = 0;
        AgentRun read;
        // The stream operator starts at the id, so the caller has to take magic and version off
        // first. Four steps are put in beforehand to show that old ones do not survive.
        read.steps = run.steps + run.steps; // emptied first
        in >> magic >> version >> read;
        // The stream reports the damage but leaves what it has read so far in the run.
        // readRunFile() is stricter and returns a default run for the same bytes.
        QVERIFY(in.status() != QDataStream::Ok);
        QCOMPARE(read.id, run.id);
        // The file ends where the third step should begin.
        QCOMPARE(read.steps.size(), 2);
        QCOMPARE(read.steps, run.steps);
    }

    void listsRunFilesAtAnyDepth()
    {
        // The order matters: paths are sorted with capitals before small letters, so C.RUN comes
        // ahead of a.run. The extension itself is matched in any case.
        const QStringList expected {
            put("2026-01-01/C.RUN", "x"),
            put("2026-01-01/a.run", "x"),
            put("2026-01-02/b.Run", "x"),
            put("x/y/z/deep.run", "x"),
        };
        // put() returns a null string on failure, which must not pass for an expected path.
        QVERIFY(!expected.contains(QString()));
        // Hidden files, files in hidden folders, other extensions and a folder that is merely
        // named like a run file all have to be left out.
        put("2026-01-01/.hidden.run", "x");
        put(".hidden/inside.run", "x");
        put("2026-01-01/notes.txt", "x");
        put("2026-01-01/a.run.bak", "x");
        put("last_compose.json", "{}");
        QVERIFY(QDir().mkpath(runs() + "2026-01-01/folder.run"));
        QCOMPARE(listRunFiles(), expected);
    }

    // init() has removed the folder. Listing has to give an empty result and must not create the
    // folder as a side effect.
    void missingRunsFolder()
    {
        QVERIFY(!QFileInfo::exists(runs()));
        QCOMPARE(listRunFiles(), QStringList());
        QVERIFY(!QFileInfo::exists(runs()));
    }
};

BRELVIK_TEST_MAIN(TestRunFiles)
#include "tst_runfiles.moc"
