#pragma once

#include "AICancelFlag.h"
#include "ProcessRunner.h"

// The process runner over QProcess. Each run gets a fresh empty temporary
// folder as its working directory, removed afterwards, so a program started
// with tool rights cannot act on this program's folder through relative
// paths. Its input is always closed after writing, so a program that reads
// its input to the end does not wait for the time-out.
class QProcessRunner : public ProcessRunner
{
public:
    static constexpr int DefaultStartTimeoutMsec = 15000;
    static constexpr int DefaultFinishTimeoutMsec = 300000;

    explicit QProcessRunner(AICancelFlag cancel = AICancelFlag(),
                            int startTimeoutMsec = DefaultStartTimeoutMsec,
                            int finishTimeoutMsec = DefaultFinishTimeoutMsec);

    Result run(const QString &program, const QStringList &arguments,
               const QByteArray &standardInput) override;

private:
    AICancelFlag m_cancel;
    int m_startTimeoutMsec;
    int m_finishTimeoutMsec;
};
