#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal dialog a test opens. A test runs the code that opens
// the dialog after setting one of these up; the answer runs once the dialog is
// shown, from the dialog's own event loop.

// Runs `answer` on the first modal dialog of type D that opens; reports
// whether one did.
template<class D> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(D *)> answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            m_seen = true;
            m_answer(dialog);
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(D *)> m_answer;
    QTimer m_timer;
    bool m_seen = false;
};

// Runs `answer` on the next modal dialog of any kind once it is visible.
inline void whenModal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}
