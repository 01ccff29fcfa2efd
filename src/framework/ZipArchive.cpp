/*
 * Writes zip archives through Qt's writer, and reads them with Qt's reader for the listing but its
 * own parsing and zlib for the data. A read checks the name, the archive, the entry's kind and its
 * declared size in that order, then opens the file again, finds the entry in the central directory
 * and unpacks it under that size. Writing and extracting hold the whole content in memory before
 * AtomicFile gets it. Failures return false.
 */
#include "ZipArchive.h"

#include "AtomicFile.h"
#include "FileUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <zlib.h>

#include <cstring>

namespace {
void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}
// A zip archive ends with its end-of-central-directory record, at most 64 KiB of
// comment from the end. Without it the file is no archive at all.
bool hasEndRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22)
        return false;
    // The record takes 22 bytes without its comment, whose 16-bit length field allows 65535 more.
    // A 100-byte file is searched whole.
    const qint64 tail = qMin<qint64>(file.size(), 22 + 65535);
    file.seek(file.size() - tail);
    return file.read(tail).contains(QByteArray("PK\x05\x06", 4));
}
// Zip numbers are little-endian: bytes 0x34 0x12 give 0x1234. Without the uchar casts a byte above
// 0x7F could sign-extend and spoil the high byte.
quint16 le16(const char *p)
{
    return quint16(uchar(p[0]) | (uchar(p[1]) << 8));
}
quint32 le32(const char *p)
{
    return quint32(le16(p)) | (quint32(le16(p + 2)) << 16);
}

// The central-directory facts of one entry.
struct StoredEntry
{
    quint16 flags = 0;
    quint16 method = 0;
    // Taken from the central directory because a local header may hold zero here when the entry
    // was written as a stream.
    quint32 compressedSize = 0;
    quint32 localHeader = 0;
};

// Walks the central directory from its first record and stops at the first entry of that name.
// False means damage as well as a plain miss, and leaves *out untouched.
bool findStoredEntry(QFile &file, const QString &name, StoredEntry *out)
{
    const qint64 size = file.size();
    const qint64 tail = qMin<qint64>(size, 22 + 65535);
    if (tail < 22 || !file.seek(size - tail))
        return false;
    const QByteArray end = file.read(tail);
    const int at = end.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The record must lie whole in the buffer before its fields at offsets 10, 12 and 16 are read.
    if (at < 0 || at + 22 > end.size())
        return false;
    const quint16 count = le16(end.constData() + at + 10);
    const quint32 directorySize = le32(end.constData() + at + 12);
    const quint32 directoryOffset = le32(end.constData() + at + 16);
    // Added in 64 bits, since 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass the check.
    if (qint64(directoryOffset) + directorySize > size || !file.seek(directoryOffset))
        return false;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != int(directorySize))
        return false;
    const char *d = directory.constData();
    qint64 p = 0;
    for (int i = 0; i < count; ++i) {
        if (p + 46 > directory.size() || std::memcmp(d + p, "PK\x01\x02", 4) != 0)
            return false;
        const quint16 nameLength = le16(d + p + 28);
        // A record is 46 fixed bytes, then name, extra field and comment. With an 8-byte name and
        // nothing else the next one starts 54 bytes on. A length that leads past the end is caught
        // by the check at the top of the next round.
        const qint64 next = p + 46 + nameLength + le16(d + p + 30) + le16(d + p + 32);
        if (p + 46 + nameLength > directory.size())
            return false;
        const QByteArray raw(d + p + 46, nameLength);
        const quint16 flags = le16(d + p + 8);
        // Names are decoded as the zip reader decodes them.
        const QString entryName
            = (flags & 0x0800) ? QString::fromUtf8(raw) : QString::fromLocal8Bit(raw);
        if (entryName == name) {
            out->flags = flags;
            out->method = le16(d + p + 10);
            out->compressedSize = le32(d + p + 20);
            out->localHeader = le32(d + p + 42);
            return true;
        }
        p = next;
    }
    return false;
}

// Reads one entry without ever producing more than maxSize bytes of its data,
// whatever the archive holds: inflating stops as soon as it would exceed it.
bool readBounded(const QString &path, const QString &name, qint64 maxSize, QByteArray *data,
                 QString *error)
{
    QFile file(path);
    StoredEntry e;
    if (!file.open(QIODevice::ReadOnly) || !findStoredEntry(file, name, &e)) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    QByteArray header;
    if (file.seek(e.localHeader))
        header = file.read(30);
    if (header.size() != 30 || std::memcmp(header.constData(), "PK\x03\x04", 4) != 0) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    // The local header's own name and extra lengths count here, as its extra field may differ from
    // the central one. A header at 100 with an 8-byte name and no extra field puts the data at
    // 138.
    const qint64 start = qint64(e.localHeader) + 30 + le16(header.constData() + 26)
        + le16(header.constData() + 28);
    if (start + qint64(e.compressedSize) > file.size() || !file.seek(start)) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    if (e.flags & 0x0001) {
        setError(error, QStringLiteral("Archive entry is encrypted: %1").arg(name));
        return false;
    }
    // Stored data is not compressed, so its compressed size is its real size and can be held
    // against the limit before anything is read.
    if (e.method == 0) {
        if (qint64(e.compressedSize) > maxSize) {
            setError(error, QStringLiteral("Archive entry too large: %1").arg(name));
            return false;
        }
        *data = file.read(e.compressedSize);
        return data->size() == int(e.compressedSize);
    }
    if (e.method != 8) {
        setError(error, QStringLiteral("Archive entry packed in an unknown way: %1").arg(name));
        return false;
    }
    const QByteArray packed = file.read(e.compressedSize);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
    // header. The length is tested first, so a short read never leaves an inflate state to
    // release.
    if (packed.size() != int(e.compressedSize) || inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    char chunk[65536];
    int result = Z_OK;
    // All input is handed over at once, so a stream cut short ends the loop with Z_BUF_ERROR once
    // no progress is possible.
    while (result == Z_OK) {
        // The room offered never falls to 0: with maxSize 10 and 10 bytes out, 1 remains. That
        // lets inflate reach the stream's end, even for an empty entry, instead of stalling on a
        // full buffer.
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        // One byte beyond the limit is enough to know the entry is larger.
        stream.avail_out = uInt(qMin<qint64>(sizeof chunk, maxSize - out.size() + 1));
        result = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = qint64(stream.next_out - reinterpret_cast<Bytef *>(chunk));
        if (out.size() + produced > maxSize) {
            inflateEnd(&stream);
            setError(error,
                     QStringLiteral("Archive entry too large for its declared size: %1").arg(name));
            return false;
        }
        out.append(chunk, int(produced));
    }
    // Released before the result is judged, so the failure exit below needs no release of its own.
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    *data = out;
    return true;
}
} // namespace

