/*
 * Reads and writes the list through one pair of wide-identity helpers, so both directions must
 * stay on that pair.
 */
#include "NewLines.h"

#include "WideIdentities.h"

NewLines::NewLines(const QList<RawMaterial::GUID> &other)
    : QList<RawMaterial::GUID>(other)
{
}

QDataStream &operator<<(QDataStream &stream, const NewLines &lines)
{
    return writeWideIdentities(stream, lines);
}

QDataStream &operator>>(QDataStream &stream, NewLines &lines)
{
    return readWideIdentities(stream, lines);
}
