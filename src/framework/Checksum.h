#pragma once

#include <QtGlobal>

// The CRC-32 of `length` bytes at `data`, carried on from `crc` (the checksum
// of the bytes before them; 0 to start). Any length, however large.
quint32 checksum(const char *data, qint64 length, quint32 crc = 0);
