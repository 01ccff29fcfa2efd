#include "Utf8Text.h"

int utf8PrefixLength(const QByteArray &bytes, int width)
{
    if (width <= 0)
        return 0;
    if (bytes.size() <= width)
        return bytes.size();
    int cut = width;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that does not fit.
    while (cut > 0 && (static_cast<uchar>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return cut;
}

QString utf8Left(const QString &text, int characters)
{
    QString left = text.left(characters);
    if (!left.isEmpty() && left.at(left.size() - 1).isHighSurrogate())
        left.chop(1);
    return left;
}
