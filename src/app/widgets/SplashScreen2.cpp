#include "SplashScreen2.h"

#include "BrelvikConfig.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QEvent>
#include <QFont>

namespace {

// The shortest time between two painted messages.
constexpr int MessageInterval = 50;

} // namespace

SplashScreen2::SplashScreen2(const QPixmap &pixmap, Qt::WindowFlags flags)
    : QSplashScreen(pixmap, flags)
{
    Value *text = (*Singleton<ValueRepository>::instance())[QStringLiteral("SplashText")];
    connect(text, qOverload<const QString &>(&Value::valueChanged), this, &SplashScreen2::msg);
    QFont f = font();
    f.setPointSize(f.pointSize() + 3);
    f.setWeight(QFont::Bold);
    setFont(f);
    m_paintLater.setSingleShot(true);
    connect(&m_paintLater, &QTimer::timeout, this, &SplashScreen2::paintTakenMessage);
    qApp->installEventFilter(this);
}

bool SplashScreen2::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched != this
        && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal()) {
            if (type == QEvent::Show)
                boxShown(widget);
            else
                boxHidden(widget);
        }
    }
    return QSplashScreen::eventFilter(watched, event);
}

void SplashScreen2::boxShown(QWidget *box)
{
    if (m_boxes.isEmpty()) {
        // The splash stays on top of every other window: a box under it
        // could be neither seen nor answered.
        if (!isVisible())
            return;
        hide();
    }
    if (!m_boxes.contains(box))
        m_boxes.append(box);
    box->raise();
    box->activateWindow();
}

void SplashScreen2::boxHidden(QWidget *box)
{
    if (m_boxes.isEmpty())
        return;
    m_boxes.removeAll(box);
    m_boxes.removeAll(nullptr);
    if (!m_boxes.isEmpty())
        return;
    if (!m_finished)
        show();
}

void SplashScreen2::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
    m_finished = false;
}

void SplashScreen2::setClosable(bool closable)
{
    m_closable = closable;
}

void SplashScreen2::msg(const QString &text)
{
    // The materials load reports its progress far more often than the
    // percentage shown changes; a text already shown is not painted again.
    if (text == message())
        return;
    // Nor is each of its steps painted at once, which would cost the load
    // more than the steps are worth: a message that comes soon after the last
    // one painted is taken at once and painted when the interval is over.
    if (!text.isEmpty() && m_painted.isValid() && m_painted.elapsed() < MessageInterval) {
        setUpdatesEnabled(false);
        showMessage(text, Qt::AlignLeft | Qt::AlignBottom, Qt::black);
        if (!m_paintLater.isActive())
            m_paintLater.start(int(MessageInterval - m_painted.elapsed()));
        return;
    }
    m_paintLater.stop();
    setUpdatesEnabled(true);
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text, Qt::AlignLeft | Qt::AlignBottom, Qt::black);
    m_painted.start();
}

void SplashScreen2::paintTakenMessage()
{
    setUpdatesEnabled(true);
    repaint();
    m_painted.start();
}

void SplashScreen2::finish()
{
    if (m_finished || !m_closable)
        return;
    // A box answered after this finds nothing to bring back.
    qApp->removeEventFilter(this);
    m_boxes.clear();
    m_paintLater.stop();
    setUpdatesEnabled(true);
    showMessage(QObject::tr("Loading raw materials..."), Qt::AlignLeft | Qt::AlignBottom,
                Qt::black);
    if (m_mainWindow) {
        m_mainWindow->show();
        m_mainWindow->setFocus(Qt::ActiveWindowFocusReason);
        m_mainWindow->raise();
        m_mainWindow->setWindowState(m_mainWindow->windowState() | Qt::WindowActive);
        m_mainWindow->activateWindow();
        QCoreApplication::processEvents();
        Singleton<BrelvikConfig>::instance()->restoreWindow(m_mainWindow);
    }
    clearMessage();
    QCoreApplication::processEvents();
    setWindowFlags(Qt::WindowStaysOnBottomHint);
    QSplashScreen::finish(m_mainWindow);
    m_finished = true;
    hide();
    close();
}

void SplashScreen2::mousePressEvent(QMouseEvent *)
{
    pressed();
}

void SplashScreen2::mouseDoubleClickEvent(QMouseEvent *)
{
    pressed();
}

void SplashScreen2::mouseReleaseEvent(QMouseEvent *)
{
    if (m_mainWindow && m_closable)
        finish();
}

void SplashScreen2::pressed()
{
    mouseReleaseEvent(nullptr);
}
