#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Closes every error box (a message box with the critical icon) while it
// lives, keeping its text; other dialogs are left to the test.
class ErrorBoxes
{
public:
    ErrorBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->icon() != QMessageBox::Critical)
                return;
            texts.append(box->text());
            box->accept();
        });
        m_timer.start();
    }

    QStringList texts;

private:
    QTimer m_timer;
};
