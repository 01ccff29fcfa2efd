/*
 * Decides by a lock file which process is first for a key, and lets later ones hand it a text over
 * a local socket. The constructor settles the role in `primary`; the flag keeps its value while
 * the lock is released, so retakeLock can tell the first process from a later one. A sender
 * connects, writes and disconnects, and the receiving side treats the disconnection as the end of
 * the message before emitting messageReceived.
 */
#include "QtSingleApplication.h"

#include "FileUtils.h"
#include "SingleInstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

// A message is one short text; anything longer is cut off.
constexpr qint64 maximumMessage = 64 * 1024;
// Between two tries to reach the holder of the lock, in ms.
constexpr int retryPause = 100;

// Twenty hexadecimal digits keep 80 bits of the hash: enough to tell keys apart, yet short, since
// the path of a Unix socket is limited to about a hundred bytes. The user id keeps two accounts
// apart if they share a folder.
QString keyHash(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex().left(20)) + QLatin1Char('-')
        + QString::number(::getuid());
}

} // namespace

QString QtSingleApplication::lockFolder()
{
    // Qt answers the runtime folder only when it belongs to this account and
    // no one else may enter it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = dataDirectory();
    // The callers add their own slash, so a trailing one is dropped here.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QDir().mkpath(folder);
    return folder;
}

QString QtSingleApplication::lockFilePath(const QString &key)
{
    return lockFolder() + QStringLiteral("/brelvik-") + keyHash(key) + QStringLiteral(".lock");
}

QString QtSingleApplication::serverName(const QString &key)
{
    return lockFolder() + QStringLiteral("/brelvik-") + keyHash(key);
}

QtSingleApplication::QtSingleApplication(const QString &key, int &argc, char **argv)
    : QApplication(argc, argv)
    , lock(std::make_unique<QLockFile>(lockFilePath(key)))
    , name(serverName(key))
{
    // Only a live owner keeps the lock; a dead one's lock is stale at once.
    lock->setStaleLockTime(0);
    primary = lock->tryLock(0);
    // A refused lock is taken over only when its recorded pid names no process. The pid must be
    // above 0 because kill() reads 0 and negative numbers as process groups. Another starting
    // process may win the second try, so its result decides.
    if (!primary) {
        qint64 pid = 0;
        QString host, app;
        // A process of another account answers EPERM: it lives, its lock stays.
        if (lock->getLockInfo(&pid, &host, &app) && pid > 0 && ::kill(pid_t(pid), 0) != 0
            && errno == ESRCH && lock->removeStaleLockFile())
            primary = lock->tryLock(0);
    }
    if (!primary)
        return;
    // With the lock held, a socket file of this name can only be a leftover, and it would make
    // listen() fail. The access option must be set before listening to take effect.
    QLocalServer::removeServer(name);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &QtSingleApplication::acceptConnection);
    server->listen(name);
    SingleInstanceLock::install([this] { releaseLock(); }, [this] { return retakeLock(); });
}

QtSingleApplication::~QtSingleApplication()
{
    // The installed functions capture this object, so they are withdrawn before it goes.
    if (primary)
        SingleInstanceLock::install({}, {});
    releaseLock();
}

void QtSingleApplication::releaseLock()
{
    // The socket closes while the lock is still held; the other way round, a new holder could
    // already be listening under the same name.
    if (server)
        server->close();
    if (lock)
        lock->unlock();
}

bool QtSingleApplication::retakeLock()
{
    if (!primary || !lock)
        return false;
    if (!lock->tryLock(0))
        return false;
    if (server && !server->isListening()) {
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    return true;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (primary)
        return false;
    // The holder listens right after taking the lock: one that has only just
    // taken it is tried again until the time is up.
    QElapsedTimer waited;
    // With a timeout of 5000 ms, a try that fails at 4800 ms is followed by a pause and another
    // try; one that fails at 4900 ms ends the loop, as the pause would use up the rest.
    waited.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(0, timeout - waited.elapsed()))))
            break;
        socket.abort();
        if (waited.elapsed() + retryPause >= timeout)
            return false;
        QThread::msleep(retryPause);
    }
    socket.write(message.toUtf8());
    if (!socket.waitForBytesWritten(timeout))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeout);
    return true;
}

void QtSingleApplication::acceptConnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // The buffer is shared by both handlers and freed in the disconnected one. Decoding waits
        // until then, so a UTF-8 character split between two reads stays whole.
        auto *received = new QByteArray;
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
            received->append(socket->read(maximumMessage - received->size()));
            if (received->size() >= maximumMessage)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->read(maximumMessage - received->size()));
            const QString message = QString::fromUtf8(*received);
            delete received;
            socket->deleteLater();
            emit messageReceived(message);
        });
        // A sender may be gone before the handlers were connected; its signal is then raised by
        // hand, so that the bytes still buffered are delivered.
        if (socket->state() != QLocalSocket::ConnectedState)
            emit socket->disconnected();
    }
}

void QtSingleApplication::setActivationWindow(QWidget *w, bool activateOnMessage)
{
    window = w;
    // Dropping the earlier connection first keeps repeated calls from activating the window
    // several times per message.
    disconnect(this, &QtSingleApplication::messageReceived, this,
               &QtSingleApplication::activateWindow);
    if (activateOnMessage)
        connect(this, &QtSingleApplication::messageReceived, this,
                &QtSingleApplication::activateWindow);
}

void QtSingleApplication::activateWindow()
{
    if (!window)
        return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
