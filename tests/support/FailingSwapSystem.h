#pragma once

#include "ProgramSwapSystem.h"

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>

// The real file system for program swaps, with chosen steps failing. Steps are
// named by file names without their folder: "remove prog.old",
// "rename prog.new>prog", "start prog", "release lock", "retake lock". Every
// step asked for is recorded; the arguments of every start too.
class FailingSwapSystem : public ProgramSwapSystem
{
public:
    QSet<QString> failing;
    QStringList steps;
    QList<QStringList> startArguments;
    QStringList startFolders;
    // Starts are recorded and answered without starting anything.
    bool recordStartsOnly = false;

    bool remove(const QString &path) override
    {
        return take(QStringLiteral("remove ") + QFileInfo(path).fileName())
            && ProgramSwapSystem::remove(path);
    }

    bool rename(const QString &from, const QString &to) override
    {
        return take(QStringLiteral("rename ") + QFileInfo(from).fileName() + QLatin1Char('>')
                    + QFileInfo(to).fileName())
            && ProgramSwapSystem::rename(from, to);
    }

    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        startArguments << arguments;
        startFolders << workingDirectory;
        if (!take(QStringLiteral("start ") + QFileInfo(program).fileName()))
            return false;
        return recordStartsOnly || ProgramSwapSystem::startDetached(program, arguments, workingDirectory);
    }

    void releaseInstanceLock() override { take(QStringLiteral("release lock")); }
    void retakeInstanceLock() override { take(QStringLiteral("retake lock")); }

private:
    bool take(const QString &step)
    {
        steps << step;
        return !failing.contains(step);
    }
};
