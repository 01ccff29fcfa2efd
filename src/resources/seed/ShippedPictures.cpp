#include "ShippedPictures.h"

#include "FileUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The splash picture's colours.
const QColor PaperTop(0xf3, 0xee, 0xe2);
const QColor PaperBottom(0xc9, 0xb5, 0x8b);
const QColor Ink(0x3b, 0x2a, 0x14);
const QColor DarkBrown(0x7a, 0x5a, 0x2e);
const QColor MidBrown(0xa8, 0x84, 0x4c);
const QColor LightBrown(0xd9, 0xc4, 0x9b);

const int TextLeft = 28;
const int TextRight = 372;

// The largest font of `family` up to `pixelSize` in which `text` fits `width`.
QFont fitted(const QString &family, int pixelSize, bool bold, const QString &text, int width)
{
    QFont font(family);
    font.setBold(bold);
    for (; pixelSize > 8; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

// The motifs stand at the right and keep clear of the lower right corner,
// where the picture box writes its "<< Go >>".

// The splash picture's mark: a large dark circle, a smaller one over its
// lower edge and a light dot below.
void circles(QPainter &p)
{
    p.setBrush(DarkBrown);
    p.drawEllipse(QPointF(500, 52), 44, 44);
    p.setBrush(MidBrown);
    p.drawEllipse(QPointF(546, 86), 22, 22);
    p.setBrush(LightBrown);
    p.drawEllipse(QPointF(462, 110), 12, 12);
}

// An odour profile: one bar per class, A to Z, on a base line.
void profile(QPainter &p)
{
    static const int shares[26] = { 40, 55, 90, 35, 20, 70, 85, 60, 45, 95, 50, 65, 80,
                                    55, 30, 25, 75, 100, 60, 20, 35, 70, 85, 50, 40, 30 };
    const QColor shades[3] = { DarkBrown, MidBrown, LightBrown.darker(115) };
    const int left = 380, bottom = 102, bar = 6, gap = 2, tallest = 82;
    for (int i = 0; i < 26; ++i) {
        const int h = qMax(3, shares[i] * tallest / 100);
        p.setBrush(shades[i % 3]);
        p.drawRect(left + i * (bar + gap), bottom - h, bar, h);
    }
    p.setBrush(Ink);
    p.drawRect(left - 3, bottom, 26 * (bar + gap) - gap + 6, 2);
}

// Ten formula columns side by side, each a few rows of ingredients.
void columns(QPainter &p)
{
    static const int rows[10] = { 5, 3, 6, 4, 5, 2, 6, 4, 3, 5 };
    const int left = 392, top = 16, width = 14, gap = 5, height = 86;
    for (int c = 0; c < 10; ++c) {
        const int x = left + c * (width + gap);
        p.setBrush(c % 2 ? MidBrown : DarkBrown);
        p.drawRoundedRect(QRectF(x, top, width, height), 3, 3);
        p.setBrush(LightBrown);
        for (int r = 0; r < rows[c]; ++r)
            p.drawRect(x + 3, top + 8 + r * 12, width - 6, 5);
    }
}

} // namespace

QList<ShippedPictures::Picture> ShippedPictures::pictures()
{
    return {
        { 1, QStringLiteral("Brelvik"), QStringLiteral("Compose, compare, refine"),
          QStringLiteral("Brelvik: the perfumer's and flavourist's workbench") },
        { 2, QStringLiteral("Odour profiles"), QStringLiteral("Every material and formula over 26 classes"),
          QStringLiteral("Odour profiles over the 26 classes A to Z") },
        { 3, QStringLiteral("Side by side"), QStringLiteral("Up to ten formulas in one grid"),
          QStringLiteral("Up to ten formulas side by side, with their totals and prices") },
    };
}

QImage ShippedPictures::draw(const Picture &picture)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient paper(0, 0, 0, Height);
    paper.setColorAt(0, PaperTop);
    paper.setColorAt(1, PaperBottom);
    p.fillRect(image.rect(), paper);

    p.setPen(Qt::NoPen);
    switch (picture.number % 3) {
    case 1: circles(p); break;
    case 2: profile(p); break;
    default: columns(p); break;
    }

    const int textWidth = TextRight - TextLeft;
    const QFont headline = fitted(QStringLiteral("Liberation Serif"), 44, true, picture.headline, textWidth);
    const QFont line = fitted(QStringLiteral("Liberation Sans"), 18, false, picture.line, textWidth);
    p.setPen(Ink);
    p.setFont(headline);
    p.drawText(TextLeft, 68, picture.headline);
    p.setFont(line);
    p.drawText(TextLeft + 2, 102, picture.line);

    // A thin frame, so the banner stands off the dock's grey.
    p.setPen(QPen(MidBrown, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, Width - 1, Height - 1));
    p.end();
    return image;
}

bool ShippedPictures::write(const QString &folder, QString *error)
{
    for (const Picture &picture : pictures()) {
        const QString name = QStringLiteral("%1.ADS").arg(picture.number);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(picture).save(&buffer, "PNG")) {
            *error = QStringLiteral("%1: the picture cannot be written as PNG").arg(name);
            return false;
        }
        // The picture box takes the text between the first ":om:" and ":em:"
        // of the whole file; the image data must hold neither.
        if (bytes.contains(":om:") || bytes.contains(":em:")) {
            *error = QStringLiteral("%1: the image data holds a tool tip marker").arg(name);
            return false;
        }
        bytes += ":om:" + picture.toolTip.toUtf8() + ":em:";
        const QString path = QDir(folder).filePath(name);
        if (!writeFile(bytes, path)) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}
