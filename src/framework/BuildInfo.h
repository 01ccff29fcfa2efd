#pragma once

#include <QString>

// What the program knows about its own build: the one-line texts its
// resources carry (version, source revision and branch, build stamp), and
// the build year shown beside the program's name.
class BuildInfo
{
public:
    // The text of a build-information resource (":/revision.txt" and the
    // like): read as Latin-1 up to its first NUL byte and trimmed. False, and
    // `text` untouched, when the resource does not open.
    static bool read(const QString &resource, QString *text);

    // The year the program was built: "2026" until the build stamp is read.
    static QString year();
    static void setYear(const QString &year);
};
