/*
 * Compares steps over all their fields and converts them to and from a binary stream, in which
 * only the order tells the fields apart.
 */
#include "AgentStep.h"

#include "StreamVariants.h"

#include <QDataStream>

bool AgentStep::operator==(const AgentStep &other) const
{
    return name == other.name && status == other.status && modelId == other.modelId && input == other.input
           && output == other.output && startedAt == other.startedAt && finishedAt == other.finishedAt
           && error == other.error;
}

QDataStream &operator<<(QDataStream &out, const AgentStep &step)
{
    out << step.name << step.status << step.modelId << step.input << step.output << step.startedAt
        << step.finishedAt << step.error;
    return out;
}

QDataStream &operator>>(QDataStream &in, AgentStep &step)
{
    in >> step.name >> step.status >> step.modelId;
    // The writer uses Qt's own operator for both maps, so this helper has to accept that layout;
    // input comes before output.
    readStreamVariantMap(in, step.input);
    readStreamVariantMap(in, step.output);
    in >> step.startedAt >> step.finishedAt >> step.error;
    return in;
}
