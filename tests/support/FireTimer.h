#pragma once

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Makes a running timer time out now, once, instead of waiting out its
// interval, then gives it its interval back unless the time-out's handler
// started it with another one. Fails the test when the timer is not running.
inline void fireTimer(QTimer *timer)
{
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    const int interval = timer->interval();
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->setInterval(0);
    QVERIFY(fired.wait(1000));
    QCOMPARE(fired.count(), 1);
    if (timer->interval() == 0)
        timer->setInterval(interval);
}
