#pragma once

#include <QLabel>
#include <QString>

// A label showing a picture with a small strip "<<", " Go", ">>" painted into
// its bottom-right corner: the arrows step through the slideshow, " Go" opens
// the picture's web link. The zone under the pointer is highlighted.
class PictureLink : public QLabel
{
    Q_OBJECT

public:
    enum Zone { NoZone = 0, PreviousZone = 1, NextZone = 2, LinkZone = 3 };

    explicit PictureLink(QWidget *parent = nullptr);

    // Replaces the link " Go" opens; repaints nothing.
    void setLink(const QString &link);
    QString link() const { return m_link; }
    int activeZone() const { return m_activeZone; }

    // The zone at `pos` for a label of `size`: the strip is the band from 27
    // to 3 pixels above the last row; outside it, or between the texts, no
    // zone. The link zone counts only while there is a link.
    static Zone zoneAt(const QPoint &pos, const QSize &size, bool hasLink);

signals:
    void nextClick();
    void previousClick();
    void linkClick(const QString &link);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_link;
    int m_activeZone = NoZone;
};
