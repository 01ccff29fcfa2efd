#include "FileContent.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

QString FileContent::reason() const
{
    switch (status) {
    case Read:
        return QString();
    case Missing:
        return QStringLiteral("missing");
    case TooLarge:
        return QStringLiteral("too large");
    case Unreadable:
        return QStringLiteral("unreadable");
    case ChangedSize:
        return QStringLiteral("changed size while read");
    }
    return QString();
}

FileContent readFile(const QString &path, qint64 maxSize)
{
    FileContent content;
    if (path.isEmpty())
        return content; // Missing
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Something under that name (a folder, a dangling link, a file
        // without read permission) is unreadable; nothing at all is missing.
        const QFileInfo info(path);
        content.status
            = info.exists() || info.isSymLink() ? FileContent::Unreadable : FileContent::Missing;
        return content;
    }
    // A QByteArray holds less than 2 GiB, with room for the extra byte below.
    const qint64 limit = qMin<qint64>(maxSize, std::numeric_limits<int>::max() - 64);
    const qint64 size = file.size();
    if (size > limit) {
        content.status = FileContent::TooLarge;
        return content;
    }
    // One byte more than announced tells a file that grew from one that did not.
    QByteArray bytes(static_cast<int>(size + 1), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size + 1) {
        const qint64 n = file.read(bytes.data() + got, size + 1 - got);
        if (n < 0) {
            content.status = FileContent::Unreadable;
            return content;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got != size) {
        content.status = FileContent::ChangedSize;
        return content;
    }
    bytes.truncate(static_cast<int>(size));
    content.status = FileContent::Read;
    content.bytes = std::move(bytes);
    return content;
}
