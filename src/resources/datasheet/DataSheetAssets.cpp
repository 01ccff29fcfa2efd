// Build tool: draws the support files of the exported data sheet and packs
// them, with the chart script, into the archive that the program embeds.
//
//     datasheet_assets <archive.zip> <graph26.js>

#include "GifWriter.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

// Bar colours of the odour classes A to Z, as the chart draws them.
const QRgb BarColours[26] = {
    0x000cff, 0x5ae8f4, 0xfffc00, 0xf1ff78, 0x9fea03, 0xfe33b9, 0x19d900, 0x219f00, 0xe38bfb,
    0xffdd00, 0xcfca0b, 0xc0c0c0, 0x48bfa5, 0x800000, 0x800080, 0x606060, 0x800000, 0xff40bc,
    0xff0000, 0x202020, 0x808000, 0x0000ff, 0x800000, 0xb7b7b7, 0x404000, 0xe6e6eb,
};

// These constants are plain RGB without alpha, like the bar colours; solid() and paletteImage()
// pass them through qRgb(), which makes them opaque before they enter a colour table.
const QRgb Paper = 0xf7f4ec;
const QRgb Rule = 0x606060;
// Colours black.gif. The palette's own black, index 2, is written out in paletteImage() and does
// not follow this constant.
const QRgb Ink = 0x000000;

QImage solid(int size, QRgb colour)
{
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(qRed(colour), qGreen(colour), qBlue(colour)) });
    // On an indexed image fill() takes a colour table index, so 0 means the single colour set
    // above.
    image.fill(0);
    return image;
}

// Paper, rule, ink and the 26 bar colours, in this order.
QImage paletteImage(int width, int height)
{
    QVector<QRgb> table { qRgb(qRed(Paper), qGreen(Paper), qBlue(Paper)),
                          qRgb(qRed(Rule), qGreen(Rule), qBlue(Rule)), qRgb(0, 0, 0) };
    // Class i lands at index 3 + i: A is 3 and Z is 28. With 29 colours in the table, encodeGif()
    // needs 5 bits and pads the table to 32 entries.
    for (QRgb c : BarColours)
        table.append(qRgb(qRed(c), qGreen(c), qBlue(c)));
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(table);
    image.fill(0);
    return image;
}

// Clips the rectangle to the image, so one that hangs over an edge writes no pixel outside it.
// `index` is stored unchecked and must exist in the image's colour table.
void fillRect(QImage &image, int x, int y, int w, int h, int index)
{
    for (int row = std::max(0, y); row < std::min(image.height(), y + h); ++row) {
        uchar *line = image.scanLine(row);
        for (int col = std::max(0, x); col < std::min(image.width(), x + w); ++col)
            line[col] = static_cast<uchar>(index);
    }
}

void frame(QImage &image)
{
    fillRect(image, 0, 0, image.width(), 1, 1);
    fillRect(image, 0, image.height() - 1, image.width(), 1, 1);
    fillRect(image, 0, 0, 1, image.height(), 1);
    fillRect(image, image.width() - 1, 0, 1, image.height(), 1);
}

// A row of 26 bars, one per odour class, standing on a black base line.
void profileBars(QImage &image, int left, int bottom, int barWidth, int gap, int maxHeight)
{
    // Percentages of maxHeight, in class order.
    static const int shares[26] = { 40, 55, 90, 35, 20, 70, 85, 60, 45, 95, 50, 65, 80,
                                    55, 30, 25, 75, 100, 60, 20, 35, 70, 85, 50, 40, 30 };
    for (int i = 0; i < 26; ++i) {
        // Integer division rounds down: with the banner's maxHeight of 38, a share of 90 gives
        // 3420 / 100 = 34 rows. The floor of 2 keeps a bar visible when a small maxHeight would
        // round it away.
        const int h = std::max(2, shares[i] * maxHeight / 100);
        fillRect(image, left + i * (barWidth + gap), bottom - h, barWidth, h, 3 + i);
    }
    // The line sticks out 2 pixels on both sides. For the banner the bars cover columns 12 to 450
    // and the line columns 10 to 452.
    fillRect(image, left - 2, bottom, 26 * (barWidth + gap) - gap + 4, 1, 2);
}

