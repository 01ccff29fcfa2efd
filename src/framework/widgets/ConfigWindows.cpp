#include "Config.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPoint>
#include <QWidget>

// The window half of Config: it needs QWidget, so it lives in the widgets
// library; the placement rule itself (visiblePosition) stays in the core.
namespace ConfigDetail {

void saveWindow(QSettings &settings, QWidget *widget)
{
    if (!widget)
        return;
    const QString name = widget->objectName();
    settings.setValue(name + "_geometry", widget->saveGeometry());
    settings.setValue(name + "_position", widget->pos());
    if (auto *window = qobject_cast<QMainWindow *>(widget))
        settings.setValue(name + "_state", window->saveState(1));
}

void restoreWindow(QSettings &settings, QWidget *widget)
{
    if (!widget)
        return;
    const QString name = widget->objectName();
    const QByteArray geometry = settings.value(name + "_geometry").toByteArray();
    // Restoring the normal geometry of a window that is already maximized on
    // screen makes the window manager restore it, and the maximized state
    // restored next is the state Qt believes it has, so no request follows:
    // the window would come back normal. A shown window is brought to its
    // normal state first, so that the saved state is requested anew.
    constexpr Qt::WindowStates filling = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (widget->isVisible() && !geometry.isEmpty() && (widget->windowState() & filling))
        widget->setWindowState(widget->windowState() & ~filling);
    widget->restoreGeometry(geometry);
    // The saved position is that of the window as it was closed; a maximized
    // or full-screen window keeps the place its state gives it.
    if (!(widget->windowState() & filling))
        widget->move(visiblePosition(settings.value(name + "_position", QPoint(0, 0)).toPoint()));
    if (auto *window = qobject_cast<QMainWindow *>(widget)) {
        window->restoreState(settings.value(name + "_state").toByteArray(), 1);
        for (QDockWidget *dock : window->findChildren<QDockWidget *>())
            window->restoreDockWidget(dock);
    }
}

} // namespace ConfigDetail
