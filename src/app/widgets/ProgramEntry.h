#pragma once

#include <QString>

// The program: builds the Values, Commands and services, makes sure one
// instance runs per formulas folder, shows the splash, the main window's
// start-up form and runs until the user quits. Returns the event loop's exit
// code, 0 when another instance already runs for the same data and took the
// message, or 1 (after a message box saying so) when the instance lock cannot
// be taken and no running instance answers.
int qMain(int argc, char **argv);

// The program's version: the text of the resource (read as Latin-1 up to a
// NUL, without surrounding white space), "24.4.0" when it cannot be opened.
QString programVersion(const QString &resource = QStringLiteral(":/version.txt"));
