#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The whole content of a user file read at once, or why it could not be read.
// An empty file and a file that could not be read are never the same answer.
struct FileContent
{
    enum Status {
        Read, // bytes holds the whole file (possibly nothing)
        Missing, // no file at the path
        TooLarge, // larger than the reader allows; nothing was read
        Unreadable, // there, but it cannot be opened or read (or is a folder)
        ChangedSize, // the file grew or shrank while it was read
    };

    Status status = Missing;
    QByteArray bytes;

    bool ok() const { return status == Read; }
    // "missing", "too large", "unreadable", "changed size while read"; empty when read.
    QString reason() const;
};

// Reads the file at `path` if it holds at most `maxSize` bytes. Bytes are
// answered only with the status Read; every other status leaves them empty.
FileContent readFile(const QString &path, qint64 maxSize);
