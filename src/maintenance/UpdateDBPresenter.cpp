/*
 * Runs the catalogue update, the picture downloads and the undo of the materials database. It asks
 * the web service for the dates of two CSV files, fetches those newer than the local copies, and
 * hands them to a background merge once no request is pending; a successful merge requests
 * pictures and may offer the update. Undo loads a backup into a temporary store and writes the
 * maker's records back over the current ones. Merge and restore must not overlap: a merge that
 * finds either one busy is noted in mergeAgain and started when that one ends.
 */
#include "UpdateDBPresenter.h"

#include "AtomicFile.h"
#include "BackupPoint.h"
#include "BackupsListModel.h"
#include "BrelvikConfig.h"
#include "CatalogMergeJob.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FileUtils.h"
#include "HttpService.h"
#include "IRMService.h"
#include "KVFileRMService.h"
#include "Logger.h"
#include "Messages.h"
#include "RawMaterial.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "ValueRepository.h"
#include "WithHttpService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>
#include <QtConcurrent>

BRELVIK_REGISTER_CLASS(Presenter, UpdateDBPresenter)

namespace {

// Maker's materials have Ids up to this; the user's own start above it.
constexpr qint64 lastMakerMaterialId = 99999;

// Reaches a value shared through the repository, unlike value(), which the page's own code uses.
// An assignment written *global(...) = x changes the value, not the pointer.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// A materials store of its own, with the names every extra store of the page
// starts from; the caller points it at its files.
std::unique_ptr<KVFileRMService> newStore()
{
    return std::make_unique<KVFileRMService>(QStringLiteral("ModifiedMaterials.ini"),
                                             QStringLiteral("USR1.DAT"), QStringLiteral("Backups"),
                                             QStringLiteral("BACKUP.DAT"),
                                             QStringLiteral("UpdateOptions.ini"));
}

// True when the local file is older than `date`; a missing file is older than
// any date.
bool localFileOlder(const QString &path, const QDateTime &date)
{
    const QFileInfo info(path);
    // The comparison is strict: a file with exactly the server's time counts as current.
    return !info.exists() || info.lastModified() < date;
}

// For the log: an address may carry a user name and a password, which must not be written there.
QString withoutUserInfo(const QString &address)
{
    return QUrl(address).toString(QUrl::RemoveUserInfo);
}

} // namespace

UpdateDBPresenter::UpdateDBPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("UpdateDBPresenter"));
    connect(&merger, &CatalogMerger::progress, this,
            [](int percent) { *global(QStringLiteral("Progress")) = percent; });
    connect(&merger, &CatalogMerger::finished, this, &UpdateDBPresenter::mergeFinished);
}

// A merge still running ends with the merger: the database becomes what the
// merge makes of it.
UpdateDBPresenter::~UpdateDBPresenter() = default;

void UpdateDBPresenter::init()
{
    // UpdateDb stays off until onInitialized2() turns it on, Undo until a backup point is
    // selected.
    command(QStringLiteral("UpdateDb"))->setEnabled(false);
    command(QStringLiteral("Undo"))->setEnabled(false);
    loadBackupsList();
    // Worked out now: without a stored date, every start reads as 768 days
    // after the last update.
    Singleton<BrelvikConfig>::instance()->bind(global(QStringLiteral("DBUpdated")),
                                               QDateTime::currentDateTime().addDays(-768));
}

// ---- catalogue check --------------------------------------------------------

QString UpdateDBPresenter::usersFolder() const
{
    // The stored folder wins once onInitialized2() has set it; before that the path is built from
    // the global values on each call. cleanPath() drops a trailing slash, so one is added back:
    // callers append file names directly.
    if (!userFolder.isEmpty())
        return userFolder;
    return QDir::cleanPath(global(QStringLiteral("Directory"))->toString()
                           + global(QStringLiteral("UserDirName"))->toString())
        + QLatin1Char('/');
}

