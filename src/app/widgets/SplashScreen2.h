#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSplashScreen>
#include <QTimer>

class QMouseEvent;

// The splash screen: shows start-up messages (the global Value "SplashText")
// until the user enters the program; then it shows the main window with its
// stored geometry and goes away. Messages that follow each other closely are
// painted at most every 50 ms, the last one always. Clicks do nothing until
// finishing is allowed. While a modal dialog or message box of the program is
// up, the splash stands aside (hidden), so that the question is seen and
// answered above it; it comes back when the last such box has gone.
class SplashScreen2 : public QSplashScreen
{
    Q_OBJECT

public:
    SplashScreen2(const QPixmap &pixmap, Qt::WindowFlags flags);

    // The window shown when the splash finishes; the splash can finish again.
    Q_INVOKABLE void setMainWindow(QWidget *window);
    Q_INVOKABLE void setClosable(bool closable);

    QWidget *mainWindow() const { return m_mainWindow; }
    bool isClosable() const { return m_closable; }
    bool isFinished() const { return m_finished; }

public slots:
    void finish();
    void msg(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void pressed();
    void paintTakenMessage();

    void boxShown(QWidget *box);
    void boxHidden(QWidget *box);

    QPointer<QWidget> m_mainWindow;
    bool m_finished = false;
    bool m_closable = false;
    // The modal windows shown while the splash stands aside for them: the
    // splash is hidden for them while there is any.
    QList<QPointer<QWidget>> m_boxes;
    QElapsedTimer m_painted;  // since the last message was painted
    QTimer m_paintLater;      // paints a message taken but not painted yet
};
