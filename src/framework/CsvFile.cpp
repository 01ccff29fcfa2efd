/*
 * Reads and writes separated tables, using libcsv for parsing and its own code for formatting. The
 * parser reports fields and row ends through callbacks, which collect them in a ParseState passed
 * along as the user pointer. readToList() loads a file and hands its bytes to parse(); write()
 * formats the whole table in memory before saving it.
 */
#include "CsvFile.h"

#include "AtomicFile.h"
#include "FileContent.h"

#include <QFile>

#include <csv.h>

namespace {

struct ParseState
{
    QList<QStringList> rows;
    QStringList row;
};

void onField(void *text, size_t length, void *data)
{
    auto *state = static_cast<ParseState *>(data);
    // The length comes from the parser, so the text is not measured by its terminator. A null
    // pointer becomes a null QString.
    state->row.append(text ? QString::fromUtf8(static_cast<const char *>(text), int(length)) : QString());
}

void onRowEnd(int, void *data)
{
    auto *state = static_cast<ParseState *>(data);
    state->rows.append(state->row);
    state->row.clear();
}

// libcsv trims whatever this function calls a space around unquoted fields; answering 0 for every
// character keeps the blanks.
int noSpace(unsigned char)
{
    return 0;
}

// Both pointers are optional. Success passes no message, which clears an earlier *error.
void setResult(bool *ok, QString *error, bool value, const QString &message = QString())
{
    if (ok)
        *ok = value;
    if (error)
        *error = message;
}

} // namespace

QList<QStringList> CsvFile::parse(const QByteArray &data, bool *ok, QString *error, QChar separator,
                                  QChar delimiter)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) {
        setResult(ok, error, false, QStringLiteral("CSV parser could not start"));
        return {};
    }
    // The parser compares single bytes of UTF-8 text, so the separator and delimiter need to be
    // ASCII characters.
    csv_set_delim(&parser, static_cast<unsigned char>(separator.toLatin1()));
    csv_set_quote(&parser, static_cast<unsigned char>(delimiter.toLatin1()));
    csv_set_space_func(&parser, noSpace);

    ParseState state;
    QByteArray bytes = data;
    // A UTF-8 byte order mark would otherwise become part of the first field and hide an opening
    // quote behind it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const size_t parsed = csv_parse(&parser, bytes.constData(), size_t(bytes.size()), onField, onRowEnd, &state);
    // The parser stops early on an error, so a short count is the sign of failure, and rows
    // collected so far are dropped.
    if (parsed != size_t(bytes.size())) {
        // The message is built before csv_free(), while the parser still holds its error code.
        const QString message = QStringLiteral("CSV error at byte %1: %2")
                                    .arg(parsed)
                                    .arg(QString::fromLatin1(csv_strerror(csv_error(&parser))));
        csv_free(&parser);
        setResult(ok, error, false, message);
        return {};
    }
    // Delivers the last field and row when the data does not end with a line break; without it
    // that row would be lost.
    csv_fini(&parser, onField, onRowEnd, &state);
    csv_free(&parser);
    setResult(ok, error, true);
    return state.rows;
}

QList<QStringList> CsvFile::readToList(const QString &path, bool *ok, QString *error, QChar separator,
                                       QChar delimiter)
{
    const FileContent content = readFile(path, MaxFileSize);
    if (!content.ok()) {
        setResult(ok, error, false, QStringLiteral("CSV file %1: %2").arg(path, content.reason()));
        return {};
    }
    return parse(content.bytes, ok, error, separator, delimiter);
}

QString CsvFile::formatRow(const QStringList &row, Quoting quoting, QChar separator, QChar delimiter)
{
    QString line;
    const QString doubled = QString(2, delimiter);
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            line += separator;
        const QString &field = row.at(i);
        const bool quote = quoting == Quoting::Always || field.contains(separator)
                           || field.contains(delimiter) || field.contains(QLatin1Char('\n'))
                           || field.contains(QLatin1Char('\r'));
        if (quote) {
            QString escaped = field;
            // Delimiters inside the field are doubled before the outer ones are added: a"b is
            // written as "a""b".
            escaped.replace(delimiter, doubled);
            line += delimiter + escaped + delimiter;
        } else {
            line += field;
        }
    }
    return line;
}

QByteArray CsvFile::format(const QList<QStringList> &rows, Quoting quoting, QChar separator,
                           QChar delimiter)
{
    QByteArray out;
    for (const QStringList &row : rows) {
        out += formatRow(row, quoting, separator, delimiter).toUtf8();
        // The last row gets its line end too, and an empty table gives no bytes.
        out += '\n';
    }
    return out;
}

bool CsvFile::write(const QString &path, const QList<QStringList> &rows, Quoting quoting,
                    QString *error, QChar separator, QChar delimiter)
{
    return AtomicFile::save(path, format(rows, quoting, separator, delimiter), error);
}
