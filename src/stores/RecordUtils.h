#pragma once

#include "FormulaMarkers.h"
#include "TaggedSections.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <vector>

// Small helpers shared by the fixed-record files of the program: the materials
// file, the formula index and the odour description files.

// Text field of `width` bytes: the bytes up to the first NUL (or all of them),
// decoded as UTF-8 and trimmed at both ends.
QString readFixedText(const char *field, int width);

// Writes exactly `width` bytes: the text's UTF-8 bytes, cut after the last whole
// character that fits, then blanks up to the width. No terminating NUL.
void writeFixedText(const QString &text, char *field, int width);
// The same cut, without padding: the rest of the width is left as it is
// (zero in a cleared record).
void writeZeroPaddedText(const QString &text, char *field, int width);

// hiddenNameMarker, put in front of a stored name to mark the material or
// formula as hidden, comes from FormulaMarkers.h.

// Trims `text` in place; when it then starts with the hidden marker "$!",
// removes the marker and answers true.
bool stripHiddenMarker(QString &text);

// Days since 1899-12-30 00:00:00 local time, the fraction being the time of day,
// to a local date and time (whole seconds).
QDateTime oleDateToDateTime(double days);
// The reverse; 0 for an invalid date and time.
double dateTimeToOleDate(const QDateTime &dateTime);

// takeTaggedSection and taggedSectionChar, which cut tagged sections out of
// a memo text, come from TaggedSections.h.

// Writes the 99 bytes of `record` into slot `slot` (from 1) of a file of 100-byte
// slots, at (slot - 1) * 100; a shorter file grows with zero bytes. The file is
// replaced as a whole through the atomic-save helper, so a failure leaves it as
// it was; `file` only names the file and is closed by the call. Failures are
// logged.
bool saveRecord(QFile &file, int slot, const char *record);

// Replaces `length` bytes of the file at `path` at `offset` with `data`, growing
// the file with zero bytes when it is shorter. The new content is written beside
// the file and renamed over it once complete. A missing file is created.
enum class PatchResult { Ok, OpenFailed, SeekFailed, WriteFailed };
PatchResult patchFile(const QString &path, qint64 offset, const char *data, qint64 length);

// Several pieces replaced in one rewrite of the file, with the same rules: the
// old file stays as it was unless every piece was written. The pieces must be
// in order of their offsets and must not overlap (else SeekFailed).
struct FilePatch
{
    qint64 offset = 0;
    QByteArray data;
};
PatchResult patchFile(const QString &path, const std::vector<FilePatch> &patches);

// Little-endian numbers at a byte position, for the record codecs.
template<typename T>
inline T readLittleEndian(const char *at)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(at));
}

template<typename T>
inline void writeLittleEndian(T value, char *at)
{
    qToLittleEndian<T>(value, reinterpret_cast<uchar *>(at));
}

inline float readFloat32(const char *at)
{
    const quint32 bits = readLittleEndian<quint32>(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeFloat32(float value, char *at)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLittleEndian<quint32>(bits, at);
}

inline double readFloat64(const char *at)
{
    const quint64 bits = readLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeFloat64(double value, char *at)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLittleEndian<quint64>(bits, at);
}
