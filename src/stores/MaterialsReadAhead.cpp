#include "MaterialsReadAhead.h"

#include "MaterialsJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

// What tells one state of a file from another: the same file (device and
// inode), its size and the times of its last change of content and of any
// change at all (the latter no program can set back).
struct FileState
{
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedS = 0;
    qint64 modifiedNs = 0;
    qint64 changedS = 0;
    qint64 changedNs = 0;

    bool operator==(const FileState &o) const
    {
        return known && o.known && device == o.device && inode == o.inode && size == o.size
            && modifiedS == o.modifiedS && modifiedNs == o.modifiedNs && changedS == o.changedS
            && changedNs == o.changedNs;
    }
};

FileState stateOf(const QFile &file)
{
    FileState state;
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (file.handle() >= 0 && ::fstat(file.handle(), &st) == 0 && S_ISREG(st.st_mode)) {
        state.known = true;
        state.device = quint64(st.st_dev);
        state.inode = quint64(st.st_ino);
        state.size = qint64(st.st_size);
        state.modifiedS = qint64(st.st_mtim.tv_sec);
        state.modifiedNs = qint64(st.st_mtim.tv_nsec);
        state.changedS = qint64(st.st_ctim.tv_sec);
        state.changedNs = qint64(st.st_ctim.tv_nsec);
    }
#else
    Q_UNUSED(file)
#endif
    return state; // unknown elsewhere: never taken
}

} // namespace

// The reading, shared by the pool thread that makes it and its owner.
class MaterialsReadAhead::Job
{
public:
    explicit Job(const QString &path)
        : path(path)
    {
    }

    void run()
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stage != Stage::Waiting)
                return; // called off before it started
            m_stage = Stage::Reading;
        }
        QFile file(path);
        std::unique_ptr<MaterialsLoader::Read> read;
        FileState state;
        if (file.open(QIODevice::ReadOnly)) {
            state = stateOf(file);
            if (state.known) {
                // Half the processors: with more, the threads that read slow
                // down the one that builds the window about as much as they
                // gain (they share the memory's bandwidth and the process's
                // map of it).
                read = MaterialsLoader::read(file, MaterialsLoader::Progress(),
                                             qMax(1, QThread::idealThreadCount() / 2));
                // A file changed while it was read gave a mix of both.
                if (!(stateOf(file) == state))
                    read.reset();
            }
        }
        QMutexLocker lock(&m_mutex);
        if (m_stage == Stage::Dropped) {
            lock.unlock();
            read.reset(); // nobody takes it; this thread is a pool thread already
            return;
        }
        m_read = std::move(read);
        m_state = state;
        m_stage = Stage::Done;
        m_finished.wakeAll();
    }

    // Calls off a reading not started yet; answers false when it runs or ran.
    bool callOff()
    {
        QMutexLocker lock(&m_mutex);
        if (m_stage != Stage::Waiting)
            return false;
        m_stage = Stage::Dropped;
        return true;
    }

    // Waits for the reading; answers it and the file's state then.
    std::unique_ptr<MaterialsLoader::Read> wait(FileState &state)
    {
        QMutexLocker lock(&m_mutex);
        while (m_stage == Stage::Reading)
            m_finished.wait(&m_mutex);
        state = m_state;
        return std::move(m_read);
    }

    // Leaves a reading under way to release what it read itself; answers
    // what was read already.
    std::unique_ptr<MaterialsLoader::Read> abandon()
    {
        QMutexLocker lock(&m_mutex);
        if (m_stage == Stage::Reading) {
            m_stage = Stage::Dropped;
            return nullptr;
        }
        return std::move(m_read);
    }

    const QString path;

private:
    // Dropped: called off before it started, or left to release what it
    // reads itself.
    enum class Stage { Waiting, Reading, Done, Dropped };

    QMutex m_mutex;
    QWaitCondition m_finished;
    Stage m_stage = Stage::Waiting;
    FileState m_state;
    std::unique_ptr<MaterialsLoader::Read> m_read;
};

MaterialsReadAhead::MaterialsReadAhead(const QString &path)
{
    if (path.isEmpty() || QFile::exists(MaterialsJournal::journalPath(path)))
        return;
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    m_job = std::make_shared<Job>(path);
    // The pool's task holds the job while it runs.
    pool->start([job = m_job] { job->run(); });
}

MaterialsReadAhead::~MaterialsReadAhead()
{
    if (!m_job)
        return;
    // A reading under way is waited for, so that none outlives its store: at
    // the end of the program it would still read after the application went.
    if (m_job->callOff())
        return;
    FileState state;
    MaterialsLoader::release(m_job->wait(state));
}

std::unique_ptr<MaterialsLoader::Read> MaterialsReadAhead::takeFor(QFile &file)
{
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    if (!job || job->callOff())
        return nullptr;
    // Another file: not waited for.
    const QString canonical = QFileInfo(job->path).canonicalFilePath();
    if (!file.isOpen() || canonical.isEmpty()
        || QFileInfo(file.fileName()).canonicalFilePath() != canonical) {
        MaterialsLoader::release(job->abandon());
        return nullptr;
    }
    FileState readState;
    std::unique_ptr<MaterialsLoader::Read> read = job->wait(readState);
    if (read && stateOf(file) == readState)
        return read;
    MaterialsLoader::release(std::move(read));
    return nullptr;
}
