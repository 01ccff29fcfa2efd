#pragma once

#include "Formula.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

class IFormulasService;
class IRMService;

// Standalone formula files and the online account's formulas:
// - a ".kvo" archive is a zip archive holding "formula.json", the formula's
//   fields as a JSON object with the full records of its materials (or
//   "formula", the same object in the toolkit's binary JSON form);
// - a single-formula CSV export opens as a formula too;
// - the online account sends a formula as a JSON object of code, name, memo
//   and lines by SKU.
//
// Formula codes read from these sources are kept only when the formula store
// accepts them as codes; otherwise the formula comes without a code and gets a
// new one when it is saved.
namespace FormulaArchive {

// The largest "formula.json" (or "formula") entry read from an archive. A
// line takes 6 to 15 kB of indented JSON, so 650 lines of fully described
// materials stay well below it.
constexpr qint64 maxEntrySize = 32 * 1024 * 1024;
// The most records a CSV formula may have.
constexpr int maxCsvRecords = 650;

// Writes the formula into a ".kvo" archive at path (replacing any file there)
// from an independent copy: Id -2, DbId the formula's Id, Exported now, and
// every material an independent copy whose DbId is the material's Id. The
// formula and the records it shares are left unchanged. False (and a log
// line) when the archive could not be written.
bool writeKvoFile(const Formula &formula, const QString &path);

// Opens a standalone formula file: an archive, else a CSV export. Archived
// materials that are still in `materials` under their DbId (same identity
// under the local name) become the local records; every material is then
// cached in `materials`. The formula gets the archive number of the path
// (from 100000 up, one per path, kept in `numbers`) and is marked imported.
// Throws std::runtime_error "Formula not found inside <path>" when the file is
// neither a readable archive nor a readable CSV export, and "Formula code
// refused: <code>" when its code is not one the store can file under (such a
// formula is never given another code). An archived formula of more than
// maxFormulaLines lines is refused as not found. `materials` may be null.
Formula readKvoFile(const QString &path, IRMService *materials, QHash<QString, int> &numbers,
                    int &nextNumber);

// Reads a single-formula CSV export: name and code from its third record, the
// memo from its fifth, one line from each record of ten fields. Materials are
// found by record Id, then by stock reference, else built from the record
// (and not stored). Throws like readKvoFile.
Formula readCsvFormula(const QString &path, IRMService *materials);

// A formula of the online account. The code's index entry, when there is
// one, gives the formula its Id (so that saving it overwrites that entry).
// Lines are bound to materials by SKU; an unknown SKU adds a material of that
// name, SKU and stock reference to `materials` (logged). A line without SKU
// binds no material and adds none. A code the store cannot file under throws
// "Formula code refused: <code>"; one of more than maxFormulaLines lines
// throws "Formula not found inside online formula".
Formula formulaFromJson(const QJsonObject &object, IFormulasService &formulas,
                        IRMService *materials);

// The stored formula of the entry numbered `id` among `entries` (the first
// such entry), for sending it to the online account; Formula() when no entry
// has that number. Throws like IFormulasService::formulaData when the entry's
// formula file cannot be read.
Formula formulaById(IFormulasService &formulas, const QList<Formular> &entries, qint64 id);

} // namespace FormulaArchive
