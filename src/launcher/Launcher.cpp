/*
 * Starts the program in the launcher's folder, first putting a waiting new version in its place if
 * there is one. The new file has to pass the signature check before the swap, and a failed start
 * brings the installed program back. The remaining functions give the failure message and tell
 * from the environment whether a window can be shown.
 */
#include "Launcher.h"

#include "Logger.h"
#include "ProgramSwap.h"

#include <QDir>

const char Launcher::ProgramFileName[] = "Brelvik";

QString Launcher::programPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).absoluteFilePath(QString::fromLatin1(ProgramFileName));
}

bool Launcher::run(const QString &launcherFolder, ProgramSwapSystem &system,
                   const QByteArray &releaseKey)
{
    const QString program = programPath(launcherFolder);
    const QString folder = QDir(launcherFolder).absolutePath();
    const QString waiting = ProgramSwap::newName(program);
    if (system.exists(waiting)) {
        // Checked before swap, as afterwards the file would already stand at the program's path.
        if (!ProgramSignature::verifyFile(waiting, releaseKey)) {
            Logger() << "Launcher: the waiting program" << waiting
                     << "is not a signed release of the program: it is not taken";
        } else if (ProgramSwap::swap(program, system) == ProgramSwap::Outcome::Swapped) {
            if (system.startDetached(program, {}, folder))
                return true;
            Logger() << "Launcher: the new program" << program
                     << "could not be started: the installed one is put back";
            // Must precede the start below, which uses the same path and would otherwise try the
            // new program again.
            ProgramSwap::putBack(program, system);
        }
    }
    return system.startDetached(program, {}, folder);
}

QString Launcher::failureCaption()
{
    return QStringLiteral("Brelvik Error");
}

QString Launcher::failureText()
{
    return QStringLiteral("Program components not found.\nTry to reinstall program\n");
}

bool Launcher::hasDisplay(const QProcessEnvironment &environment)
{
    // Drops platform arguments: "xcb:name" becomes "xcb".
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(':'), 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform == QLatin1String("xcb"))
        return x11;
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland;
    // Other platforms, such as "linuxfb", draw without either display variable; these two show no
    // window.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
