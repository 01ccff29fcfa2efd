#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class IRMService;

// The maker's material data merged into a materials database, from the
// catalogue "catalog.csv" (names, descriptions, pictures, prices, data-sheet
// links) and the materials table "brelvik.csv" (the full record), both in the
// folder above the database folder, or from one materials CSV file the user
// drops, which may also add materials. Materials the user has changed (marked
// in the modified-materials INI) are left alone. Warnings and debug lines go to
// the message output.

// A CSV file read whole: the first line names the columns, the others are the rows.
struct CatalogTable
{
    QList<QStringList> rows;
    QStringList header;
    // Position of the column of exactly this name in the header, or -1.
    int column(const QString &name) const { return header.indexOf(name); }
};

struct MaterialsTable
{
    QList<QStringList> rows;
    QStringList header;
    int column(const QString &name) const { return header.indexOf(name); }
};

// Reads a catalogue or materials table (UTF-8, ',' separated, '"' quoted). A
// file that cannot be read or parsed, or has no line, gives an empty header
// and no rows.
CatalogTable readCatalogTable(const QString &path);
MaterialsTable readMaterialsTable(const QString &path);

// True when the file's first line names the columns "id", "Reference",
// "Synonym", "Class2", "Class_0", "Perfume_0" and "Flavour_0" (quoted or not).
bool isMaterialsCsv(const QString &path);

// Entry k: the header position of `prefix` followed by first + k, or -1.
QVector<int> numberedColumnIndexes(const QStringList &header, const QString &prefix, int first,
                                   int last);

// The catalogue "catalog.csv" and the materials table "brelvik.csv" that a
// catalogue update of `materialsFile` reads: in the folder above it.
QString catalogPathFor(const QString &materialsFile);
QString catalogTablePathFor(const QString &materialsFile);

// Merges the catalogue files lying in the folder above `materialsFile` into
// the store; with `materialsCsv` given, merges that file in place of
// "brelvik.csv" and skips the catalogue (which must still exist). With
// `createNew`, rows that match no material create one; a created material
// whose Id another material holds gets a free Id from the store. False when a
// file is missing, a required column is absent or a row has the wrong number
// of cells (the rows before it stay applied), or when the saved materials
// could not be written (they are saved together, in one rewrite of the file,
// and then none of them is).
bool mergeCatalog(IRMService &store, const QString &materialsFile, bool createNew,
                  const QString &materialsCsv);
