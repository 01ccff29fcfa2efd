/*
 * A mutex-guarded set of names already seen keeps concurrent callers from logging one twice; the
 * lock is dropped before logging.
 */
#include "ServiceSlot.h"

#include "Logger.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

void reportUnsetService(const char *name)
{
    static QMutex mutex;
    static QSet<QByteArray> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(name))
            return;
        reported.insert(name);
    }
    Logger() << "Service not set:" << QString::fromUtf8(name);
}
