#pragma once

#include "AgentRun.h"
#include "AgentStep.h"
#include "AgentStepSpec.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// Carries out an AI task as a fixed sequence of steps on the calling thread
// and records it as an AgentRun, rewriting the run's file after every change
// so that the file always shows how far the task got. Each step gets the
// run's input together with the output of the steps before it (a later step's
// value replacing an earlier one under the same key); the first failing step
// ends the run "failed", with the run's final output left as the input.
//
// Not for use from two threads at once; the signals are emitted on the
// calling thread and may be received on others through queued connections.
class AgentRunner : public QObject
{
    Q_OBJECT

public:
    // Records the runs in runsDirectory(), read here: construct it on the
    // GUI thread, or hand it the folder.
    explicit AgentRunner(QObject *parent = nullptr);
    explicit AgentRunner(const QString &runsFolder, QObject *parent = nullptr);

    // Starts a new run and carries it out to its end.
    void start(const QString &kind, const QString &userBrief, const QVector<AgentStepSpec> &steps,
               const QVariantMap &input);
    // Loads the run with this id from its file, puts every step that is not
    // "ok" back to "pending" and carries the run out again, steps already "ok"
    // only feeding their output forward. False when no readable file holds
    // that run; without any file the current run stays as it was.
    bool resume(const QString &runId, const QVector<AgentStepSpec> &steps);
    // The ids of the runs on disk (in runsDirectory()) that are neither
    // "done" nor "abandoned".
    static QStringList unfinishedRunIds();

    const AgentRun &currentRun() const { return m_run; }

signals:
    void stepFinished(const AgentStep &step);
    void runFinished(const AgentRun &run);

private:
    void execute(const QVector<AgentStepSpec> &steps);
    void save();

    QString m_runsFolder;
    AgentRun m_run;
};
