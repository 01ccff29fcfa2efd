#pragma once

#include <QLabel>

// True when the label shows all of its text at its present size: a label
// that wraps is tall enough for its lines, one that does not is wide enough
// for its longest line.
inline bool textShownInFull(const QLabel *label)
{
    if (!label)
        return false;
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    return label->width() >= label->sizeHint().width();
}
