/*
 * Replaces a program by its waiting new version through renames alone, and can start the new
 * version and undo the swap if that start fails. Each step goes through the given
 * ProgramSwapSystem, and the order keeps a way back: the current program is moved aside before the
 * new one takes its name.
 */
#include "ProgramSwap.h"

#include "Logger.h"

#include <QFileInfo>

QString ProgramSwap::newName(const QString &program)
{
    return program + QStringLiteral(".new");
}

QString ProgramSwap::oldName(const QString &program)
{
    return program + QStringLiteral(".old");
}

ProgramSwap::Outcome ProgramSwap::swap(const QString &program, ProgramSwapSystem &system)
{
    const QString newProgram = newName(program);
    const QString oldProgram = oldName(program);
    if (!system.exists(newProgram))
        return Outcome::NothingWaiting;

    // Remembered now, because after the first rename the name is free in either case. It later
    // decides whether there is a program to restore.
    const bool hadProgram = system.exists(program);
    if (hadProgram) {
        // The kept copy has to go first, since rename() refuses a target that exists.
        if (system.exists(oldProgram) && !system.remove(oldProgram)) {
            Logger() << "Program swap: could not delete" << oldProgram;
            return Outcome::Kept;
        }
        if (!system.rename(program, oldProgram)) {
            Logger() << "Program swap: could not rename" << program << "to" << oldProgram;
            return Outcome::Kept;
        }
    }

    if (system.rename(newProgram, program))
        return Outcome::Swapped;
    Logger() << "Program swap: could not rename" << newProgram << "to" << program;
    if (!hadProgram)
        return Outcome::Failed;
    if (system.rename(oldProgram, program))
        return Outcome::Restored;
    Logger() << "Program swap: could not rename" << oldProgram << "back to" << program;
    return Outcome::Failed;
}

bool ProgramSwap::swapAndStart(const QString &program, const QStringList &arguments,
                               ProgramSwapSystem &system)
{
    // With any other outcome the lock has not been touched, so the running program still holds it.
    if (swap(program, system) != Outcome::Swapped)
        return false;
    system.releaseInstanceLock();
    if (system.startDetached(program, arguments, QFileInfo(program).absolutePath()))
        return true;

    Logger() << "Program swap: could not start" << program;
    system.retakeInstanceLock();
    putBack(program, system);
    return false;
}

void ProgramSwap::putBack(const QString &program, ProgramSwapSystem &system)
{
    const QString newProgram = newName(program);
    const QString oldProgram = oldName(program);
    // The name must be vacated before the old program can return to it; for "app", "app" becomes
    // "app.new" and then "app.old" becomes "app".
    if (!system.rename(program, newProgram)) {
        Logger() << "Program swap: could not rename" << program << "back to" << newProgram;
        return;
    }
    // A swap that found no program before it has no old one to put back.
    if (system.exists(oldProgram) && !system.rename(oldProgram, program))
        Logger() << "Program swap: could not rename" << oldProgram << "back to" << program;
}