QString UpdateDBPresenter::updateDatabaseFile() const
{
    return usersFolder() + QStringLiteral("UPD1/UPD1.DAT");
}

void UpdateDBPresenter::onInitialized2(int initialized)
{
    if (!initialized)
        return;
    *value(QStringLiteral("Step")) = QString();
    *value(QStringLiteral("Status")) = QString();
    // Cleared first because usersFolder() returns the stored folder when there is one; a second
    // initialisation would otherwise keep the old directory.
    userFolder.clear();
    userFolder = usersFolder();

    // http is set inside this callback, so the methods that send requests through it test it for
    // null first.
    withHttpService(this, [this](HttpService *service) {
        http = service;
        // Connected once, however often the page is initialised: with a second set of connections
        // one answer would be handled twice and arrivedCsvFiles would count too many. The
        // connections are queued, so the handlers run from the event loop and not inside the
        // service's emit.
        if (!serviceConnected) {
            serviceConnected = true;
            connect(service, &HttpService::pictureFile, this, &UpdateDBPresenter::savePicture,
                    Qt::QueuedConnection);
            connect(
                service, &HttpService::catalogCSV, this,
                [this](const QString &text) { csvFileArrived(QStringLiteral("catalog.csv"), text); },
                Qt::QueuedConnection);
            connect(
                service, &HttpService::brelvikCSV, this,
                [this](const QString &text) { csvFileArrived(QStringLiteral("brelvik.csv"), text); },
                Qt::QueuedConnection);
            connect(service, &HttpService::csvDates, this, &UpdateDBPresenter::onCsvDates,
                    Qt::QueuedConnection);
            connect(
                service, &HttpService::requestFailed, this,
                [this](int action) {
                    if (action == HttpService::CatalogCsv)
                        csvFileMissed(QStringLiteral("catalog.csv"));
                    else if (action == HttpService::BrelvikCsv)
                        csvFileMissed(QStringLiteral("brelvik.csv"));
                    else if (action == HttpService::CsvDates)
                        datesMissed = true;
                },
                Qt::QueuedConnection);
        }
        datesMissed = false;
        // Asked on each initialisation, and only after the connections exist, so that the answer
        // finds its handler.
        service->getCsvDates();
    });

    // Has a flag of its own because this connection does not depend on the service having come.
    if (!picturesConnected) {
        picturesConnected = true;
        connect(globalCommand(QStringLiteral("CheckPictures")), &Command::triggered, this,
                [this] { requestPictures(true); });
    }
    command(QStringLiteral("UpdateDb"))->setEnabled(true);
}

QDateTime UpdateDBPresenter::serverDate(const QString &text)
{
    // The expected form is "yyyy-MM-dd hh:mm:ss": 10 characters of date, a space at index 10 and 8
    // of time make 19. Other text gives an invalid QDateTime, which the callers read as "date
    // unknown".
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The web service gives the times of its own zone.
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    if (zone.isValid())
        return QDateTime(date, time, zone).toLocalTime();
    static bool reported = false;
    if (!reported) {
        reported = true;
        Logger()
            << "Time zone America/New_York is not available; catalogue dates are read as UTC-5";
    }
    // A fixed offset knows no daylight saving time. In summer the zone is at UTC-4, so 12:00 there
    // is 16:00 UTC but is read here as 17:00 UTC, one hour late.
    return QDateTime(date, time, Qt::OffsetFromUTC, -5 * 3600).toLocalTime();
}

