/*
 * Keeps the key in step between one credential store and a Value. Installing a store loads its key
 * into the Value, then connects the Value's change signal to a write into that store; the start-up
 * form does the same and then deals with a leftover settings entry. The store and the connection
 * are file-level state shared by all the methods, so a new install replaces both.
 */
#include "AIApiKey.h"

#include "Config.h"
#include "KeychainCredentialStore.h"
#include "Logger.h"
#include "MemoryCredentialStore.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QObject>

namespace {

std::unique_ptr<ICredentialStore> installed;
QMetaObject::Connection writeBack;

Value *keyValue()
{
    return (*Singleton<ValueRepository>::instance())[AIApiKey::name()];
}

} // namespace

QString AIApiKey::name()
{
    return QStringLiteral("AIApiKey");
}

std::unique_ptr<ICredentialStore> AIApiKey::createPlatformStore()
{
    auto keychain = std::make_unique<KeychainCredentialStore>(QString::fromLatin1(BrelvikApplication));
    if (keychain->available())
        return keychain;
    return std::make_unique<MemoryCredentialStore>();
}

void AIApiKey::install(std::unique_ptr<ICredentialStore> store)
{
    // The old write-back goes to whatever `installed` holds, so if it stayed connected, loading
    // the new store's key below could write it straight back.
    QObject::disconnect(writeBack);
    // Has to come before the move, which leaves `store` null. The move also deletes the earlier
    // store, and by then the program-wide pointer no longer names it.
    ICredentialStore::setInstalled(store.get());
    installed = std::move(store);
    if (!installed)
        return;
    Value *value = keyValue();
    *value = installed->read(name());
    writeBack = QObject::connect(value, qOverload<const QString &>(&Value::valueChanged),
                                 [](const QString &text) {
                                     if (installed)
                                         installed->write(name(), text);
                                 });
}

void AIApiKey::installAtStartup(std::unique_ptr<ICredentialStore> store)
{
    install(std::move(store));
    if (sessionOnly())
        Logger() << "AI API key: no secret service is available; the key is kept for this session only";
    if (!installed)
        return;

    const auto settings = Singleton<BrelvikConfig>::instance()->settings();
    if (!settings->contains(name()))
        return;
    const QString leftover = settings->value(name()).toString();
    if (leftover.isEmpty()) {
        settings->remove(name());
        return;
    }
    if (!installed->persistent()) {
        // Nowhere safe to put it: the clear-text entry stays for a later run.
        if (keyValue()->isEmpty())
            *keyValue() = leftover;
        return;
    }
    // A key already in the store wins: with "B" stored and "A" left in the settings, "B" stays and
    // "A" is removed.
    if (installed->read(name()).isEmpty()) {
        *keyValue() = leftover; // written to the store by the write-back
        // Assigning to the Value reports no failure, so reading the key back is how a refused
        // write is noticed.
        if (installed->read(name()) != leftover) {
            Logger() << "AI API key: the credential store did not take the key from the settings;"
                     << "it stays there for now";
            return;
        }
        Logger() << "AI API key: moved from the settings to the credential store";
    } else {
        Logger() << "AI API key: removed an older clear-text copy from the settings";
    }
    settings->remove(name());
}

ICredentialStore *AIApiKey::store()
{
    return installed.get();
}

bool AIApiKey::sessionOnly()
{
    return !installed || !installed->persistent();
}

bool AIApiKey::set(const QString &key)
{
    // The store goes first, so a refused key leaves the Value as it was.
    if (!installed || !installed->write(name(), key))
        return false;
    *keyValue() = key;
    return true;
}
