/*
 * Runs a list of step functions in order and mirrors the progress to a run file. start builds a
 * fresh m_run and resume reloads one from disk; both save it and hand over to execute, which pairs
 * m_run.steps with the caller's specs by index. resume therefore needs the same steps in the same
 * order as the run was started with. A working map carries values forward and becomes the final
 * output only at the successful end.
 */
#include "AgentRunner.h"

#include "RunFiles.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace {

const QString ErrorKey = QStringLiteral("_error");

// Lets a spec without a function fail like any other step, where calling an empty std::function
// would throw.
QVariantMap missingFunctionResult()
{
    return {{ErrorKey, QStringLiteral("step has no function")}};
}

// A working map {a: 1, b: 2} and an output {b: 3} give {a: 1, b: 3}.
void mergeInto(QVariantMap &working, const QVariantMap &output)
{
    for (auto it = output.constBegin(); it != output.constEnd(); ++it)
        working.insert(it.key(), it.value());
}

} // namespace

AgentRunner::AgentRunner(QObject *parent)
    : AgentRunner(runsDirectory(), parent)
{
}

AgentRunner::AgentRunner(const QString &runsFolder, QObject *parent)
    : QObject(parent)
    , m_runsFolder(runsFolder)
{
    // Queued connections need both types registered to copy the signal arguments to another
    // thread.
    qRegisterMetaType<AgentStep>("AgentStep");
    qRegisterMetaType<AgentRun>("AgentRun");
}

void AgentRunner::start(const QString &kind, const QString &userBrief, const QVector<AgentStepSpec> &steps,
                        const QVariantMap &input)
{
    m_run = AgentRun();
    m_run.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_run.kind = kind;
    m_run.userBrief = userBrief;
    m_run.status = QStringLiteral("running");
    m_run.startedAt = QDateTime::currentDateTime();
    // Parked here because execute takes its first working map from finalOutput, also after a
    // resume.
    m_run.finalOutput = input;
    for (const AgentStepSpec &spec : steps) {
        AgentStep step;
        step.name = spec.name;
        step.modelId = spec.modelId;
        step.status = QStringLiteral("pending");
        m_run.steps.append(step);
    }
    save();
    execute(steps);
}

void AgentRunner::execute(const QVector<AgentStepSpec> &specs)
{
    // The shorter list sets the limit, so lists of different length cannot lead to an index past
    // either end.
    const int count = std::min(specs.size(), m_run.steps.size());
    QVariantMap working = m_run.finalOutput;
    for (int i = 0; i < count; ++i) {
        // Refers into m_run.steps, so neither a step function nor a directly connected slot may
        // call start or resume on this object meanwhile.
        AgentStep &step = m_run.steps[i];
        if (step.status == QLatin1String("ok")) {
            mergeInto(working, step.output);
            continue;
        }
        step.status = QStringLiteral("running");
        step.startedAt = QDateTime::currentDateTime();
        // Stored and saved before the call, so the file shows what the step was given even if the
        // program ends inside it.
        step.input = working;
        save();

        const AgentStepSpec &spec = specs.at(i);
        const QVariantMap result = spec.function ? spec.function(working) : missingFunctionResult();

        step.finishedAt = QDateTime::currentDateTime();
        step.output = result;
        // A missing key gives an empty text, and so does a value with no text form, such as a map;
        // neither fails the step.
        const QString error = result.value(ErrorKey).toString();
        if (!error.isEmpty()) {
            step.status = QStringLiteral("failed");
            step.error = error;
            // The step is saved and announced before the run's own status changes, so a direct
            // receiver of stepFinished still sees the run as "running".
            save();
            emit stepFinished(step);
            m_run.status = QStringLiteral("failed");
            m_run.finishedAt = QDateTime::currentDateTime();
            save();
            emit runFinished(m_run);
            return;
        }
        step.status = QStringLiteral("ok");
        mergeInto(working, result);
        save();
        emit stepFinished(step);
    }
    m_run.status = QStringLiteral("done");
    m_run.finishedAt = QDateTime::currentDateTime();
    m_run.finalOutput = working;
    save();
    emit runFinished(m_run);
}

bool AgentRunner::resume(const QString &runId, const QVector<AgentStepSpec> &steps)
{
    if (runId.isEmpty())
        return false;
    // The leading slash keeps the id "12" from matching "/312.run".
    const QString needle = QLatin1Char('/') + runId + QStringLiteral(".run");
    const QStringList files = listRunFiles(m_runsFolder);
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const QString &path) { return path.contains(needle); });
    if (found == files.end())
        return false;
    m_run = readRunFile(*found);
    // A file that cannot be read gives the empty run, whose id differs; the previous current run
    // is already replaced by then.
    if (m_run.id != runId)
        return false;
    // A step left "running" by an interrupted program is reset like a failed one. Its input may
    // stay, since execute overwrites it before the call.
    for (AgentStep &step : m_run.steps) {
        if (step.status == QLatin1String("ok"))
            continue;
        step.status = QStringLiteral("pending");
        step.error.clear();
        step.startedAt = QDateTime();
        step.finishedAt = QDateTime();
        step.output.clear();
    }
    m_run.status = QStringLiteral("running");
    m_run.finishedAt = QDateTime();
    save();
    execute(steps);
    return true;
}

QStringList AgentRunner::unfinishedRunIds()
{
    QStringList ids;
    for (const QString &path : listRunFiles()) {
        const AgentRun run = readRunFile(path);
        // The empty id marks a file that could not be read. A "failed" run is listed too, as
        // resume can take it up again.
        if (!run.id.isEmpty() && run.status != QLatin1String("done") && run.status != QLatin1String("abandoned"))
            ids.append(run.id);
    }
    return ids;
}

void AgentRunner::save()
{
    // A failed save does not stop the task: the run in memory stays complete.
    writeRunFile(m_run, m_runsFolder);
}
