#include "Launcher.h"

#include "ProgramSwap.h"

#include <QDir>

const char Launcher::ProgramFileName[] = "Brelvik";

QString Launcher::programPath(const QString &launcherFolder)
{
    return QDir(launcherFolder).absoluteFilePath(QString::fromLatin1(ProgramFileName));
}

bool Launcher::run(const QString &launcherFolder, ProgramSwapSystem &system)
{
    const QString program = programPath(launcherFolder);
    ProgramSwap::swap(program, system);
    return system.startDetached(program, {}, QDir(launcherFolder).absolutePath());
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
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(':'), 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform == QLatin1String("xcb"))
        return x11;
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland;
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
