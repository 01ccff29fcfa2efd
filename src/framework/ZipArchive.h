#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QZipReader;

// Zip archives over Qt's zip reader and writer. Writing builds the archive in
// memory and saves it through the atomic-save helper, so a failed write never
// leaves a half archive in place of a good one. Reading never extracts by the
// names the archive carries: callers ask for the entries they expect, by plain
// name, with a size cap, and links, folders and unsafe names are refused.
class ZipArchive
{
public:
    struct Entry
    {
        QString name;
        qint64 size = 0; // uncompressed size as the archive declares it
        bool isFile = false;
        bool isDir = false;
        bool isSymLink = false;
    };
    using Contents = QList<QPair<QString, QByteArray>>;

    // Writes the entries (name, data), every entry compressed, replacing any file at path.
    static bool write(const QString &path, const Contents &entries, QString *error = nullptr);

    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // True when the file exists and reads as a zip archive.
    bool isValid() const;
    QList<Entry> entries() const;
    // The entry of exactly this name, or an entry with an empty name when there is none.
    Entry entry(const QString &name) const;

    // Reads one entry. Refused (false, *error set): a name that is not a plain
    // file name, a missing entry, a link or folder, a declared or actual size over maxSize.
    bool read(const QString &name, qint64 maxSize, QByteArray *data,
              QString *error = nullptr) const;

    // Reads one entry as read() does and saves it to targetPath atomically.
    bool extract(const QString &name, const QString &targetPath, qint64 maxSize,
                 QString *error = nullptr) const;

    // One file-name component: not empty, no '/' or '\\', not "." or "..", no
    // control characters, no drive colon.
    static bool isPlainName(const QString &name);

private:
    QString m_path;
    std::unique_ptr<QZipReader> m_reader;
};
