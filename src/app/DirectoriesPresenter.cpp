#include "DirectoriesPresenter.h"

#include "BrelvikConfig.h"
#include "Conversions.h"
#include "Factory.h"
#include "FileUtils.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

BRELVIK_REGISTER_CLASS(Presenter, DirectoriesPresenter)

namespace {

Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

QString text(const char *name)
{
    return global(name)->toString();
}

// Assigns unconditionally: the Value announces the text even when it is unchanged.
void write(const char *name, const QString &value)
{
    *global(name) = value;
}

bool portable()
{
    return global("Portable")->variant().toBool();
}

// Missing and empty files count alike.
bool missingOrEmpty(const QString &path)
{
    return fileSize(path) < 1;
}

} // namespace

DirectoriesPresenter::DirectoriesPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("DirectoriesPresenter"));
}

void DirectoriesPresenter::init()
{
    // The first pass, in this order, as soon as the event loop runs: the
    // program entry lets events through after building the main window, so
    // the data folder is seeded and every path holds before the start-up form
    // lists the databases and can be entered. (Waiting 100 to 400 ms here
    // only delayed that; an Enter in between found no database yet.)
    QTimer::singleShot(0, this, &DirectoriesPresenter::onDocDir);
    QTimer::singleShot(0, this, &DirectoriesPresenter::onSharedDir);
    QTimer::singleShot(0, this, &DirectoriesPresenter::onDirectory);
}

// Slots, each running its steps in order.

void DirectoriesPresenter::onDirectory()
{
    firstRunFolders();
    recoveryDir();
    formulasFile();
    formulasDir();
    formats();
    stock();
    materialsFile();
    settingsFile();
    archiveDir();
    databaseFile("UpdateDbSettingsFile", "UpdateDbSettingsFileName");
    databaseFile("MeasureUnitsFile", "MeasureUnitsFileName");
    databaseFile("CurrencySettingsFile", "CurrencySettingsFileName");
    databaseFile("ModifiedMaterialsFile", "ModifiedMaterialsFileName");
    backups();
    backupsIniFile();
    wizardFile();
}

void DirectoriesPresenter::onUsrName()
{
    formulasFileName();
    formulasDir();
    materialsFileName();
    settingsFileName();
    recoveryDir();
    formulasFile();
    databaseFile("UpdateDbSettingsFile", "UpdateDbSettingsFileName");
    databaseFile("MeasureUnitsFile", "MeasureUnitsFileName");
    databaseFile("CurrencySettingsFile", "CurrencySettingsFileName");
    databaseFile("ModifiedMaterialsFile", "ModifiedMaterialsFileName");
    backupsIniFile();
}

void DirectoriesPresenter::onRecoveryDirName()
{
    archiveDir();
    recoveryDir();
}

void DirectoriesPresenter::onUserDirName()
{
    formulasFile();
    formulasDir();
    materialsFile();
    settingsFile();
    backupsIniFile();
}

void DirectoriesPresenter::onFormulasDirName()
{
    formulasDir();
}

void DirectoriesPresenter::onFormulasFileSuffix()
{
    formulasFileName();
}

void DirectoriesPresenter::onFormatsFileName()
{
    formats();
}

void DirectoriesPresenter::onMaterialsFileSuffix()
{
    materialsFileName();
}

void DirectoriesPresenter::onMaterialsFileName()
{
    materialsFile();
}

void DirectoriesPresenter::onSettingsFileName()
{
    settingsFile();
}

void DirectoriesPresenter::onSettingsFileSuffix()
{
    settingsFileName();
}

void DirectoriesPresenter::onSharedDir()
{
    write("PicDir", text("SharedDir") + QStringLiteral("/pic"));
    write("HtmlDir", text("SharedDir") + QStringLiteral("/html"));
}

void DirectoriesPresenter::onDocDir()
{
    const QString docDir = text("DocDir");
    if (!QDir(docDir).exists())
        QDir().mkpath(docDir);
    recoveryDir();
    archiveDir();
}

// Steps.

QString DirectoriesPresenter::databaseFolder()
{
    return text("Directory") + text("UserDirName") + text("UsrName") + QStringLiteral("/");
}

void DirectoriesPresenter::formulasFileName()
{
    write("FormulasFileName", text("UsrName") + text("FormulasFileSuffix"));
}

// Writing the name runs onMaterialsFileName, which writes the file's path.
void DirectoriesPresenter::materialsFileName()
{
    write("MaterialsFileName", text("UsrName") + text("MaterialsFileSuffix"));
}

void DirectoriesPresenter::settingsFileName()
{
    write("SettingsFileName", text("UsrName") + text("SettingsFileSuffix"));
}

