#include "MaterialsJournal.h"

#include "AtomicFile.h"
#include "Checksum.h"
#include "Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

const char tag[4] = { 'B', 'R', 'J', '1' };
constexpr qint64 headerSize = 12;  // tag, record size, record count
constexpr qint64 entryExtra = 12;  // number before the bytes, checksum after them
constexpr qint64 trailerSize = 4;  // checksum of everything before
constexpr qint64 largestRecord = 1024 * 1024;
// The header holds the record count in 32 bits.
constexpr size_t largestCount = std::numeric_limits<quint32>::max();

// Whether record `number` of records of `size` bytes has an offset in a file.
bool placeable(qint64 number, qint64 size)
{
    return number >= 1 && number - 1 <= std::numeric_limits<qint64>::max() / size - 1;
}

template<typename T> void put(char *&at, T value)
{
    qToLittleEndian(value, reinterpret_cast<uchar *>(at));
    at += sizeof(T);
}

template<typename T> T get(const char *at)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(at));
}

// Bytes of the journal are written, and read back, this many at a time: a
// batch of any size is journalled whole without being held in memory twice.
constexpr qint64 chunkSize = 4 * 1024 * 1024;

// Writes the journal of the records into an open, empty `journal`, with a
// running checksum of everything before the trailer.
bool encode(QFile &journal, const std::vector<MaterialsJournal::Record> &records)
{
    const qint64 recordSize = records.front().bytes.size();
    QByteArray chunk;
    chunk.reserve(int(qMax(chunkSize, headerSize + recordSize + entryExtra + trailerSize)));
    quint32 crc = 0;
    const auto flush = [&]() {
        crc = checksum(chunk.constData(), chunk.size(), crc);
        const bool written = AtomicFile::writeThrough(journal, chunk.constData(), chunk.size());
        chunk.resize(0);
        return written;
    };
    char header[headerSize];
    char *at = header;
    std::copy(tag, tag + 4, at);
    at += 4;
    put<quint32>(at, static_cast<quint32>(recordSize));
    put<quint32>(at, static_cast<quint32>(records.size()));
    chunk.append(header, int(headerSize));
    for (const MaterialsJournal::Record &record : records) {
        if (chunk.size() + recordSize + entryExtra > chunkSize && !flush())
            return false;
        const int entry = chunk.size();
        chunk.resize(int(entry + recordSize + entryExtra));
        at = chunk.data() + entry;
        put<qint64>(at, record.number);
        std::copy(record.bytes.constBegin(), record.bytes.constEnd(), at);
        at += recordSize;
        put<quint32>(at, checksum(chunk.constData() + entry, 8 + recordSize));
    }
    if (!flush())
        return false;
    char trailer[trailerSize];
    at = trailer;
    put<quint32>(at, crc);
    return AtomicFile::writeThrough(journal, trailer, trailerSize);
}

// Walks the entries of an open journal whose header said `recordSize` and
// `count`, a chunk at a time, handing each entry's number and bytes to `visit`;
// false when a read fails or `visit` answers false. The running checksum of
// the header and the entries comes back in `crc`.
template<typename Visit>
bool walkEntries(QFile &journal, qint64 recordSize, qint64 count, quint32 &crc, Visit visit)
{
    const qint64 entrySize = recordSize + entryExtra;
    const qint64 perChunk = qMax<qint64>(1, chunkSize / entrySize);
    if (!journal.seek(0))
        return false;
    char header[headerSize];
    if (journal.read(header, headerSize) != headerSize)
        return false;
    crc = checksum(header, headerSize);
    QByteArray chunk;
    for (qint64 done = 0; done < count;) {
        const qint64 entries = qMin(perChunk, count - done);
        chunk.resize(int(entries * entrySize));
        if (journal.read(chunk.data(), chunk.size()) != chunk.size())
            return false;
        crc = checksum(chunk.constData(), chunk.size(), crc);
        for (qint64 i = 0; i < entries; ++i) {
            const char *entry = chunk.constData() + i * entrySize;
            if (!visit(get<qint64>(entry), entry + 8, entry + 8 + recordSize))
                return false;
        }
        done += entries;
    }
    return true;
}

// Whether an open journal is complete; then `recordSize` and `count` hold what
// its header says. Reads it a chunk at a time, whatever its size.
bool verify(QFile &journal, qint64 &recordSize, qint64 &count)
{
    char header[headerSize];
    if (journal.read(header, headerSize) != headerSize || !std::equal(tag, tag + 4, header))
        return false;
    recordSize = get<quint32>(header + 4);
    count = get<quint32>(header + 8);
    if (recordSize == 0 || recordSize > largestRecord || count == 0)
        return false;
    const qint64 size = MaterialsJournal::journalSize(int(recordSize), count);
    if (journal.size() != size)
        return false;
    quint32 crc = 0;
    const qint64 entryBytes = 8 + recordSize;
    const bool entriesSound = walkEntries(
        journal, recordSize, count, crc, [&](qint64 number, const char *, const char *sum) {
            return placeable(number, recordSize)
                && get<quint32>(sum) == checksum(sum - entryBytes, entryBytes);
        });
    char trailer[trailerSize];
    return entriesSound && journal.read(trailer, trailerSize) == trailerSize
        && get<quint32>(trailer) == crc;
}

