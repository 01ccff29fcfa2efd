#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading and writing comma-separated tables: comma separator, double-quote
// text delimiter with doubled quotes inside, line breaks allowed inside quoted
// fields, UTF-8. A row is a QStringList. Fields keep their blanks.
class CsvFile
{
public:
    // The largest file readToList reads (a full catalogue is a few tens of MB).
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

    // Reads the whole file into rows. On a file that is missing, larger than
    // MaxFileSize or unreadable, or on a parse error, answers an empty list
    // and, when given, sets *ok to false and *error.
    static QList<QStringList> readToList(const QString &path, bool *ok = nullptr,
                                         QString *error = nullptr, QChar separator = QLatin1Char(','),
                                         QChar delimiter = QLatin1Char('"'));
    static QList<QStringList> parse(const QByteArray &data, bool *ok = nullptr,
                                    QString *error = nullptr, QChar separator = QLatin1Char(','),
                                    QChar delimiter = QLatin1Char('"'));

    enum class Quoting {
        AsNeeded, // only fields holding the separator, the delimiter or a line break
        Always,   // every field
    };
    // One row as text (without line end).
    static QString formatRow(const QStringList &row, Quoting quoting = Quoting::AsNeeded,
                             QChar separator = QLatin1Char(','), QChar delimiter = QLatin1Char('"'));
    // The whole table, each row ended by "\n".
    static QByteArray format(const QList<QStringList> &rows, Quoting quoting = Quoting::AsNeeded,
                             QChar separator = QLatin1Char(','), QChar delimiter = QLatin1Char('"'));
    // Writes the table through the atomic-save helper; false when it could not be written.
    static bool write(const QString &path, const QList<QStringList> &rows,
                      Quoting quoting = Quoting::AsNeeded, QString *error = nullptr,
                      QChar separator = QLatin1Char(','), QChar delimiter = QLatin1Char('"'));
};
