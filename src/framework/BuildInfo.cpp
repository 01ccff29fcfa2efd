/*
 * Reads one-line build texts from resources and keeps the build year in a function-local static,
 * which year() and setYear() share under one mutex.
 */
#include "BuildInfo.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &yearMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &yearText()
{
    static QString year = QStringLiteral("2026");
    return year;
}

} // namespace

bool BuildInfo::read(const QString &resource, QString *text)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *text = QString::fromLatin1(bytes).trimmed();
    return true;
}

QString BuildInfo::year()
{
    QMutexLocker lock(&yearMutex());
    // The returned copy is made before the lock is released, so a concurrent setYear() cannot
    // disturb it.
    return yearText();
}

void BuildInfo::setYear(const QString &year)
{
    QMutexLocker lock(&yearMutex());
    yearText() = year;
}
