/*
 * Checks how a composition chains two services, brief to target and target to formula, and which
 * run record it leaves on disk. The fakes return fixed answers and note their input, so a test can
 * tell whether a service was reached and with what. With a runner, a failed description ends the
 * run before the engine is called; without one nothing is stored and the engine is called even
 * after a provider error. The engine object is shared by all tests, so init() resets it and
 * removes the stored runs.
 */
#include "AgentRunner.h"
#include "DataDirectoryValue.h"
#include "MLCompose.h"
#include "RawMaterial.h"
#include "RunFiles.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Brief = "warm summer evening, lavender and salt-skin";
const QString TargetText = "C=20 F=15 R=10 V=25 W=15 X=15";

// Answers one fixed result and counts the briefs it was given.
class FakeD2T : public IDescriptionToTarget
{
public:
    // With an error text the answer holds only the prompt and that error. Its target then stays
    // the default one, which withoutRunnerNothingIsRecorded() expects to see at the engine.
    explicit FakeD2T(const QString &error = QString())
    {
        if (error.isEmpty()) {
            answer.target = Odosets::fromString(TargetText, false);
            answer.sex = "Female";
            answer.family = "Floral";
            answer.name = "Salt Lavender";
            answer.prompt = "the prompt";
            answer.rawResponse = "{\"target\":\"...\"}";
        } else {
            answer.prompt = "the prompt";
            answer.providerError = error;
        }
    }
    Result describe(const QString &brief) override
    {
        briefs.append(brief);
        return answer;
    }
    // The composition is expected to go through describe(). This overload only counts, so that a
    // test can require 0 calls.
    Result describeFromPrompt(const QString &) override
    {
        ++promptCalls;
        return answer;
    }

    Result answer;
    QStringList briefs;
    int promptCalls = 0;
};

// Returns five materials and notes what it was asked.
class FakeSynthesis : public IFormulaSynthesis
{
public:
    FormulaValues solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                 const Constraints &constraints) override
    {
        ++calls;
        lastTarget = target;
        lastMaterialCount = materials.size();
        lastDescriptors = constraints.descriptors;
        return formula;
    }

    void reset()
    {
        // The formula is cleared too, so a test that expects amounts has to set them after init()
        // has run.
        formula.clear();
        calls = 0;
        lastTarget = Odosets();
        // -1 tells "never called" apart from a call with an empty material list, which would note
        // 0.
        lastMaterialCount = -1;
        lastDescriptors.clear();
    }

    FormulaValues formula;
    int calls = 0;
    Odosets lastTarget;
    int lastMaterialCount = -1;
    QString lastDescriptors;
};

// Gives keys 1 to 5 the amounts 10, 20, 30, 40 and 50. The values differ, so a swapped or lost
// entry shows up in a comparison.
FormulaValues fiveAmounts()
{
    FormulaValues values;
    for (quint64 key = 1; key <= 5; ++key)
        values.insert(key, 10.0 * double(key));
    return values;
}

} // namespace

