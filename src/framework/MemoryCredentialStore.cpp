/*
 * Keeps secrets in a hash; writing an empty secret removes its key, which then reads as null.
 */
#include "MemoryCredentialStore.h"

QString MemoryCredentialStore::read(const QString &key)
{
    return m_secrets.value(key);
}

bool MemoryCredentialStore::write(const QString &key, const QString &secret)
{
    if (secret.isEmpty())
        m_secrets.remove(key);
    else
        m_secrets.insert(key, secret);
    return true;
}