void UpdateDBPresenter::onCsvDates(const QJsonObject &dates)
{
    // A name missing from the answer gives an empty string and so an invalid date. One valid date
    // is enough for the service to count as reached; with none, datesMissed makes onUpdateDb() say
    // that the state is unknown.
    catalogDate = serverDate(dates.value(QStringLiteral("catalog.csv")).toString());
    productCsvDate = serverDate(dates.value(QStringLiteral("brelvik.csv")).toString());
    datesMissed = !catalogDate.isValid() && !productCsvDate.isValid();

    // The stored date is compared with the server's dates, while the downloads below depend on the
    // local files' times. An update can therefore be available although both CSV files are
    // current. These branches only set the flag; an answer with nothing newer leaves it as it was.
    const QDateTime updated = global(QStringLiteral("DBUpdated"))->toDateTime();
    if (catalogDate.isValid() && updated < catalogDate)
        updateAvailable = true;
    else if (productCsvDate.isValid() && updated < productCsvDate)
        updateAvailable = true;

    if (!http)
        return;
    const QString folder = usersFolder();
    // Both requests are known before either answer can arrive.
    const bool brelvik = productCsvDate.isValid()
        && localFileOlder(folder + QStringLiteral("brelvik.csv"), productCsvDate);
    const bool catalog
        = catalogDate.isValid() && localFileOlder(folder + QStringLiteral("catalog.csv"), catalogDate);
    // The names must be the same as those the handlers in onInitialized2() pass on, since
    // csvFileArrived() and csvFileMissed() remove them again by name.
    if (brelvik)
        pendingCsvFiles.insert(QStringLiteral("brelvik.csv"));
    if (catalog)
        pendingCsvFiles.insert(QStringLiteral("catalog.csv"));
    if (brelvik)
        http->getBrelvikCSV();
    if (catalog)
        http->getCatalogCSV();
}

void UpdateDBPresenter::saveCsvFile(const QString &fileName, const QString &text)
{
    // The merge reads UTF-8; an old file stays until the new one is complete.
    const QString path = usersFolder() + fileName;
    QString error;
    if (!AtomicFile::save(path, text.toUtf8(), &error))
        Logger() << "couldn't save" << path << error;
}

void UpdateDBPresenter::csvFileArrived(const QString &fileName, const QString &text)
{
    saveCsvFile(fileName, text);
    // Counts the files that came since the last merge was started; processCatalogFiles() takes the
    // count over and sets it back to zero.
    ++arrivedCsvFiles;
    pendingCsvFiles.remove(fileName);
    // The merge reads both files: one merged before the other is in would
    // find it missing or old.
    if (!pendingCsvFiles.isEmpty())
        return;
    processCatalogFiles();
}

// The failed request may have been the last one that held the merge back. If brelvik.csv has
// arrived and catalog.csv fails, the set becomes empty with a count of 1 and the merge starts. If
// both fail, the count is 0 and there is nothing new to merge. A failure for a name that was not
// pending is ignored.
void UpdateDBPresenter::csvFileMissed(const QString &fileName)
{
    // The local copy of a file that did not come stays as it is; the one
    // that did come is merged with it.
    if (!pendingCsvFiles.remove(fileName) || !pendingCsvFiles.isEmpty() || arrivedCsvFiles == 0)
        return;
    processCatalogFiles();
}

void UpdateDBPresenter::processCatalogFiles()
{
    // The merge job works on the file-based store; with another kind of store, or none, nothing is
    // started.
    auto *store = dynamic_cast<KVFileRMService *>(rmService());
    if (!store)
        return;
    // A restore writes the database just now: the merge follows it, as it
    // would a file that came a moment later.
    if (merger.isRunning() || restoring) {
        // A flag and not a counter: several requests made meanwhile become one later run, which
        // reads whatever files are there by then. arrivedCsvFiles is left alone here, so that run
        // still counts them. mergeFinished() or the end of onUndo() picks the flag up.
        mergeAgain = true;
        return;
    }
    // Taken over before the reset, so that files arriving during this merge count for the next
    // one. mergeFinished() adds filesInMerge to its total, and qMax keeps a run from counting as
    // zero.
    filesInMerge = qMax(1, arrivedCsvFiles);
    arrivedCsvFiles = 0;
    // Off while the database is being changed; mergeFinished() turns it on again whatever the
    // outcome.
    command(QStringLiteral("UpdateDb"))->setEnabled(false);
    globalCommand(QStringLiteral("ShowProgress"))->execute();
    *value(QStringLiteral("Status")) = tr("Merging the catalogue...");
    // One backup point per run before the catalogue first changes the
    // database, so that the undo covers this merge too.
    merger.start(store, std::make_shared<CatalogMergeJob>(*store, updateDatabaseFile(),
                                                          !mergeBackupMade));
}

