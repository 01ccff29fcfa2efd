/*
 * Replaces a file's content in one step, so that a reader finds either the old content or the new.
 * An object goes through open, any number of writes and commit; the first failure is remembered
 * and makes later writes and the commit refuse, so a caller may check only at the end. The
 * temporary file is owned by `m_temp` from open until commit renames it or cancel removes it. The
 * static helpers give code that writes in place the same replaceable write function and syncing.
 */
#include "AtomicFile.h"

#include "ProcessSlot.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

ProcessSlot<AtomicFile::WriteFunction> &writeFunctionSlot()
{
    static ProcessSlot<AtomicFile::WriteFunction> slot;
    return slot;
}

qint64 writeOnce(QFile &file, const char *data, qint64 length)
{
    // The function is held in a local for the length of the call; an empty one means the plain
    // QFile write.
    const AtomicFile::WriteFunction function = writeFunctionSlot().get();
    if (function)
        return function(file, data, length);
    return file.write(data, length);
}

} // namespace

AtomicFile::AtomicFile(const QString &targetPath)
    : m_target(targetPath)
{
}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        cancel();
}

void AtomicFile::setWriteFunction(WriteFunction function)
{
    writeFunctionSlot().set(std::move(function));
}

bool AtomicFile::isOpen() const
{
    return m_temp && m_temp->isOpen();
}

void AtomicFile::fail(const QString &message)
{
    // Only the first message is kept: after a failed write, the refused commit still leaves the
    // write's error to be read.
    if (!m_failed)
        m_error = message;
    m_failed = true;
}

bool AtomicFile::open()
{
    // Opening again starts over: the temporary file of the earlier open goes.
    cancel();
    m_failed = false;
    m_committed = false;
    m_error.clear();
    const QFileInfo target(m_target);
    if (m_target.isEmpty()) {
        fail(QStringLiteral("No file name"));
        return false;
    }
    // Checked early, since rename() cannot put a file over a folder and the content would have
    // been written for nothing.
    if (target.isDir()) {
        fail(QStringLiteral("A folder stands where the file must go: %1").arg(m_target));
        return false;
    }
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir()) {
        fail(QStringLiteral("The folder does not exist: %1").arg(dir));
        return false;
    }
    // A unique name beside the target, so the final rename stays on one file system.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The name isTemporaryName() knows.
        const QString candidate = QStringLiteral("%1/.%2.%3.tmp")
                                      .arg(dir, target.fileName())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16,
                                           QLatin1Char('0'));
        // NewOnly makes creation fail on an existing name, so a file of another save is never
        // overwritten. The number is padded to eight digits: 255 gives "000000ff".
        auto file = std::make_unique<QFile>(candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.exists())
                file->setPermissions(QFile::permissions(m_target));
            m_temp = std::move(file);
            return true;
        }
        // Another name is tried only when this one is taken. If no such file exists, the cause
        // lies elsewhere, such as a folder that cannot be written, and more names would not help.
        if (file->error() != QFileDevice::OpenError || QFile::exists(candidate) == false) {
            fail(QStringLiteral("Cannot create %1: %2").arg(candidate, file->errorString()));
            return false;
        }
    }
    fail(QStringLiteral("Cannot create a temporary file beside %1").arg(m_target));
    return false;
}

bool AtomicFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (m_failed)
        return false;
    if (!isOpen()) {
        fail(QStringLiteral("File not open: %1").arg(m_target));
        return false;
    }
    // Applied to the temporary file; the rename carries its permissions over to the target's name.
    if (!m_temp->setPermissions(permissions)) {
        fail(QStringLiteral("Cannot set the permissions of %1: %2").arg(m_target, m_temp->errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::write(const QByteArray &data)
{
    return write(data.constData(), data.size());
}

bool AtomicFile::write(const char *data, qint64 length)
{
    if (m_failed)
        return false;
    if (!isOpen()) {
        fail(QStringLiteral("File not open: %1").arg(m_target));
        return false;
    }
    if (!writeThrough(*m_temp, data, length)) {
        fail(QStringLiteral("Write failed on %1: %2").arg(m_target, m_temp->errorString()));
        return false;
    }
    return true;
}

bool AtomicFile::writeThrough(QFile &file, const char *data, qint64 length)
{
    // A write may take only part of the data: for 10 bytes, an answer of 4 leads to a second call
    // for the remaining 6. An answer of 0 counts as failure, or the loop might never end. A length
    // of 0 succeeds without a call.
    qint64 done = 0;
    while (done < length) {
        const qint64 n = writeOnce(file, data + done, length - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool AtomicFile::sync(QFile &file)
{
    // The data and what reading it back needs (the size, the blocks); the
    // times are left to the system, which spares a metadata commit when
    // records are overwritten in place.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

void AtomicFile::syncFolder(const QString &folderPath)
{
    // A folder is synced through a descriptor of its own. Failure goes unreported, and commit()
    // calls this when the target is already replaced.
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool AtomicFile::commit()
{
    if (m_failed || !isOpen()) {
        if (!m_failed)
            fail(QStringLiteral("File not open: %1").arg(m_target));
        cancel();
        return false;
    }
    // Bytes in QFile's own buffer are unknown to the system, so they must be flushed before fsync
    // can put them on the disk. Both come before the rename; otherwise a power cut could leave the
    // target's name on incomplete content.
    if (!m_temp->flush()) {
        fail(QStringLiteral("Flush failed on %1: %2").arg(m_target, m_temp->errorString()));
        cancel();
        return false;
    }
    if (::fsync(m_temp->handle()) != 0) {
        fail(QStringLiteral("Sync failed on %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        cancel();
        return false;
    }
    const QString tempName = m_temp->fileName();
    m_temp->close();
    if (m_temp->error() != QFileDevice::NoError) {
        fail(QStringLiteral("Close failed on %1: %2").arg(m_target, m_temp->errorString()));
        cancel();
        return false;
    }
    // rename() replaces an existing target in one step, whereas QFile::rename refuses when the new
    // name exists.
    if (::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(QStringLiteral("Cannot replace %1: %2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        cancel();
        return false;
    }
    // The new name is itself an entry of the folder, and needs its own sync to survive a power
    // cut.
    syncFolder(QFileInfo(m_target).absolutePath());
    // Letting go of the file here leaves nothing for a later cancel() to remove.
    m_temp.reset();
    m_committed = true;
    return true;
}

// Harmless when nothing is open. The failure flag and message stay, so the reason can still be
// read after commit() has cleaned up.
void AtomicFile::cancel()
{
    if (m_temp) {
        m_temp->close();
        QFile::remove(m_temp->fileName());
        m_temp.reset();
    }
}

bool AtomicFile::save(const QString &targetPath, const QByteArray &data, QString *error)
{
    AtomicFile file(targetPath);
    // The chain stops at the first step that fails. The message is copied before `file` is
    // destroyed, and `error` is left alone on success.
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool AtomicFile::isTemporaryName(const QString &fileName)
{
    // ".list.txt.000000ff.tmp" matches; without the leading dot, or with capital digits, it would
    // not. The pattern must change together with the name built in open().
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    return pattern.match(fileName).hasMatch();
}
