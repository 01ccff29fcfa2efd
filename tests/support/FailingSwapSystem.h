#pragma once

#include "ProgramSwapSystem.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

// The real file system for program swaps, with chosen steps failing. Steps are
// named by file names without their folder: "remove prog.old",
// "rename prog.new>prog", "start prog". Every step asked for is recorded.
class FailingSwapSystem : public ProgramSwapSystem
{
public:
    QSet<QString> failing;
    QStringList steps;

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

    bool startDetached(const QString &program, const QString &workingDirectory) override
    {
        return take(QStringLiteral("start ") + QFileInfo(program).fileName())
            && ProgramSwapSystem::startDetached(program, workingDirectory);
    }

private:
    bool take(const QString &step)
    {
        steps << step;
        return !failing.contains(step);
    }
};
