/*
 * Redirects the process to a private home through environment variables, and collects warnings by
 * swapping the message handler for the length of a call. The folder is held in a function-local
 * static, so isolate() sets things up once and later calls only return the same path.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> &tempHome()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setPath(const char *name, const QString &path)
{
    QDir().mkpath(path);
    qputenv(name, QFile::encodeName(path));
}
} // namespace

QString TestEnvironment::isolate()
{
    auto &dir = tempHome();
    if (!dir) {
        // Created while TMPDIR still has its earlier value; the new one lies inside this folder.
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/brelvik-test-XXXXXX");
        const QString root = dir->path();
        setPath("HOME", root);
        setPath("XDG_CONFIG_HOME", root + "/.config");
        setPath("XDG_DATA_HOME", root + "/.local/share");
        setPath("XDG_CACHE_HOME", root + "/.cache");
        setPath("XDG_RUNTIME_DIR", root + "/.runtime");
        // The runtime folder is expected to be open to its owner alone.
        QFile::setPermissions(root + "/.runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
        // Whatever the test or a program it starts puts into the temporary
        // folder (lock files, sockets, scratch folders) goes below its own
        // folder and is removed with it.
        setPath("TMPDIR", root + "/tmp");
        QStandardPaths::setTestModeEnabled(true);
    }
    return dir->path();
}

QString TestEnvironment::home()
{
    // Empty until isolate() has run.
    return tempHome() ? tempHome()->path() : QString();
}

namespace {
QStringList *collectedWarnings = nullptr;

void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Other message types are dropped, not passed on.
    if (type == QtWarningMsg && collectedWarnings)
        collectedWarnings->append(message);
}
} // namespace

QStringList TestEnvironment::warningsDuring(const std::function<void()> &work)
{
    QStringList warnings;
    // Allows nesting: with warnings A, then B inside an inner call, then C, the inner call returns
    // B and the outer one A and C.
    QStringList *outer = collectedWarnings;
    collectedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    work();
    qInstallMessageHandler(previous);
    collectedWarnings = outer;
    return warnings;
}
