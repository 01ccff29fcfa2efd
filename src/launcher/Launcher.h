#pragma once

#include "ProgramSwapSystem.h"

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
    static bool run(const QString &launcherFolder,
                    ProgramSwapSystem &system = ProgramSwapSystem::real());

    // The message shown when the main program cannot be started.
    static QString failureCaption();
    static QString failureText();

    // True when a message box can be shown in this environment: a windowing
    // system is named by the environment and is not one of Qt's headless ones.
    static bool hasDisplay(const QProcessEnvironment &environment);
};
