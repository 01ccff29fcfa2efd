/*
 * Loads an update database into a second materials store and merges it into the current one in
 * stages. Bytes arrive through a global Value, go to a temporary file and are loaded from there,
 * after which the update command can be enabled. Pressing it makes a backup point and runs the
 * merge: match by stock reference, add new materials, put the user's own back, raise solution
 * prices, hide duplicates. The stages share the failure set and the list of Ids in the open batch,
 * so begin(), the saves and commit() must stay in that order. Events are processed throughout, and
 * the merging flag keeps the update command disabled meanwhile.
 */
#include "UpdateMaterialsPresenter.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FileContent.h"
#include "IRMService.h"
#include "KVFileRMService.h"
#include "Logger.h"
#include "MaterialDebug.h"
#include "Messages.h"
#include "RawMaterial.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockRefIndex.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMap>
#include <QTemporaryFile>

BRELVIK_REGISTER_CLASS(Presenter, UpdateMaterialsPresenter)

namespace {

// The user's own materials have Ids from here up.
constexpr qint64 firstUserMaterialId = 100000;
// An update database is at least one record long; anything shorter is noise.
constexpr int smallestUpdateDatabase = 100;

// Returns the program-wide Value of that name, as opposed to value(), which the presenter uses for
// its own options.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// The order counts: onUpdate() takes the first checked mode, so "DontUpdate" wins over the others
// and "UpdateCustom" applies when it alone is checked.
const QStringList &modeNames()
{
    static const QStringList names = { QStringLiteral("DontUpdate"), QStringLiteral("UpdateAdd"),
                                       QStringLiteral("UpdateAll"),
                                       QStringLiteral("UpdateCustom") };
    return names;
}

// A copy of the material with values of its own and every field as it stands,
// Id and record position included (clone() starts some fields afresh).
RawMaterial independentCopy(const RawMaterial &m)
{
    // clone() comes first for the fields it handles; the assignments after it then overwrite the
    // ones it starts afresh. Reading through value() passes on the content alone. A field that
    // clone() resets has to be listed here too, or a replaced or restored material would lose it.
    RawMaterial copy = m.clone();
    copy.PerfumeUses = m.PerfumeUses.value();
    copy.FlavourUses = m.FlavourUses.value();
    copy.OccursIn = m.OccursIn.value();
    copy.BlendsWith = m.BlendsWith.value();
    copy.odoset_description = m.odoset_description.value();
    copy.CatalogName = m.CatalogName.value();
    copy.SKU = m.SKU.value();
    copy.Image = m.Image.value();
    copy.Description = m.Description.value();
    copy.PdfLink = m.PdfLink.value();
    copy.Private = m.Private.value();
    copy.Id = m.Id.value();
    copy.DbId = m.DbId.value();
    copy.Position = m.Position.value();
    copy.CreatedNow = m.CreatedNow.value();
    copy.guid = m.guid.value();
    return copy;
}

// The key under which materials of the same name meet in the clean-up:
// "Castor (Fixed Oil)", "Castor - Fixed Oil" and "CastorTM-Fixed Oil" alike.
QString duplicateKey(QString name)
{
    // This must run before the general replacements. "Castor (Fixed Oil)" becomes "Castor - Fixed
    // Oil" and then has three spaces where " - " was, exactly like a name written with the dash.
    // Replacing the brackets directly would leave two spaces and a different key.
    name.replace(QStringLiteral("(Fixed Oil)"), QStringLiteral("- Fixed Oil"));
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    name.replace(QLatin1Char('('), QLatin1Char(' '));
    name.replace(QLatin1Char(')'), QLatin1Char(' '));
    // Done while the case is still as written, so that the letters "tm" inside an ordinary word
    // such as "Treatment" survive; after toUpper() they would be removed as well.
    name.remove(QStringLiteral("TM"));
    return name.trimmed().toUpper();
}

} // namespace

UpdateMaterialsPresenter::UpdateMaterialsPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("UpdateMaterialsPresenter"));
}

