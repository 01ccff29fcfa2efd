#pragma once

#include "FuzzSupport.h"
#include "KVFileDatabase.h"

namespace Fuzz {

// A small-files store whose stock folder is scratch() + "/Stock".
inline KVFileDatabase stockDatabase()
{
    return KVFileDatabase(QString(), scratch() + QStringLiteral("/Stock"), QString(), QString());
}

} // namespace Fuzz
