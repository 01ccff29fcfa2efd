#include "ZipArchive.h"

#include "AtomicFile.h"
#include "FileUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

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
    const qint64 tail = qMin<qint64>(file.size(), 22 + 65535);
    file.seek(file.size() - tail);
    return file.read(tail).contains(QByteArray("PK\x05\x06", 4));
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
        writer.close();
        if (writer.status() != QZipWriter::NoError) {
            setError(error, QStringLiteral("Zip error %1").arg(int(writer.status())));
            return false;
        }
    }
    return AtomicFile::save(path, buffer.data(), error);
}

ZipArchive::ZipArchive(const QString &path)
{
    if (QFileInfo(path).isFile() && hasEndRecord(path))
        m_reader = std::make_unique<QZipReader>(path, QIODevice::ReadOnly);
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::isValid() const
{
    if (!m_reader || !m_reader->isReadable())
        return false;
    m_reader->count(); // reads the central directory, which settles the status
    return m_reader->status() == QZipReader::NoError;
}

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
        setError(error, QStringLiteral("Archive entry too large: %1 (%2 bytes)").arg(name).arg(e.size));
        return false;
    }
    const QByteArray bytes = m_reader->fileData(name);
    if (bytes.size() != e.size || bytes.size() > maxSize) {
        setError(error, QStringLiteral("Archive entry damaged: %1").arg(name));
        return false;
    }
    if (data)
        *data = bytes;
    return true;
}

bool ZipArchive::extract(const QString &name, const QString &targetPath, qint64 maxSize, QString *error) const
{
    QByteArray bytes;
    if (!read(name, maxSize, &bytes, error))
        return false;
    return AtomicFile::save(targetPath, bytes, error);
}