void UpdateDBPresenter::mergeFinished()
{
    const CatalogMergeJob *job = merger.job();
    *value(QStringLiteral("Status")) = QString();
    command(QStringLiteral("UpdateDb"))->setEnabled(true);
    // A missing backup is an error only while none has been made in this run of the program: after
    // the first one, jobs are created without asking for a backup, and backupMade() no longer
    // matters.
    if (!mergeBackupMade && !job->backupMade()) {
        showError(tr("Update from CSV"), tr("No backup could be made; the catalogue was not merged."));
    } else {
        // Set even when the merge itself failed, because the backup exists by now and a later
        // merge needs no second one.
        mergeBackupMade = true;
        if (!job->merged()) {
            showError(tr("Update from CSV"), tr("CSV file does not exist or is incorrect."));
        } else if (!job->updateBuilt()) {
            // The database is merged; only the update database to offer is missing.
            showError(tr("Update from CSV"), tr("The update database could not be built."));
        } else {
            // False asks for the pictures already on disk as well, whereas the CheckPictures
            // command asks only for missing ones.
            requestPictures(false);
            // The offer comes once, when the total first reaches two files. Both files in one
            // merge take it from 0 to 2 and offer at once; two merges of one file each offer after
            // the second. A later merge starts from 2 or more and stays quiet.
            const int before = csvFilesReceived;
            csvFilesReceived += filesInMerge;
            if (before < 2 && csvFilesReceived >= 2)
                offerUpdate();
        }
    }
    // Runs after failures too, so a postponed merge is not lost. The flag is cleared before the
    // call because processCatalogFiles() may set it again.
    if (mergeAgain) {
        mergeAgain = false;
        processCatalogFiles();
    }
}

void UpdateDBPresenter::offerUpdate()
{
    question(
        tr("A new update available"),
        tr("Do you want to start the raw materials database update now?"), [this] { onUpdateDb(); },
        [this] {
            showInfo(tr("Database Update Wizard"),
                     tr("You can update the database at any time later by choosing Wizards -> "
                        "Update materials from the main menu."));
        });
}

void UpdateDBPresenter::onUpdateDb()
{
    *global(QStringLiteral("Status")) = tr("Looking for the database update");
    // Lets the status text appear before the work that follows.
    QCoreApplication::processEvents();
    // Set by onCsvDates(). When it is not set, datesMissed below separates "no update" from "not
    // known".
    if (updateAvailable) {
        *value(QStringLiteral("Status")) = tr("Connected. Wait for update...");
        QCoreApplication::processEvents();
        *global(QStringLiteral("UpdatedMaterialsFile")) = updateDatabaseFile();
        // The command takes no argument here; the file to use is put into the global
        // UpdatedMaterialsFile first.
        globalCommand(QStringLiteral("UpdateMaterials"))->execute();
        return;
    }
    *global(QStringLiteral("Status")) = QString();
    QCoreApplication::processEvents();
    if (datesMissed) {
        // Not knowing of an update is not knowing that there is none: the
        // service is asked again, for the next time.
        if (http) {
            // Cleared before the request: a failed request sets it again, and an answer works it
            // out anew in onCsvDates().
            datesMissed = false;
            http->getCsvDates();
        }
        showInfo(tr("Database Update Wizard"),
                 tr("The update service could not be reached, so it is not known whether "
                    "an update is available. It is asked again now: try again in a moment."));
        return;
    }
    showInfo(tr("Database Update Wizard"),
             tr("There are no new updates available for the database"));
}

