#include "XMapWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Windows of a process that ended may go while their properties are read.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XMapWatch::XMapWatch()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    XSetErrorHandler(ignoreErrors);
    m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    m_typeAtom = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
    m_normalAtom = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

XMapWatch::~XMapWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XMapWatch::forgetEarlierMaps()
{
    // The server gives a new client the window numbers of an ended one, so
    // an old map could pass for a window of the next process.
    if (m_display)
        XSync(m_display, True);
}

bool XMapWatch::isNormalWindowOf(unsigned long window, qint64 pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        ours = qint64(*reinterpret_cast<unsigned long *>(data)) == pid;
    if (data)
        XFree(data);
    if (!ours)
        return false;
    data = nullptr;
    bool normal = false;
    if (XGetWindowProperty(m_display, window, m_typeAtom, 0, 16, False, XA_ATOM, &type, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32) {
        // The first type is the window's own; Qt names the normal one after
        // a splash's or a dialog's type too, for window managers without them.
        normal = count == 0 || *reinterpret_cast<unsigned long *>(data) == m_normalAtom;
    } else {
        normal = true; // no type stated: a normal window
    }
    if (data)
        XFree(data);
    return normal;
}

qint64 XMapWatch::waitForNormalWindow(qint64 pid, int timeoutMs)
{
    if (!m_display)
        return 0;
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(m_display))
                continue;
            const qint64 arrived = nowNs();
            if (!event.xmap.override_redirect && isNormalWindowOf(event.xmap.window, pid))
                return arrived;
        }
        const qint64 left = deadline - nowNs();
        if (left <= 0)
            return 0;
        pollfd descriptor { ConnectionNumber(m_display), POLLIN, 0 };
        poll(&descriptor, 1, int(qMax<qint64>(1, left / 1000000)));
    }
}
