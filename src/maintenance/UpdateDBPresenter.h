#pragma once

#include "CatalogMerger.h"
#include "Presenter.h"
#include "Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

class BackupPoint;
class BackupsListModel;
class HttpService;
class KVFileRMService;

// The presenter of the database update page.
//
// Once per run, after the main window has first been shown, it asks the
// maker's web service for the dates of the two catalogue files, downloads
// each one that is newer than the copy in the folder of the users' databases,
// merges the catalogue into the current materials database (after one backup
// point per run), fetches the materials' pictures, builds the complete update
// database "UPD1/UPD1.DAT" from the catalogue and, when both files have
// arrived, offers the field-by-field update, which the materials update page
// carries out ("UpdatedMaterialsFile", "UpdateMaterials").
//
// The page also undoes an update: it lists the backup points of the current
// database and writes the maker's materials (Ids up to 99999) of a chosen
// point back over the current ones, then offers a restart.
class UpdateDBPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit UpdateDBPresenter(QObject *parent = nullptr);
    ~UpdateDBPresenter() override;

    void init() override;

    // The name a picture address or path is stored under in the pictures
    // folder: the last component of its path, decoded. Empty (refused) when
    // that is empty, "." or "..", or holds "/", "\\", ":" or a control
    // character.
    static QString pictureFileName(const QString &address);

    // The server dates as read from the dates reply, in local time; null
    // when the reply lacked them.
    QDateTime catalogueDate() const { return catalogDate; }
    QDateTime productFileDate() const { return productCsvDate; }
    bool isUpdateAvailable() const { return updateAvailable; }
    int receivedCsvFiles() const { return csvFilesReceived; }
    bool isRestoring() const { return restoring; }
    // True while a catalogue merge runs (on a worker) or its values are taken
    // into the current store.
    bool isMerging() const { return merger.isRunning(); }

    // Reads a dates text of the web service ("yyyy-MM-dd hh:mm:ss", a time of
    // the maker's zone) as local time; null when the text is not of that form.
    static QDateTime serverDate(const QString &text);

public slots:
    void onUpdateDb();
    void onInitialized2(int initialized);
    void onUndoLastUpdate();
    void onSelectedUndoPoint(Value value);
    void onSelectedUndoPoint(const QModelIndex &index);
    void onCancelUndo();
    void onUndo();
    void offerUpdate();

    void onCsvDates(const QJsonObject &dates);
    void savePicture(const QPair<QString, QByteArray> &picture);
    void requestPictures(bool onlyMissing);
    void saveCsvFile(const QString &fileName, const QString &text);
    // Starts the catalogue merge and the building of the update database on
    // a worker; the current store holds its writes until the merged values
    // are in. The results follow on this thread. Asked while a merge or a
    // restore runs, it starts when that has ended.
    void processCatalogFiles();

private:
    // A downloaded catalogue file: saved, and merged once every file
    // requested in this run is in.
    void csvFileArrived(const QString &fileName, const QString &text);
    // A requested catalogue file that will not come: the files in are merged.
    void csvFileMissed(const QString &fileName);
    void mergeFinished();
    // Reads the backup points on the thread pool and hands them to the model.
    void loadBackupsList();
    void showBackupPoints(const QList<BackupPoint> &points);
    QString usersFolder() const;
    QString updateDatabaseFile() const;
    void setRestoring(bool running);
    // Writes the maker's materials of the loaded temporary store over the
    // current ones; false when nothing could be restored.
    bool restoreMakerMaterials(int *restored);

    // The temporary materials store of a running restore.
    std::unique_ptr<KVFileRMService> restoreService;
    BackupsListModel *backupsModel = nullptr;
    QDateTime catalogDate;
    QDateTime productCsvDate;
    bool updateAvailable = false;
    // The service's dates were asked for and did not come (no answer, or
    // none that names a date): whether an update exists is not known.
    bool datesMissed = false;
    int csvFilesReceived = 0;
    // The catalogue files requested in this run and not yet in.
    QSet<QString> pendingCsvFiles;
    // Files in since the last merge started.
    int arrivedCsvFiles = 0;
    // Files in the merge that runs.
    int filesInMerge = 0;
    // A file came in while a merge or a restore ran: merge after it.
    bool mergeAgain = false;
    CatalogMerger merger;
    // The folder of the users' databases ("Directory" + "UserDirName" + "/").
    QString userFolder;
    QPointer<HttpService> http;
    bool serviceConnected = false;
    bool picturesConnected = false;
    // The backup point made before this run's first catalogue merge.
    bool mergeBackupMade = false;
    bool restoring = false;
};
