#pragma once

#include "Command.h"
#include "CommandRepository.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QString>

// The program-wide Values and Commands a test needs, created on first use as
// the composition root creates them (named, no parent), found again after.
namespace TestGlobals {

inline Value *value(const QString &name)
{
    auto *values = Singleton<ValueRepository>::instance();
    if (Value *found = values->find(name))
        return found;
    auto *created = new Value(name);
    created->setObjectName(name);
    values->insert(name, created);
    return created;
}

inline Command *command(const QString &name)
{
    auto *commands = Singleton<CommandRepository>::instance();
    if (Command *found = commands->find(name))
        return found;
    auto *created = new Command(name);
    commands->insert(name, created);
    return created;
}

} // namespace TestGlobals
