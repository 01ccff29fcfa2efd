#include "Checksum.h"

#include <zlib.h>

quint32 checksum(const char *data, qint64 length, quint32 crc)
{
    uLong value = crc;
    // zlib takes at most an unsigned int of bytes a call.
    while (length > 0) {
        const uInt piece = static_cast<uInt>(qMin<qint64>(length, 1 << 30));
        value = crc32(value, reinterpret_cast<const Bytef *>(data), piece);
        data += piece;
        length -= piece;
    }
    return static_cast<quint32>(value);
}
