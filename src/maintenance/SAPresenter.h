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

private slots:
    void onMaterialsList(Value value);
    void onFormulasModel(Value value);
    void onSAMaterialsProxy(Value value);
    void onInitialized();
    void onCurrentMaterial(RawMaterial material);
    void onServiceMaterial(QString text);
    void onStep_3_4();

private:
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
    qint64 clearedId = 0;

    QHash<int, QString> backupPaths;
    QString recoveryDir;
    QHash<QString, QString> backupEntries;

    bool updating = false;
    bool initialized = false;
    QFutureWatcherBase *backupLoadWatcher = nullptr;
    bool quietStart = true;
};
