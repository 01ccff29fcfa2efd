#include "ProgramSwap.h"

#include "Logger.h"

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

    const bool hadProgram = system.exists(program);
    if (hadProgram) {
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
