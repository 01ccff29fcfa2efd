/*
 * Measures the primary screen's vertical density, or asks a replacement function, and records a
 * dense screen in an atomic flag. Detection only ever raises the flag.
 */
#include "HighDpi.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>

#include <atomic>

namespace {

std::atomic<bool> flag{false};

QMutex &sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<double()> &source()
{
    static std::function<double()> fn;
    return fn;
}

double desktopPhysicalDpiY()
{
    if (!qGuiApp)
        return 0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->physicalDotsPerInchY() : 0;
}

} // namespace

bool highDpiMode()
{
    return flag.load();
}

bool detectHighDpiMode()
{
    std::function<double()> fn;
    {
        // The function is copied under the lock but called outside it, so it may call
        // setPhysicalDpiSource itself without deadlock.
        QMutexLocker lock(&sourceMutex());
        fn = source();
    }
    const double dpi = fn ? fn() : desktopPhysicalDpiY();
    if (dpi > 140)
        flag.store(true);
    return flag.load();
}

void setPhysicalDpiSource(std::function<double()> fn)
{
    QMutexLocker lock(&sourceMutex());
    source() = std::move(fn);
}

void resetHighDpiModeForTest()
{
    flag.store(false);
}
