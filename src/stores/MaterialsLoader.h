#pragma once

#include "KVFileRMService.h"

class QFile;

// Reads a materials file into a materials store whose indexes were just
// cleared: the records are decoded in parallel a chunk at a time, appended to
// the store's load lists and entered in its indexes in record order, with the
// store's progress reported on the way.
class MaterialsLoader
{
public:
    explicit MaterialsLoader(KVFileRMService &store);

    // Reads the open materials file from its start to its last whole record.
    void load(QFile &file);

    // Empties the store's indexes and lists; what they held is released on a
    // pool thread.
    static void releaseDatabase(KVFileRMService &store);

private:
    class ChunkDecoder;

    KVFileRMService &m_store;
};
