/*
 * Drives the import wizard from folder choice to restart. Arriving on the second page scans the
 * chosen folder, and what is recognised stays in foundFolders and settingsFiles until the user
 * confirms. The confirmed import hands copies of both lists to an ImportTask on a pool thread, and
 * the watcher's finished signal brings the altered task back to imported(). Values, commands and
 * the configuration are handled in the presenter's own methods, before the task starts or after it
 * has ended. The flag databaseFound links the scan to the Finish command.
 */
#include "ImportDBPresenter.h"

#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FileUtils.h"
#include "ImportFolders.h"
#include "ImportTask.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

BRELVIK_REGISTER_CLASS(Presenter, ImportDBPresenter)

namespace {

// Looks in the application-wide repository, whereas value() asks the presenter. The name
// "Directory" exists in both with different meanings, so the choice between the two calls matters.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

QString globalText(const QString &name)
{
    return global(name)->toString();
}

} // namespace

ImportDBPresenter::ImportDBPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("ImportDBPresenter"));
}

ImportDBPresenter::~ImportDBPresenter() = default;

void ImportDBPresenter::init()
{
    // Nothing has been scanned yet, so there is nothing to import until onStep finds a database.
    command(QStringLiteral("Finish"))->setEnabled(false);
}

void ImportDBPresenter::onDbName(const QString &name)
{
    // Both conditions are needed: a name typed after a failed scan must not enable the import, and
    // neither may an empty name after a successful one.
    command(QStringLiteral("Finish"))->setEnabled(!name.isEmpty() && databaseFound);
}

void ImportDBPresenter::onStep(int step)
{
    Value *status = value(QStringLiteral("DirectoryStatus"));
    // Going back to the first page clears only the status text; the earlier scan's results stay
    // until the next scan replaces them.
    if (step == 0) {
        *status = QString();
        return;
    }
    const QString folder = value(QStringLiteral("Directory"))->toString();
    *global(QStringLiteral("Status")) = tr("The Import Database Wizard:") + QLatin1Char(' ')
            + tr("Directory selected for import") + QLatin1Char(' ') + folder;
    *status = QLatin1Char('\n') + tr("Looking for the Brelvik files...");
    // Reset before events are processed, because onDbName may run among them and would otherwise
    // enable Finish on the strength of the previous scan.
    databaseFound = false;
    // The scan below blocks this thread, so pending events are handled first to let the "Looking
    // for" text appear.
    QCoreApplication::processEvents();

    // scan() appends to this list, so without clearing it a second visit to the page would import
    // the settings files of both folders.
    settingsFiles.clear();
    foundFolders = scan(folder);
    // A settings file alone does not count as a database; at least one formats, formulas or stock
    // folder must be recognised.
    if (foundFolders.isEmpty()) {
        *status = QLatin1Char('\n') + tr("The Brelvik database not found.") + QLatin1Char('\n')
                + tr("Click <Back> and choose another directory.");
        *value(QStringLiteral("DbName")) = QString();
        command(QStringLiteral("Finish"))->setEnabled(false);
        return;
    }
    // Set before DbName is assigned, so that onDbName, if the assignment leads to it, already sees
    // the new state.
    databaseFound = true;
    *status = QLatin1Char('\n') + tr("Found a Brelvik database.") + QLatin1Char('\n')
            + tr("Ready for import, click <Finish>");
    *value(QStringLiteral("DbName")) = globalText(QStringLiteral("User"))
            + QStringLiteral(" database backup ")
            + QString::number(Singleton<BrelvikConfig>::instance()->nextBackupNumber());
    Logger() << "Found a Brelvik database:" << folder;
    command(QStringLiteral("Finish"))->setEnabled(true);
}

QStringList ImportDBPresenter::scan(const QString &folder)
{
    QStringList found;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return found;
    // The set lives for one scan only, so a later scan may enter the same folders again.
    QSet<QString> visited;
    scanFolder(QDir(folder).absolutePath(), found, visited);
    return found;
}

