#pragma once

#include "ICredentialStore.h"

#include <QString>

#include <memory>

// The AI API key lives only in a credential store: the Value "AIApiKey" is
// filled from the store when one is installed and every change of the Value
// is written back there, never to the settings file.
class AIApiKey
{
public:
    // The name of the Value and of the store entry.
    static QString name();

    // The desktop's secret service when it answers, else a store that keeps
    // the key for this run only.
    static std::unique_ptr<ICredentialStore> createPlatformStore();

    // Makes `store` the key's store for the rest of the run (replacing and
    // deleting an earlier one) and the program's installed credential store
    // (ICredentialStore::installed), reads the key into the Value and writes
    // every later change of the Value to the store.
    static void install(std::unique_ptr<ICredentialStore> store);

    // The start-up form of install. A clear-text key that an earlier
    // installation left in the settings store is then moved into the
    // credential store: the settings entry goes only once the store gives the
    // key back when read. Without a persistent store the entry stays, the key
    // serves this run, and the log says that the key is kept for this session
    // only. Nothing logged holds the key.
    static void installAtStartup(std::unique_ptr<ICredentialStore> store);

    // The installed store, or null.
    static ICredentialStore *store();

    // True when the key will be forgotten at the end of the run.
    static bool sessionOnly();

    // Writes the key to the installed store and the Value (the way in for a
    // key found elsewhere, such as a clear-text leftover being moved). False
    // when no store is installed or it refused the key.
    static bool set(const QString &key);
};
