#pragma once

#include "Repository.h"
#include "Value.h"

#include <QString>

// The process-wide Value table: Singleton<ValueRepository>::instance().
// A miss creates a nameless Value holding the key as its text.
class ValueRepository : public Repository<QString, Value>
{
public:
    ~ValueRepository() override;
};
