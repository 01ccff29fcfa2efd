#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <memory>

class CatalogMergeJob;
class KVFileRMService;

// Runs a catalogue merge (CatalogMergeJob) on the thread pool for a store
// that lives on this object's thread, and afterwards takes the merged values
// into that store a part at a time, so that the thread's event loop keeps
// turning between the parts. The store holds its writes from the start until
// the last value is in. When several mergers finish, they take their values
// in the order their jobs ran.
class CatalogMerger : public QObject
{
    Q_OBJECT

public:
    explicit CatalogMerger(QObject *parent = nullptr);
    // A merge still running writes the database to its end first: the
    // files stay as they were before it or become what it makes of them.
    ~CatalogMerger() override;

    // False, and nothing started, while a merge of this merger runs.
    bool start(KVFileRMService *store, std::shared_ptr<CatalogMergeJob> job);
    bool isRunning() const { return m_running; }
    // The job of the last start, with its results once finished.
    const CatalogMergeJob *job() const { return m_job.get(); }

signals:
    // 0 to 100.
    void progress(int percent);
    // The values are in the store (or the store was changed meanwhile, and
    // then reads the merged files itself); writes go through again.
    void finished();

private:
    void workerDone();
    void adopt(std::size_t from);
    void end();

    QPointer<KVFileRMService> m_store;
    QString m_materialsFile;
    std::shared_ptr<CatalogMergeJob> m_job;
    QFuture<void> m_task;
    bool m_running = false;
    bool m_adopting = false;
};
