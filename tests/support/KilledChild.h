#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <memory>

#include <signal.h>

// Copies of the running test started in one of its loop modes, to be killed
// with SIGKILL while they write. A killed child never removes its isolated
// home, so its temporary folder is one the test owns.
namespace KilledChild {

inline std::unique_ptr<QProcess> start(const QString &tempDir, const QStringList &arguments)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tempDir);
    child->setProcessEnvironment(environment);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    return child;
}

// Kills `child` after `delayUsec`; it must still be running then.
inline void killAfter(QProcess &child, unsigned long delayUsec)
{
    QThread::usleep(delayUsec);
    QCOMPARE(child.state(), QProcess::Running);
    ::kill(pid_t(child.processId()), SIGKILL);
}

inline void waitForKill(QProcess &child)
{
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

} // namespace KilledChild
