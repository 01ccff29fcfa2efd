#pragma once

#include "ICredentialStore.h"

#include <QHash>

// Keeps secrets in memory for this run only: the store in use when the
// platform offers no secret service.
class MemoryCredentialStore : public ICredentialStore
{
public:
    QString read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    bool persistent() const override { return false; }

private:
    QHash<QString, QString> m_secrets;
};
