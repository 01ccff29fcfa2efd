#pragma once

#include "AgentStep.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QVector>

class QDataStream;

// The record of one multi-step AI task. Status is "running", "done" or
// "failed" ("abandoned" is understood but never written). `finalOutput`
// holds the caller's input until the run completes, then the accumulated
// output of every step. A run with an empty id is the empty run: what the
// readers answer when they cannot deliver one.
struct AgentRun
{
    QString id; // a UUID, 36 lower-case characters without braces
    QString kind;
    QString userBrief;
    QString status;
    QVector<AgentStep> steps;
    QVariantMap finalOutput;
    QDateTime startedAt;
    QDateTime finishedAt;

    bool operator==(const AgentRun &other) const;
    bool operator!=(const AgentRun &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(AgentRun)

// The binary form of the older run files: the texts, the step count as a
// 32-bit signed integer, the steps, the final output and the two times.
QDataStream &operator<<(QDataStream &out, const AgentRun &run);
// Steps are read one by one up to the count, stopping at the first that
// leaves the stream in error (that one is dropped); nothing is sized from the
// count. The final output and the times are read in any case: check the
// stream's status.
QDataStream &operator>>(QDataStream &in, AgentRun &run);