void ImportDBPresenter::scanFolder(const QString &folder, QStringList &found,
                                   QSet<QString> &visited)
{
    // A folder reached again (through a mount or a link above the chosen
    // folder) is not scanned twice, so a loop ends.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder no longer exists, and such a folder is skipped
    // as well.
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    const QString settings = findLegacyFile(joinPath(folder, QStringLiteral("brelvik.ini")));
    const QFileInfo settingsInfo(settings);
    // exists() follows links and is false for a dangling one, hence the second test. Whether the
    // entry is a usable regular file is decided later, when ImportTask copies the settings.
    if (settingsInfo.exists() || settingsInfo.isSymLink()) {
        const QString path = settingsInfo.absoluteFilePath();
        settingsFiles << path;
        Logger() << "Found settings file: " << path;
    }

    const QDir dir(folder);
    // Name and content must both fit: "Formulas" holding a .kvf file is taken, while "Formulas2"
    // or an empty "Formulas" is not. A recognised folder is still searched further down, and it
    // comes before its sub-folders in the result.
    const QString name = dir.dirName().toUpper();
    if (name == QLatin1String("FORMATS") && hasFormatFiles(folder)) {
        Logger() << "Found formats:" << folder;
        found << folder;
    } else if (name == QLatin1String("FORMULAS") && hasFormulaFiles(folder)) {
        Logger() << "Found formulas:" << folder;
        found << folder;
    } else if (name == QLatin1String("STOCK") && hasStockFile(folder)) {
        Logger() << "Found stock:" << folder;
        found << folder;
    }

    // Sub-folders in name order, so that the result does not depend on the
    // file system's listing order; links to folders are never entered.
    const QFileInfoList subFolders
            = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks
                                        | QDir::Readable | QDir::Executable,
                                QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : subFolders) {
        if (info.isSymLink())
            continue;
        scanFolder(folder + QLatin1Char('/') + info.fileName(), found, visited);
    }
}

void ImportDBPresenter::onFinish()
{
    // The import itself is only passed along as a callback; this method changes nothing.
    confirm(tr("The Import Database Wizard"),
            tr("Do you want to import database?") + QLatin1Char('\n')
                    + value(QStringLiteral("Directory"))->toString() + QLatin1Char('\n')
                    + tr("Current database will saved under name:") + QStringLiteral("\n\"")
                    + value(QStringLiteral("DbName"))->toString() + QLatin1Char('"'),
            [this] { importDatabase(); });
}

void ImportDBPresenter::importDatabase()
{
    // Disabled before the task starts, so that neither command can begin a second import or lead
    // back to a new scan while files are being copied. imported() does not enable them again.
    command(QStringLiteral("Finish"))->setEnabled(false);
    command(QStringLiteral("Back_2"))->setEnabled(false);
    const QString copying = tr("Copying data...");
    *value(QStringLiteral("DirectoryStatus")) = copying;
    *global(QStringLiteral("Status")) = copying;
    backupNamed = false;

    // The task gets copies of everything it reads and never touches a Value.
    ImportTask task;
    task.foundFolders = foundFolders;
    task.settingsFiles = settingsFiles;
    task.dbName = value(QStringLiteral("DbName"))->toString();
    // This is the global data directory, the target of the import, and not the old folder chosen
    // on the first page.
    task.dataDirectory = globalText(QStringLiteral("Directory"));
    task.userDirName = globalText(QStringLiteral("UserDirName"));
    task.usrName = globalText(QStringLiteral("UsrName"));
    task.formatsDirectory = globalText(QStringLiteral("FormatsDirectory"));
    task.stockDir = globalText(QStringLiteral("StockDir"));

    // The watcher is created once and reused. Connecting it on each import would make imported()
    // run several times for one finished task.
    if (!watcher) {
        watcher = new QFutureWatcher<ImportTask>(this);
        connect(watcher, &QFutureWatcher<ImportTask>::finished, this,
                &ImportDBPresenter::imported);
    }
    // The lambda owns its copy of the task and is mutable because copyAll() changes it. The
    // results exist only in the returned copy; the local task above stays as it was filled.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [task]() mutable {
        task.copyAll();
        return task;
    }));
}

void ImportDBPresenter::imported()
{
    const ImportTask done = watcher->result();
    // A negative code means that no old database took the current one's name, so the global code
    // stays. Otherwise it becomes the highest imported formula number plus one.
    if (done.lastFormulaCode >= 0)
        *global(QStringLiteral("LastFormulaCode")) = done.lastFormulaCode;
    // The key is the folder name to which the current database was moved, and the value is the
    // display name from the wizard. An empty key means that nothing was set aside.
    if (!done.databaseNameKey.isEmpty())
        Singleton<BrelvikConfig>::instance()->setDatabaseName(done.databaseNameKey,
                                                              done.databaseNameValue);
    backupNamed = done.backupNamed;
    // Replaces the initial -1, so lastFailures() tells a finished import from none.
    failures = done.failures;

    const QString outcome = failures == 0
            ? tr("Database has imported successfully.")
            : tr("Database imported with %1 errors (see the log).").arg(failures);
    *value(QStringLiteral("DirectoryStatus"))
            = outcome + QLatin1Char('\n') + tr("Program needs to be restarted");
    Value *directory = global(QStringLiteral("Directory"));
    *directory = directory->toString();
    *global(QStringLiteral("Status")) = outcome;
    *global(QStringLiteral("ImportedDB")) = 1;
    // The restart is offered after an import with failures too, since part of the data may have
    // been replaced.
    confirm(tr("The Import Database Wizard"),
            outcome + QLatin1Char('\n') + tr("The program needs to be restarted.")
                    + QLatin1Char('\n') + tr("Restart now?"),
            [] { globalCommand(QStringLiteral("Restart"))->execute(); });
}
