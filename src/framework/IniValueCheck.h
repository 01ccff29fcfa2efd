#pragma once

#include <QByteArray>
#include <QString>

// Qt's INI reader turns "@Variant(...)" and "@DateTime(...)" values back into
// variants with the plain data-stream reader, and that reader makes room for
// a list from the count it finds before it reads a single entry. One damaged
// value can so ask for more memory than there is, and the program dies inside
// QSettings (the whole section is decoded when any key of it is read). These
// checks split the text into lines, values and list entries as Qt's reader
// does and read every such value with the bounded variant reader, before a
// QSettings is let near the file.
namespace IniValueCheck {

// True when every variant value in the INI text reads whole from its own
// bytes as a type the bounded reader knows.
bool textIsSafe(const QByteArray &text);

// The same for the file at `path`. A missing file is safe (QSettings reads it
// as empty); one that cannot be read is not, nor is one larger than any
// settings file the program writes. A refusal is logged with the path.
bool fileIsSafe(const QString &path);

} // namespace IniValueCheck
