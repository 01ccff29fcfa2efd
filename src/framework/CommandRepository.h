#pragma once

#include "Command.h"
#include "Repository.h"

#include <QString>

// The process-wide Command table: Singleton<CommandRepository>::instance().
// A miss creates a Command named after the key, without parent.
class CommandRepository : public Repository<QString, Command>
{
public:
    ~CommandRepository() override;
};