// ---- pictures ---------------------------------------------------------------

QString UpdateDBPresenter::pictureFileName(const QString &address)
{
    // The name is decoded before the test, so "my%20part.png" becomes "my part.png" and the test
    // sees the characters that would reach the disk. A colon is refused as well, since on Windows
    // it can stand for a drive or a data stream. An empty result means "refused", and both callers
    // check for it.
    const QString name = QUrl(address).fileName(QUrl::FullyDecoded);
    if (!isPlainPathComponent(name) || name.contains(QLatin1Char(':')))
        return QString();
    return name;
}

void UpdateDBPresenter::requestPictures(bool onlyMissing)
{
    IRMService *store = rmService();
    // Without a service there is nobody to ask, and without a store there are no addresses to ask
    // for.
    if (!http || !store)
        return;
    const QString pictures = global(QStringLiteral("PicDir"))->toString();
    // Every material is either visible or hidden. The visible list is the one
    // the materials list already holds; the full list would be a copy of the
    // whole database made for this pass alone.
    const QList<RawMaterial> lists[] = { store->visibleMaterials(), store->hiddenMaterials() };
    for (const QList<RawMaterial> &materials : lists) {
        for (const RawMaterial &material : materials) {
            const QString image = material.Image;
            if (image.isEmpty())
                continue;
            // A picture whose name is refused is skipped here, because savePicture() would not
            // store it anyway. Without onlyMissing the address is requested unchecked and
            // savePicture() decides when the data arrives.
            if (onlyMissing) {
                const QString name = pictureFileName(image);
                if (name.isEmpty() || QFileInfo::exists(joinPath(pictures, name)))
                    continue;
            }
            http->getPictureFile(image);
        }
    }
}

void UpdateDBPresenter::savePicture(const QPair<QString, QByteArray> &picture)
{
    const QString name = pictureFileName(picture.first);
    if (name.isEmpty()) {
        Logger() << "Picture refused, no plain file name:" << withoutUserInfo(picture.first);
        return;
    }
    // canonicalFilePath() resolves symbolic links and gives an empty string for a folder that does
    // not exist, which the next test catches. The resolved form is also needed for the comparison
    // below.
    const QString folder
        = QFileInfo(global(QStringLiteral("PicDir"))->toString()).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Logger() << "couldn't save" << name << "no pictures folder";
        return;
    }
    const QString path = folder + QLatin1Char('/') + name;
    // A second guard besides the name check: the folder that would really receive the file, with
    // links resolved, must be the pictures folder itself and not one above or below it.
    if (QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != folder) {
        Logger() << "Picture refused, outside the pictures folder:" << name;
        return;
    }
    QString error;
    if (!AtomicFile::save(path, picture.second, &error))
        Logger() << "couldn't save" << path << error;
}

// ---- backup points and undo -------------------------------------------------

void UpdateDBPresenter::loadBackupsList()
{
    // The worker reads the backups INI through a store of its own, from
    // copies of the current store's paths.
    QString backupsIni;
    // Both paths stay empty when the store is not file-based. The worker then reads nothing and
    // still delivers an empty list, so the model is set in that case too.
    QString backupsDir;
    if (auto *store = dynamic_cast<KVFileRMService *>(rmService())) {
        backupsIni = store->backupsIni();
        backupsDir = store->backupsDir();
    }
    // The presenter may be deleted while the worker reads. The worker only carries this pointer
    // along; it is tested in the function posted below.
    QPointer<UpdateDBPresenter> self(this);
    QtConcurrent::run(QThreadPool::globalInstance(), [self, backupsIni, backupsDir]() {
        QList<BackupPoint> points;
        if (!backupsIni.isEmpty()) {
            const std::unique_ptr<KVFileRMService> reader = newStore();
            reader->setBackupsFile(backupsIni);
            reader->setBackupsDir(backupsDir);
            points = reader->listBackups();
        }
        // Posted to the application object so that the model is changed in the application's
        // thread, not in the worker's. The presenter's own pointer could not serve as the target,
        // as it may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, points]() {
                if (self)
                    self->showBackupPoints(points);
            },
            Qt::QueuedConnection);
    });
}

