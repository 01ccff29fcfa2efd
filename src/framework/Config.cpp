#include "Config.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

const char BrelvikOrganization[] = "Kestova";
const char BrelvikApplication[] = "Brelvik";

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

QPoint visiblePosition(const QPoint &saved)
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->availableGeometry());
    if (!desktop.isValid() || QRect(saved, QSize(80, 24)).intersects(desktop))
        return saved;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry().topLeft() + QPoint(40, 40);
    return saved;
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
