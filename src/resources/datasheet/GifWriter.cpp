#include "GifWriter.h"

#include <QImage>

#include <algorithm>

namespace {

void appendWord(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

// Variable-width codes, least significant bit first, cut into data
// sub-blocks of at most 255 bytes.
class CodeStream
{
public:
    void put(int code, int width)
    {
        m_buffer |= static_cast<quint32>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.append(static_cast<char>(m_buffer & 0xff));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }

    QByteArray blocks()
    {
        if (m_bits > 0)
            m_bytes.append(static_cast<char>(m_buffer & 0xff));
        m_bits = 0;
        m_buffer = 0;
        QByteArray out;
        for (int at = 0; at < m_bytes.size(); at += 255) {
            const int length = std::min(255, m_bytes.size() - at);
            out.append(static_cast<char>(length));
            out.append(m_bytes.constData() + at, length);
        }
        out.append('\0');
        return out;
    }

private:
    QByteArray m_bytes;
    quint32 m_buffer = 0;
    int m_bits = 0;
};

} // namespace

QByteArray encodeGif(const QImage &source)
{
    const QImage image = source.format() == QImage::Format_Indexed8
                             ? source
                             : source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QVector<QRgb> colours = image.colorTable();

    int bits = 1;
    while ((1 << bits) < colours.size())
        ++bits;

    QByteArray out("GIF89a");
    appendWord(out, image.width());
    appendWord(out, image.height());
    // A global colour table of 2^bits entries; colour resolution likewise.
    out.append(static_cast<char>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.append('\0'); // background colour index
    out.append('\0'); // square pixels
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb rgb = colours.value(i, qRgb(0, 0, 0));
        out.append(static_cast<char>(qRed(rgb)));
        out.append(static_cast<char>(qGreen(rgb)));
        out.append(static_cast<char>(qBlue(rgb)));
    }

    out.append(',');
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, image.width());
    appendWord(out, image.height());
    out.append('\0'); // no local colour table, not interlaced

    // The pixels as literal codes only, with a clear code often enough that
    // the decoder's table never grows to the next code width. That costs
    // compression, which these small images do not need, and keeps the
    // encoder trivially correct.
    const int minimumCodeSize = std::max(2, bits);
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    const int codeWidth = minimumCodeSize + 1;
    const int run = std::max(1, (1 << minimumCodeSize) - 3);
    out.append(static_cast<char>(minimumCodeSize));

    CodeStream codes;
    int sinceClear = run;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (sinceClear == run) {
                codes.put(clearCode, codeWidth);
                sinceClear = 0;
            }
            codes.put(line[x], codeWidth);
            ++sinceClear;
        }
    }
    codes.put(endCode, codeWidth);
    out.append(codes.blocks());
    out.append(';');
    return out;
}