bool writeRecordInPlace(QFile &file, qint64 number, const char *data, qint64 size)
{
    return file.seek((number - 1) * size) && AtomicFile::writeThrough(file, data, size);
}

// Writes the records in place and syncs the file.
bool writeInPlace(QFile &file, const std::vector<MaterialsJournal::Record> &records)
{
    for (const MaterialsJournal::Record &record : records) {
        if (!writeRecordInPlace(file, record.number, record.bytes.constData(),
                                record.bytes.size()))
            return false;
    }
    return AtomicFile::sync(file);
}

// Writes the records of a complete journal in place and syncs the file.
bool replay(QFile &journal, qint64 recordSize, qint64 count, QFile &file)
{
    quint32 crc = 0;
    return walkEntries(journal, recordSize, count, crc,
                       [&](qint64 number, const char *bytes, const char *) {
                           return writeRecordInPlace(file, number, bytes, recordSize);
                       })
        && AtomicFile::sync(file);
}

// A journal that cannot be removed is emptied at least: an empty journal is
// torn and changes nothing.
void removeJournal(const QString &path)
{
    if (QFile::remove(path) || !QFile::exists(path))
        return;
    QFile journal(path);
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Logger() << QStringLiteral("The journal %1 cannot be removed").arg(path);
}

} // namespace

QString MaterialsJournal::journalPath(const QString &filePath)
{
    return filePath + QLatin1String(".journal");
}

qint64 MaterialsJournal::journalSize(int recordSize, qint64 count)
{
    return headerSize + count * (qint64(recordSize) + entryExtra) + trailerSize;
}

MaterialsJournal::Result MaterialsJournal::write(const QString &filePath,
                                                 const std::vector<Record> &records)
{
    if (records.empty())
        return Result::Ok;
    const int recordSize = records.front().bytes.size();
    for (const Record &record : records) {
        if (record.bytes.size() != recordSize || recordSize == 0 || recordSize > largestRecord
            || !placeable(record.number, recordSize))
            return Result::SeekFailed;
    }
    if (records.size() > largestCount)
        return Result::TooMany;
    if (filePath.isEmpty())
        return Result::OpenFailed;
    const QString path = journalPath(filePath);
    if (QFileInfo::exists(path) && recover(filePath) == Recovery::Failed)
        return Result::OpenFailed;

    QFile file(filePath);
    const bool existed = file.exists();
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return Result::OpenFailed;

    {
        QFile journal(path);
        const bool written = journal.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && encode(journal, records) && AtomicFile::sync(journal);
        journal.close();
        if (!written || journal.error() != QFileDevice::NoError) {
            QFile::remove(path);
            if (!existed) {
                file.close();
                QFile::remove(filePath);
            }
            return Result::JournalFailed;
        }
        // The journal's entry in its folder must be on the disk as well
        // before the file changes.
        AtomicFile::syncFolder(QFileInfo(path).absolutePath());
    }

    if (!writeInPlace(file, records))
        return Result::WriteFailed;
    file.close();
    removeJournal(path);
    return Result::Ok;
}

MaterialsJournal::Recovery MaterialsJournal::recover(const QString &filePath)
{
    const QString path = journalPath(filePath);
    QFile journal(path);
    if (!journal.exists())
        return Recovery::Nothing;
    qint64 recordSize = 0;
    qint64 count = 0;
    const bool complete = journal.open(QIODevice::ReadOnly) && verify(journal, recordSize, count);
    if (!complete) {
        journal.close();
        Logger() << QStringLiteral("The journal %1 is incomplete: the save it began never "
                                   "reached %2, which stays as it is")
                        .arg(path, filePath);
        removeJournal(path);
        return Recovery::Dropped;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)
        || !replay(journal, recordSize, count, file)) {
        Logger() << QStringLiteral("The %1 records of the journal %2 cannot be written into %3; "
                                   "the journal is kept for another try")
                        .arg(count)
                        .arg(path, filePath);
        return Recovery::Failed;
    }
    file.close();
    journal.close();
    removeJournal(path);
    Logger() << QStringLiteral("The %1 records of the journal %2, from a save that was "
                               "interrupted, are now written into %3")
                    .arg(count)
                    .arg(path, filePath);
    return Recovery::Replayed;
}

void MaterialsJournal::discard(const QString &filePath)
{
    removeJournal(journalPath(filePath));
}
