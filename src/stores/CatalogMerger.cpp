#include "CatalogMerger.h"

#include "CatalogMergeJob.h"
#include "KVFileRMService.h"
#include "RawMaterial.h"

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Values taken into the store between two turns of the event loop.
constexpr std::size_t valuesPerPart = 2000;
// Share of the progress bar for the worker; the rest is the taking over.
constexpr int workerShare = 90;

// The merger taking over values just now, on the GUI thread; another one
// waits for it, so later values are never overwritten by earlier ones.
CatalogMerger *&adoptingMerger()
{
    static CatalogMerger *merger = nullptr;
    return merger;
}

} // namespace

CatalogMerger::CatalogMerger(QObject *parent)
    : QObject(parent)
{
}

CatalogMerger::~CatalogMerger()
{
    m_task.waitForFinished();
    if (adoptingMerger() == this)
        adoptingMerger() = nullptr;
    if (m_running && m_store)
        m_store->holdWrites(false);
}

bool CatalogMerger::start(KVFileRMService *store, std::shared_ptr<CatalogMergeJob> job)
{
    if (m_running || !store || !job)
        return false;
    m_running = true;
    m_adopting = false;
    m_store = store;
    m_materialsFile = store->materialsFile();
    m_job = std::move(job);
    store->holdWrites(true);
    emit progress(0);

    QPointer<CatalogMerger> self(this);
    const std::shared_ptr<CatalogMergeJob> running = m_job;
    m_task = QtConcurrent::run(QThreadPool::globalInstance(), [self, running]() {
        int shown = -1;
        running->run([self, &shown](int percent) {
            if (percent == shown)
                return;
            shown = percent;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, percent]() {
                    if (self && self->m_running && !self->m_adopting)
                        emit self->progress(percent * workerShare / 100);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self]() {
                if (self)
                    self->workerDone();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CatalogMerger::workerDone()
{
    if (!m_running)
        return;
    CatalogMerger *&other = adoptingMerger();
    if (other && other != this) {
        QTimer::singleShot(20, this, &CatalogMerger::workerDone);
        return;
    }
    other = this;
    m_adopting = true;
    adopt(0);
}

void CatalogMerger::adopt(std::size_t from)
{
    KVFileRMService *store = m_store.data();
    // Another database opened meanwhile reads the merged files itself.
    if (!store || store->materialsFile() != m_materialsFile) {
        end();
        return;
    }
    const auto &changed = m_job->changed();
    const std::size_t last = qMin(from + valuesPerPart, changed.size());
    for (std::size_t i = from; i < last; ++i)
        store->adoptValues(RawMaterial(changed[i].data()));
    if (last < changed.size()) {
        emit progress(int(workerShare + (100 - workerShare) * last / changed.size()));
        QTimer::singleShot(0, this, [this, last]() { adopt(last); });
        return;
    }
    end();
}

void CatalogMerger::end()
{
    if (adoptingMerger() == this)
        adoptingMerger() = nullptr;
    if (m_store)
        m_store->holdWrites(false);
    m_running = false;
    m_adopting = false;
    emit progress(100);
    emit finished();
}
