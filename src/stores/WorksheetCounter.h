#pragma once

#include <QString>

// The running number of the formula printouts, kept in "WSCount.dat" in the
// stock folder: one line of a double quote, a blank, the counter and a double
// quote. The counter is what stands between the first and the last double
// quote, blanks and line ends around it allowed; the file is read up to its
// first zero byte.
class WorksheetCounter
{
public:
    static const char fileName[];

    // The counter stored in the folder; -1 when the file is missing or holds
    // no counter.
    static int read(const QString &folder);
    // The next counter: the stored one plus 1, or 0 when none can be read.
    // It is written back; a failed write is logged and the number answered
    // all the same.
    static int advance(const QString &folder);
};
