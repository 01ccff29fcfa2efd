#pragma once

#include <QByteArray>
#include <QString>

// Cutting text without splitting a character.

// The length of the longest prefix of the UTF-8 `bytes` that is at most
// `width` bytes long and ends on a character boundary.
int utf8PrefixLength(const QByteArray &bytes, int width);

// The first `characters` UTF-16 units of `text`, one fewer when the cut would
// leave the first half of a surrogate pair at the end.
QString utf8Left(const QString &text, int characters);
