#pragma once

#include "MaterialsLoader.h"

#include <QString>

#include <memory>

class QFile;

// A reading of a materials file made ahead on a pool thread (while the
// program builds its window, for one), for the store that loads the file
// next. The store takes the reading only when it is of the very file it has
// open and that file has not changed since it was read; otherwise it reads
// the file itself.
class MaterialsReadAhead
{
public:
    // Starts reading the file at `path` on a pool thread. A file with a save
    // journal beside it is not read: the load finishes that save first.
    explicit MaterialsReadAhead(const QString &path);
    // Waits for a reading under way and releases what it read.
    ~MaterialsReadAhead();

    MaterialsReadAhead(const MaterialsReadAhead &) = delete;
    MaterialsReadAhead &operator=(const MaterialsReadAhead &) = delete;

    // The reading, when it is of `file` (open for reading) as it is now:
    // waits for a reading under way; a reading not started yet is called
    // off. Null when there is none; a reading not taken is released. Only
    // the first call answers one.
    std::unique_ptr<MaterialsLoader::Read> takeFor(QFile &file);

private:
    class Job;
    std::shared_ptr<Job> m_job;
};