UpdateMaterialsPresenter::~UpdateMaterialsPresenter()
{
    // The update store is created without a parent, so this presenter owns it. The pointer is null
    // when nothing was loaded or the store is already gone, and deleting null does nothing.
    delete updateService.data();
}

const QStringList &UpdateMaterialsPresenter::optionNames()
{
    // The position in this list is the bit number, so it must match the Option enum. The packed
    // set is also stored per database: reordering or inserting a name would give sets already
    // stored another meaning, so new options belong at the end, with allOptions widened to match.
    static const QStringList names = {
        QStringLiteral("AddNew"),       QStringLiteral("Synonyms"),
        QStringLiteral("Prices"),       QStringLiteral("Odour"),
        QStringLiteral("Classifications"), QStringLiteral("Stability"),
        QStringLiteral("PerfumeUse"),   QStringLiteral("PerfumePerf"),
        QStringLiteral("FlavourUse"),   QStringLiteral("FlavourPerf"),
        QStringLiteral("Aromatherapy"), QStringLiteral("Synaesthesia"),
        QStringLiteral("Physicals"),    QStringLiteral("Solubility"),
        QStringLiteral("GCMS"),         QStringLiteral("Regulatory"),
        QStringLiteral("Suppliers"),    QStringLiteral("References"),
    };
    return names;
}

void UpdateMaterialsPresenter::init()
{
    // The merge and the "DontUpdate" mode leave the page through this command too, so whatever is
    // added here also runs after an update.
    connect(command(QStringLiteral("Cancel")), &Command::triggered, this, [this] {
        globalCommand(QStringLiteral("QuickStart"))->execute();
        saveOptions();
    });
    for (const QString &mode : modeNames())
        connect(command(mode), &Command::triggered, this,
                &UpdateMaterialsPresenter::checkUpdateEnabled);
    // In custom mode the update may copy only what is ticked: with nothing
    // ticked there is nothing to copy.
    for (const QString &option : optionNames())
        connect(value(option), qOverload<const Value &>(&Value::valueChanged), this,
                &UpdateMaterialsPresenter::checkUpdateEnabled);
    // Stays off until checkUpdateEnabled() finds a mode chosen and an update store loaded.
    command(QStringLiteral("Update"))->setEnabled(false);
}

// Packs the ticked options into bits by their place in optionNames(). With just Synonyms (bit 1)
// and Prices (bit 2) ticked the result is 2 + 4 = 6; with nothing ticked it is 0.
UpdateMaterialsPresenter::Options UpdateMaterialsPresenter::options()
{
    Options packed = 0;
    const QStringList &names = optionNames();
    for (int bit = 0; bit < names.size(); ++bit) {
        if (value(names.at(bit))->variant().toBool())
            packed |= 1u << bit;
    }
    return packed;
}

// The reverse of options(): 6 ticks Synonyms and Prices and clears the other options. Bits beyond
// the last name are ignored. Values that change here also lead to checkUpdateEnabled() through the
// connections made in init().
void UpdateMaterialsPresenter::setOptions(Options packed)
{
    const QStringList &names = optionNames();
    for (int bit = 0; bit < names.size(); ++bit)
        *value(names.at(bit)) = bool(packed & (1u << bit));
}

void UpdateMaterialsPresenter::checkUpdateEnabled()
{
    Command *update = command(QStringLiteral("Update"));
    update->setText(command(QStringLiteral("DontUpdate"))->isChecked() ? tr("Do not update")
                                                                         : tr("Update Now"));
    bool modeChosen = false;
    for (const QString &mode : modeNames())
        modeChosen = modeChosen || command(mode)->isChecked();
    // An empty set must not reach the merge in custom mode, because copyUpdatedFields() reads 0 as
    // "copy everything". The other modes are ruled out first since onUpdate() prefers them to
    // "UpdateCustom" and they do not need a ticked option.
    const bool customWithNothing = command(QStringLiteral("UpdateCustom"))->isChecked()
        && !command(QStringLiteral("DontUpdate"))->isChecked()
        && !command(QStringLiteral("UpdateAdd"))->isChecked()
        && !command(QStringLiteral("UpdateAll"))->isChecked() && options() == 0;
    // The merging test matters because mode and option changes can arrive while a merge lets
    // events through; without it such a change would enable a second merge inside the first.
    update->setEnabled(modeChosen && updateService && !merging && !customWithNothing);
}

