#pragma once

#include "RawMaterial.h"

#include <QList>
#include <QMetaType>

class QDataStream;

// The guids of the rows a command appended to the grid, so that its undo can
// take them out again.
class NewLines : public QList<RawMaterial::GUID>
{
public:
    using QList<RawMaterial::GUID>::QList;
    NewLines() = default;
    NewLines(const QList<RawMaterial::GUID> &other);
};

// The same form as a row order: a 32-bit count, then every guid zero-extended
// to 64 bits; the reader keeps the low 32 bits of each.
QDataStream &operator<<(QDataStream &stream, const NewLines &lines);
QDataStream &operator>>(QDataStream &stream, NewLines &lines);

Q_DECLARE_METATYPE(NewLines)
