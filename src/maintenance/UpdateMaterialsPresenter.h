#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class IRMService;
#include "KVFileRMService.h"
class RawMaterial;

// The presenter of the materials update page.
//
// It loads an update database of the maker's materials (handed over through
// "UpdatedMaterialsFile" or "UpdatedMaterialsDB") into a store of its own and,
// when the user presses the update button, merges it into the current
// materials database in the chosen mode: not at all, only the materials the
// user has not changed, everything, or the ticked field groups only. A backup
// point is made before every merge; the merge ends by offering a restart.
//
// The 18 options are kept per materials database ("CustomOptions" of its
// "UpdateOptions.ini"): read when the database is chosen, written when it is
// closed.
class UpdateMaterialsPresenter : public Presenter
{
    Q_OBJECT

public:
    // One bit per option, in the order of optionNames(); bits 18 to 31 are 0.
    enum Option : unsigned int {
        AddNew = 1u << 0,
        Synonyms = 1u << 1,
        Prices = 1u << 2,
        Odour = 1u << 3,
        Classifications = 1u << 4,
        Stability = 1u << 5,
        PerfumeUse = 1u << 6,
        PerfumePerf = 1u << 7,
        FlavourUse = 1u << 8,
        FlavourPerf = 1u << 9,
        Aromatherapy = 1u << 10,
        Synaesthesia = 1u << 11,
        Physicals = 1u << 12,
        Solubility = 1u << 13,
        GCMS = 1u << 14,
        Regulatory = 1u << 15,
        Suppliers = 1u << 16,
        References = 1u << 17,
    };
    using Options = unsigned int;
    static constexpr Options allOptions = (1u << 18) - 1;

    explicit UpdateMaterialsPresenter(QObject *parent = nullptr);
    ~UpdateMaterialsPresenter() override;

    void init() override;

    // The names of the option Values, bit 0 first.
    static const QStringList &optionNames();
    Options options();
    void setOptions(Options options);

    // The merge: `all` replaces the user's copies of maker materials even
    // where the user changed them; `custom` copies only the field groups of
    // the option set instead of whole records.
    void update(bool all, bool custom);

    // Copies the fields of the option set from the update material into the
    // user's one. An empty set copies every field but Id and Position.
    static void copyUpdatedFields(Options options, const RawMaterial &from, RawMaterial &to);

    // The update store; null until an update database has been loaded.
    KVFileRMService *updateStore() const { return updateService; }
    bool isMerging() const { return merging; }
    // Materials of the last merge whose save or batch commit failed.
    int failedSaves() const;

public slots:
    void onUpdate();
    void onUpdateMaterials();
    void onCurrentDBClosed();
    void onUpdatedMaterialsDB(Value val);
    void onUpdatedMaterialsFile(QString path);
    void checkUpdateEnabled();
    void showProgress(double progress);
    void saveOptions();
    void onUsrName();

private:
    // Runs the stages of a merge on the user store.
    void merge(IRMService &store, bool all, bool custom);
    void letEventsThrough();
    // The saves of a stage go into one batch of the store; failures are noted
    // per material.
    void begin(IRMService &store);
    bool save(IRMService &store, RawMaterial &material);
    void commit(IRMService &store);
    void noteFailure(qint64 id);

    QPointer<KVFileRMService> updateService;
    QString databaseName;
    bool merging = false;
    QSet<qint64> failedIds;
    // What the open batch saved.
    QList<qint64> batchIds;
};