bool ZipArchive::write(const QString &path, const Contents &entries, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QZipWriter writer(&buffer);
        writer.setCompressionPolicy(QZipWriter::AlwaysCompress);
        for (const auto &entry : entries)
            writer.addFile(entry.first, entry.second);
        // Closing writes the central directory, so the status is read only afterwards.
        writer.close();
        if (writer.status() != QZipWriter::NoError) {
            setError(error, QStringLiteral("Zip error %1").arg(int(writer.status())));
            return false;
        }
    }
    return AtomicFile::save(path, buffer.data(), error);
}

// The reader stays null for a missing file, a folder or a file without an end record; isValid()
// tests for that before using it.
ZipArchive::ZipArchive(const QString &path)
    : m_path(path)
{
    if (QFileInfo(path).isFile() && hasEndRecord(path))
        m_reader = std::make_unique<QZipReader>(path, QIODevice::ReadOnly);
}

// Defined here because the header only forward-declares QZipReader, and unique_ptr needs the
// complete type to delete it.
ZipArchive::~ZipArchive() = default;

bool ZipArchive::isValid() const
{
    if (!m_reader || !m_reader->isReadable())
        return false;
    m_reader->count(); // reads the central directory, which settles the status
    return m_reader->status() == QZipReader::NoError;
}

// An unreadable archive gives an empty list, just as an archive without entries does; isValid()
// tells them apart.
QList<ZipArchive::Entry> ZipArchive::entries() const
{
    QList<Entry> list;
    if (!isValid())
        return list;
    const auto infos = m_reader->fileInfoList();
    for (const auto &info : infos) {
        Entry e;
        e.name = info.filePath;
        e.size = info.size;
        e.isFile = info.isFile;
        e.isDir = info.isDir;
        e.isSymLink = info.isSymLink;
        list.append(e);
    }
    return list;
}

ZipArchive::Entry ZipArchive::entry(const QString &name) const
{
    const auto all = entries();
    for (const Entry &e : all) {
        if (e.name == name)
            return e;
    }
    return Entry();
}

bool ZipArchive::isPlainName(const QString &name)
{
    return isPlainPathComponent(name) && !name.contains(QLatin1Char(':'));
}

// The bytes are gathered in a local, so a refusal leaves *data as it was. With a null data the
// call only tests whether the entry can be read.
bool ZipArchive::read(const QString &name, qint64 maxSize, QByteArray *data, QString *error) const
{
    if (!isPlainName(name)) {
        setError(error, QStringLiteral("Refused archive entry name: %1").arg(name));
        return false;
    }
    if (!isValid()) {
        setError(error, QStringLiteral("Not a readable zip archive"));
        return false;
    }
    const Entry e = entry(name);
    if (e.name.isEmpty()) {
        setError(error, QStringLiteral("Archive entry missing: %1").arg(name));
        return false;
    }
    if (e.isSymLink || e.isDir || !e.isFile) {
        setError(error, QStringLiteral("Archive entry is not a plain file: %1").arg(name));
        return false;
    }
    if (e.size < 0 || e.size > maxSize) {
        setError(error,
                 QStringLiteral("Archive entry too large: %1 (%2 bytes)").arg(name).arg(e.size));
        return false;
    }
    // The declared size may lie: the entry is inflated only up to it, and
    // refused as soon as more bytes come.
    QByteArray bytes;
    // The limit passed on is the declared size, not maxSize: an entry declaring 400 bytes under a
    // cap of 1000 is refused at byte 401.
    if (!readBounded(m_path, name, e.size, &bytes, error))
        return false;
    // Catches the opposite case, such as 400 bytes declared but only 300 unpacked.
    if (bytes.size() != e.size || bytes.size() > maxSize) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    if (data)
        *data = bytes;
    return true;
}

// The target is touched only after the whole entry has been read and checked, so a refused entry
// leaves an existing file alone.
bool ZipArchive::extract(const QString &name, const QString &targetPath, qint64 maxSize,
                         QString *error) const
{
    QByteArray bytes;
    if (!read(name, maxSize, &bytes, error))
        return false;
    return AtomicFile::save(targetPath, bytes, error);
}