void UpdateMaterialsPresenter::onUpdateMaterials()
{
    if (updateService) {
        *global(QStringLiteral("Status")) = tr("Updated materials database available");
        // Preselects the full update; the user can still choose another mode before pressing the
        // button.
        command(QStringLiteral("UpdateAll"))->setChecked(true);
    } else {
        *global(QStringLiteral("Status")) = tr("No updates available for materials database");
    }
}

// Stores the reminder date, not the ticked field groups, which onCurrentDBClosed() writes. With
// "HideUpdates" ticked, the next update is put off by a calendar month; addMonths() falls back to
// the last valid day, so 31 January gives the end of February.
void UpdateMaterialsPresenter::saveOptions()
{
    if (value(QStringLiteral("HideUpdates"))->variant().toBool())
        global(QStringLiteral("NextUpdate"))->setValue(QDate::currentDate().addMonths(1));
}

void UpdateMaterialsPresenter::onUsrName()
{
    QCoreApplication::processEvents();
    // Without a store this stays 0 and all options are cleared, so the ticks of the previous
    // database do not carry over.
    unsigned int stored = 0;
    if (IRMService *store = rmService())
        store->customOptions(stored);
    // The mask drops bits 18 to 31, which have no option, whatever the stored number holds.
    setOptions(stored & allOptions);
    databaseName = global(QStringLiteral("UsrName"))->toString();
}

// Has to run while rmService() still gives the store of the database being closed, because the
// options are written to that store.
void UpdateMaterialsPresenter::onCurrentDBClosed()
{
    if (IRMService *store = rmService())
        store->setCustomOptions(options());
}

// ---- loading the update database ------------------------------------------

void UpdateMaterialsPresenter::onUpdatedMaterialsFile(QString path)
{
    // The update database of the whole catalogue is some tens of megabytes.
    constexpr qint64 largestUpdateDatabase = qint64(1) << 30;
    // The limit, 2 to the power 30 bytes or 1 GiB, bounds what is read into memory. A file that
    // cannot be read is logged and leaves both the global Value and the loaded update store as
    // they were.
    const FileContent content = readFile(path, largestUpdateDatabase);
    if (!content.ok()) {
        Logger() << QStringLiteral("Couldn't open materials file: ") + path;
        return;
    }
    global(QStringLiteral("UpdatedMaterialsDB"))->setValue(content.bytes);
}

void UpdateMaterialsPresenter::onUpdatedMaterialsDB(Value val)
{
    // The bytes take the way through a temporary file because the store loads from a path. Input
    // below the minimum size returns before anything is touched, so an update store loaded earlier
    // stays usable.
    const QByteArray bytes = val.variant().toByteArray();
    if (bytes.size() < smallestUpdateDatabase)
        return;
    if (updateService) {
        // deleteLater() leaves the destruction to the event loop, as calls of the old store may
        // still be on the stack. The pointer is cleared at once so that the checks on
        // updateService see no store from here on, also when one of the steps below fails.
        updateService->deleteLater();
        updateService = nullptr;
    }

    QTemporaryFile file;
    // The file must outlive this object's handle, since the store opens it by name after it is
    // closed here. Its removal is therefore done by hand after loading.
    file.setAutoRemove(false);
    if (!file.open()) {
        Logger() << QStringLiteral("Couldn't create temporary file: ") + file.fileName();
        return;
    }
    // A failed write returns -1 and a partial one a smaller count, so one comparison covers both.
    // flush() brings out errors that buffering would hide, such as a full disk. Auto-removal is
    // switched back on in that case so that no half-written file remains.
    if (file.write(bytes) < bytes.size() || !file.flush()) {
        file.setAutoRemove(true);
        file.close();
        Logger() << QStringLiteral("Couldn't write temporary file") << file.fileName();
        return;
    }
    const QString path = file.fileName();
    file.close();
    command(QStringLiteral("Update"))->setEnabled(false);

    auto *store = new KVFileRMService(QStringLiteral("ModifiedMaterials.ini"),
                                      QStringLiteral("USR1.DAT"), QStringLiteral("Backups"),
                                      QStringLiteral("BACKUP.DAT"),
                                      QStringLiteral("UpdateOptions.ini"));
    // Set before loading, because progress reported during the load reaches showProgress(), which
    // checks "UpdateMaterials" at the end; onUpdateMaterials() then needs the pointer to report
    // the update as available.
    updateService = store;
    store->setFile(path);
    connect(store, &KVFileRMService::progress, this, &UpdateMaterialsPresenter::showProgress);
    store->loadMaterials();
    // Stands in for the auto-removal switched off above. It has to follow loadMaterials(), which
    // reads from this path.
    QFile::remove(path);
    QFile::remove(store->loopFile());
    *global(QStringLiteral("UpdatedMaterialsDB")) = QString();
}

