#pragma once

#include <QList>

#include "PerfumeFormat.h"

// Every odour description the program knows. The one implementation is
// KVFileFormatsService.
class IFormatsService
{
public:
    // The records of the formats database, then the description files of the
    // formats folder. Runs on a pool thread.
    virtual QList<PerfumeFormat> formats() = 0;
    virtual ~IFormatsService() = default;
};
