#pragma once

#include <QString>
#include <QStringList>

// The file and process steps of a program swap (see ProgramSwap.h). The base
// class does them on the real file system; a test overrides single steps to
// make them fail.
class ProgramSwapSystem
{
public:
    virtual ~ProgramSwapSystem();

    // A file (or anything else) of that name exists.
    virtual bool exists(const QString &path);
    // Deletes a file; false when it is still there or was never there.
    virtual bool remove(const QString &path);
    // Renames a file; never replaces an existing target (false then).
    virtual bool rename(const QString &from, const QString &to);
    // Starts `program` with `arguments` (each handed over as it stands, no
    // command interpreter between) without waiting for it, in
    // `workingDirectory`; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory);
    // Lets go of the running program's single-instance lock before the new
    // program starts, and takes it back when that start failed (see
    // SingleInstanceLock).
    virtual void releaseInstanceLock();
    virtual void retakeInstanceLock();

    // The real file system, shared by everyone who does not bring their own.
    static ProgramSwapSystem &real();
};