void UpdateMaterialsPresenter::showProgress(double progress)
{
    *global(QStringLiteral("Status"))
        = tr("Loading updated materials: %1 %").arg(static_cast<int>(progress));
    QCoreApplication::processEvents();
    // The limit lies just under 100 because a computed percentage may miss 100 by a rounding
    // error, and then the page would never be announced.
    if (progress >= 99.999999) {
        QCoreApplication::processEvents();
        *global(QStringLiteral("Status")) = tr("Updated materials database available");
        globalCommand(QStringLiteral("UpdateMaterials"))->setChecked(true);
    }
}

// ---- the merge ------------------------------------------------------------

void UpdateMaterialsPresenter::onUpdate()
{
    saveOptions();
    QString mode;
    // Mode commands are tested in the order of modeNames() and the search stops at the first one
    // checked.
    for (const QString &name : modeNames()) {
        if (command(name)->isChecked()) {
            mode = name;
            break;
        }
    }
    if (mode.isEmpty()) {
        qWarning() << "UpdateMaterialsPresenter::onUpdate(): Unknown option selected!";
        return;
    }
    if (mode == QLatin1String("DontUpdate")) {
        *global(QStringLiteral("Status")) = tr("Materials data update canceled");
        command(QStringLiteral("Cancel"))->execute();
        return;
    }
    if (mode == QLatin1String("UpdateAdd"))
        qDebug() << "Update only materials I have not changed and add new materials";
    else if (mode == QLatin1String("UpdateAll"))
        qDebug() << "Update all fields and add new materials";
    else
        qDebug() << "Custom updates (Checked selections  only will be updated)";

    IRMService *store = rmService();
    // Checked again although the button depends on the update store: this slot can also be called
    // directly, and the current store is not part of the button's condition.
    if (!store || !updateService) {
        command(QStringLiteral("Update"))->setEnabled(false);
        return;
    }
    // The backup point is the way back from a merge: none, no merge.
    if (!store->zipBackup()) {
        showError(tr("Materials update"),
                  tr("No backup point could be made; the database was not changed."));
        return;
    }
    // "UpdateAdd" gives (false, false), "UpdateAll" gives (true, false) and "UpdateCustom" gives
    // (true, true). In the custom case merge() tests `custom` first, so `all` has no effect there.
    update(mode != QLatin1String("UpdateAdd"), mode == QLatin1String("UpdateCustom"));
}

void UpdateMaterialsPresenter::letEventsThrough()
{
    QCoreApplication::processEvents();
}

bool UpdateMaterialsPresenter::save(IRMService &store, RawMaterial &material)
{
    // Kept from before the call, so that a failure is noted under the Id the material came with.
    // After a success the Id is read again, because a new material goes in with -1.
    const qint64 id = material.Id;
    if (store.saveMaterial(material, false)) {
        batchIds << material.Id;
        return true;
    }
    noteFailure(id);
    return false;
}

