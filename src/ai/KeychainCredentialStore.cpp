#include "KeychainCredentialStore.h"

#include "Logger.h"

#include <QEventLoop>
#include <qt5keychain/keychain.h>

namespace {

// Runs a job to its end and returns its error code. The job is deleted here.
QKeychain::Error runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a clear-text copy
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return job->error();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString &service)
    : m_service(service)
{
}

QString KeychainCredentialStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    const QKeychain::Error error = runJob(&job);
    if (error == QKeychain::NoError)
        return job.textData();
    if (error != QKeychain::EntryNotFound)
        Logger() << "KeychainCredentialStore: cannot read" << key << ":" << job.errorString();
    return QString();
}

bool KeychainCredentialStore::write(const QString &key, const QString &secret)
{
    // Queued rather than awaited: the key changes with every keystroke in the
    // settings dialog, and waiting here would run a nested event loop inside
    // the line edit's own key handling. The service runs its jobs in order.
    QKeychain::Job *job = nullptr;
    if (secret.isEmpty()) {
        auto *remove = new QKeychain::DeletePasswordJob(m_service);
        remove->setKey(key);
        job = remove;
    } else {
        auto *store = new QKeychain::WritePasswordJob(m_service);
        store->setKey(key);
        store->setTextData(secret);
        job = store;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, [key](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            Logger() << "KeychainCredentialStore: cannot write" << key << ":" << done->errorString();
    });
    job->start();
    return true;
}

bool KeychainCredentialStore::available()
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QStringLiteral("availability-probe"));
    const QKeychain::Error error = runJob(&job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