void UpdateDBPresenter::showBackupPoints(const QList<BackupPoint> &points)
{
    backupsModel = qobject_cast<BackupsListModel *>(model(QStringLiteral("BackupsList")));
    if (!backupsModel) {
        Logger() << "Critical error: No model for materials backups list";
        return;
    }
    backupsModel->setBackupPoints(points);
}

void UpdateDBPresenter::onUndoLastUpdate()
{
    if (restoring)
        return;
    *value(QStringLiteral("Step")) = 1;
    IRMService *store = rmService();
    // Read again and not taken from the list loaded at the start, since a merge may have added a
    // backup point in the meantime.
    const QList<BackupPoint> points = store ? store->listBackups() : QList<BackupPoint>();
    *value(QStringLiteral("Text"))
        = points.isEmpty() ? tr("There are no backups yet.") : tr("Select a point of backup:");
    if (!backupsModel)
        backupsModel = qobject_cast<BackupsListModel *>(model(QStringLiteral("BackupsList")));
    if (backupsModel)
        backupsModel->setBackupPoints(points);
}

void UpdateDBPresenter::onSelectedUndoPoint(Value value)
{
    // Content that is not a model index becomes an invalid index, which turns the Undo command off
    // in the overload below.
    const QVariant content = value.variant();
    const QModelIndex index
        = content.canConvert<QModelIndex>() ? content.value<QModelIndex>() : QModelIndex();
    onSelectedUndoPoint(index);
}

void UpdateDBPresenter::onSelectedUndoPoint(const QModelIndex &index)
{
    command(QStringLiteral("Undo"))->setEnabled(!restoring && index.isValid());
}

void UpdateDBPresenter::onCancelUndo()
{
    // A restore in progress owns Step and the selection and resets both itself when it ends.
    if (restoring)
        return;
    // An invalid index stands for "nothing selected". Pending events are handled before Step is
    // cleared.
    value(QStringLiteral("SelectedUndoPoint"))->setValue(QVariant::fromValue(QModelIndex()));
    QCoreApplication::processEvents();
    *value(QStringLiteral("Step")) = QString();
}

void UpdateDBPresenter::setRestoring(bool running)
{
    restoring = running;
    command(QStringLiteral("UndoLastUpdate"))->setEnabled(!running);
    command(QStringLiteral("CancelUndo"))->setEnabled(!running);
    // Off at the end of a restore as well as at its start: the selection is cleared then, and only
    // a new choice of a backup point turns the command on again.
    command(QStringLiteral("Undo"))->setEnabled(false);
}

// Needs restoreService loaded with the backup's records. Returns false if a record or the final
// commit failed; *restored is increased by the number of records tried, not set.
bool UpdateDBPresenter::restoreMakerMaterials(int *restored)
{
    IRMService *store = rmService();
    const QList<RawMaterial> materials = restoreService->allMaterials();
    const int count = materials.size();
    bool saved = true;
    // One batch: the records reach the file together, or none of them does.
    store->beginSaveBatch();
    for (int i = 0; i < count; ++i) {
        const RawMaterial &material = materials.at(i);
        const qint64 id = material.Id;
        // The user's own materials, with Ids above the limit, keep their current state. The store
        // is called before the old value of saved is looked at, so one failed record does not stop
        // the others from being tried.
        if (id >= 1 && id <= lastMakerMaterialId) {
            // Over the current record of the Id, wherever the backup had it.
            saved = store->replaceMaterial(material) && saved;
            ++*restored;
        }
        // The percentage is taken after the record is handled: with 4 materials the steps are 25,
        // 50, 75 and 100. An empty list never enters the loop, so count is not zero here.
        const QString text = tr("Restore: %1 %").arg((i + 1) * 100 / count);
        *value(QStringLiteral("Status")) = text;
        *global(QStringLiteral("Status")) = text;
        // Keeps the window alive during the loop. User actions and service answers can come in at
        // this point too, which is why restoring must be set before this method is called.
        QCoreApplication::processEvents();
    }
    // The commit comes first in the expression so that the batch is closed even when a record
    // failed; saved is then added to the result.
    return store->commitSaveBatch() && saved;
}

