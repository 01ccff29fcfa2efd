#pragma once

#include "RawMaterial.h"

#include <QtGlobal>

// Where the records of the model find a material by its record Id (formula
// lines, the stock-use log). The materials store is one; the composition root
// publishes it once for the whole process through setRmService (stores), which
// also fills the slot below.
class MaterialSource
{
public:
    virtual ~MaterialSource() = default;

    // The material of a record Id; an empty (not valid) material when there is none.
    virtual RawMaterial &materialById(qint64 id) = 0;
};

// The process-wide materials source, null until it is set. Reading it unset
// writes the log line "Service not set: materials store" once per process.
MaterialSource *materialSource();
void setMaterialSource(MaterialSource *source);

// The material of a record Id from the process-wide source; an empty material
// when the source does not know it or no source is set.
RawMaterial materialFromSource(qint64 id);