// Collects distinct materials, so one that fails in several stages counts once. Materials without
// an Id get a negative key from the size of the set: with two entries present the next key is -3,
// then -4. The set grows with every such insertion, so these keys do not repeat.
void UpdateMaterialsPresenter::noteFailure(qint64 id)
{
    // A new material has no Id yet: each counts on its own.
    failedIds.insert(id > 0 ? id : -qint64(failedIds.size()) - 1);
}

void UpdateMaterialsPresenter::begin(IRMService &store)
{
    // The list must describe the open batch alone; commit() turns whatever is in it into failures
    // when the batch is lost.
    batchIds.clear();
    store.beginSaveBatch();
}

void UpdateMaterialsPresenter::commit(IRMService &store)
{
    // A commit that cannot write takes back every save of its batch.
    if (!store.commitSaveBatch()) {
        for (qint64 id : qAsConst(batchIds))
            noteFailure(id);
    }
    batchIds.clear();
}

int UpdateMaterialsPresenter::failedSaves() const
{
    return failedIds.size();
}

// Brackets the merge with the flag that checkUpdateEnabled() reads. The button is disabled here
// directly and stays so afterwards until that check runs again.
void UpdateMaterialsPresenter::update(bool all, bool custom)
{
    merging = true;
    command(QStringLiteral("Update"))->setEnabled(false);
    IRMService *store = rmService();
    if (updateService && store)
        merge(*store, all, custom);
    merging = false;
}

