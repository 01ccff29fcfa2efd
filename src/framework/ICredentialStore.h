#pragma once

#include <QString>

// A protected place for secrets such as the AI API key or the key of the
// kept account login, kept apart from the plain settings. Implementations
// never log or echo a secret.
class ICredentialStore
{
public:
    virtual ~ICredentialStore() = default;

    // The secret stored under `key`; empty when there is none or it cannot be read.
    virtual QString read(const QString &key) = 0;
    // Stores `secret` under `key`; an empty secret removes the entry.
    virtual bool write(const QString &key, const QString &secret) = 0;
    // False when the store forgets its secrets at the end of the run.
    virtual bool persistent() const = 0;

    // The store the program uses for the rest of the run, or null. Set by
    // whoever owns it (the start-up code) and cleared before it goes.
    static ICredentialStore *installed();
    static void setInstalled(ICredentialStore *store);
};
