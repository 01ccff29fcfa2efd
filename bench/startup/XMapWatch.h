#pragma once

#include <QtGlobal>

struct _XDisplay;

// Watches an X display for top-level windows being mapped (made visible):
// the moment a started process first shows a window of its own, measured in
// the X server's order of events rather than as the process reports it.
//
// Open it before the process starts, so that no map is missed.
class XMapWatch
{
public:
    // Connects to the display named by DISPLAY; isOpen() tells whether it could.
    XMapWatch();
    ~XMapWatch();
    XMapWatch(const XMapWatch &) = delete;
    XMapWatch &operator=(const XMapWatch &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // Drops the maps seen so far; call it before starting the process.
    void forgetEarlierMaps();

    // Waits for the map of a top-level window of the process `pid` whose
    // own window type is the normal one (not a splash, not a dialog); answers
    // the steady-clock time in ns at which its map event arrived, or 0 when
    // none came within `timeoutMs`.
    qint64 waitForNormalWindow(qint64 pid, int timeoutMs);

private:
    bool isNormalWindowOf(unsigned long window, qint64 pid);

    _XDisplay *m_display = nullptr;
    unsigned long m_pidAtom = 0;
    unsigned long m_typeAtom = 0;
    unsigned long m_normalAtom = 0;
};
