#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// The one way user data reaches the disk. The new content goes into a
// temporary file beside the target; every write's length is checked, the file
// is flushed and fsync'ed, and only then renamed over the target. On any
// failure the old file stays as it was and the caller gets false.
//
//     AtomicFile file(path);
//     if (!file.open() || !file.write(header) || !file.write(body) || !file.commit())
//         ... report file.errorString() ...
//
// An AtomicFile that is destroyed without a successful commit() removes its
// temporary file.
class AtomicFile
{
public:
    // Writes `length` bytes of `data` to `file`; answers the count written or -1.
    // Tests replace it to make a write fail part of the way through.
    using WriteFunction = std::function<qint64(QFile &file, const char *data, qint64 length)>;

    explicit AtomicFile(const QString &targetPath);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file beside the target, dropping one an earlier
    // open() left uncommitted.
    bool open();
    bool write(const QByteArray &data);
    // The permissions the file has when it takes the target's name (by
    // default those of the file it replaces, else the usual ones).
    bool setPermissions(QFileDevice::Permissions permissions);
    bool write(const char *data, qint64 length);
    // Flushes, syncs and renames over the target. False if anything failed so far.
    bool commit();
    // Drops the temporary file; the target is untouched.
    void cancel();

    bool isOpen() const;
    bool hasFailed() const { return m_failed; }
    QString targetPath() const { return m_target; }
    QString errorString() const { return m_error; }

    // Whole-file convenience: open, write, commit.
    static bool save(const QString &targetPath, const QByteArray &data, QString *error = nullptr);

    // Replaces the function every AtomicFile writes through (null restores the default).
    static void setWriteFunction(WriteFunction function);

    // Writes all `length` bytes of `data` to an open `file` through that same
    // function, so that files other code writes in place fail in tests as the
    // atomic saves do. False when a write fails or writes nothing.
    static bool writeThrough(QFile &file, const char *data, qint64 length);
    // Flushes an open file and has the system put its content on the disk:
    // its bytes and its size (fdatasync), not its times.
    static bool sync(QFile &file);
    // Has the system put a folder's entries (new, renamed or removed files) on the disk.
    static void syncFolder(const QString &folderPath);

    // Whether `fileName` (without its folder) is that of a temporary file
    // as open() names them: "." + the target's name + "." + eight hexadecimal
    // digits + ".tmp". One left behind comes from a save that was interrupted.
    static bool isTemporaryName(const QString &fileName);

private:
    void fail(const QString &message);

    QString m_target;
    std::unique_ptr<QFile> m_temp;
    bool m_failed = false;
    bool m_committed = false;
    QString m_error;
};