// A database whose formula index is missing or empty is new: its folder and
// its formulas folder get the files the shared folder has for a database of
// that name (files already there are kept).
void DirectoriesPresenter::formulasFile()
{
    const QString path = databaseFolder() + text("FormulasFileName");
    if (missingOrEmpty(path)) {
        const QString directory = text("Directory");
        const QString database = text("UserDirName") + text("UsrName");
        const QString shared = text("SharedDir") + QStringLiteral("/") + database;
        copyFiles(shared, directory + database, false);
        QString formulas = text("FormulasDirName");
        if (formulas.endsWith(QLatin1Char('/')))
            formulas.chop(1);
        copyFiles(shared + QStringLiteral("/") + formulas,
                  directory + database + QStringLiteral("/") + formulas, false);
        *global("Copied") = 1;
    }
    write("FormulasFile", path);
}

void DirectoriesPresenter::formulasDir()
{
    write("FormulasDir", databaseFolder() + text("FormulasDirName"));
}

void DirectoriesPresenter::materialsFile()
{
    write("MaterialsFile", databaseFolder() + text("MaterialsFileName"));
    // The service area's material filter belongs to the former file.
    write("ServiceMaterialFilter", QString());
}

void DirectoriesPresenter::settingsFile()
{
    write("SettingsFile", databaseFolder() + text("SettingsFileName"));
}

void DirectoriesPresenter::databaseFile(const char *derived, const char *fileName)
{
    write(derived, databaseFolder() + text(fileName));
}

void DirectoriesPresenter::backupsIniFile()
{
    write("BackupsIniFile", databaseFolder() + QStringLiteral("BACKUPS.DAT"));
}

// One recovery folder per database, so that the backup generations of one
// database never replace those of another.
void DirectoriesPresenter::recoveryDir()
{
    const QString base = portable() ? text("Directory") : text("DocDir");
    write("RecoveryDir", base + text("RecoveryDirName") + text("UsrName") + QStringLiteral("/"));
}

void DirectoriesPresenter::archiveDir()
{
    const QString base = portable() ? text("Directory") : text("DocDir");
    write("ArchiveDir", base + text("ArchiveDirName"));
}

void DirectoriesPresenter::formats()
{
    const QString directory = text("Directory");
    QString path;
    if (portable()) {
        path = joinPath(directory, QStringLiteral("Formats/")) + text("FormatsFileName");
        write("FormatsDirectory", joinPath(directory, QStringLiteral("Formats/")));
    } else {
        path = directory + text("FormatsFileName");
        const QString shared = text("SharedDir") + QStringLiteral("/Formats");
        const QString folder = text("FormatsDirectory");
        // "." and ".." are listed too: fewer than three entries means no
        // visible file or folder.
        if (QDir(folder).entryList().size() < 3) {
            if (!QDir(folder).exists())
                QDir().mkpath(folder);
            copyFiles(shared, folder, false);
        }
        if (missingOrEmpty(path))
            copyFiles(shared, directory, false);
    }
    write("FormatsFile", path);
}

void DirectoriesPresenter::stock()
{
    const QString directory = text("Directory");
    const QString stockDir = joinPath(directory, QStringLiteral("Stock/"));
    if (missingOrEmpty(stockDir + QStringLiteral("STOCKUSE.DAT")))
        copyFiles(text("SharedDir") + QStringLiteral("/Stock"),
                  joinPath(directory, QStringLiteral("Stock")), false);
    write("StockDir", stockDir);
}

void DirectoriesPresenter::backups()
{
    const QString directory = text("Directory");
    if (!QDir(directory + QStringLiteral("Backups")).exists())
        QDir().mkpath(directory + QStringLiteral("Backups"));
    write("BackupsDirectory", joinPath(directory, QStringLiteral("Backups/")));
}

// A data directory without its databases folder is new: the current
// database's folder, its formulas folder and the stock folder are made, all
// inside this data directory.
void DirectoriesPresenter::firstRunFolders()
{
    const QString directory = text("Directory");
    const QString databases = text("UserDirName").remove(QLatin1Char('/'));
    if (QFileInfo::exists(directory + databases))
        return;
    QDir dir(directory);
    dir.mkpath(text("UserDirName") + text("UsrName"));
    dir.mkpath(databaseFolder() + text("FormulasDirName"));
    dir.mkpath(joinPath(directory, QStringLiteral("Stock/")));
}

void DirectoriesPresenter::wizardFile()
{
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    const QString target = config->wizardIniPath();
    if (missingOrEmpty(target))
        copyFile(text("SharedDir") + QStringLiteral("/") + config->wizardIni(), target, false);
}
