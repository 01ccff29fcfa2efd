/*
 * Ends a service thread together with the application or with its thread object: both ways ask the
 * event loop to quit, and the destructor also waits.
 */
#include "BackgroundThreadBase.h"

#include <QCoreApplication>

BackgroundThreadBase::BackgroundThreadBase(QObject *parent)
    : QThread(parent)
{
}

BackgroundThreadBase::~BackgroundThreadBase()
{
    if (!isRunning())
        return;
    quit();
    if (!wait(1000)) {
        terminate();
        wait();
    }
}

void BackgroundThreadBase::quitWithApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QThread::quit, Qt::UniqueConnection);
}
