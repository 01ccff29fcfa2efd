#pragma once

#include "AgentRun.h"

#include <QString>
#include <QStringList>

// Run files: one JSON file per agent run, under the data folder's "runs/",
// in one folder per start day: runs/yyyy-MM-dd/<id>.run.

// The data folder followed by "runs/". It reads the global Value
// "Directory": GUI thread only. Work on other threads is handed the folder.
QString runsDirectory();
// The runs folder (runsDirectory() unless given), the local day of the run's
// start ("yyyy-MM-dd", today when it has none), "/", its id and ".run".
QString runFilePath(const AgentRun &run);
QString runFilePath(const AgentRun &run, const QString &runsFolder);
// The paths of every "*.run" file (any letter case) below the runs folder
// (runsDirectory() unless given), at any depth, hidden files and folders left
// out, in plain text order.
QStringList listRunFiles();
QStringList listRunFiles(const QString &runsFolder);
// Writes the run's file (JSON, version 2) through the atomic-save helper into
// the runs folder (runsDirectory() unless given), creating its day folder.
// Times are ISO 8601 texts in local time; a year before 1 or after 9999 in
// ISO's expanded form ("+10000-01-02T03:04:05.006"). False when the id cannot
// name a file or the file cannot be written.
bool writeRunFile(const AgentRun &run);
bool writeRunFile(const AgentRun &run, const QString &runsFolder);
// The run in a run file: JSON version 2, else the older binary version 1.
// The empty run (empty id) when the file is missing, of another version or
// damaged.
AgentRun readRunFile(const QString &path);

// The binary version 1 form: magic "AGRT", version 1, the run; stream version 18.
// Nothing in the program writes it any more.
QByteArray binaryRunFile(const AgentRun &run);
