#include "MaterialsJournal.h"

#include "AtomicFile.h"
#include "Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

const char tag[4] = { 'B', 'R', 'J', '1' };
constexpr qint64 headerSize = 12;  // tag, record size, record count
constexpr qint64 entryExtra = 12;  // number before the bytes, checksum after them
constexpr qint64 trailerSize = 4;  // checksum of everything before
constexpr qint64 largestRecord = 1024 * 1024;

quint32 checksum(const char *data, qint64 length, quint32 crc = 0)
{
    uLong value = crc;
    while (length > 0) {
        const uInt piece = static_cast<uInt>(qMin<qint64>(length, 1 << 30));
        value = crc32(value, reinterpret_cast<const Bytef *>(data), piece);
        data += piece;
        length -= piece;
    }
    return static_cast<quint32>(value);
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

QByteArray encode(const std::vector<MaterialsJournal::Record> &records)
{
    const qint64 recordSize = records.front().bytes.size();
    const qint64 size = headerSize + qint64(records.size()) * (recordSize + entryExtra) + trailerSize;
    QByteArray journal(static_cast<int>(size), Qt::Uninitialized);
    char *at = journal.data();
    std::copy(tag, tag + 4, at);
    at += 4;
    put<quint32>(at, static_cast<quint32>(recordSize));
    put<quint32>(at, static_cast<quint32>(records.size()));
    for (const MaterialsJournal::Record &record : records) {
        char *entry = at;
        put<qint64>(at, record.number);
        std::copy(record.bytes.constBegin(), record.bytes.constEnd(), at);
        at += recordSize;
        put<quint32>(at, checksum(entry, 8 + recordSize));
    }
    put<quint32>(at, checksum(journal.constData(), at - journal.constData()));
    return journal;
}

// The records of a complete journal; false for a torn one.
bool decode(QFile &file, std::vector<MaterialsJournal::Record> &records)
{
    char header[headerSize];
    if (file.read(header, headerSize) != headerSize || !std::equal(tag, tag + 4, header))
        return false;
    const qint64 recordSize = get<quint32>(header + 4);
    const qint64 count = get<quint32>(header + 8);
    if (recordSize == 0 || recordSize > largestRecord || count == 0)
        return false;
    const qint64 size = headerSize + count * (recordSize + entryExtra) + trailerSize;
    if (file.size() != size || size > std::numeric_limits<int>::max())
        return false;
    file.seek(0);
    const QByteArray journal = file.read(size);
    if (journal.size() != size)
        return false;
    const char *data = journal.constData();
    if (get<quint32>(data + size - trailerSize) != checksum(data, size - trailerSize))
        return false;
    records.clear();
    records.reserve(static_cast<size_t>(count));
    for (const char *entry = data + headerSize; entry < data + size - trailerSize;
         entry += recordSize + entryExtra) {
        if (get<quint32>(entry + 8 + recordSize) != checksum(entry, 8 + recordSize))
            return false;
        const qint64 number = get<qint64>(entry);
        if (number < 1)
            return false;
        records.push_back({ number, QByteArray(entry + 8, static_cast<int>(recordSize)) });
    }
    return true;
}

// Writes the records in place and syncs the file.
bool writeInPlace(QFile &file, const std::vector<MaterialsJournal::Record> &records)
{
    for (const MaterialsJournal::Record &record : records) {
        const qint64 size = record.bytes.size();
        if (!file.seek((record.number - 1) * size)
            || !AtomicFile::writeThrough(file, record.bytes.constData(), size))
            return false;
    }
    return AtomicFile::sync(file);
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

MaterialsJournal::Result MaterialsJournal::write(const QString &filePath,
                                                 const std::vector<Record> &records)
{
    if (records.empty())
        return Result::Ok;
    const int recordSize = records.front().bytes.size();
    for (const Record &record : records) {
        if (record.number < 1 || record.bytes.size() != recordSize || recordSize == 0
            || recordSize > largestRecord)
            return Result::SeekFailed;
    }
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
        const QByteArray bytes = encode(records);
        QFile journal(path);
        const bool written = journal.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && AtomicFile::writeThrough(journal, bytes.constData(), bytes.size())
            && AtomicFile::sync(journal);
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
    std::vector<Record> records;
    const bool complete = journal.open(QIODevice::ReadOnly) && decode(journal, records);
    journal.close();
    if (!complete) {
        Logger() << QStringLiteral("The journal %1 is incomplete: the save it began never "
                                   "reached %2, which stays as it is")
                        .arg(path, filePath);
        removeJournal(path);
        return Recovery::Dropped;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !writeInPlace(file, records)) {
        Logger() << QStringLiteral("The %1 records of the journal %2 cannot be written into %3; "
                                   "the journal is kept for another try")
                        .arg(records.size())
                        .arg(path, filePath);
        return Recovery::Failed;
    }
    file.close();
    removeJournal(path);
    Logger() << QStringLiteral("The %1 records of the journal %2, from a save that was "
                               "interrupted, are now written into %3")
                    .arg(records.size())
                    .arg(path, filePath);
    return Recovery::Replayed;
}

void MaterialsJournal::discard(const QString &filePath)
{
    removeJournal(journalPath(filePath));
}
