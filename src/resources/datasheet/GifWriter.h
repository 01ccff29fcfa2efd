#pragma once

#include <QByteArray>

class QImage;

// A GIF89a file of one image of at most 256 colours. An image in another
// format than Indexed8 is reduced to a palette first. Qt reads GIF but does
// not write it; the build draws the data-sheet images with this.
QByteArray encodeGif(const QImage &image);
