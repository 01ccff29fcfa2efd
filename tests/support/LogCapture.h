#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings (the echo of every log line) while it lives, instead
// of printing them; with Everything also the debug and info messages. With
// EverythingPassedOn it collects every message and still hands it on to the
// handler it replaced, so QTest::ignoreMessage and the test's output work as
// before (for checks that a text appears in no message at all).
class LogCapture
{
public:
    enum Kinds { Warnings, Everything, EverythingPassedOn };

    explicit LogCapture(Kinds kinds = Warnings)
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        everything() = kinds != Warnings;
        passOn() = kinds == EverythingPassedOn;
        previous() = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }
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
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&mutex());
            if (type == QtWarningMsg || everything())
                lines().append(message);
        }
        if (passOn() && previous())
            previous()(type, context, message);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static bool &everything()
    {
        static bool e = false;
        return e;
    }
    static bool &passOn()
    {
        static bool p = false;
        return p;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
};
