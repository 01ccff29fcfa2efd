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
    if (secret.isEmpty()) {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        const QKeychain::Error error = runJob(&job);
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    if (runJob(&job) == QKeychain::NoError)
        return true;
    Logger() << "KeychainCredentialStore: cannot write" << key << ":" << job.errorString();
    return false;
}

bool KeychainCredentialStore::available()
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QStringLiteral("availability-probe"));
    const QKeychain::Error error = runJob(&job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
