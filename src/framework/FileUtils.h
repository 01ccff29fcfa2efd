#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// File chores shared by many parts of the program. Failures of single file
// operations are logged and the work goes on with the next file.

// Deletes the writable files of `folder`. With `recursive`, also descends into
// sub-folders (a symbolic link is removed itself, never followed) and removes
// the emptied folder itself; parent folders are never touched.
void removeFiles(const QString &folder, bool recursive);
// Moves the readable and writable files of `from` into `to` (never over an existing file).
void moveFiles(const QString &from, const QString &to);
// Copies the readable files of `from` into `to`, replacing files there when
// `replace`. Each copy is written atomically: a file it replaces stays as it was
// until the copy is complete. Answers the number of files that were not copied:
// those kept without `replace`, and the failed copies (each one logged).
int copyFiles(const QString &from, const QString &to, bool replace);
// Copies one file the same way; false when it was not copied (a file already
// at `to` without `replace`, an unreadable source, a source that is not a
// regular file, a failed write). A named pipe or a device is never read from,
// so a copy never waits for one.
bool copyFile(const QString &from, const QString &to, bool replace);
// Removes the temporary files that interrupted atomic saves left (their name
// as AtomicFile gives it, see AtomicFile::isTemporaryName) and that were last
// changed before `before`, in each of `folders` and, when `recursive`, the
// folders below them (links are not followed, nor removed). Nothing else is
// touched. Answers the number of files removed; each is logged.
int removeLeftoverSaves(const QStringList &folders, const QDateTime &before, bool recursive);
// Moves a complete file over `target` in one step (both on one file system),
// replacing a file there; false (logged) when it could not.
bool moveFileOver(const QString &source, const QString &target);
// Writes the whole file atomically: the previous file stays until the new one is complete.
bool writeFile(const QByteArray &data, const QString &path);
// A new private temporary folder (not removed automatically), or an empty text.
QString makeTempDir();
// ".000", ".007", ".1000".
QString numberedSuffix(int n);
// Keeps up to `maximum` numbered generations of the sources (files, then
// exactly one folder, last) in `backupFolder`. False when the generation could
// not be written completely.
bool rotateBackups(const QStringList &sources, const QString &backupFolder, int maximum);
// The number of formula files of a database.
int countFormulaFiles(const QString &databaseName);
// The material count of a database: its loop file's text, else the materials file's records.
QString databaseSummary(const QString &databaseName);
// The data folder (the "Directory" value), ending with "/".
QString dataDirectory();
// A folder and a file name joined with one "/" (none added when the folder is
// empty or already ends with "/" or "\\").
QString joinPath(const QString &folder, const QString &name);
// True when `name` can be joined into a path as one plain component: not
// empty, not "." or "..", no "/" or "\\", no control characters. Checked before
// a database folder is deleted, moved or renamed.
bool isPlainPathComponent(const QString &name);
