#pragma once

#include <QDebug>
#include <QObject>
#include <QString>
#include <QVariant>

// One log statement: `Logger() << "not found key: " << key;`
//
// The statement collects its values and, when it is destroyed at the end of
// the full expression, appends one line to the process-wide log file
// ("ddd yyyy-MM-dd HH:mm:ss", four blanks, then a blank and the text of each
// value) and echoes the values as one warning on the Qt message output.
//
// Statements may come from any thread: each line is built in memory and
// written to the file in one call under one process-wide mutex, so lines never
// interleave.
class Logger : public QObject
{
public:
    explicit Logger(QObject *parent = nullptr);
    ~Logger() override;

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // Adds one value (rendered with QVariant::toString) to the statement.
    Logger &operator<<(const QVariant &value);

    // Closes the current log file (if any) and opens `path` for appending.
    // On failure a critical message is sent and statements only echo.
    static void setLogFile(const QString &path);

private:
    QString m_echo;
    QDebug m_debug;
    QString m_stamp;
    QString m_values;
};
