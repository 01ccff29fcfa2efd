#pragma once

#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QString>

// Points the global "Directory" Value, the data folder the program's files
// are found under, at `folder` (a trailing "/" is added).
inline void useDataDirectory(const QString &folder)
{
    auto *directory = new Value(folder + QStringLiteral("/"));
    directory->setObjectName(QStringLiteral("Directory"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), directory);
}
