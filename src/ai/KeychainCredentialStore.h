#pragma once

#include "ICredentialStore.h"

#include <QString>

// Secrets in the desktop's secret service, under one service name. Reads
// wait for the service's answer; writes are queued and a failure is logged.
class KeychainCredentialStore : public ICredentialStore
{
public:
    explicit KeychainCredentialStore(const QString &service);

    QString read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    bool persistent() const override { return true; }

    // Whether a secret service answers at all (a missing entry counts as an answer).
    bool available();

private:
    QString m_service;
};
