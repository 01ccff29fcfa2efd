#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// The application object of a run that allows one instance per key. The first
// process for a key holds a lock file and listens on a local socket, both
// named after a hash of the key and kept in a folder of the user's own; a
// later process for the same key finds the lock held, may send the first one
// a message, and ends. A lock left behind by a process that died is taken
// over; one that cannot be read or taken is left alone, and then no message
// gets through.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString &key, int &argc, char **argv);
    ~QtSingleApplication() override;

    // True when another live process holds the key.
    bool isRunning() const { return !primary; }
    // Delivers the message to the process that holds the key; false when
    // that process could not be reached within `timeout` ms.
    bool sendMessage(const QString &message, int timeout = 5000);

    // Every message received raises and activates `window` when
    // `activateOnMessage` is true.
    // Lets go of the key (the lock and the message socket), for a new
    // process of the program to take it; retakeLock takes it back. The
    // holder installs both as the program's SingleInstanceLock.
    void releaseLock();
    bool retakeLock();

    void setActivationWindow(QWidget *window, bool activateOnMessage = true);
    QWidget *activationWindow() const { return window; }

    // The folder of the lock and the socket: the user's runtime folder when
    // the platform vouches for it (owned by the user, closed to others),
    // else the data folder. Made when missing.
    static QString lockFolder();
    // The names used for `key`.
    static QString lockFilePath(const QString &key);
    static QString serverName(const QString &key);

signals:
    void messageReceived(const QString &message);

public slots:
    void activateWindow();

private:
    void acceptConnection();

    std::unique_ptr<QLockFile> lock;
    QLocalServer *server = nullptr;
    QString name;
    bool primary = false;
    QPointer<QWidget> window;
};
