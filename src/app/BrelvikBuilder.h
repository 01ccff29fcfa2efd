#pragma once

#include "Constructor.h"

#include <QString>

#include <functional>
#include <memory>

class ICredentialStore;

// The composition root: registers every global Value with its default
// (settling portable mode, the data directory and the log file), every global
// Command, and creates the long-lived services with their wiring. Everything
// it makes lives until the process ends; the builder itself holds nothing.
class BrelvikBuilder : public Constructor
{
public:
    // The one builder, made on first use without parent.
    static BrelvikBuilder *instance();

    // The folder of the running program ("brelvik.ini" and, in portable mode,
    // the data, and where a new version is put). The program's own folder
    // unless set; tests point it elsewhere (see RunningProgram).
    static QString programFolder();
    static void setProgramFolder(const QString &folder);

    // The folder with the shipped data (the database that seeds a new data
    // folder, the definitions, the formats) of a program in `programFolder`:
    // "../share/brelvik" beside an installed program's folder (and, in the
    // build tree, beside the program's build folder) when it exists, else the
    // program's folder itself.
    static QString sharedFolder(const QString &programFolder);

    // Makes the credential store that keeps the AI key: the platform's store
    // unless set (tests give their own).
    using CredentialStoreMaker = std::function<std::unique_ptr<ICredentialStore>()>;
    static void setCredentialStoreMaker(CredentialStoreMaker maker);

    BrelvikBuilder();

    // Removes what interrupted saves of earlier runs left in the folders the
    // program writes (see removeLeftoverSaves): the data directory and the
    // documents folder with everything below them, and the program's folder
    // itself (a new version is saved there). Only files last changed a
    // minute or more before the call go: a program that is handing over to
    // this one may still be saving. Call it once at start-up, after the
    // named values exist and no other instance runs. Answers the count removed.
    static int removeLeftoverSaves();

protected:
    void createValues() override;
    void createCommands() override;
    void createServices() override;
};
