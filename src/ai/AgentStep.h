#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class QDataStream;

// One step of a recorded AI task: what it was given, what it returned, when
// and how it ended. Status is "pending", "running", "ok" or "failed"; time
// stamps are local times, null until set.
struct AgentStep
{
    QString name;
    QString status;
    QString modelId;
    QVariantMap input;
    QVariantMap output; // the whole result, the "_error" entry included
    QDateTime startedAt;
    QDateTime finishedAt;
    QString error; // empty unless the step failed

    bool operator==(const AgentStep &other) const;
    bool operator!=(const AgentStep &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(AgentStep)

// The binary form of the older run files: the fields in declaration order.
QDataStream &operator<<(QDataStream &out, const AgentStep &step);
// Maps are read entry by entry (see StreamVariants.h); check the stream's status.
QDataStream &operator>>(QDataStream &in, AgentStep &step);
