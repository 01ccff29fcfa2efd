#pragma once

#include "Presenter.h"

#include <QString>

// Keeps every derived path Value (the database's files and folders, formats,
// stock, backups, recovery, archive, pictures) in step with the Values they
// are built from, and prepares a data directory on first use: the missing
// folders are created and a new database is seeded from the shared folder.
//
// It holds nothing of its own: every step reads the global source Values and
// assigns its result to the global derived Value, which always notifies, so
// every consumer reacts on every pass. The slots are wired by name to the
// global Values (onX runs after each write of X).
class DirectoriesPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit DirectoriesPresenter(QObject *parent = nullptr);

    // Runs the first pass once the event loop turns: the documents folder
    // after 100 ms, the shared folder after 300 ms, the data directory after 400 ms.
    void init() override;

private slots:
    void onDirectory();
    void onUsrName();
    void onRecoveryDirName();
    void onUserDirName();
    void onFormulasDirName();
    void onFormulasFileSuffix();
    void onFormatsFileName();
    void onMaterialsFileSuffix();
    void onMaterialsFileName();
    void onSettingsFileName();
    void onSettingsFileSuffix();
    void onSharedDir();
    void onDocDir();

private:
    // The current database's folder: Directory + UserDirName + UsrName + "/".
    static QString databaseFolder();

    static void formulasFileName();
    static void materialsFileName();
    static void settingsFileName();
    static void formulasFile();
    static void formulasDir();
    static void materialsFile();
    static void settingsFile();
    static void databaseFile(const char *derived, const char *fileName);
    static void backupsIniFile();
    static void recoveryDir();
    static void archiveDir();
    static void formats();
    static void stock();
    static void backups();
    static void firstRunFolders();
    static void wizardFile();
};
