#pragma once

#include <QString>

// Replaces the parts of a materials database (the materials file, the formula
// index and the files of the formulas folder) by copies from elsewhere, so
// that a failure never leaves the database half replaced: every source is
// checked first, every copy is written into a staging folder inside the
// database folder, and only when all are complete are they moved over the
// current files. A materials file that is empty, not a whole number of
// records or without a single material replaces nothing. The current formula
// files the source lacks are removed last; sub-folders of the formulas folder
// stay.
class DatabaseRestore
{
public:
    enum class Outcome {
        SourceMissing, // the materials file to restore from is gone; nothing changed
        Failed,        // nothing changed, unless a move over a current file failed;
                       // also for a materials file that holds no database
        Restored
    };

    // The current database: its materials file, formula index and formulas folder.
    DatabaseRestore(const QString &materialsFile, const QString &formulaIndex,
                    const QString &formulasFolder);

    // Restores from the three sources; an empty formula index or formulas
    // folder leaves that part as it is. Causes are logged.
    Outcome restore(const QString &materialsSource, const QString &formulaIndexSource,
                    const QString &formulasFolderSource);

private:
    QString m_materialsFile;
    QString m_formulaIndex;
    QString m_formulasFolder;
};
