#pragma once

#include "ProgramSignature.h"
#include "ProgramSwapSystem.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// What the launcher does: swaps a waiting new version of the main program
// into place and starts the main program. The main program lies in the
// launcher's own folder, whatever the working directory is.
class Launcher
{
public:
    // The main program's file name.
    static const char ProgramFileName[];

    // The main program beside a launcher in `launcherFolder`.
    static QString programPath(const QString &launcherFolder);

    // Swaps in a waiting new version (see ProgramSwap) and starts the main
    // program in `launcherFolder` without waiting for it. False when it could
    // not be started.
    //
    // The waiting version is taken only when it is a regular file (not a
    // link) that verifies against `releaseKey` as a downloaded program does
    // (see ProgramSignature); else it is left where it lies and the installed
    // program starts. When a version that was swapped in cannot be started,
    // the swap is undone and the installed program starts.
    static bool run(const QString &launcherFolder,
                    ProgramSwapSystem &system = ProgramSwapSystem::real(),
                    const QByteArray &releaseKey = ProgramSignature::releaseKey());

    // The message shown when the main program cannot be started.
    static QString failureCaption();
    static QString failureText();

    // True when a message box can be shown in this environment: a windowing
    // system is named by the environment and is not one of Qt's headless ones.
    static bool hasDisplay(const QProcessEnvironment &environment);
};
