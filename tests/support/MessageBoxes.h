#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Answers the message boxes that open while it lives, recording what each
// showed. With answers given, each box in turn gets the next button (after the
// last one, boxes are left to the test); without, every box is accepted. With
// `only` set, boxes with another icon are left to the test.
class MessageBoxes
{
public:
    struct Box
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QWidget *parent;
    };

    explicit MessageBoxes(QList<QMessageBox::StandardButton> answers = {},
                          QMessageBox::Icon only = QMessageBox::NoIcon)
        : m_answers(std::move(answers))
        , m_acceptAll(m_answers.isEmpty())
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, only] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last
                || (only != QMessageBox::NoIcon && box->icon() != only)
                || (!m_acceptAll && m_answers.isEmpty()))
                return;
            m_last = box;
            boxes.append({ box->windowTitle(), box->text(), box->icon(), box->parentWidget() });
            if (m_acceptAll) {
                box->accept();
                return;
            }
            const QMessageBox::StandardButton answer = m_answers.takeFirst();
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->done(answer);
        });
        m_timer.start();
    }

    // The texts of the boxes so far.
    QStringList texts() const
    {
        QStringList all;
        for (const Box &box : boxes)
            all << box.text;
        return all;
    }

    // "caption: text" of each box so far.
    QStringList asked() const
    {
        QStringList all;
        for (const Box &box : boxes)
            all << box.caption + QStringLiteral(": ") + box.text;
        return all;
    }

    QList<Box> boxes;

private:
    QList<QMessageBox::StandardButton> m_answers;
    const bool m_acceptAll;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};
