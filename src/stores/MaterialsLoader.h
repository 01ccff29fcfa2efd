#pragma once

#include "KVFileRMService.h"

#include <functional>
#include <limits>
#include <memory>

class QFile;

// Reads a materials file into a materials store whose indexes were just
// cleared: the records are decoded in parallel a chunk at a time, appended to
// the load lists and entered in the indexes in record order, with the store's
// progress reported on the way. A reading can also be made apart from any
// store, on any thread (MaterialsReadAhead), and handed to a store later.
class MaterialsLoader
{
public:
    // What a reading of a materials file gives a store: its load lists and
    // indexes.
    struct Read : MaterialIndexes
    {
        // False when a visible Id comes twice: the later record takes the
        // earlier one's place in the index, so the visible list is not
        // loadedVisible.
        bool visibleListMatches = true;
    };
    using Progress = std::function<void(double percent)>;

    explicit MaterialsLoader(KVFileRMService &store);

    // Reads the open materials file from its start to its last whole record.
    void load(QFile &file);

    // Reads the open materials file from its start to its last whole record
    // with the help of up to `maxHelpers` of the pool's threads, reporting the
    // percentage read on the way when given a progress function. Touches no
    // store.
    static std::unique_ptr<Read> read(QFile &file, const Progress &progress = Progress(),
                                      int maxHelpers = std::numeric_limits<int>::max());

    // Gives the store a reading of its materials file.
    void adopt(Read &&read);

    // Releases a reading that no store takes on a pool thread, as
    // releaseDatabase does.
    static void release(std::unique_ptr<Read> read);

    // Empties the store's indexes and lists; what they held is released on a
    // pool thread.
    static void releaseDatabase(KVFileRMService &store);

private:
    class ChunkDecoder;

    KVFileRMService &m_store;
};
