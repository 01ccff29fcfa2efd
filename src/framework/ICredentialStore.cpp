/*
 * Holds one process-wide atomic pointer to the store, without taking ownership of it.
 */
#include "ICredentialStore.h"

#include <atomic>

namespace {
std::atomic<ICredentialStore *> current { nullptr };
}

ICredentialStore *ICredentialStore::installed()
{
    return current.load();
}

void ICredentialStore::setInstalled(ICredentialStore *store)
{
    current.store(store);
}