QImage banner()
{
    QImage image = paletteImage(468, 60);
    frame(image);
    profileBars(image, 12, 50, 14, 3, 38);
    return image;
}

QImage footer()
{
    QImage image = paletteImage(551, 36);
    // 551 / 26 gives bars of 21 pixels that touch one another; they take 546, and the 5 left over
    // are split into 2 at the left and 3 at the right.
    const int width = 551 / 26;
    const int left = (551 - 26 * width) / 2;
    for (int i = 0; i < 26; ++i)
        fillRect(image, left + i * width, 14, width, 8, 3 + i);
    fillRect(image, left, 24, 26 * width, 1, 1);
    return image;
}

QImage link()
{
    QImage image = paletteImage(88, 31);
    frame(image);
    // Bars of 2 pixels with gaps of 1 take 77 of the 88 columns, which leaves room for the base
    // line's overhang inside the frame.
    profileBars(image, 5, 25, 2, 1, 18);
    return image;
}

// The picture of a material that has none: a flask on a grey ground.
QByteArray placeholderPicture()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xee, 0xee));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath flask;
    flask.addEllipse(QPointF(100, 125), 52, 52);
    // The neck reaches down to y = 85 and the body begins at y = 73, so the two shapes overlap.
    flask.addRect(86, 35, 28, 50);
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 4));
    painter.setBrush(QColor(0xfa, 0xfa, 0xfa));
    // simplified() merges the shapes into one outline; without it the pen would also draw the
    // edges where the neck enters the body.
    painter.drawPath(flask.simplified());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0xd8, 0xe4));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: from 200 to 340
    // degrees is the bottom of the circle, and the chord closing it is the liquid's surface. The
    // radius of 48 stays inside the flask's 52.
    painter.drawChord(QRectF(52, 77, 96, 96), 200 * 16, 140 * 16);
    painter.setBrush(QColor(0x70, 0x70, 0x70));
    painter.drawRect(80, 28, 40, 9);
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array tells main() that the JPEG could not be encoded.
    if (!image.save(&buffer, "JPG", 90))
        return QByteArray();
    return bytes;
}

} // namespace

// Returns 2 for wrong usage and 1 for a file that cannot be read, encoded or written. The archive
// is written last, after its contents have been gathered in memory.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: datasheet_assets <archive.zip> <graph26.js>\n");
        return 2;
    }

    ZipArchive::Contents files;
    // Gives "0.gif" for class A up to "25.gif" for Z; the square for Z is 6 pixels wide, the
    // others 5.
    for (int i = 0; i < 26; ++i)
        files.append({ QStringLiteral("%1.gif").arg(i), encodeGif(solid(i == 25 ? 6 : 5, BarColours[i])) });
    files.append({ QStringLiteral("black.gif"), encodeGif(solid(5, Ink)) });
    // An opaque white square: encodeGif() writes no transparent index.
    files.append({ QStringLiteral("clear.gif"), encodeGif(solid(5, 0xffffff)) });

    QFile script(QString::fromLocal8Bit(argv[2]));
    // Opened without the Text flag, so the script's line ends go into the archive unchanged.
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "datasheet_assets: can't read %s\n", argv[2]);
        return 1;
    }
    files.append({ QStringLiteral("graph26.js"), script.readAll() });

    const QByteArray picture = placeholderPicture();
    if (picture.isEmpty()) {
        std::fprintf(stderr, "datasheet_assets: can't write JPEG\n");
        return 1;
    }
    files.append({ QStringLiteral("image.jpg"), picture });
    files.append({ QStringLiteral("kvbanner.gif"), encodeGif(banner()) });
    files.append({ QStringLiteral("kvfooter.gif"), encodeGif(footer()) });
    files.append({ QStringLiteral("kvlink.gif"), encodeGif(link()) });

    QString error;
    if (!ZipArchive::write(QString::fromLocal8Bit(argv[1]), files, &error)) {
        std::fprintf(stderr, "datasheet_assets: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
