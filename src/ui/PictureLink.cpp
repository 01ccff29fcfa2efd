/*
 * Paints three clickable texts over a picture label and turns mouse events into signals. Each move
 * runs zoneAt() and stores the result in m_activeZone; paintEvent() reads it to highlight one text
 * and mouseReleaseEvent() to choose the signal. Painting and hit testing use separate offsets from
 * the same corner, so moving a text means changing both.
 */
#include "PictureLink.h"

#include <QMouseEvent>
#include <QPainter>

PictureLink::PictureLink(QWidget *parent)
    : QLabel(parent)
{
    // Without tracking, moves arrive only while a button is held, so hovering would neither
    // highlight a zone nor arm it for the release.
    setMouseTracking(true);
}

void PictureLink::setLink(const QString &link)
{
    m_link = link;
}

PictureLink::Zone PictureLink::zoneAt(const QPoint &pos, const QSize &size, bool hasLink)
{
    const int w = size.width() - 1;
    const int h = size.height() - 1;
    const int x = pos.x();
    const int y = pos.y();
    // For a 200x100 label w is 199 and h is 99: rows 72 to 96 count, with columns 131 to 149 for
    // previous, 151 to 174 for the link and 176 onwards for next.
    if (y >= h - 2 || y < h - 27)
        return NoZone;
    if (x >= w - 68 && x <= w - 50)
        return PreviousZone;
    if (x >= w - 48 && x <= w - 25)
        return hasLink ? LinkZone : NoZone;
    if (x >= w - 23)
        return NextZone;
    return NoZone;
}

void PictureLink::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);

    const int w = width() - 1;
    const int h = height() - 1;
    const QString texts[] = { QStringLiteral("<<"), tr(" Go"), QStringLiteral(">>") };
    const QPoint places[] = { QPoint(w - 69, h - 15), QPoint(w - 49, h - 15),
                              QPoint(w - 24, h - 15) };

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Text));
    for (int i = 0; i < 3; ++i)
        painter.drawText(places[i], texts[i]);

    int highlighted = -1;
    switch (m_activeZone) {
    case PreviousZone: highlighted = 0; break;
    case LinkZone: highlighted = 1; break;
    case NextZone: highlighted = 2; break;
    default: break;
    }
    if (highlighted >= 0) {
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(places[highlighted], texts[highlighted]);
    }
}

void PictureLink::mouseMoveEvent(QMouseEvent *event)
{
    // Between the texts, or over " Go" without a link, nothing is active, so
    // that a release acts only on a zone that was shown highlighted.
    const int zone = zoneAt(event->pos(), size(), !m_link.isEmpty());
    if (zone != m_activeZone) {
        m_activeZone = zone;
        update();
    }
    QLabel::mouseMoveEvent(event);
}

void PictureLink::mouseReleaseEvent(QMouseEvent *event)
{
    switch (m_activeZone) {
    case PreviousZone: emit previousClick(); break;
    case NextZone: emit nextClick(); break;
    case LinkZone: emit linkClick(m_link); break;
    default: break;
    }
    QLabel::mouseReleaseEvent(event);
}
