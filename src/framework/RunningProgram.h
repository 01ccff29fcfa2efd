#pragma once

#include <QString>

// Where the running program lies: its folder (where "brelvik.ini" is read and
// a new version is put beside it) and its own file name. The folder is the
// program's own unless set; tests point it at a folder of their own.
class RunningProgram
{
public:
    static QString folder();
    static void setFolder(const QString &folder);
    // The program's file name as it was started ("Brelvik", "Brelvik.exe").
    static QString fileName();
    // The folder and the file name joined.
    static QString filePath();
};
