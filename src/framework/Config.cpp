/*
 * Defines the settings identity and the check that brings a window saved off screen back into
 * view.
 */
#include "Config.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>

const char BrelvikOrganization[] = "Kestova";
const char BrelvikApplication[] = "Brelvik";

namespace ConfigDetail {

QPoint visiblePosition(const QPoint &saved)
{
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->availableGeometry());
    // With one screen of 1920 x 1040 at (0, 0), a saved (3000, 200) misses it and becomes (40,
    // 40).
    if (!desktop.isValid() || QRect(saved, QSize(80, 24)).intersects(desktop))
        return saved;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry().topLeft() + QPoint(40, 40);
    return saved;
}

} // namespace ConfigDetail
