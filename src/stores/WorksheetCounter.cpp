/*
 * Keeps a whole number in a one-line text file per folder. Advancing builds on reading: it adds
 * one to what was read and rewrites the line, and a failed read simply restarts the count at 0.
 */
#include "WorksheetCounter.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "FileUtils.h"
#include "Logger.h"

#include <limits>

const char WorksheetCounter::fileName[] = "WSCount.dat";

namespace {

// A counter file is one short line; anything larger is not one.
constexpr qint64 maxCounterFileSize = 4096;

QString counterPath(const QString &folder)
{
    return joinPath(folder, QString::fromLatin1(WorksheetCounter::fileName));
}

} // namespace

int WorksheetCounter::read(const QString &folder)
{
    FileContent content = readFile(counterPath(folder), maxCounterFileSize);
    if (!content.ok())
        return -1;
    QByteArray &bytes = content.bytes;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const int first = bytes.indexOf('"');
    const int last = bytes.lastIndexOf('"');
    // A lone quote makes first equal last and is refused; with two, " 7" between them trims to 7.
    if (first < 0 || last <= first)
        return -1;
    bool ok = false;
    const int counter = bytes.mid(first + 1, last - first - 1).trimmed().toInt(&ok, 10);
    return ok && counter >= 0 ? counter : -1;
}

int WorksheetCounter::advance(const QString &folder)
{
    const int stored = read(folder);
    // The largest int restarts at 0, since adding 1 would overflow: 41 becomes 42, the failure
    // answer -1 becomes 0.
    const int counter = stored >= 0 && stored < std::numeric_limits<int>::max() ? stored + 1 : 0;
    const QByteArray line = "\" " + QByteArray::number(counter) + "\"\n";
    if (!AtomicFile::save(counterPath(folder), line))
        Logger() << "Couldn't write the worksheet counter in" << folder;
    return counter;
}
