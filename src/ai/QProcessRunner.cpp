/*
 * Runs a program in a throw-away folder and turns its end into a result. The run passes through
 * two waiting phases, first until the program has started and then until it has finished, each
 * with its own deadline and each looking at the cancel flag between short waits. On cancel or
 * time-out the program is killed and the outputs stay empty; they are read only after a finished
 * run.
 */
#include "QProcessRunner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// How often a waiting run looks at its cancel flag.
const int cancelPollMsec = 20;
// How long a killed program is given to end.
const int killWaitMsec = 1000;

// The wait lets the killed program end before the caller returns and the working folder is
// removed, but it is bounded so that a stuck process cannot hold the run here.
void killAndWait(QProcess &process)
{
    process.kill();
    process.waitForFinished(killWaitMsec);
}

} // namespace

QProcessRunner::QProcessRunner(AICancelFlag cancel, int startTimeoutMsec, int finishTimeoutMsec)
    : m_cancel(std::move(cancel))
    , m_startTimeoutMsec(startTimeoutMsec)
    , m_finishTimeoutMsec(finishTimeoutMsec)
{
}

ProcessRunner::Result QProcessRunner::run(const QString &program, const QStringList &arguments,
                                          const QByteArray &standardInput)
{
    Result result;
    if (isCancelled(m_cancel)) {
        result.error = QStringLiteral("cancelled");
        return result;
    }

    // Declared before the process, so the folder outlives it and is removed
    // only after the program has ended.
    QTemporaryDir workingFolder;
    if (!workingFolder.isValid()) {
        result.error = QStringLiteral("failed to start '%1': %2")
                           .arg(program, QStringLiteral("no temporary working folder: ")
                                             + workingFolder.errorString());
        return result;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder.path());
    process.start(QIODevice::ReadWrite);

    QDeadlineTimer startDeadline(m_startTimeoutMsec);
    // Waits in slices of at most 20 ms so that a cancel is noticed soon; with 7 ms left before the
    // deadline the slice is 7 ms.
    while (process.state() == QProcess::Starting) {
        if (isCancelled(m_cancel) || startDeadline.hasExpired())
            break;
        process.waitForStarted(
            int(std::min<qint64>(cancelPollMsec, startDeadline.remainingTime())));
    }
    // A very short program may have finished already. Not running is therefore a start failure
    // only together with FailedToStart; otherwise the run goes on to collect its result.
    if (process.state() != QProcess::Running && process.error() == QProcess::FailedToStart) {
        result.error = QStringLiteral("failed to start '%1': %2").arg(program, process.errorString());
        return result;
    }
    if (process.state() == QProcess::Starting) {
        // Read before the kill, which may take up to 1000 ms, so a cancel arriving meanwhile does
        // not turn a time-out into "cancelled".
        const bool cancelled = isCancelled(m_cancel);
        killAndWait(process);
        result.error = cancelled ? QStringLiteral("cancelled")
                                 : QStringLiteral("failed to start '%1': %2")
                                       .arg(program, QStringLiteral("timed out after %1 ms")
                                                         .arg(m_startTimeoutMsec));
        return result;
    }

    // write only queues the bytes; they go out during the waits below, and the channel closes
    // after the last of them.
    if (!standardInput.isEmpty())
        process.write(standardInput);
    // Also when empty: a program reading its input to the end must see it end.
    process.closeWriteChannel();

    // Counted from here, not from the start of the run: with the defaults the two phases may
    // together take 15000 + 300000 = 315000 ms.
    QDeadlineTimer finishDeadline(m_finishTimeoutMsec);
    while (process.state() != QProcess::NotRunning) {
        // Tested before the deadline, so a run that is both cancelled and late reports
        // "cancelled".
        if (isCancelled(m_cancel)) {
            killAndWait(process);
            result.error = QStringLiteral("cancelled");
            return result;
        }
        if (finishDeadline.hasExpired()) {
            killAndWait(process);
            result.error = QStringLiteral("timeout after %1 ms").arg(m_finishTimeoutMsec);
            return result;
        }
        // This wait also moves data through the pipes, so a program with much output does not
        // block on a full pipe.
        process.waitForFinished(
            int(std::min<qint64>(cancelPollMsec, finishDeadline.remainingTime())));
    }

    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A crashed program counts as failed whatever its exit code says.
    if (process.exitStatus() != QProcess::NormalExit || result.exitCode != 0) {
        // The message stops at the first zero byte: error output "bad", a zero byte and "xyz" with
        // exit code 2 gives "exit 2: bad". standardError keeps all the bytes.
        const int zero = result.standardError.indexOf('\0');
        const QByteArray text = zero >= 0 ? result.standardError.left(zero) : result.standardError;
        // The program's text is inserted last, so a "%1" inside it is not taken for a placeholder.
        result.error = QStringLiteral("exit %1: %2").arg(result.exitCode).arg(QString::fromUtf8(text));
    } else {
        result.ok = true;
    }
    return result;
}
