/*
 * A plain function serves as message handler, so the captured texts and the replaced handler are
 * kept at file scope, shared by all objects.
 */
#include "MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

QMutex captureMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&captureMutex);
    captured.append(message);
}

} // namespace

MessageCapture::MessageCapture()
{
    // Emptied before the handler goes in, so no text from an earlier capture remains.
    clear();
    previousHandler = qInstallMessageHandler(capture);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList MessageCapture::messages() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

QStringList MessageCapture::matching(const QString &text) const
{
    // Filters a copy, after the lock is released.
    return messages().filter(text);
}

void MessageCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
}
