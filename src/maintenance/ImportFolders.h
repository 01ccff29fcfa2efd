#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The folders and names of an older installation that the Import Database
// Wizard reads and writes. An older installation may come from a file system
// that ignores letter case, so every look-up of an entry by name here ignores
// case ("Formulas", "stockuse.dat" and "Brelvik.INI" are found).

// The folder holds a readable odour description file ("*.brv" or "*.kvc").
bool hasFormatFiles(const QString &folder);
// The folder holds a readable formula file ("*.kvf").
bool hasFormulaFiles(const QString &folder);
// The folder holds a readable "StockUse.Dat".
bool hasStockFile(const QString &folder);
// The path of the folder's "StockUse.Dat" as it is written there, or an empty text.
QString stockUseFile(const QString &folder);
// The folder holds an entry (of any type) of that name, case ignored.
bool hasEntry(const QString &folder, const QString &name);

// The number of entries of `list` that contain `text`, case ignored.
int countContaining(const QStringList &list, const QString &text);
// Removes the first occurrence of each entry of `remove` from `list`, then
// empties `remove`.
void removeAllOf(QStringList &list, QStringList &remove);

// `stem` followed by the first number from 1 up that names no entry in
// `folder` (compared ignoring case).
QString freeNumberedName(const QString &folder, const QString &stem);

// Renames the entry `oldName` of `folder` (found with its case ignored) to the
// upper-cased `prefix` followed by the first number from 1 up that names no
// entry there, then renames the database files inside it to that name.
// Answers the new name; `renamed` tells whether the folder was renamed, and
// `failures` (when given) grows by each rename that failed.
QString renameToFreeName(const QString &folder, const QString &oldName, const QString &prefix,
                         bool *renamed = nullptr, int *failures = nullptr);
// Renames the readable and writable files of `folder` named `oldName`
// followed by a rest holding "DAT" or "TXT" (case ignored) to the upper-cased
// `newName` followed by the same rest: USR1FORM.DAT becomes ORG1FORM.DAT. A
// file whose name holds the old name in another case keeps its name. Answers
// the number of renames that failed.
int renameDatabaseFiles(const QString &folder, const QString &oldName, const QString &newName);

// Renames a file or folder, never over an existing entry. Everything the
// import renames goes through here.
bool renameImportEntry(const QString &from, const QString &to);
// Tests refuse chosen renames (the tests run as the superuser, whom
// permission bits stop from nothing): a rename for which `refuse` answers
// true fails. Null lets every rename through again.
using ImportRenameRefusal = std::function<bool(const QString &from, const QString &to)>;
void setImportRenameRefusal(ImportRenameRefusal refuse);
