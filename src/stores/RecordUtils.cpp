#include "RecordUtils.h"

#include "AtomicFile.h"
#include "Logger.h"
#include "Utf8Text.h"

#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

const QDateTime &oleEpoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return epoch;
}

// Copies `count` bytes from `source` into `target`, in large pieces.
bool copyBytes(QFile &source, AtomicFile &target, qint64 count, std::vector<char> &buffer)
{
    while (count > 0) {
        const qint64 want = qMin<qint64>(count, static_cast<qint64>(buffer.size()));
        const qint64 got = source.read(buffer.data(), want);
        if (got != want)
            return false;
        if (!target.write(buffer.data(), got))
            return false;
        count -= got;
    }
    return true;
}

// The white space that QString::trimmed() removes, among the ASCII bytes.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

QString readFixedText(const char *field, int width)
{
    const void *nul = std::memchr(field, '\0', static_cast<size_t>(width));
    const int length = nul ? static_cast<int>(static_cast<const char *>(nul) - field) : width;
    // The blanks of the padding are dropped before decoding, so that the text
    // does not keep the room of the whole field. After a byte of a multi-byte
    // character one blank stays, so that the decoder ends an incomplete
    // character exactly as it does in the whole field; trimmed() removes it.
    int used = length;
    // A record's fields are mostly padding of blanks: those are passed eight
    // at a time before the last few bytes are looked at one by one.
    constexpr quint64 eightBlanks = 0x2020202020202020ULL;
    while (used >= 8) {
        quint64 word;
        std::memcpy(&word, field + used - 8, sizeof word);
        if (word != eightBlanks)
            break;
        used -= 8;
    }
    while (used > 0 && isAsciiSpace(field[used - 1]))
        --used;
    if (used == 0)
        return QString(QLatin1String("")); // empty, not null, and nothing allocated
    if (used < length && static_cast<uchar>(field[used - 1]) >= 0x80)
        ++used;
    return QString::fromUtf8(field, used).trimmed();
}

void writeFixedText(const QString &text, char *field, int width)
{
    const QByteArray bytes = text.toUtf8();
    const int length = utf8PrefixLength(bytes, width);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(length));
    std::memset(field + length, ' ', static_cast<size_t>(width - length));
}

void writeZeroPaddedText(const QString &text, char *field, int width)
{
    const QByteArray bytes = text.toUtf8();
    const int length = utf8PrefixLength(bytes, width);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(length));
}

bool stripHiddenMarker(QString &text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String(hiddenNameMarker))) {
        text.remove(0, 2);
        return true;
    }
    return false;
}

namespace {
constexpr double maxOleDays = 3660000.0;
} // namespace

QDateTime oleDateToDateTime(double days)
{
    // Records saved together carry the same date, and working out a local
    // time asks the time zone (without TZ set, a look at the zone file under
    // a process-wide lock): each thread keeps its last answer.
    thread_local double lastDays = std::numeric_limits<double>::quiet_NaN();
    thread_local QDateTime lastDateTime;
    if (days == lastDays)
        return lastDateTime;
    // A damaged slot can hold any eight bytes: what is not a number of days
    // within some ten thousand years of the epoch is no date.
    if (!std::isfinite(days) || std::fabs(days) > maxOleDays)
        return QDateTime();

    const double whole = std::trunc(days);
    // The fraction is taken in milliseconds first, so that a value written by
    // dateTimeToOleDate (whole seconds over 86400) does not lose a second to
    // rounding noise; the milliseconds are then dropped.
    qint64 seconds = std::llround((days - whole) * 86400000.0) / 1000;
    QDate date = oleEpoch().date().addDays(static_cast<qint64>(whole));
    // The fraction is the time of day on the clock, as dateTimeToOleDate
    // writes it; composed in one step, the local time is worked out once.
    if (seconds < 0) {
        date = date.addDays(-1);
        seconds += 86400;
    } else if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    lastDateTime = QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), Qt::LocalTime);
    lastDays = days;
    return lastDateTime;
}

double dateTimeToOleDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = oleEpoch().daysTo(local);
    const int seconds = QTime(0, 0).secsTo(local.time());
    return static_cast<double>(days) + seconds / 86400.0;
}

PatchResult patchFile(const QString &path, qint64 offset, const char *data, qint64 length)
{
    std::vector<FilePatch> patches(1);
    patches.front().offset = offset;
    patches.front().data = QByteArray(data, static_cast<int>(length));
    return patchFile(path, patches);
}

PatchResult patchFile(const QString &path, const std::vector<FilePatch> &patches)
{
    if (path.isEmpty())
        return PatchResult::OpenFailed;
    qint64 end = 0;
    for (const FilePatch &patch : patches) {
        if (patch.offset < end)
            return PatchResult::SeekFailed;
        end = patch.offset + patch.data.size();
    }

    QFile source(path);
    const bool exists = source.exists();
    if (exists && !source.open(QIODevice::ReadOnly))
        return PatchResult::OpenFailed;
    AtomicFile target(path);
    if (!target.open())
        return PatchResult::OpenFailed;

    const qint64 size = exists ? source.size() : 0;
    // Large pieces for a large file, no more than the file needs for a small one.
    std::vector<char> buffer(static_cast<size_t>(qBound<qint64>(1, qMax(size, end), 4 * 1024 * 1024)));
    qint64 written = 0;
    for (const FilePatch &patch : patches) {
        // The old bytes up to the piece, then zero bytes for a gap past the end.
        const qint64 kept = qMin(patch.offset, size) - written;
        if (kept > 0) {
            if (!source.seek(written) || !copyBytes(source, target, kept, buffer))
                return PatchResult::WriteFailed;
            written += kept;
        }
        if (written < patch.offset) {
            std::fill_n(buffer.begin(), qMin<qint64>(patch.offset - written, buffer.size()), '\0');
            while (written < patch.offset) {
                const qint64 n
                    = qMin<qint64>(patch.offset - written, static_cast<qint64>(buffer.size()));
                if (!target.write(buffer.data(), n))
                    return PatchResult::WriteFailed;
                written += n;
            }
        }
        if (!target.write(patch.data))
            return PatchResult::WriteFailed;
        written += patch.data.size();
    }
    if (written < size) {
        if (!source.seek(written) || !copyBytes(source, target, size - written, buffer))
            return PatchResult::WriteFailed;
    }
    source.close();
    return target.commit() ? PatchResult::Ok : PatchResult::WriteFailed;
}

bool saveRecord(QFile &file, int slot, const char *record)
{
    const QString name = file.fileName();
    if (file.isOpen())
        file.close();
    const qint64 offset = (static_cast<qint64>(slot) - 1) * 100;
    switch (patchFile(name, offset, record, 99)) {
    case PatchResult::Ok:
        return true;
    case PatchResult::OpenFailed:
        if (!name.isEmpty())
            Logger() << QStringLiteral("saveRecord: Error opening file: '%1'").arg(name);
        return false;
    case PatchResult::SeekFailed:
        Logger() << QStringLiteral("Error seeking file %1 to %2").arg(name).arg(offset);
        return false;
    case PatchResult::WriteFailed:
        Logger() << QStringLiteral("Error saving to file: %1").arg(name);
        return false;
    }
    return false;
}
