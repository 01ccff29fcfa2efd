/*
 * Compares runs field by field and converts them to and from a binary stream. The stream holds no
 * field names, so writer and reader must keep the same order and types.
 */
#include "AgentRun.h"

#include "StreamVariants.h"

#include <QDataStream>

bool AgentRun::operator==(const AgentRun &other) const
{
    return id == other.id && kind == other.kind && userBrief == other.userBrief && status == other.status
           && steps == other.steps && finalOutput == other.finalOutput && startedAt == other.startedAt
           && finishedAt == other.finishedAt;
}

QDataStream &operator<<(QDataStream &out, const AgentRun &run)
{
    out << run.id << run.kind << run.userBrief << run.status << qint32(run.steps.size());
    for (const AgentStep &step : run.steps)
        out << step;
    out << run.finalOutput << run.startedAt << run.finishedAt;
    return out;
}

QDataStream &operator>>(QDataStream &in, AgentRun &run)
{
    // Steps are appended below, so a reused run would otherwise keep its old ones in front.
    run.steps.clear();
    in >> run.id >> run.kind >> run.userBrief >> run.status;
    qint32 count = 0;
    in >> count;
    // A count of 1000 over data that ends after two steps yields those two; a negative count reads
    // none.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        AgentStep step;
        in >> step;
        if (in.status() != QDataStream::Ok)
            break;
        run.steps.append(step);
    }
    readStreamVariantMap(in, run.finalOutput);
    in >> run.startedAt >> run.finishedAt;
    return in;
}
