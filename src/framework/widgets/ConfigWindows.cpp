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
    widget->restoreGeometry(settings.value(name + "_geometry").toByteArray());
    widget->move(visiblePosition(settings.value(name + "_position", QPoint(0, 0)).toPoint()));
    if (auto *window = qobject_cast<QMainWindow *>(widget)) {
        window->restoreState(settings.value(name + "_state").toByteArray(), 1);
        for (QDockWidget *dock : window->findChildren<QDockWidget *>())
            window->restoreDockWidget(dock);
    }
}

} // namespace ConfigDetail
