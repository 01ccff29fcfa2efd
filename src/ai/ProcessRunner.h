#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs one program to its end. Failures are reported in the result, never
// thrown.
class ProcessRunner
{
public:
    struct Result
    {
        // True only when the program started, finished in time, exited
        // normally and returned 0.
        bool ok = false;
        // The exit code once the program finished, else 0.
        int exitCode = 0;
        // Everything written to the two outputs; empty when it did not finish.
        QByteArray standardOutput;
        QByteArray standardError;
        // Empty on success, else why the run failed.
        QString error;
    };

    // Starts `program` directly (no shell) with `arguments`, writes
    // `standardInput` to it, closes its input and waits for it to finish.
    virtual Result run(const QString &program, const QStringList &arguments,
                       const QByteArray &standardInput) = 0;

    virtual ~ProcessRunner() = default;
};