void UpdateDBPresenter::onUndo()
{
    // The merge's worker is writing the database.
    if (restoring || merger.isRunning())
        return;
    const QVariant selected = value(QStringLiteral("SelectedUndoPoint"))->variant();
    if (!selected.canConvert<QModelIndex>())
        return;
    // The row is looked up in a freshly read list, so the model must show the points in the order
    // listBackups() gives. The range test covers a list that has become shorter since it was
    // shown.
    const QModelIndex index = selected.value<QModelIndex>();
    IRMService *store = rmService();
    if (!index.isValid() || !store)
        return;
    const QList<BackupPoint> points = store->listBackups();
    const int row = index.row();
    if (row >= points.size())
        return;
    const BackupPoint point = points.at(row);

    setRestoring(true);
    // From here on, all ways out go through this. restoring must be false before
    // processCatalogFiles() is called, or that call would only postpone the merge again.
    auto finish = [this] {
        restoreService.reset();
        setRestoring(false);
        *value(QStringLiteral("Step")) = QString();
        value(QStringLiteral("SelectedUndoPoint"))->setValue(QVariant::fromValue(QModelIndex()));
        if (mergeAgain) {
            mergeAgain = false;
            processCatalogFiles();
        }
    };

    // A private folder of its own, removed with everything in it at the end.
    bool loaded = false;
    int restored = 0;
    {
        // The folder lives until the end of this block, so the records must be in restoreService's
        // memory by then; restoreMakerMaterials() runs after the files are gone.
        QTemporaryDir extracted;
        restoreService = newStore();
        // Tested from left to right: the file name kept in the backup point must be a plain one
        // before a path is built from it, and the extraction runs only when the folder exists.
        if (extracted.isValid() && isPlainPathComponent(point.materialsFile())
            && store->restoreBackup(point, extracted.path())) {
            restoreService->setModifiedMaterialsFile(
                joinPath(extracted.path(), QStringLiteral("ModifiedMaterials.ini")));
            restoreService->setFile(joinPath(extracted.path(), point.materialsFile()));
            // Both file paths have to be set before loading. An empty result counts as unreadable,
            // as it would otherwise restore nothing and still report success.
            restoreService->loadMaterials();
            loaded = !restoreService->allMaterials().isEmpty();
        }
    }
    if (!loaded) {
        finish();
        showError(tr("Undo update"), tr("The backup could not be read; nothing was restored."));
        return;
    }
    if (!restoreMakerMaterials(&restored)) {
        finish();
        showError(tr("Undo update"),
                  tr("The restored materials could not be written; nothing was restored."));
        return;
    }
    restoreService.reset();

    const QString done = tr("Materials database successfully restored from backup.");
    // With 5 points, the choice of row 4 logs 1 step and that of row 0 logs 5.
    Logger() << QStringLiteral("Materials database successfully restored from backup. Steps: %1")
                    .arg(points.size() - row);
    *global(QStringLiteral("Status")) = done;
    *value(QStringLiteral("Status")) = done;
    confirm(tr("The Brelvik"),
            done + QLatin1Char('\n') + tr("The program needs to be restarted.") + QLatin1Char('\n')
                + tr("Restart now?"),
            [] { globalCommand(QStringLiteral("Restart"))->execute(); });
    // Comes after the question is put, so a merge postponed by the restore does not start before
    // it.
    finish();
}