class TestMLCompose : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    FakeSynthesis m_engine;

    // Reads the run back from disk rather than from the runner, so the tests see what was really
    // saved. With no file or more than one it returns a default run, since it could not tell which
    // file belongs to the test.
    static AgentRun storedRun()
    {
        const QStringList files = listRunFiles();
        return files.size() == 1 ? readRunFile(files.first()) : AgentRun();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        useDataDirectory(m_data.path());
    }

    void init()
    {
        // Files left by an earlier test would make storedRun() find more than one run and return
        // an empty record.
        QDir(runsDirectory()).removeRecursively();
        m_engine.reset();
    }

    void recordedComposition()
    {
        FakeD2T d2t;
        m_engine.formula = fiveAmounts();
        AgentRunner runner;
        // Two default materials are enough, because the fake engine notes only how many it was
        // given.
        const QList<RawMaterial> materials { RawMaterial(), RawMaterial() };
        const ComposeResult result
            = mlComposeRecorded(&d2t, &m_engine, Brief, materials, {}, &runner);

        // Comparing the whole list proves two things: the brief arrived unchanged, and the service
        // was asked exactly once.
        QCOMPARE(d2t.briefs, QStringList { Brief });
        QCOMPARE(d2t.promptCalls, 0);
        QCOMPARE(result.d2t.target.toString(), d2t.answer.target.toString());
        QCOMPARE(result.d2t.name, QString("Salt Lavender"));
        QCOMPARE(result.formula, fiveAmounts());
        QCOMPARE(m_engine.lastTarget.toString(), d2t.answer.target.toString());
        QCOMPARE(m_engine.lastMaterialCount, 2);

        const AgentRun run = storedRun();
        // Ties the file on disk to this runner's own run.
        QCOMPARE(run.id, runner.currentRun().id);
        QCOMPARE(run.kind, QString("describe"));
        QCOMPARE(run.userBrief, Brief);
        QCOMPARE(run.status, QString("done"));
        QCOMPARE(run.steps.size(), 2);
        const AgentStep &describe = run.steps.at(0);
        QCOMPARE(describe.name, QString("describeToTarget"));
        QCOMPARE(describe.modelId, QString("ai/d2t"));
        QCOMPARE(describe.status, QString("ok"));
        // The keys of a QVariantMap come out sorted, so the expected names must be in alphabetical
        // order. The list is exact: a "providerError" or "_error" entry in a successful step would
        // fail here.
        QCOMPARE(describe.output.keys(),
                 QStringList(
                     { "family", "perfumeApplication", "prompt", "rawResponse", "sex", "target" }));
        QCOMPARE(describe.output.value("target").toString(), d2t.answer.target.toString());
        QCOMPARE(describe.output.value("sex").toString(), QString("Female"));
        // toInt() would also give 0 for a missing entry. The key list above is what proves that
        // the entry exists.
        QCOMPARE(describe.output.value("perfumeApplication").toInt(), 0);
        const AgentStep &solve = run.steps.at(1);
        QCOMPARE(solve.name, QString("solveForTarget"));
        QCOMPARE(solve.modelId, QString("formula-synthesis"));
        QCOMPARE(solve.status, QString("ok"));
        // This is the number of entries in the formula, 5, not the sum of the amounts, which is
        // 150.
        QCOMPARE(solve.output.value("formulaCount").toInt(), 5);
    }

    void providerErrorStopsTheRun()
    {
        FakeD2T d2t("the provider refused");
        // The engine has a formula ready, so an empty result shows that it was skipped and not
        // that it had nothing to give.
        m_engine.formula = fiveAmounts();
        AgentRunner runner;
        const ComposeResult result = mlComposeRecorded(&d2t, &m_engine, Brief, {}, {}, &runner);

        QCOMPARE(m_engine.calls, 0);
        QVERIFY(result.formula.isEmpty());
        QCOMPARE(result.d2t.providerError, QString("the provider refused"));
        const AgentRun run = storedRun();
        QCOMPARE(run.status, QString("failed"));
        // Both steps are in the record although the second never started; it stays "pending".
        QCOMPARE(run.steps.size(), 2);
        QCOMPARE(run.steps.at(0).status, QString("failed"));
        QCOMPARE(run.steps.at(0).error, QString("the provider refused"));
        // An error reported by the service is stored twice in the step's output, as
        // "providerError" and as "_error". A service that is missing altogether leaves only
        // "_error", see missingServices().
        QCOMPARE(run.steps.at(0).output.value("providerError").toString(),
                 QString("the provider refused"));
        QCOMPARE(run.steps.at(0).output.value("_error").toString(),
                 QString("the provider refused"));
        QCOMPARE(run.steps.at(1).status, QString("pending"));
    }

    // "failedStep" is an index into the steps of the run: 0 for the description, 1 for the engine.
    // Without a description service the first step carries the model id "null/d2t" instead of
    // "ai/d2t".
    void missingServices_data()
    {
        QTest::addColumn<bool>("withService");
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<QString>("describeModel");
        QTest::addColumn<int>("failedStep");
        QTest::addColumn<QString>("error");
        QTest::newRow("no description service")
            << false << true << "null/d2t" << 0 << "no IDescriptionToTarget configured";
        QTest::newRow("no engine")
            << true << false << "ai/d2t" << 1 << "no IFormulaSynthesis configured";
    }
    void missingServices()
    {
        QFETCH(bool, withService);
        QFETCH(bool, withEngine);
        QFETCH(int, failedStep);
        QFETCH(QString, error);
        FakeD2T d2t;
        m_engine.formula = fiveAmounts();
        AgentRunner runner;
        const ComposeResult result = mlComposeRecorded(
            withService ? &d2t : nullptr, withEngine ? &m_engine : nullptr, Brief, {}, {}, &runner);

        QCOMPARE(m_engine.calls, 0);
        QVERIFY(result.formula.isEmpty());
        // A missing service is reported in the run record only. The result's providerError is kept
        // for errors that the service itself returned.
        QVERIFY(result.d2t.providerError.isEmpty());
        // When only the engine is missing, the finished description is still handed back to the
        // caller.
        QCOMPARE(result.d2t.name, withService ? QString("Salt Lavender") : QString());
        const AgentRun run = storedRun();
        QCOMPARE(run.status, QString("failed"));
        // QTEST compares with the named column of the current row, so "describeModel" needs no
        // QFETCH.
        QTEST(run.steps.at(0).modelId, "describeModel");
        QCOMPARE(run.steps.at(failedStep).status, QString("failed"));
        QCOMPARE(run.steps.at(failedStep).error, error);
        QCOMPARE(run.steps.at(failedStep).output, QVariantMap({ { "_error", error } }));
        // With failedStep 1 the second step is the failed one, so "pending" applies only when the
        // first step failed.
        if (failedStep == 0)
            QCOMPARE(run.steps.at(1).status, QString("pending"));
    }

    void withoutRunnerNothingIsRecorded_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("description answered") << QString();
        QTest::newRow("description failed") << "the provider refused";
    }
    void withoutRunnerNothingIsRecorded()
    {
        QFETCH(QString, error);
        FakeD2T d2t(error);
        m_engine.formula = fiveAmounts();
        const ComposeResult result = mlComposeRecorded(&d2t, &m_engine, Brief, {}, {}, nullptr);

        QVERIFY(listRunFiles().isEmpty());
        // Holds for both rows: without a runner a failed description does not stop the
        // composition, and the engine gets the default target of the failed answer.
        QCOMPARE(m_engine.calls, 1);
        QCOMPARE(m_engine.lastTarget.toString(), d2t.answer.target.toString());
        QCOMPARE(result.formula, fiveAmounts());
        QCOMPARE(result.d2t.providerError, error);

        // No service either: the all-zero target goes to the engine.
        const ComposeResult bare = mlCompose(nullptr, &m_engine, Brief, {}, {});
        // The count goes on from the call above, so 2 means one more call.
        QCOMPARE(m_engine.calls, 2);
        QVERIFY(m_engine.lastTarget.isNull());
        QCOMPARE(bare.formula, fiveAmounts());
    }

    // When no descriptors are set, the engine gets the brief as its descriptor text; descriptors
    // that are set go through unchanged. The rows repeat both cases with and without a runner,
    // because the two ways must agree.
    void descriptorText_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("descriptors");
        QTest::addColumn<QString>("expected");
        QTest::newRow("recorded, empty") << true << QString() << Brief;
        QTest::newRow("recorded, set") << true << "ROSE MUSK"
                                       << "ROSE MUSK";
        QTest::newRow("unrecorded, empty") << false << QString() << Brief;
        QTest::newRow("unrecorded, set") << false << "ROSE MUSK"
                                         << "ROSE MUSK";
    }
    void descriptorText()
    {
        QFETCH(bool, recorded);
        QFETCH(QString, descriptors);
        FakeD2T d2t;
        AgentRunner runner;
        IFormulaSynthesis::Constraints constraints;
        constraints.descriptors = descriptors;
        constraints.maxMaterials = 7;
        mlComposeRecorded(&d2t, &m_engine, Brief, {}, constraints, recorded ? &runner : nullptr);
        QCOMPARE(m_engine.calls, 1);
        QTEST(m_engine.lastDescriptors, "expected");
    }
};

BRELVIK_TEST_MAIN(TestMLCompose)
#include "tst_mlcompose.moc"
