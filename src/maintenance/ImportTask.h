#pragma once

#include <QString>
#include <QStringList>

// The copy of an older installation into the data directory, run on a thread
// of the pool. It works on its own copies of what the wizard found and of the
// target paths, and touches nothing but the files; the wizard applies its
// results on the GUI thread when it has ended.
//
// The copy, in order: the odour description folders into the formats folder;
// the stock folder (the newest one when there are several) into the stock
// folder and each further one into the stock folder's path followed by 1,
// 2, ...; each old database (a formula folder and its parent folder) into the
// databases folder, under its upper-cased folder name or a free one, after
// saving a current database of the same name as "ORG1", "ORG2", ...; the old
// settings files as the data directory's "brelvik.ini", the present one kept
// as "brelvik.ini.bak".
class ImportTask
{
public:
    // Inputs.
    QStringList foundFolders;
    QStringList settingsFiles;
    QString dbName;           // the display name for the saved current database
    QString dataDirectory;    // the global "Directory"
    QString userDirName;      // the databases folder inside it ("User/")
    QString usrName;          // the current database's folder name ("USR1")
    QString formatsDirectory;
    QString stockDir;

    // Results.
    int lastFormulaCode = -1;      // the new "LastFormulaCode"; -1: unchanged
    QString databaseNameKey;       // the database-names entry to make, when not empty
    QString databaseNameValue;
    bool backupNamed = false;      // the entry was made in this run
    int failures = 0;              // copies, folder creations and renames that failed, and
                                   // settings files that are no regular files

    void copyAll();
    void copyStock(const QString &stockFolder);
    // Of the found stock folders, the one whose "StockUse.Dat" is the newest
    // (the earlier on equal times); empty when there is none.
    QString newestStockFolder() const;
    void copyDatabases(const QString &databasesFolder);
    void copySettingsFiles();
    // The largest number of the folder's formula files ("...00123.KVF" gives 123), 0 with none.
    static int highestFormulaNumber(const QString &folder);

private:
    // Copies the files of `from` into `to` (created when missing), replacing, and counts failures.
    void copyInto(const QString &from, const QString &to);
};
