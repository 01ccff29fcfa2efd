#pragma once

#include "TextShownInFull.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// The texts of the labels and buttons shown below `root` that their widget
// cuts: a plain label narrower than its longest line or lower than its lines,
// a wrapping one lower than its text needs at its width (textShownInFull), a
// button narrower than its text. Each entry names the widget and its text.
inline QStringList clippedTexts(const QWidget *root)
{
    QStringList clipped;
    const auto note = [&clipped](const QWidget *widget, const QString &text) {
        clipped << widget->objectName() + QLatin1String(": ") + text;
    };
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            QString text = label->text();
            if (text.isEmpty())
                continue;
            if (Qt::mightBeRichText(text)) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
            const QRect room = label->contentsRect();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                if (!textShownInFull(label))
                    note(label, text);
                continue;
            }
            const QStringList lines = text.split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString &line : lines)
                widest = qMax(widest, metrics.horizontalAdvance(line));
            if (widest > room.width() || metrics.height() * lines.size() > room.height() + 2)
                note(label, text);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            QString text = button->text();
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            const bool box = qobject_cast<const QCheckBox *>(button)
                || qobject_cast<const QRadioButton *>(button);
            const int needed = box ? button->sizeHint().width()
                                   : QFontMetrics(button->font()).horizontalAdvance(text);
            if (needed > button->width())
                note(button, text);
        }
    }
    return clipped;
}
