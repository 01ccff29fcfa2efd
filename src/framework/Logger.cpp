/*
 * Gathers the parts of one log statement in memory and hands them on when the statement object is
 * destroyed: first as a line to the shared log file, then as a warning to Qt's message output. The
 * file and its mutex live in one process-wide state, which setLogFile changes under the same
 * mutex. The time stamp is taken at construction, so it tells when the statement began.
 */
#include "Logger.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace {

struct LogState
{
    QMutex mutex;
    QFile file;
};

// Deliberately never destroyed: statements made by other static objects'
// destructors at exit must still find a valid state. Every line is flushed
// when it is written, so nothing is lost.
LogState &logState()
{
    static LogState *state = new LogState;
    return *state;
}

} // namespace

Logger::Logger(QObject *parent)
    : QObject(parent)
    , m_debug(&m_echo)
    , m_stamp(QLocale::system().toString(QDateTime::currentDateTime(),
                                         QStringLiteral("ddd yyyy-MM-dd HH:mm:ss")))
{
}

Logger::~Logger()
{
    LogState &state = logState();
    {
        QMutexLocker lock(&state.mutex);
        if (state.file.isOpen()) {
            QString line = m_stamp + QStringLiteral("    ");
            line += m_values;
            line += QLatin1Char('\n');
            QTextStream stream(&state.file);
            stream << line;
            stream.flush();
        }
    }

    // Streaming text into QDebug puts quotes round each value. They are removed here, along with
    // quotes inside the values, while the file line keeps the latter. The mutex is free by now, so
    // a message handler that logs in turn does not deadlock.
    QString echo = m_echo;
    echo.remove(QLatin1Char('"'));
    qWarning() << echo;
}

Logger &Logger::operator<<(const QVariant &value)
{
    const QString text = value.toString();
    m_values += QLatin1Char(' ');
    m_values += text;
    m_debug << text << " ";
    return *this;
}

void Logger::setLogFile(const QString &path)
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    if (state.file.isOpen())
        state.file.close();
    // QFile takes a new name only while closed, hence the close first.
    state.file.setFileName(path);
    if (!state.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        qCritical() << "Error opening log file: " << state.file.errorString();
}
