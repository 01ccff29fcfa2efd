/*
 * Settles a path component by component: the folder first, by recursion where it does not exist as
 * written, then the last name against that folder's listing.
 */
#include "LegacyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString findLegacyFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;

    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return path;
    // The folder part keeps its trailing '/', so "/x" and "x" stay what they are.
    QString folder = path.left(slash + 1);
    const QString folderForListing = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!QFileInfo(folderForListing).isDir()) {
        // Without its trailing '/', the folder is the last name of the inner call: with only "/db"
        // on disk, "/DB/usr1.dat" asks for "/DB" and gets "/db".
        const QString found = findLegacyFile(folder.left(folder.length() - 1));
        // An unmatched folder comes back unchanged, not empty, so isDir is what detects failure.
        if (found.isEmpty() || !QFileInfo(found).isDir())
            return path;
        folder = found + QLatin1Char('/');
    }

    const QStringList entries
            = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot,
                                 QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return path;
}
