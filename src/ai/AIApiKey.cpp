#include "AIApiKey.h"

#include "Config.h"
#include "KeychainCredentialStore.h"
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
    QObject::disconnect(writeBack);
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
    if (!installed || !installed->write(name(), key))
        return false;
    *keyValue() = key;
    return true;
}