void UpdateMaterialsPresenter::merge(IRMService &store, bool all, bool custom)
{
    // Starts the count afresh, so failedSaves() speaks of the latest merge. The set must then last
    // through all stages, since the closing message depends on it.
    failedIds.clear();
    Value *status = global(QStringLiteral("Status"));
    Value *progress = global(QStringLiteral("Progress"));
    globalCommand(QStringLiteral("ShowProgress"))->execute();

    // The user's own materials as they are now, with values of their own: the
    // matching below may write over the store's entries of them.
    QList<RawMaterial> ownMaterials;
    for (const RawMaterial &m : store.allMaterials()) {
        if (m.Id >= firstUserMaterialId)
            ownMaterials << independentCopy(m);
    }
    *progress = 1;
    letEventsThrough();

    const QList<RawMaterial> updates = updateService->allMaterials();
    qWarning() << "From (UPD1) size:" << updates.size();
    qWarning() << "To (USR1) size:" << store.allMaterials().size();
    const Options optionSet = options();
    *status = QStringLiteral("Raw materials update...");
    letEventsThrough();

    // Matching: the user's copy of each maker material is replaced or updated.
    int found = 0, notFound = 0, replaced = 0;
    QList<RawMaterial> newMaterials;
    {
        // Matching goes by stock reference, not by Id or name; differing names are merely logged.
        // The index is built from the user store before the first change and refreshed per Id
        // further down, so later lookups see what earlier rounds wrote.
        const StockRefIndex index(store);
        StockRefIndex &stockRefs = const_cast<StockRefIndex &>(index);
        begin(store);
        const int n = updates.size();
        for (int k = 0; k < n; ++k) {
            const RawMaterial &u = updates.at(k);
            RawMaterial m = stockRefs.find(u.StockRef6);
            if (!m.isValid()) {
                qWarning() << "Not found, new" << u;
                ++notFound;
            } else {
                if (u.Name.value().toUpper() != m.Name.value().toUpper())
                    qWarning() << "Found, but names differs (USR1/UPD1)" << m << u;
                ++found;
            }
            letEventsThrough();
            *progress = double(k) / n * 100.0;
            if (!m.isValid()) {
                // Put aside instead of saved at once, so that the matching finishes against the
                // materials the user already had and creation gets a batch of its own.
                newMaterials << u;
                continue;
            }
            const qint64 id = m.Id;
            if (custom) {
                // Custom mode updates materials the user has modified as well; the protection by
                // isMarkedModified() applies to "UpdateAdd" alone. Fields outside the ticked
                // groups keep the user's content, apart from the common ones copied with any set.
                copyUpdatedFields(optionSet, u, m);
                save(store, m);
            } else if (all || !store.isMarkedModified(static_cast<int>(id))) {
                // The update store stays as loaded: a second merge of it
                // must find the same materials.
                RawMaterial replacement = independentCopy(u);
                // The record takes the maker's content but keeps the user's Id, by which formulas
                // refer to it.
                replacement.Id = id;
                // Being a stock item is the user's own information. When the maker's reference
                // does not carry it, a star is appended, so a reference "X" is stored as "X*".
                if (m.isStockItem() && !replacement.isStockItem())
                    replacement.StockRef6 = replacement.StockRef6.value() + QLatin1Char('*');
                // This does not go through save(), so the Id is added to the batch list by hand;
                // otherwise a failed commit would not count this material.
                if (store.replaceMaterial(replacement))
                    batchIds << id;
                else
                    noteFailure(id);
                ++replaced;
            }
            stockRefs.update(id);
        }
        commit(store);
    }
    qWarning() << "FOUND" << found;
    qWarning() << "NOT FOUND" << notFound;
    qWarning() << "Raw materials updated" << replaced;

    // New maker materials.
    int created = 0;
    // The AddNew option is consulted in custom mode alone; the other two merging modes add new
    // materials whatever is ticked.
    if ((optionSet & AddNew) || !custom) {
        *status = QStringLiteral("Creating new materials...");
        globalCommand(QStringLiteral("ShowProgress"))->execute();
        letEventsThrough();
        qWarning() << "NEW MATERIALS:";
        begin(store);
        const int n = newMaterials.size();
        for (int k = 0; k < n; ++k) {
            *progress = double(k + 1) / n * 100.0;
            letEventsThrough();
            RawMaterial material = independentCopy(newMaterials.at(k));
            qWarning() << material;
            // Id and Position come from the update database and mean nothing in this one. With -1
            // in both, the material goes to the store as one not yet recorded. The changes are
            // made on a copy, so the update store keeps its own entry.
            material.Id = -1;
            material.Position = -1;
            if (save(store, material))
                ++created;
        }
        commit(store);
    }
    qWarning() << "New raw materials created" << created;

    // The user's own materials get their content from before the merge back.
    // They keep their record (and so their Id): the store gives a material
    // appended under a taken Id a new one, which would cut it off from the
    // formulas that use it.
    begin(store);
    // All of them are written, changed or not, because the matching does not record which it
    // touched. The copies still hold their old Id and Position, so each save goes to the existing
    // record.
    for (RawMaterial &own : ownMaterials)
        save(store, own);
    commit(store);
    qWarning() << "User materials saved" << ownMaterials.size();

    // Solutions cost at least what their parts cost.
    *status = QStringLiteral("Solutions prices update...");
    globalCommand(QStringLiteral("ShowProgress"))->execute();
    letEventsThrough();
    QList<RawMaterial> solutions;
    for (const RawMaterial &m : store.allMaterials()) {
        // A solution is recognised by its name alone, with the spaces around "in" required, so
        // "Vanillin" by itself does not qualify.
        if (m.Name.value().contains(QStringLiteral(" in "), Qt::CaseInsensitive))
            solutions << m;
    }
    int raised = 0;
    begin(store);
    for (int k = 0; k < solutions.size(); ++k) {
        *progress = double(k + 1) / solutions.size() * 100.0;
        letEventsThrough();
        RawMaterial &solution = solutions[k];
        const DilutionParts parts = store.parseDilution(solution);
        const double p = parts.percent;
        // Weighted by share: 10 percent of a solute at 50 in a diluent at 2 gives 5 + 1.8 = 6.8. A
        // solution priced 6 is raised to 6.8, one priced 7 stays. An unknown diluent adds nothing,
        // and a result of 0 or less leaves the price alone.
        const double mix = parts.solute.ArtPrice * p / 100.0
            + (parts.diluent.isValid() ? parts.diluent.ArtPrice * (100.0 - p) / 100.0 : 0.0);
        if (mix > 0 && mix > solution.ArtPrice) {
            solution.ArtPrice = mix;
            save(store, solution);
            ++raised;
        }
    }
    commit(store);

    // Materials of the same name: the newer is hidden, the older takes its
    // stock reference.
    QMap<QString, QPair<qint64, qint64>> groups; // key -> lowest, highest Id
    QHash<QString, int> members;
    for (const RawMaterial &m : store.allMaterials()) {
        const QString key = duplicateKey(m.Name);
        const qint64 id = m.Id;
        auto group = groups.find(key);
        if (group == groups.end()) {
            // The first material of a name is both lowest and highest; later ones widen the pair.
            // Ids 10, 20 and 30 give (10, 30), and the clean-up below works on these two ends.
            groups.insert(key, qMakePair(id, id));
        } else {
            group->first = qMin(group->first, id);
            group->second = qMax(group->second, id);
        }
        ++members[key];
    }
    begin(store);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (members.value(group.key()) < 2)
            continue;
        // The groups hold Ids only, so the records are read here and include the changes of the
        // earlier stages.
        RawMaterial older = store.materialById(group->first);
        RawMaterial newer = store.materialById(group->second);
        if (!older.isValid() || !newer.isValid())
            continue;
        // A higher Id counts as newer. The older record stays visible because formulas may already
        // use it, and it takes the newer stock reference. Once both references agree and the newer
        // one is hidden, a later merge writes nothing for the pair.
        if (older.StockRef6.value() != newer.StockRef6.value()) {
            older.StockRef6 = newer.StockRef6.value();
            save(store, older);
            newer.Hidden = true;
            save(store, newer);
        } else if (!newer.Hidden) {
            newer.Hidden = true;
            save(store, newer);
        }
    }
    commit(store);
    qWarning() << "Prices udated for " << raised << " solutions";

    global(QStringLiteral("DBUpdated"))->setValue(QDateTime::currentDateTime());
    const int failed = failedSaves();
    if (failed > 0) {
        const QString text
            = tr("Update incomplete: %1 materials could not be saved. Use Undo last update.")
                  .arg(failed);
        Logger() << QStringLiteral("Materials database %1 update incomplete: %2 saves failed")
                        .arg(databaseName)
                        .arg(failed);
        *status = text;
        showError(tr("Materials update"), text);
    } else {
        Logger() << QStringLiteral("Materials database %1 sucessfully updated").arg(databaseName);
        *status = tr("Materials database sucessfully updated");
    }
    // What was saved is in the file either way: the program reads it afresh.
    confirm(tr("The Brelvik"),
            tr("Materials database updated.") + QLatin1Char('\n')
                + tr("The program needs to be restarted.") + QLatin1Char('\n')
                + tr("Restart now?"),
            [] { globalCommand(QStringLiteral("Restart"))->execute(); });
    // Comes last because it leaves the page for the quick start.
    command(QStringLiteral("Cancel"))->execute();
}

