/*
 * A folder set through setFolder() takes precedence over the application's own directory; one
 * mutex guards it, so these calls may come from different threads.
 */
#include "RunningProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &folderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString RunningProgram::folder()
{
    {
        QMutexLocker lock(&folderMutex());
        // An empty override counts as unset, so setFolder(QString()) brings back the application's
        // directory.
        if (!folderOverride().isEmpty())
            return folderOverride();
    }
    return QCoreApplication::applicationDirPath();
}

void RunningProgram::setFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex());
    folderOverride() = folder;
}

QString RunningProgram::fileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString RunningProgram::filePath()
{
    return QDir(folder()).filePath(fileName());
}
