#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings (the echo of every log line) while it lives, instead
// of printing them.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything collected so far.
    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    // The collected lines containing `text`.
    QStringList containing(const QString &text) const { return all().filter(text); }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtWarningMsg)
            return;
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

    QtMessageHandler m_previous = nullptr;
};