// ---- per-field copy ---------------------------------------------------------

void UpdateMaterialsPresenter::copyUpdatedFields(Options set, const RawMaterial &from,
                                                 RawMaterial &to)
{
// Undefined again at the end of the function; it relies on the parameter names `from` and `to`.
#define COPY(field) to.field = from.field.value();
    if (set == 0) {
        qDebug() << "UpdateAll";
        // The field list used below includes Id and Position, so both are put by first and set
        // back afterwards; otherwise the user's record would take the maker's identity. A field
        // added to that list is covered here by itself, but for partial updates it must be added
        // to one of the groups further down.
        const qint64 id = to.Id;
        const qint64 position = to.Position;
#define COPY_FIELD(type, name, defaultValue) COPY(name)
        BRELVIK_RAWMATERIAL_FIELDS(COPY_FIELD)
#undef COPY_FIELD
        to.Id = id;
        to.Position = position;
        return;
    }
    // For a partial copy an equal stock reference is not enough: the Ids must agree too, or
    // nothing is copied and the mismatch is logged.
    if (from.Id.value() != to.Id.value()) {
        Logger() << QStringLiteral("ID error");
        qWarning() << "ID error" << from.Id.value() << from.Name.value() << to.Id.value()
                   << to.Name.value();
        return;
    }
    // These go along with any non-empty set, even if AddNew is the only option ticked. KVPrice is
    // among them, so it is updated without Prices, whereas ArtPrice is not.
    COPY(UniqueRef) COPY(SoluteRec) COPY(SolutePercent) COPY(DiluentRec) COPY(LimitFra)
    COPY(DBaseUser) COPY(DBaseExp1) COPY(DBaseExp2) COPY(DcCode) COPY(Spare) COPY(KVPrice)
    if (set & Synonyms) {
        COPY(Synonyms) COPY(Contains) COPY(OccursIn)
    }
    if (set & Prices) {
        COPY(KVPrice) COPY(ArtPrice)
    }
    if (set & Odour) {
        // PerfumeUses and FlavourUses belong to this group, not to the PerfumeUse and FlavourUse
        // options.
        COPY(OdourDescription) COPY(PerfumeUses) COPY(FlavourUses) COPY(BlendsWith)
        COPY(Impact) COPY(ClassHr) COPY(T_N) COPY(Hour)
    }
    if (set & Classifications) {
        COPY(Class) COPY(CLass2) COPY(ClassSubClass) COPY(BriefDescription) COPY(ClassFunction)
        COPY(ClassVap) COPY(ProductionOrder)
    }
    if (set & Stability) {
        COPY(Heat) COPY(DisColour) COPY(pHMin) COPY(pHMax)
    }
    // The two perfume options share one group of fields, so ticking either copies all of them. The
    // flavour pair and the Aromatherapy and Synaesthesia pair work the same way.
    if (set & (PerfumeUse | PerfumePerf)) {
        COPY(Perfume) COPY(RemarkFra) COPY(ClassFra) COPY(DoseFraMax) COPY(DoseFraMin)
    }
    if (set & (FlavourUse | FlavourPerf)) {
        COPY(Flavour) COPY(RemarkFla) COPY(DoseFlaMax) COPY(DoseFlaMin) COPY(ClassFla)
    }
    if (set & (Aromatherapy | Synaesthesia)) {
        COPY(TherapyUses) COPY(TherapySafety) COPY(TherapyActions) COPY(TherapyNotes)
    }
    if (set & Physicals) {
        COPY(State) COPY(CHO) COPY(MolFormula) COPY(MW) COPY(SG) COPY(SGMax) COPY(RI)
        COPY(RIMax) COPY(Rotat) COPY(RotatMax) COPY(FP) COPY(FPMax) COPY(MP) COPY(MPMax)
        COPY(BP) COPY(BPMax)
    }
    if (set & Solubility) {
        COPY(SolWater) COPY(SolEtOH) COPY(SolPG) COPY(SolFixOil) COPY(SolDPG) COPY(SolBB)
        COPY(SolBA) COPY(SolDEP)
    }
    if (set & GCMS) {
        COPY(RtPolar1) COPY(RtPolar2) COPY(RtPolar3) COPY(RtPolar4) COPY(RtNonPolar1)
        COPY(RtNonPolar2) COPY(RtNonPolar3) COPY(RtNonPolar4) COPY(Ms1) COPY(Ms2) COPY(Ms3)
        COPY(Ms4) COPY(Ms5)
    }
    if (set & Regulatory) {
        COPY(CasNo) COPY(Tarif) COPY(NaTid) COPY(IFRA) COPY(RIFM) COPY(CoE) COPY(EEC) COPY(FDA)
        COPY(FEMA) COPY(FCC) COPY(SafetyFlagEx1) COPY(SafetyFlagEx2) COPY(SafetyFlagEx3)
        COPY(Safty)
    }
    if (set & Suppliers) {
        COPY(Suppliers)
    }
    if (set & References) {
        COPY(Refer) COPY(GNotes)
    }
#undef COPY
}
