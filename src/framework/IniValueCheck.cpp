#include "IniValueCheck.h"

#include "FileContent.h"
#include "Logger.h"
#include "StreamVariants.h"

#include <QDataStream>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextCodec>

namespace {

// Far above any settings file of the program; QSettings reads a file whole.
constexpr qint64 MaxSettingsFileSize = 64 * 1024 * 1024;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return uint(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint(c - 'a' + 10);
    return uint(c - 'A' + 10);
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// One line of the file as the INI reader cuts it: a quote runs on over line
// ends, a backslash takes the next character with it, and a semicolon outside
// quotes starts a comment up to the end of the line. The value is what
// follows the first equals sign outside quotes; empty when there is none.
struct IniLine
{
    int valueStart = -1;
    int valueEnd = -1;
};

IniLine readLine(const QByteArray &text, int &i)
{
    const int n = text.size();
    IniLine line;
    bool inQuotes = false;
    int contentEnd = -1;
    while (i < n) {
        const char c = text.at(i);
        if (c == '\\') {
            i += 1;
            if (i < n) {
                const char escaped = text.at(i++);
                if (i < n && isLineEnd(escaped) && isLineEnd(text.at(i))
                    && text.at(i) != escaped)
                    ++i;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == '=' && line.valueStart < 0) {
            line.valueStart = i + 1;
        } else if (!inQuotes && c == ';') {
            contentEnd = i;
            while (i < n && !isLineEnd(text.at(i)))
                ++i;
            break;
        } else if (!inQuotes && isLineEnd(c)) {
            contentEnd = i;
            break;
        }
        ++i;
    }
    if (contentEnd < 0)
        contentEnd = i;
    if (i < n)
        ++i; // the line end
    if (line.valueStart >= 0)
        line.valueEnd = contentEnd;
    return line;
}

// A run of plain bytes: Latin-1, or in a file that starts with the UTF-8 byte
// order mark UTF-8, each run decoded on its own (a mark at its start is
// dropped, a sequence cut at its end is no character).
QString plainRun(const char *bytes, int size, bool utf8)
{
    if (utf8)
        return QTextCodec::codecForName("UTF-8")->toUnicode(bytes, size);
    return QString::fromLatin1(bytes, size);
}

// The entries of a value as the INI reader unescapes them: the C escapes,
// "\x" with any number of hex digits and "\" with octal digits (both cut to
// sixteen bits), an escaped line end joins lines, any other escaped character
// is dropped; quotes are dropped and keep commas and spaces, spaces after a
// closing quote and before an entry are skipped, commas outside quotes part
// the entries; plain bytes are read as plainRun says.
QStringList unescapedEntries(const QByteArray &text, int from, int to, bool utf8)
{
    QStringList entries;
    QString entry;
    bool inQuotes = false;
    bool skippingSpaces = true;
    int i = from;
    while (i < to) {
        const char c = text.at(i);
        if (skippingSpaces && (c == ' ' || c == '\t')) {
            ++i;
            continue;
        }
        skippingSpaces = false;
        if (c == '"') {
            ++i;
            inQuotes = !inQuotes;
            skippingSpaces = !inQuotes;
            continue;
        }
        if (c == ',' && !inQuotes) {
            ++i;
            entries.append(entry);
            entry.clear();
            skippingSpaces = true;
            continue;
        }
        if (c != '\\') {
            // Up to the next backslash, quote or comma (a comma in quotes
            // starts a run of its own).
            int j = i + 1;
            while (j < to && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                ++j;
            entry += plainRun(text.constData() + i, j - i, utf8);
            i = j;
            continue;
        }
        ++i;
        if (i >= to)
            break;
        const char e = text.at(i++);
        switch (e) {
        case 'a': entry += QChar('\a'); continue;
        case 'b': entry += QChar('\b'); continue;
        case 'f': entry += QChar('\f'); continue;
        case 'n': entry += QChar('\n'); continue;
        case 'r': entry += QChar('\r'); continue;
        case 't': entry += QChar('\t'); continue;
        case 'v': entry += QChar('\v'); continue;
        case '"': entry += QChar('"'); continue;
        case '?': entry += QChar('?'); continue;
        case '\'': entry += QChar('\''); continue;
        case '\\': entry += QChar('\\'); continue;
        default: break;
        }
        if (e == 'x') {
            if (i >= to || !isHexDigit(text.at(i)))
                continue;
            uint value = 0;
            while (i < to && isHexDigit(text.at(i)))
                value = (value << 4) + hexValue(text.at(i++));
            entry += QChar(ushort(value & 0xffff));
        } else if (e >= '0' && e <= '7') {
            uint value = uint(e - '0');
            while (i < to && text.at(i) >= '0' && text.at(i) <= '7')
                value = (value << 3) + uint(text.at(i++) - '0');
            entry += QChar(ushort(value & 0xffff));
        } else if (isLineEnd(e)) {
            if (i < to && isLineEnd(text.at(i)) && text.at(i) != e)
                ++i;
        }
    }
    entries.append(entry);
    return entries;
}

// False when the entry is a variant value the bounded reader refuses.
bool entryIsSafe(const QString &entry)
{
    int offset = 0;
    QDataStream::Version version = QDataStream::Qt_4_0;
    if (entry.startsWith(QLatin1String("@Variant("))) {
        offset = 9;
    } else if (entry.startsWith(QLatin1String("@DateTime("))) {
        offset = 10;
        version = QDataStream::Qt_5_6;
    } else {
        return true;
    }
    const QByteArray bytes = entry.mid(offset).toLatin1();
    QDataStream in(bytes);
    in.setVersion(version);
    QVariant value;
    readStreamVariant(in, value);
    return in.status() == QDataStream::Ok;
}

} // namespace

namespace IniValueCheck {

bool textIsSafe(const QByteArray &text)
{
    const bool utf8 = text.startsWith("\xef\xbb\xbf");
    int i = utf8 ? 3 : 0;
    while (i < text.size()) {
        const IniLine line = readLine(text, i);
        if (line.valueStart < 0)
            continue;
        const QStringList entries = unescapedEntries(text, line.valueStart, line.valueEnd, utf8);
        for (const QString &entry : entries) {
            if (!entryIsSafe(entry))
                return false;
        }
    }
    return true;
}

bool fileIsSafe(const QString &path)
{
    const FileContent content = readFile(path, MaxSettingsFileSize);
    if (content.status == FileContent::Missing)
        return true;
    if (!content.ok()) {
        Logger() << QStringLiteral("Settings file not read:") << path << content.reason();
        return false;
    }
    // Some files are asked about once for every material of a catalogue:
    // the text last found safe is not checked again while it is unchanged.
    static QMutex mutex;
    static QHash<QString, QByteArray> safeTexts;
    {
        const QMutexLocker lock(&mutex);
        const auto known = safeTexts.constFind(path);
        if (known != safeTexts.constEnd() && *known == content.bytes)
            return true;
    }
    if (!textIsSafe(content.bytes)) {
        Logger() << QStringLiteral("Settings file not read, it holds a damaged value:") << path;
        return false;
    }
    const QMutexLocker lock(&mutex);
    safeTexts.insert(path, content.bytes);
    return true;
}

} // namespace IniValueCheck
