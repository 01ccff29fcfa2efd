#pragma once

#include "KVFileRMService.h"
#include "MaterialsModel.h"
#include "Presenter.h"
#include "RawMaterial.h"
#include "Value.h"

#include <QAbstractItemModel>

#include <QHash>
#include <QPointer>
#include <QString>

class QFutureWatcherBase;
class QSortFilterProxyModel;

// The presenter behind the service-area dialog, where the materials database
// is maintained: new materials, new main names, solutions, editing and
// clearing of material data, the recycle bin, finding, backups, restore and
// import from a backup, and new displayed names of databases. It is created
// by name when the dialog's form is bound; the form's bindings create its
// Values, Commands and the two models of a backup's material list. It keeps a
// materials store of its own (backupService) that reads backups, apart from
// the program-wide one.
class SAPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit SAPresenter(QObject *parent = nullptr);
    ~SAPresenter() override;

    // The bind step: restore models, own connections, read-me page, the
    // program-wide lists, the current-material holder and the two start-up timers.
    void init() override;

    // The delays of the two start-up timers, for every presenter bound after
    // the call: after `enableListMs` the backup list is enabled, after
    // `quietMs` a backup load shows its progress and completion again.
    static void setStartTimers(int enableListMs, int quietMs);
    static int backupListDelay();
    static int quietStartDelay();

    bool isQuietStart() const { return quietStart; }
    bool isInitialized() const { return initialized; }
    MaterialsModel *materials() const { return materialsModel; }
    QAbstractItemModel *formulas() const { return formulasModel; }
    QAbstractItemModel *materialsFilterModel() const { return materialsProxy; }
    const RawMaterial &current() const { return currentMaterial; }
    // True while a backup's materials are being read on the thread pool.
    bool isLoadingBackup() const;

public slots:
    // Rebuilds the backups list from the recovery folder `dirName` (ending
    // with "/") and the materials files of the other databases.
    void setRecoveryDir(QString dirName);

private slots:
    void onMaterialsList(Value value);
    void onFormulasModel(Value value);
    void onSAMaterialsProxy(Value value);
    void onInitialized();
    void onShowRMData(bool on);
    void onServiceArea();
    void onSAwhat(int what);
    void onSAid(int id);
    void onCurrentMaterial(RawMaterial material);

    // Page stack of the new-materials page and its moves.
    void onNRMIndex(int index);
    void onChangeName();
    void onAddNew();
    void onMakeSolution();
    void onBack_1_1();
    void onBack_1_2();
    void onBack_1_3();
    void onBack_2_1();
    void onBack_2_2();
    void onBack_2_3();
    void onBack_2_4();
    void onBack_3_1();
    void onBack_3_2();
    void onBack_3_3();
    void onBack_3_4();

    // Change-name wizard.
    void onNext_1_1();
    void onChangeNameTo(Value value);
    void onNext_1_2();
    void onFinish_1();
    void rename(int id, QString newName);

    // New-material wizard.
    void onNewMatName(QString text);
    void onNext_2_1();
    void onNewBlank();
    void onNewSimilar();
    void onNext_2_2();
    void onNext_2_3();
    void onNewStockCode(Value value);
    void onNewPrice(Value value);
    void onFinish_2();
    void newMaterial();

    // Solution wizard.
    void onNext_3_1();
    void onConcentrationText(Value value);
    void onNext_3_2();
    void onNext_3_3();
    void onStep_3_4();
    void onFinishSolution();

    // Editing, saving and clearing of the current material's data.
    void onRMEdit(Value value);
    void onSaveChanges();
    void saveChanges();
    void onClearData();

    // Find.
    void onServiceMaterial(QString text);
    void onFind();
    void find(QString text);

    // Recycle bin and the materials list.
    void onSelectedMaterial(Value value);
    void onRMBin();
    void onDelete();
    void onLoadAllMats();

    // Backups list and the load of a chosen row.
    void onRecoveryDir(QString dirName);
    void onBackupListIndex(int index);
    void relayBackupProgress(double percent);

    // Restore of the whole database from the chosen row.
    void onRestore();
    void restoreAll();

    // Import of materials from the loaded backup.
    void onSelectedRestoreMaterial(Value value);
    void onServiceRestoreMaterial(QString what);
    void onImportRM();
    void import();

    // Displayed name of another database.
    void onSelectedDBDisplayedName(QString name);
    void onRenameDatabase();

private:
    // Where the file of a backups-list row lies and what it holds.
    enum class BackupForm {
        None,
        Generation,    // a generation in the recovery folder with its formula index copy
        MaterialsOnly, // a materials file copy in the recovery folder without one
        OtherDatabase  // the materials file of another database folder
    };
    void backupLoaded(QFutureWatcherBase *watcher, int index);
    // Enables or disables what acts on the loaded backup.
    void enableBackupCommands(bool enabled);
    // Switches the import and restore controls off while a select-all import
    // runs, and back to what the page's state allows afterwards.
    void setImportRunning(bool running);
    // The material to write for the backup material `material`, or an empty
    // record when "No Doubles" skips it (`skipped` counts those).
    RawMaterial importedForm(const RawMaterial &material, bool noDoubles, int &skipped);

    void setPage(const Value &page);
    // The editor's and the information page's text of the current material,
    // prices in the displayed currency and unit; nothing left to save.
    void showMaterialText();
    // The current material read again from the store and shown anew, after
    // the store's record changed behind the editor (whose text a save reads
    // back); no material when the store no longer holds it.
    void reloadCurrentMaterial();
    // Prices in the editor's text are read back in the currency and unit of
    // the moment of saving: a text shown before either changed would be
    // read wrongly (a price of 0, or at the new rate), so it is shown again.
    void onPriceTermsChanged();
    QString newMaterialSummary();
    // Marks the rows of `model` that do not match `text` and reports the
    // count; without a match every row shows again.
    void quickFind(MaterialsModel *model, const QString &text);
    // Flips the material's recycle-bin flag and stores it. Taken by value: a
    // handle on the stored record, which stays valid while currentMaterial
    // is replaced on the way.
    void deleteRow(RawMaterial material);
    // True when the solute and the solvent chosen in the solution wizard are
    // two different stored materials.
    bool solutionPartsStored();
    // The editing text with every value empty, for `material` or, when that
    // is not valid, for no material.
    static QString clearingTemplate(const RawMaterial &material);

    KVFileRMService backupService;

    QPointer<QAbstractItemModel> materialsProxy;
    QPointer<MaterialsModel> materialsModel;
    MaterialsModel *restoreModel = nullptr;
    QPointer<QAbstractItemModel> formulasModel;
    QSortFilterProxyModel *restoreProxy = nullptr;

    RawMaterial currentMaterial;
    RawMaterial restoreMaterial;

    qint64 renameId = 0;
    QString renameOldName;
    qint64 similarId = 0;
    QString similarName;
    qint64 soluteId = 0;
    QString soluteName;
    qint64 solventId = 0;
    QString solventName;
    // The Id of the material whose text was replaced by the clearing
    // template since the last save or selection; 0 when none.
    qint64 clearedId = 0;

    QHash<int, QString> backupPaths;
    QString recoveryDir;
    QHash<QString, QString> backupEntries;
    QHash<int, BackupForm> backupForms;
    // The form of the row whose materials backupService holds.
    BackupForm loadedForm = BackupForm::None;
    // Set while setRecoveryDir fills the list: the list's own first row
    // choice is no choice of the user.
    bool listing = false;
    bool importing = false;

    bool updating = false;
    bool initialized = false;
    QFutureWatcherBase *backupLoadWatcher = nullptr;
    bool quietStart = true;
};
