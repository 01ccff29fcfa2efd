/*
 * Carries out the single steps of a program swap with Qt's file and process classes and the
 * single-instance lock. Failures are reported as false, except for retaking the lock, which is
 * only logged.
 */
#include "ProgramSwapSystem.h"

#include "Logger.h"
#include "SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

ProgramSwapSystem::~ProgramSwapSystem() = default;

bool ProgramSwapSystem::exists(const QString &path)
{
    // A dangling symbolic link is a name that is taken all the same.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool ProgramSwapSystem::remove(const QString &path)
{
    return QFile::remove(path);
}

bool ProgramSwapSystem::rename(const QString &from, const QString &to)
{
    // This goes through the virtual exists(), so an override affects renaming too, and a dangling
    // link counts as a taken target.
    if (exists(to))
        return false;
    return QFile::rename(from, to);
}

bool ProgramSwapSystem::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

void ProgramSwapSystem::releaseInstanceLock()
{
    SingleInstanceLock::release();
}

void ProgramSwapSystem::retakeInstanceLock()
{
    if (!SingleInstanceLock::retake())
        Logger() << "Program swap: could not take the single-instance lock back";
}

ProgramSwapSystem &ProgramSwapSystem::real()
{
    // Built on the first call and shared from then on.
    static ProgramSwapSystem system;
    return system;
}
