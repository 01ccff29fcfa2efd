#pragma once

#include <QVariant>
#include <QVariantMap>

class QDataStream;

// Readers of variants in the data-stream encoding that never size anything
// from a count found in the data: lists, string lists and maps are read entry
// by entry and stop at the first stream error, so a damaged or hostile count
// costs no more memory than the bytes actually present. Only the plain value
// types and the generic containers are accepted; any other type, and nesting
// deeper than the JSON reader allows, marks the stream as corrupt.
//
// On a stream error the value read so far is dropped and the stream's status
// tells the caller; nothing is thrown.
void readStreamVariant(QDataStream &in, QVariant &value);
void readStreamVariantMap(QDataStream &in, QVariantMap &map);
