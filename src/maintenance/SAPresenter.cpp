/*
 * Turns the named values and commands of a service dialog into work on the materials database:
 * editing, clearing, renaming, adding, mixing, hiding, restoring and importing materials. A
 * selection travels as a proxy index to onSelectedMaterial, from there into currentMaterialHolder
 * and back to onCurrentMaterial, which fills the texts and enables the steps. The wizards copy the
 * ids and names they need into members at their Next steps, because later pages change or drop the
 * selection. Backups take another path: setRecoveryDir lists them, onBackupListIndex loads one on
 * a pool thread, backupLoaded shows it, and restoreAll or import then uses it. The flags updating,
 * listing and importing keep the presenter's own writes and long runs from being taken for user
 * input. The delays must be set before init, which starts the timers.
 */
#include "SAPresenter.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Conversions.h"
#include "Factory.h"
#include "Holder.h"
#include "Currency.h"
#include "BrelvikConfig.h"
#include "DatabaseList.h"
#include "DatabaseRestore.h"
#include "FileUtils.h"
#include "FormulasModel.h"
#include "IFormulasService.h"
#include "RawMaterialData.h"
#include "IRMService.h"
#include "Logger.h"
#include "MaterialTaggedText.h"
#include "MaterialsModel.h"
#include "MeasureUnits.h"
#include "Messages.h"
#include "RMFilter.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QFutureWatcherBase>
#include <QtConcurrent/QtConcurrentRun>
#include <QSortFilterProxyModel>
#include <QTimer>

BRELVIK_REGISTER_CLASS(Presenter, SAPresenter)

namespace {

// Hands out a reference to a function-local static, so that setStartTimers writes the very storage
// init reads. The delay is in milliseconds and is shared by every presenter in the process.
int &enableListDelay()
{
    static int delay = 1234;
    return delay;
}

// Works like enableListDelay. Until this time has passed after init, a backup load shows neither
// its progress nor its "Loaded" message.
int &quietDelay()
{
    static int delay = 23456;
    return delay;
}

// Looks in the shared repository, while value() of the presenter is used for the dialog's names.
// One name can be used in both: "Status" is often written twice, once through each. Callers
// dereference the result at once, so the name must be one the repository can answer.
Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The counterpart of globalValue for commands, for those that are not reached through the
// presenter's command().
Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// The model whose address a Value carries, or null.
QAbstractItemModel *addressedModel(const Value &value)
{
    // The pointer travels as an unsigned number. A variant that does not convert to a number gives
    // 0, and so null. The sender must have taken the address of the QAbstractItemModel itself,
    // since reinterpret_cast adjusts no base-class offset.
    const quintptr address = static_cast<quintptr>(value.variant().toULongLong());
    return address ? reinterpret_cast<QAbstractItemModel *>(address) : nullptr;
}

} // namespace

// Gives backupService only its file names. Models, connections and timers wait for init, and the
// backup to read is set by setFile when a row is chosen.
SAPresenter::SAPresenter(QObject *parent)
    : Presenter(parent)
    , backupService(QStringLiteral("ModifiedMaterials.ini"), QStringLiteral("USR1.DAT"),
                    QStringLiteral("Backups"), QStringLiteral("BACKUP.DAT"),
                    QStringLiteral("UpdateOptions.ini"))
{
    setObjectName(QStringLiteral("SAPresenter"));
}

SAPresenter::~SAPresenter()
{
    // A backup's materials may still be loading into backupService on a pool
    // thread: it must be done before the store goes.
    if (backupLoadWatcher) {
        // cancel() can at most keep a queued function from starting; one that already runs goes on
        // to its end. The wait is therefore what keeps backupService alive until loadMaterials has
        // returned.
        backupLoadWatcher->cancel();
        backupLoadWatcher->waitForFinished();
    }
}

// Has to come before init, which reads both delays once when it starts its timers. A later call
// does not move timers already running.
void SAPresenter::setStartTimers(int enableListMs, int quietMs)
{
    enableListDelay() = enableListMs;
    quietDelay() = quietMs;
}

int SAPresenter::backupListDelay()
{
    return enableListDelay();
}

int SAPresenter::quietStartDelay()
{
    return quietDelay();
}

// Fetches the models, makes the connections and starts the two start-up timers. A missing restore
// model is only logged and the rest goes on, which is why the backup methods test restoreModel
// themselves.
void SAPresenter::init()
{
    // Both must hold before the connections below can deliver anything: updating would make the
    // search slot ignore the user, and a clearedId other than 0 stands for a clearing that waits
    // to be saved.
    updating = false;
    clearedId = 0;

    restoreModel = qobject_cast<MaterialsModel *>(model(QStringLiteral("RestoreMaterials")));
    restoreProxy
        = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("RestoreMaterialsProxy")));
    if (restoreModel && restoreProxy) {
        // Sorting and filtering ignore case, so that "linalool" and "Linalool" stand together and
        // are both found.
        restoreProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        restoreProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        restoreProxy->sort(0, Qt::AscendingOrder);
    } else {
        Logger() << QStringLiteral("Critical error: No model for restore materials!");
    }

    // valueChanged is overloaded by argument type. The QString form is picked here because
    // onServiceMaterial takes the typed text, whereas the solution fields below use the form that
    // passes the whole Value.
    connect(value(QStringLiteral("Material")), qOverload<const QString &>(&Value::valueChanged),
            this, &SAPresenter::onServiceMaterial);
    // All three fields lead to one slot, since onStep_3_4 judges the whole page again and does not
    // care which field changed.
    for (const char *name : { "SolStockCode", "SolPrice", "SolName" })
        connect(value(QLatin1String(name)), qOverload<const Value &>(&Value::valueChanged), this,
                &SAPresenter::onStep_3_4);

    command(QStringLiteral("ReadMe"))->setChecked(true);

    // Takes the lists published before this point; onMaterialsList and onFormulasModel take the
    // later ones. A published address of another model type leaves materialsModel null, and the
    // methods that need it check for that.
    materialsModel = qobject_cast<MaterialsModel *>(
        addressedModel(*globalValue(QStringLiteral("MaterialsList"))));
    formulasModel = addressedModel(*globalValue(QStringLiteral("FormulasModel")));

    // Each selection takes this way: onSelectedMaterial and the wizard steps only set the holder,
    // and its signal brings the material to onCurrentMaterial. Setting currentMaterial directly
    // would leave the texts and commands as they were.
    connect(&currentMaterialHolder, &SignalsSlots::changed, this, &SAPresenter::onCurrentMaterial);
    // The material text shows prices in the chosen currency and unit, so a change of either makes
    // the text on screen out of date although the record is the same.
    connect(Singleton<Currency>::instance(), &Currency::currencyChanged, this,
            [this] { onPriceTermsChanged(); });
    connect(Singleton<MeasureUnits>::instance(), &MeasureUnits::usedUnitsChanged, this,
            [this] { onPriceTermsChanged(); });

    // With this as the context object neither timer calls its lambda once the presenter is gone.
    QTimer::singleShot(enableListDelay(), this,
                       [this] { *value(QStringLiteral("BackupListEnabled")) = true; });
    // Ends the quiet phase: backup loads started from now on show their progress.
    QTimer::singleShot(quietDelay(), this, [this] { quietStart = false; });
}

// Replaces the list taken in init. A null address or a model that is no MaterialsModel gives null,
// and the methods that work on the list then do nothing or log it.
void SAPresenter::onMaterialsList(Value value)
{
    materialsModel = qobject_cast<MaterialsModel *>(addressedModel(value));
}

void SAPresenter::onFormulasModel(Value value)
{
    formulasModel = addressedModel(value);
}

// Kept as a plain item model and cast to a proxy where it is used. onSAid and onSelectedMaterial
// both need it to translate between rows of the view and rows of materialsModel.
void SAPresenter::onSAMaterialsProxy(Value value)
{
    materialsProxy = addressedModel(value);
}

// Opens the gate for onRecoveryDir: a folder change that arrives earlier is ignored and not
// remembered.
void SAPresenter::onInitialized()
{
    initialized = true;
}

void SAPresenter::onShowRMData(bool on)
{
    *value(QStringLiteral("IRDataVisible")) = on;
}

void SAPresenter::onServiceArea()
{
    // Each opening of the dialog leaves the recycle-bin view.
    Command *bin = command(QStringLiteral("RMBin"));
    if (bin->isChecked())
        bin->setChecked(false);
    // While the dialog was away the material may have been changed (a
    // catalogue import, a rename): the editor shows it as it is now.
    reloadCurrentMaterial();
}

// Opens the dialog at a task given by number: 0 is the editor, 1 a new material, 2 a rename, 3 a
// solution, 4 deleting, 5 the recycle bin, 6 import and restore, and every other number the
// read-me page. Tasks 1 to 5 share the NewMaterials command and differ in the wizard page they set
// after it.
void SAPresenter::onSAwhat(int what)
{
    switch (what) {
    case 0:
        command(QStringLiteral("EditMaterials"))->setChecked(true);
        break;
    case 1:
        command(QStringLiteral("NewMaterials"))->setChecked(true);
        onAddNew();
        break;
    case 2:
        // Without a material to rename the wizard starts where one is chosen.
        command(QStringLiteral("NewMaterials"))->setChecked(true);
        // With a material chosen, page 1 is skipped: onNext_1_1 goes straight to page 2 and reads
        // Selected4NameChange, which onCurrentMaterial has already filled.
        if (currentMaterial.isValid())
            onNext_1_1();
        else
            onChangeName();
        break;
    case 3:
        command(QStringLiteral("NewMaterials"))->setChecked(true);
        // The same shortcut for solutions: the current material becomes the solute and the wizard
        // opens at page 9 instead of page 8.
        if (currentMaterial.isValid())
            onNext_3_1();
        else
            onMakeSolution();
        break;
    case 4:
        command(QStringLiteral("NewMaterials"))->setChecked(true);
        setPage(0);
        command(QStringLiteral("Delete"))->execute();
        break;
    case 5:
        command(QStringLiteral("NewMaterials"))->setChecked(true);
        setPage(0);
        command(QStringLiteral("RMBin"))->setChecked(true);
        break;
    case 6:
        command(QStringLiteral("ImportRestore"))->setChecked(true);
        setPage(0);
        break;
    default:
        command(QStringLiteral("ReadMe"))->setChecked(true);
        *globalValue(QStringLiteral("ServiceMaterialFilter")) = QString();
        break;
    }
}

// Selects a material by its id. SelectedMaterial carries an index of the proxy, which
// onSelectedMaterial maps back to the record. A material the proxy filters out has no such index,
// so the selection becomes empty. Id 0 also empties the search text.
void SAPresenter::onSAid(int id)
{
    if (!materialsModel) {
        Logger() << QStringLiteral("SAPresenter::onSAid: no materials model!");
        return;
    }
    QModelIndex selected;
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(materialsProxy.data())) {
        // A proxy may map only indexes of its own source model. If it sits on another one, the
        // index stays invalid and nothing is selected.
        if (proxy->sourceModel() == materialsModel)
            selected = proxy->mapFromSource(materialsModel->indexOfId(id));
    }
    value(QStringLiteral("SelectedMaterial"))->setValue(QVariant::fromValue(selected));
    if (id == 0)
        *value(QStringLiteral("Material")) = QString();
}

// Turns a selection into screen state: it keeps the record, writes its name and text, and enables
// the steps that need a material. An invalid material goes the same way and leaves the placeholder
// text, empty names and disabled steps.
void SAPresenter::onCurrentMaterial(RawMaterial material)
{
    currentMaterial = material;
    // A clearing belongs to the material it was made for: a new selection
    // drops it.
    clearedId = 0;
    const bool valid = material.isValid();
    QString name;
    if (valid) {
        name = material.Name;
        // The flag covers just the slots that run inside the assignment between its two lines, so
        // the write has to stay there. Without it, choosing a row would start a search for that
        // row's name and narrow the list.
        updating = true;
        *globalValue(QStringLiteral("ServiceMaterial")) = name;
        updating = false;
        command(QStringLiteral("Delete"))->setEnabled(true);
        showMaterialText();
    } else {
        command(QStringLiteral("Delete"))->setEnabled(false);
        // A fresh record replaces whatever invalid one came in, so that nothing of it can be read
        // later through currentMaterial.
        currentMaterial = RawMaterial();
        const QString none = tr("Select a material from the list to display its data");
        *value(QStringLiteral("NRMInfo")) = none;
        *value(QStringLiteral("RMEdit")) = none;
        // Comes after the placeholder is written to RMEdit, because that write counts as an edit
        // too and turns SaveChanges on.
        command(QStringLiteral("SaveChanges"))->setEnabled(false);
    }
    // The first pages of the rename and solution wizards, the solvent page and the
    // similar-material page each show the selection in a field of their own. All four follow it
    // together, and the Next steps read the name from there.
    for (const char *field :
         { "Selected4NameChange", "Material4Solution", "Solvent4Solution", "NewFromSimilar" })
        *value(QLatin1String(field)) = name;
    for (const char *step : { "Next_1_1", "Next_2_3", "Next_3_1", "Next_3_3" })
        command(QLatin1String(step))->setEnabled(valid);
    // The id goes to Status1. CreatedNow is the date shown as the last save, and saveChanges shows
    // it again after a successful save.
    if (valid) {
        *value(QStringLiteral("Status1")) = qlonglong(material.Id);
        *value(QStringLiteral("LastSaved"))
            = tr("Date last saved: %1")
                  .arg(QLocale().toString(material.CreatedNow.value(), QLocale::LongFormat));
    } else {
        *value(QStringLiteral("Status1")) = QString();
        *value(QStringLiteral("LastSaved")) = QString();
    }
}

// Renders currentMaterial once and gives the same text to the editor and the preview. Typing not
// yet saved is overwritten, so this belongs only where the record or its display terms have
// changed.
void SAPresenter::showMaterialText()
{
    const QString text = toTaggedText(currentMaterial, false, true);
    // Setting the text enables SaveChanges: disabled after it.
    *value(QStringLiteral("RMEdit")) = text;
    command(QStringLiteral("SaveChanges"))->setEnabled(false);
    *value(QStringLiteral("NRMInfo")) = text;
}

// Reads the current record again by its id and treats it as a new selection, so unsaved edits and
// a pending clearing are dropped. If the store answers with an invalid record, the page empties as
// if nothing were chosen.
void SAPresenter::reloadCurrentMaterial()
{
    IRMService *store = rmService();
    if (!currentMaterial.isValid() || !store)
        return;
    onCurrentMaterial(store->materialById(currentMaterial.Id));
}

// Only the rendering is renewed. The record keeps its stored price, so there is no need to read it
// from the store again.
void SAPresenter::onPriceTermsChanged()
{
    if (!currentMaterial.isValid())
        return;
    // Edits not saved yet were made in the former terms and go with the text,
    // a clearing included.
    clearedId = 0;
    showMaterialText();
}

// --- page stack of the new-materials page ----------------------------------

void SAPresenter::setPage(const Value &page)
{
    // An assignment signals also when the page stays the same.
    value(QStringLiteral("NRMIndex"))->setVarValue(page);
}

// Sets the title that belongs to a page. Pages 1 to 3 are the rename, 4 to 7 the new material, 8
// to 11 the solution; 0 and every number outside that range get the general title. The setPage
// calls in the wizards rely on this numbering.
void SAPresenter::onNRMIndex(int index)
{
    QString title;
    switch (index) {
    case 1: title = tr("Change Main ID Name, Step 1"); break;
    case 2: title = tr("Change Main ID Name, Step 2"); break;
    case 3: title = tr("Change Main ID Name, Step 3"); break;
    case 4: title = tr("Add a New Material, Step 1"); break;
    case 5: title = tr("Add a New Material, Step 2"); break;
    case 6: title = tr("Add a New Material, Step 3"); break;
    case 7: title = tr("Add a New Material, Step 4"); break;
    case 8: title = tr("Make a Solution, Step 1"); break;
    case 9: title = tr("Make a Solution, Step 2"); break;
    case 10: title = tr("Make a Solution, Step 3"); break;
    case 11: title = tr("Make a Solution, Step 4"); break;
    default: title = tr("New Materials, Change Names or Make Solutions"); break;
    }
    *value(QStringLiteral("NRMTitle")) = title;
}

void SAPresenter::onChangeName()
{
    setPage(1);
}

void SAPresenter::onAddNew()
{
    setPage(4);
}

void SAPresenter::onMakeSolution()
{
    setPage(8);
}

void SAPresenter::onBack_1_1()
{
    setPage(0);
}

void SAPresenter::onBack_1_2()
{
    onChangeName();
}

void SAPresenter::onBack_1_3()
{
    setPage(2);
}

void SAPresenter::onBack_2_1()
{
    setPage(QString());
}

void SAPresenter::onBack_2_2()
{
    onAddNew();
}

void SAPresenter::onBack_2_3()
{
    setPage(5);
}

void SAPresenter::onBack_2_4()
{
    // Goes back the way the user came. A blank material never passes page 6, where the similar one
    // is chosen, so page 7 returns to 5 with NewBlank checked and to 6 otherwise.
    setPage(command(QStringLiteral("NewBlank"))->isChecked() ? 5 : 6);
}

void SAPresenter::onBack_3_1()
{
    setPage(QString());
}

void SAPresenter::onBack_3_2()
{
    onMakeSolution();
}

void SAPresenter::onBack_3_3()
{
    setPage(9);
}

void SAPresenter::onBack_3_4()
{
    setPage(10);
}

// --- change-name wizard ----------------------------------------------------

void SAPresenter::onNext_1_1()
{
    setPage(2);
    const QString selected = value(QStringLiteral("Selected4NameChange"))->toString();
    *value(QStringLiteral("Text_1_2"))
        = tr("Type the new name that you want to use for\n %1\n in the text line below.")
              .arg(selected);
    // Must be set before ChangeNameTo is written. onChangeNameTo compares the new text with it,
    // finds the two equal and keeps Next_1_2 and Finish_1 disabled until the user really changes
    // the name.
    renameOldName = selected.trimmed();
    *value(QStringLiteral("ChangeNameTo")) = renameOldName;
    // Fixes which material is renamed. The later pages use this id, so a selection made in the
    // meantime does not redirect the rename.
    renameId = currentMaterial.Id;
}

// Accepts a name only if it differs from the old one in more than case and outer blanks. With
// "Linalool" as the old name, " LINALOOL " trims and upper-cases to the same text and stays
// refused, while "Linalol" enables both commands.
void SAPresenter::onChangeNameTo(Value value)
{
    const QString newName = value.toString().trimmed();
    const bool enabled
        = !newName.isEmpty() && newName.toUpper() != renameOldName.toUpper();
    command(QStringLiteral("Next_1_2"))->setEnabled(enabled);
    command(QStringLiteral("Finish_1"))->setEnabled(enabled);
}

// Shows both names for a last look. They go into the sentence through one arg call, so a "%2"
// inside the old name is not replaced by the new one.
void SAPresenter::onNext_1_2()
{
    setPage(3);
    *value(QStringLiteral("Text_1_3"))
        = tr("You have chosen to change the main name from:\n %1 to: %2\nIf this is correct "
             "click CONFIRM")
              .arg(renameOldName, value(QStringLiteral("ChangeNameTo"))->toString());
}

void SAPresenter::onFinish_1()
{
    const QString newName = value(QStringLiteral("ChangeNameTo"))->toString().trimmed();
    // Checked when finishing and not while typing, so the store is asked once and a name taken
    // since the earlier pages is still noticed. The page stays, and the user can type another
    // name.
    if (rmService()->materialByName(newName, false).isValid()) {
        showError(tr("Unable to rename material"),
                  tr("Material with the same name already exists in database!") + QLatin1Char('\n')
                      + newName);
        return;
    }
    // The id and the new name go into the callback by value, so they are the ones shown in the
    // question whatever changes while it is open. rename reads renameOldName only for its status
    // text.
    const int id = int(renameId);
    confirm(tr("CHANGE NAME TO:"),
            newName + QLatin1Char('\n') + tr("From Old Name:") + QLatin1Char('\n') + renameOldName,
            [this, id, newName] { rename(id, newName); });
}

void SAPresenter::rename(int id, QString newName)
{
    IRMService *store = rmService();
    if (store->renameMaterial(id, newName)) {
        const QString status = tr("Material %1 renamed to %2").arg(renameOldName, newName);
        *value(QStringLiteral("Status")) = status;
        *globalValue(QStringLiteral("Status")) = status;
        store->setMarkedModified(id, true);
        // The editor's text still holds the old name and synonyms, which a
        // save would write back.
        if (qint64(currentMaterial.Id) == id)
            reloadCurrentMaterial();
    } else {
        *globalValue(QStringLiteral("Status")) = tr("Error - not saved");
    }
    *globalValue(QStringLiteral("RMRenamed")) = id;
}

// --- new-material wizard ---------------------------------------------------

void SAPresenter::onNewMatName(QString text)
{
    // Only a blank name is refused here. Whether the name is taken is asked once, in onNext_2_1,
    // and not on each keystroke.
    command(QStringLiteral("Next_2_1"))->setEnabled(!text.trimmed().isEmpty());
}

// Lets the wizard go on only with a name the store does not hold yet. The trimmed name is
// compared, and newMaterial trims it in the same way before storing it.
void SAPresenter::onNext_2_1()
{
    const QString name = value(QStringLiteral("NewMatName"))->toString().trimmed();
    if (rmService()->materialByName(name, false).isValid()) {
        showError(tr("Unable to create material"),
                  tr("Material with the same name already exists in database!") + QLatin1Char('\n')
                      + name);
        return;
    }
    setPage(5);
}

// Serves both choices, as onNewSimilar calls it too. It reads the two states instead of the one
// that changed, so Next_2_2 is enabled exactly while one of them is checked.
void SAPresenter::onNewBlank()
{
    command(QStringLiteral("Next_2_2"))
        ->setEnabled(command(QStringLiteral("NewBlank"))->isChecked()
                     || command(QStringLiteral("NewSimilar"))->isChecked());
}

void SAPresenter::onNewSimilar()
{
    onNewBlank();
}

// Builds the sentence of page 7 for both paths. similarName is used only when NewBlank is
// unchecked, so onNext_2_3 has to set it before calling this.
QString SAPresenter::newMaterialSummary()
{
    const bool blank = command(QStringLiteral("NewBlank"))->isChecked();
    const QString source = blank ? tr("blank data") : tr("data from") + QLatin1Char(' ') + similarName;
    return tr("You have chosen to add the new material %1 using %2.")
               .arg(value(QStringLiteral("NewMatName"))->toString(),
                    source)
        + QLatin1Char('\n') + tr("Enter the Stock Code and Price before confirming");
}

// Branches by the chosen source. A blank material needs nothing more and goes to page 7 with empty
// code and price; a similar one goes to page 6 first, and onNext_2_3 then prepares page 7 in the
// same way.
void SAPresenter::onNext_2_2()
{
    if (command(QStringLiteral("NewBlank"))->isChecked()) {
        *value(QStringLiteral("Text_2_4")) = newMaterialSummary();
        setPage(7);
        *value(QStringLiteral("NewStockCode")) = QString();
        *value(QStringLiteral("NewPrice")) = QString();
    } else if (command(QStringLiteral("NewSimilar"))->isChecked()) {
        setPage(6);
    }
}

void SAPresenter::onNext_2_3()
{
    // Keeps the source by id and name, so the record newMaterial reads later is the one chosen on
    // this page even if the selection has moved on.
    similarId = currentMaterial.Id;
    similarName = value(QStringLiteral("NewFromSimilar"))->toString();
    *value(QStringLiteral("Text_2_4")) = newMaterialSummary();
    *value(QStringLiteral("NewStockCode")) = QString();
    *value(QStringLiteral("NewPrice")) = QString();
    setPage(7);
}

// The value is not looked at: a stock code and a price may both stay empty, and a write to either
// field enables Finish_2.
void SAPresenter::onNewStockCode(Value)
{
    command(QStringLiteral("Finish_2"))->setEnabled(true);
}

void SAPresenter::onNewPrice(Value)
{
    command(QStringLiteral("Finish_2"))->setEnabled(true);
}

// Names the new material and its source in the question. The record itself is built in
// newMaterial, which reads the fields again when the callback runs.
void SAPresenter::onFinish_2()
{
    QString text = value(QStringLiteral("NewMatName"))->toString() + QLatin1Char('\n');
    if (command(QStringLiteral("NewBlank"))->isChecked())
        text += tr("Using a blank record.");
    else
        text += tr("Using data from: %1").arg(similarName);
    text += QLatin1Char('\n') + tr("(Go to the record later and clear or edit data)");
    confirm(tr("CONFIRM NEW MATERIAL NAME:"), text, [this] { newMaterial(); });
}

// Builds the record from a blank one or from a clone of the similar material, puts the typed name,
// code and price over it, and saves it. The wizard returns to its start page whether or not the
// save succeeded.
void SAPresenter::newMaterial()
{
    const QString typed = value(QStringLiteral("NewMatName"))->toString();
    const bool blank = command(QStringLiteral("NewBlank"))->isChecked();
    IRMService *store = rmService();

    RawMaterial created;
    if (!blank) {
        const RawMaterial similar = store->materialById(similarId);
        // A RawMaterial is a handle on shared data, so a plain copy would let the assignments
        // below change the similar material itself. The clone has data of its own.
        created = similar.clone();
        // The clone leaves out the texts a copy of a record keeps; the new
        // material takes them. SKU, catalogue name, image and data-sheet
        // link stay empty: they name the similar material's own product.
        created.PerfumeUses = similar.PerfumeUses;
        created.FlavourUses = similar.FlavourUses;
        created.OccursIn = similar.OccursIn;
        created.BlendsWith = similar.BlendsWith;
        created.odoset_description = similar.odoset_description;
        created.Description = similar.Description;
        // Records where the data came from in front of the former synonyms: for "Linalool" with
        // the synonym "Licareol" the new text is "Data used from Linalool : Licareol".
        created.Synonyms = QStringLiteral("Data used from ") + QString(similar.Name)
            + QStringLiteral(" : ") + QString(similar.Synonyms);
    }
    // Stored as it was checked against the other names.
    created.Name = typed.trimmed();
    created.StockRef6 = value(QStringLiteral("NewStockCode"))->toString();
    // The price is typed in the displayed currency and unit, but records hold it in the stored
    // terms. onNext_3_3 makes the opposite conversion when it proposes a price.
    created.ArtPrice = Singleton<Currency>::instance()->toStoredPrice(
        double(*value(QStringLiteral("NewPrice"))));
    // Replaces the Id and Position that may have come with the clone, so that the new record does
    // not pass for the similar material's.
    created.Id = -1;
    created.Position = -1;
    created.Private = true;

    // The list gets the material only after the store has taken it, so it shows no record that was
    // not saved.
    if (store->saveMaterial(created, true)) {
        if (materialsModel)
            materialsModel->appendMaterial(created);
        const QString status = tr("Created new material: %1").arg(typed);
        *value(QStringLiteral("Status")) = status;
        *globalValue(QStringLiteral("Status")) = status;
    } else {
        *globalValue(QStringLiteral("Status")) = tr("Error - not saved");
    }
    setPage(QString());
}

// --- solution wizard -------------------------------------------------------

void SAPresenter::onNext_3_1()
{
    *value(QStringLiteral("ConcentrationIndex")) = -1;
    setPage(9);
    // The solute is kept here because onNext_3_2 drops the selection: the solvent is chosen from
    // the same list and through the same currentMaterial.
    soluteId = currentMaterial.Id;
    soluteName = value(QStringLiteral("Material4Solution"))->toString();
}


namespace {

// The solvent's name as the proposed solution name shows it: "(Fixed Oil)"
// dropped, the part before " - Fixed Oil…" kept, and a parenthesised
// abbreviation of up to four characters in place of the whole name.
QString shortSolventName(QString name)
{
    // Worked example for the whole method: "Dipropylene Glycol (DPG)" holds no fixed-oil wording,
    // its parentheses hold three characters, and the result is "DPG". With "(technical)" instead,
    // the nine characters are too many and the name stays whole.
    if (name.contains(QLatin1String("(Fixed Oil)")))
        name.remove(QLatin1String("(Fixed Oil)"));
    // Needs at least one character after "Fixed Oil": "Sunflower - Fixed Oil, refined" becomes
    // "Sunflower", but a name that ends right after "Fixed Oil" is left alone. Being static, the
    // expression is compiled only once.
    static const QRegularExpression fixedOil(QStringLiteral("^(.+) - Fixed Oil.+$"));
    const QRegularExpressionMatch oil = fixedOil.match(name);
    if (oil.hasMatch())
        name = oil.captured(1);
    // The match is greedy and runs from the first "(" to the last ")". "Oil (A) mix (B)" therefore
    // captures "A) mix (B", which is longer than four characters, and the name is kept.
    static const QRegularExpression parenthesis(QStringLiteral("\\((.*)\\)"));
    const QRegularExpressionMatch abbreviation = parenthesis.match(name);
    if (abbreviation.hasMatch() && abbreviation.captured(1).size() <= 4)
        name = abbreviation.captured(1);
    return name;
}

// Shared by quickFind and find. As a free function it has no tr of its own and uses the one of
// QObject.
QString searchTips(const QString &text)
{
    return QObject::tr("No results found for %1").arg(text) + QLatin1Char('\n')
        + QObject::tr("Tips:") + QLatin1Char('\n') + QObject::tr("-try different spellings")
        + QLatin1Char('\n') + QObject::tr("-split the name or description with spaces")
        + QLatin1Char('\n') + QObject::tr("hex en ol cis 3      fresh cut grass ")
        + QLatin1Char('\n') + QObject::tr("phen eth alc ol     rose soft");
}

} // namespace

// Both bounds are exclusive: at 0 there would be no solute, and from 99.9999 upwards practically
// no solvent. 10 enables Next_3_2; 0, 99.9999 and 100 do not.
void SAPresenter::onConcentrationText(Value value)
{
    const double concentration = double(value);
    command(QStringLiteral("Next_3_2"))
        ->setEnabled(concentration > 0 && concentration < 99.9999);
}

// Turns the list into a choice of solvents. The order matters: leaving the bin and emptying
// Material lead to handling that reloads the list, clears its marks or resets the filter, so the
// solvents are marked and the filter is set only after that. Dropping the solute from the holder
// also disables Next_3_3 until a solvent is chosen.
void SAPresenter::onNext_3_2()
{
    currentMaterialHolder.set(RawMaterial());
    command(QStringLiteral("RMBin"))->setChecked(false);
    *value(QStringLiteral("Material")) = QString();
    // Only the marks matter: the list shows the solvents.
    if (materialsModel)
        RMFilter(materialsModel.data()).apply(RMFilter::SolventOnly, -1);
    *globalValue(QStringLiteral("ServiceMaterialFilter")) = 2;
    globalCommand(QStringLiteral("LoadFound"))->setToggled(true);
    setPage(10);
}

void SAPresenter::onNext_3_3()
{
    // The id and name must be read before the holder is emptied below, since that resets
    // currentMaterial and Solvent4Solution. They must also be in place before the fields are
    // written, because each write makes onStep_3_4 check both parts.
    solventId = currentMaterial.Id;
    solventName = value(QStringLiteral("Solvent4Solution"))->toString();
    currentMaterialHolder.set(RawMaterial());

    // The text goes into the name as typed, while the number serves the price and the stock code.
    // "Vanillin" at "10" in "Dipropylene Glycol (DPG)" proposes the name "Vanillin 10% in DPG" and
    // the stock code "-10".
    const QString typed = value(QStringLiteral("ConcentrationText"))->toString();
    const double concentration = double(*value(QStringLiteral("ConcentrationText")));
    *value(QStringLiteral("SolName"))
        = soluteName + QLatin1Char(' ') + typed + tr("% in ") + shortSolventName(solventName);

    // The blend of the stored prices, shown as every price is: in the
    // displayed currency and unit. Finishing turns it back exactly.
    IRMService *store = rmService();
    const double solutePrice = store->materialById(soluteId).ArtPrice;
    const double solventPrice = store->materialById(solventId).ArtPrice;
    // Each part is weighted by its share in percent. At 10 percent, with a solute price of 50 and
    // a solvent price of 5, this is 90 * 5 / 100 + 50 * 10 / 100 = 4.5 + 5 = 9.5.
    const double blend = (100 - concentration) * solventPrice / 100
        + solutePrice * concentration / 100;
    *value(QStringLiteral("SolPrice")) = Singleton<Currency>::instance()->toDisplayedPrice(blend);
    *value(QStringLiteral("SolStockCode"))
        = QLatin1Char('-') + QString::number(concentration, 'g', 6);
    setPage(11);
}

// A solution needs two different records that the store still finds. It is asked when a field of
// page 11 changes and again when finishing, because the store can change in between.
bool SAPresenter::solutionPartsStored()
{
    IRMService *store = rmService();
    if (!store || soluteId == solventId)
        return false;
    return store->materialById(soluteId).isValid() && store->materialById(solventId).isValid();
}

// Only the name and the two parts decide. The price and the stock code may be anything, yet a
// change in them repeats the check.
void SAPresenter::onStep_3_4()
{
    command(QStringLiteral("FinishSolution"))
        ->setEnabled(!value(QStringLiteral("SolName"))->toString().trimmed().isEmpty()
                     && solutionPartsStored());
}

void SAPresenter::onFinishSolution()
{
    const QString name = value(QStringLiteral("SolName"))->toString();
    // Asked again although the command is enabled by the same test, since a part may have left the
    // store after the last field was changed.
    if (name.trimmed().isEmpty() || !solutionPartsStored())
        return;
    IRMService *store = rmService();
    const RawMaterial solute = store->materialById(soluteId);
    const RawMaterial solvent = store->materialById(solventId);
    const double concentration = double(*value(QStringLiteral("ConcentrationText")));
    const QString stockCode = value(QStringLiteral("SolStockCode"))->toString();
    const double price
        = Singleton<Currency>::instance()->toStoredPrice(double(*value(QStringLiteral("SolPrice"))));

    RawMaterial solution
        = RawMaterial::makeSolution(solute, solvent, name, concentration, stockCode, price);
    if (solution.isValid() && store->saveMaterial(solution, true)) {
        const QString status = tr("Created new solution: %1").arg(name);
        *value(QStringLiteral("Status")) = status;
        *globalValue(QStringLiteral("Status")) = status;
        // The Id is known only after the first save, and the reference is completed with it, so
        // the record is saved twice. A reference "X" and the Id 20001 give "X20001".
        solution.UniqueRef = QString(solution.UniqueRef) + QString::number(qint64(solution.Id));
        // If only this second save fails, the status says so, but the solution still joins the
        // list below: the first save has already stored it.
        if (!store->saveMaterial(solution, true)) {
            const QString failed = tr("Error occured - not saved");
            *value(QStringLiteral("Status")) = failed;
            *globalValue(QStringLiteral("Status")) = failed;
        }
        if (materialsModel)
            materialsModel->appendMaterial(solution);
    } else {
        *globalValue(QStringLiteral("Status")) = tr("Error occured - not saved");
    }
    // Undoes the narrowing to solvents made in onNext_3_2. It runs after a failure too, so the
    // user is not left with the short list.
    onLoadAllMats();
    setPage(QString());
}

// --- editing, saving and clearing ------------------------------------------

void SAPresenter::onRMEdit(Value)
{
    command(QStringLiteral("SaveChanges"))->setEnabled(true);
}

void SAPresenter::onSaveChanges()
{
    // Saving is tied to page 0. On a wizard page the current material stands for that wizard's
    // choice, such as a solute or a source of data, and is not the record being edited.
    if (int(*value(QStringLiteral("NRMIndex"))) != 0) {
        showError(tr("No change allowed"),
                  tr("Please complete the adding materials process before selecting another "
                     "material or click the back button to change your selection"));
        return;
    }
    if (!currentMaterial.isValid()) {
        // The placeholder text is no material.
        const QString status = tr("Select a material first - not saved");
        *value(QStringLiteral("Status")) = status;
        *globalValue(QStringLiteral("Status")) = status;
        command(QStringLiteral("SaveChanges"))->setEnabled(false);
        return;
    }
    // The ids are equal only after onClearData was used on this very material. Its template would
    // wipe the record, so that one case asks first; an ordinary save goes straight on.
    if (clearedId != qint64(currentMaterial.Id)) {
        saveChanges();
        return;
    }
    confirm(tr("No Undo!"), tr("Do you really want to clear all material data?"),
            [this] { saveChanges(); });
}

void SAPresenter::saveChanges()
{
    command(QStringLiteral("SaveChanges"))->setEnabled(false);
    // The clearing is used up by this save, so the next save of the same material asks no
    // question.
    clearedId = 0;
    if (!currentMaterial.isValid())
        return;
    // The reverse of the toTaggedText call in showMaterialText: the tags in the editor are read
    // back into the record, which is then saved as a whole.
    fromTaggedText(currentMaterial, value(QStringLiteral("RMEdit"))->toString());
    IRMService *store = rmService();
    if (store->saveMaterial(currentMaterial, true)) {
        const QString status = tr("Material %1 saved.").arg(QString(currentMaterial.Name));
        *value(QStringLiteral("Status")) = status;
        *globalValue(QStringLiteral("Status")) = status;
        store->setMarkedModified(int(currentMaterial.Id), true);
        // Formulas open in the main window hold the material too.
        *globalValue(QStringLiteral("RMSaved")) = int(currentMaterial.Id);
        *value(QStringLiteral("LastSaved"))
            = tr("Date last saved: %1")
                  .arg(QLocale().toString(currentMaterial.CreatedNow.value(), QLocale::LongFormat));
        // The preview beside the new-materials wizards shows the record as
        // saved; the editor keeps the text as typed.
        *value(QStringLiteral("NRMInfo")) = toTaggedText(currentMaterial, false, true);
    } else {
        *globalValue(QStringLiteral("Status")) = tr("Error occurred - not saved");
    }
}

// Fills only the editor, and the record stays untouched until SaveChanges. clearedId makes
// onSaveChanges ask before that. Choosing another material or changing the price terms drops the
// clearing again.
void SAPresenter::onClearData()
{
    if (!materialsModel) {
        Logger() << QStringLiteral("SAPresenter::onClearData: no materials model!");
        return;
    }
    *value(QStringLiteral("RMEdit")) = clearingTemplate(currentMaterial);
    command(QStringLiteral("SaveChanges"))->setEnabled(true);
    clearedId = currentMaterial.Id;
}

// Writes the tags of the editor's text with nothing behind them; reading such a text back is how a
// record is cleared. Tags are data and are written exactly as they stand, while the section
// headings are translated. The helper lambdas append to text, so the order of the calls is the
// order of the lines.
QString SAPresenter::clearingTemplate(const RawMaterial &material)
{
    QString text;
    // The separator is written before and after the title line, so each heading is framed in the
    // same way.
    auto heading = [&](const QString &title) {
        text += sectionSeparator + title + QLatin1Char('\n') + sectionSeparator;
    };
    auto section = [&](const char *title) { heading(translated(title)); };
    auto lines = [&](std::initializer_list<const char *> tags) {
        for (const char *tag : tags)
            text += QLatin1String(tag) + QLatin1Char('\n');
    };
    // Several tags run together on one line.
    auto joined = [&](std::initializer_list<const char *> tags) {
        for (const char *tag : tags)
            text += QLatin1String(tag);
        text += QLatin1Char('\n');
    };
    auto empty = [&] { text += QLatin1Char('\n'); };

    const bool valid = material.isValid();
    // Without a material the heading keeps its place with twelve blanks instead of a name.
    heading(valid ? QString(material.Name) : QString(12, QLatin1Char(' ')));
    lines({ "<Stock-Reference=>", "<Production-Order=>", "<Price=>" });

    section("Classification");
    lines({ "<Brief-description=>", "<Function-in-odour=>", "<Vapour-pressure=>",
            "<Relative-odour-impact=>", "<Odour-life-in-hours=>", "<Odosets-Sub-class=>",
            "<Odosets-Abbreviation=>" });
    // Makes one line of the form "<Odoset> a= b= c= " and so on up to "z= ". The call to empty()
    // after the loop ends this line and adds no blank one.
    text += QLatin1String("<Odoset> ");
    for (char letter = 'a'; letter <= 'z'; ++letter)
        text += QLatin1Char(letter) + QLatin1String("= ");
    empty();

    section("Synonyms");
    lines({ "<Synonyms=>", "<Suppliers=>", "<Contains=>", "<Occurs-in=>" });
    empty();

    section("Odour");
    lines({ "<Odour=>", "<Relative-odour-impact=>", "<Odour-life-in-hours=>",
            "<Evaporation-Note=>" });

    section("Perfume Use");
    lines({ "<Perfume-Uses=>", "<Blends-well-with=>" });
    // A range and its typical value share one line, as the minimum and maximum of the physical
    // properties do further down.
    joined({ "<perfume-use-levels-%=>", "<to-%=>", "<typical-%=>" });

    section("Perfume Application Performance");
    lines({ "<Alcoholic-score=>", "<Deodorant-Antiperspirant-score=>", "<Creams-score=>",
            "<Lipstick-score=>", "<Talcum-powder-score=>", "<Milled-sodium-bar-soap-score=>",
            "<Liquid-potassium-soap-score=>", "<Shampoo-score=>", "<Hair-conditioner-score=>",
            "<Shower-gel-Bath-foam-score=>", "<Cold-wave-(Thioglycollic-acid]-score=>",
            "<Acid-cleaner-score=>", "<Ammonia-cleaner-score=>", "<Chlorine-cleaner-score=>",
            "<Detergent-powder-score=>", "<Liquid-clothes-detergent-score=>",
            "<Fabric-softener-score=>", "<Candle-score=>", "<Pot-pourri-flower-score=>",
            "<Joss-sticks-Incense-score=>" });

    section("Flavour Use");
    lines({ "<Flavour-Uses=>", "<FEMA=>" });
    joined({ "<Flavour-use-levels-ppm=>", "<to-ppm=>", "<typical-ppm=>" });

    section("Flavour Application Performance");
    lines({ "<Bakery-product-score=>", "<Hard-candy-score=>", "<Chewing-gum-score=>",
            "<Soft-drink-score=>", "<Alcoholic-drink-score=>", "<Dairy-product-score=>",
            "<Ice-cream-score=>", "<Snack-score=>", "<Spray-dried-score=>",
            "<Canned-food-score=>", "<Toothpaste-score=>", "<Pharmaceutical-score=>",
            "<Animal-feed-score=>", "<Tobacco-score=>" });

    section("Aromatherapy Use");
    lines({ "<Therapy-uses=>" });
    empty();
    lines({ "<Therapy-Safety=>", "<Therapy-Actions=>", "<Therapy-Notes=>" });

    section("Stability Data");
    lines({ "<Heat=>", "<Discolouration=>" });
    joined({ "<Minimum-pH=>", "<to-Maximum-pH=>" });

    section("Physical Properties");
    lines({ "<Physical-state=>", "<Molecular-Formula=>", "<MW=>" });
    joined({ "<SG=>", "<to-Maximum-SG=>" });
    joined({ "<Refractive-Index-RI=>", "<to-Maximum-RI=>" });
    joined({ "<Optical-Rotation-OR=>", "<to-Maximum-OR=>" });
    joined({ "<Flash-Point-FP=>", "<to-Maximum-FP=>" });
    joined({ "<Melting-Point-MP=>", "<to-Maximum-MP=>" });
    joined({ "<Boiling-Point-BP=>", "<to-Maximum-BP=>" });

    section("Solubility");
    lines({ "<Water=>", "<Ethanol=>", "<PG=>", "<Fixed-oil=>", "<DPG=>", "<BB=>", "<BA=>",
            "<DEP=>" });

    section("Regulatory references");
    lines({ "<CAS No.=>", "<Tarif-H.Ref.=>", "<Natural=>", "<IFRA=>", "<RIFM=>", "<CoE=>",
            "<EEC=>", "<FDA=>", "<FEMA=>", "<FCC=>" });
    empty();
    lines({ "<SafetyFlagEx2=>", "<SafetyFlagEx3=>", "<Safety=>" });

    // Some tags stand in more than one section: this one also appears under "Synonyms", and the
    // FEMA tag under both "Flavour Use" and "Regulatory references".
    section("Suppliers");
    lines({ "<Suppliers=>" });

    section("GC/MS Data");
    joined({ "<GC-Polar-p1=>", "<p2=>", "<p3=>", "<p4=>" });
    joined({ "<GC-Non-Polar-n1=>", "<n2=>", "<n3=>", "<n4=>" });
    joined({ "<MS-Peaks-ms1=>", "<ms2=>", "<ms3=>", "<ms4=>", "<ms5=>" });

    section("References");
    lines({ "<References=>" });
    empty();

    section("Notes");
    lines({ "<Notes=>" });
    empty();

    // Only a real material gets this section. Its record number is filled in and not left empty,
    // so the text still tells which record it belongs to.
    if (valid) {
        section("Hidden");
        text += QLatin1String("<Record-Number=>") + QString::number(qint64(material.Id))
            + QLatin1Char('\n');
        lines({ "<Picture-File=>", "<Remarks-File=>", "<Unique-Reference=>",
                "<Aroma-Database=>", "<Flavour-Database=>", "<Professional-Database=>",
                "<Free-Database=>", "<KV-Database=>", "<Formats-Database=>",
                "<User-Database=>", "<Extra-Database1=>", "<Extra-Database2=>" });
        joined({ "<Extra-DCCode=>", "<KVPrice=>", "<Spare-String=>" });
    }

    text += QCoreApplication::translate("QObject", "==================== END ===================")
        + QLatin1Char('\n');
    text += QLatin1String("<Date=>")
        + QLocale().toString(QDate::currentDate(), QStringLiteral("ddd MM d yyyy"));
    return text;
}

// --- find ------------------------------------------------------------------

void SAPresenter::onServiceMaterial(QString text)
{
    // The presenter's own write of the selected name is no search.
    if (updating)
        return;
    *globalValue(QStringLiteral("ServiceMaterialFilter")) = 2;
    // Marks the matches in the list; the filter value set just before is the one the other
    // searches use as well.
    quickFind(materialsModel.data(), text);
    if (text.isEmpty())
        globalCommand(QStringLiteral("LoadAll"))->setToggled(true);
    // Switching the bin off and on again sets its view up anew, so that it ends with the bin's own
    // contents and filter value instead of the value written above for a search.
    Command *bin = command(QStringLiteral("RMBin"));
    if (bin->isChecked()) {
        bin->setChecked(false);
        bin->setChecked(true);
    }
}

// Searches while the user types, for the materials list and the restore list alike, depending on
// the model passed in. With matches, their marks stay and the count is shown. Without matches the
// list shows everything again, and the tips appear only if something other than blanks was typed.
void SAPresenter::quickFind(MaterialsModel *model, const QString &text)
{
    if (!model)
        return;
    const RMFilterResult found
        = RMFilter(model).search(text, RMFilter::SearchAll, false, false, false);
    // Blanks hold no word: every material would match.
    if (!found.isEmpty() && !text.trimmed().isEmpty()) {
        *globalValue(QStringLiteral("Status2")) = found.size();
        *globalValue(QStringLiteral("Message")) = tr("Materials found: %1").arg(found.size());
        return;
    }
    // Every material shows again; the lists re-evaluate the cleared marks.
    model->clearMarks();
    if (!text.trimmed().isEmpty())
        showInfo(tr("Search"), searchTips(text));
}

void SAPresenter::onFind()
{
    QString text = tr("Search words from:") + QStringLiteral("\n\n");
    for (const QString &line :
         { tr("Main Material Name"), tr("Synonyms"), tr("Stock No."), tr("Odour & Description"),
           tr("Perfume & Flavour uses"), tr("Therapy Data"), tr("Specific CAS No."),
           tr("Specific FEMA No."), tr("Record No.(00001)") })
        text += line + QLatin1Char('\n');
    // The question only lists the fields a search covers. The work is done in find, which gets the
    // answer through the callback.
    getText(tr("Find"), text, QString(),
            [this](const QVariant &answer) { find(answer.toString()); });
}

// The deliberate search from the Find question. Unlike quickFind it reports the count even when it
// is 0, shows an error instead of a hint, and switches between the found and the full list itself.
// The count is filled into the message before the text, so a "%1" in the user's words stays as
// typed.
void SAPresenter::find(QString text)
{
    if (!materialsModel)
        return;
    const RMFilterResult found
        = RMFilter(materialsModel.data()).search(text, RMFilter::SearchAll, false, false, false);
    *globalValue(QStringLiteral("Message"))
        = tr("%1 record found for: %2").arg(found.size()).arg(text);
    if (found.isEmpty()) {
        if (!text.trimmed().isEmpty())
            showError(tr("Search"), searchTips(text));
        globalCommand(QStringLiteral("LoadAll"))->setToggled(true);
        return;
    }
    globalCommand(QStringLiteral("LoadFound"))->setToggled(true);
    *globalValue(QStringLiteral("ServiceMaterialFilter")) = 2;
}

// --- recycle bin and the materials list ------------------------------------

void SAPresenter::onSelectedMaterial(Value value)
{
    // Turns the index set by a view or by onSAid into a record. Without a proxy there is no way to
    // map it, and the selection stays as it is.
    auto *proxy = qobject_cast<QAbstractProxyModel *>(materialsProxy.data());
    if (!proxy)
        return;
    const QVariant held = value.variant();
    // A value that holds no index counts as an empty one, which ends as a deselection and not as
    // an error.
    const QModelIndex index = held.canConvert<QModelIndex>() ? held.value<QModelIndex>()
                                                             : QModelIndex();
    RawMaterial material;
    // mapToSource may be given only indexes of the same proxy. An invalid index has no model,
    // fails this test too, and leaves material empty.
    if (materialsModel && index.model() == proxy)
        material = materialsModel->material(proxy->mapToSource(index));
    // Set for an empty material as well, so that deselecting runs through onCurrentMaterial and
    // clears the texts and steps.
    currentMaterialHolder.set(material);
}

// Swaps the whole contents of materialsModel between the hidden and the visible materials and
// relabels the Delete command to match. The command stays the same one: onDelete looks at the
// bin's state to know which way to go. deleteRow calls this directly to reload the list.
void SAPresenter::onRMBin()
{
    Command *bin = command(QStringLiteral("RMBin"));
    IRMService *store = rmService();
    if (bin->isChecked()) {
        command(QStringLiteral("Delete"))->setText(tr("Restore"));
        if (materialsModel && store)
            materialsModel->setMaterials(store->hiddenMaterials());
        *globalValue(QStringLiteral("ServiceMaterialFilter")) = 1;
    } else {
        if (materialsModel && store)
            materialsModel->setMaterials(store->visibleMaterials());
        command(QStringLiteral("Delete"))->setText(tr("Delete"));
        *globalValue(QStringLiteral("ServiceMaterialFilter")) = QString();
    }
}

void SAPresenter::onDelete()
{
    if (!materialsModel || !currentMaterial.isValid())
        return;
    // Copied into the callback, so the material named in the question is the one deleted even if
    // the selection changes while the question is open.
    const RawMaterial material = currentMaterial;
    const bool binView = command(QStringLiteral("RMBin"))->isChecked();
    // The current material may have been chosen in the other view or in the
    // main window: Delete acts only on a material outside the recycle bin,
    // Restore only on one in it.
    if (bool(material.Hidden) != binView)
        return;
    // Restoring takes nothing away from the user, so it goes ahead without a question.
    if (binView) {
        deleteRow(material);
        return;
    }
    const QString name = material.Name;
    confirm(tr("Confirm Delete %1").arg(name), tr("Delete %1 from your database?").arg(name),
            [this, material] { deleteRow(material); });
}

// Deletes and restores with the same step, by flipping Hidden. The record is not erased: the
// recycle bin is simply the set of materials with the flag set. The list is changed only after the
// save has succeeded.
void SAPresenter::deleteRow(RawMaterial material)
{
    if (!material.isValid() || !materialsModel)
        return;
    const QString name = material.Name;
    material.Hidden = !bool(material.Hidden);
    if (!rmService()->saveMaterial(material, true)) {
        // The file keeps the old flag: so does the record, and the list.
        material.Hidden = !bool(material.Hidden);
        *value(QStringLiteral("Status")) = tr("Error - not saved");
        return;
    }
    materialsModel->removeMaterial(material);
    Command *bin = command(QStringLiteral("RMBin"));
    if (bin->isChecked()) {
        // A restore also leaves the bin view, so the user sees the normal list with the material
        // back in it.
        bin->setChecked(false);
        *value(QStringLiteral("Status")) = tr("Material %1 restored").arg(name);
    } else {
        *value(QStringLiteral("Status")) = tr("Material %1 deleted").arg(name);
        *value(QStringLiteral("Material")) = QString();
        value(QStringLiteral("SelectedMaterial"))->setValue(QVariant::fromValue(QModelIndex()));
    }
    globalCommand(QStringLiteral("MaterialsFilter"))->execute();
    currentMaterialHolder.set(RawMaterial());
    // The bin is unchecked at this point on both paths, so this loads the visible materials:
    // without the deleted one, or with the restored one.
    onRMBin();
}

// Shows the whole list again. Emptying Material leads to onServiceMaterial, where an empty text
// clears the search marks.
void SAPresenter::onLoadAllMats()
{
    globalCommand(QStringLiteral("LoadAll"))->setToggled(true);
    *value(QStringLiteral("Material")) = QString();
}

// --- backups list ----------------------------------------------------------

namespace {

// Bytes per record. Dividing a file's size by it gives the number of materials without opening the
// file: 6144000 / 5120 = 1200.
constexpr qint64 materialRecordSize = 5120;
// Bytes per entry of the formula index. The count adds 3 before dividing, so a last entry up to
// three bytes short still counts: (4997 + 3) / 100 = 50, where 4997 / 100 would give 49.
constexpr qint64 formulaRecordSize = 100;

QString globalText(const char *name)
{
    return globalValue(QLatin1String(name))->toString();
}

// Needed before QFileInfo::fileName, which is empty for a path that ends in a slash. Several
// slashes are dropped, but a lone "/" stays, as it is the root.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// Tells whether backupService is in use on the pool thread. As long as it is, the store must not
// be given another file, and materials must not be read from it.
bool SAPresenter::isLoadingBackup() const
{
    return backupLoadWatcher && backupLoadWatcher->isRunning();
}

void SAPresenter::onRecoveryDir(QString dirName)
{
    if (initialized)
        setRecoveryDir(dirName);
}

// Builds the list of backups. Generations from the recovery folder come first, then one row for
// each other database. backupPaths and backupForms are keyed by row number, and backupEntries
// leads from the row's text to the database folder, so these have to stay in step with the rows
// shown.
void SAPresenter::setRecoveryDir(QString dirName)
{
    // The same folder needs no second listing unless there are database folders, whose files can
    // have changed although the recovery folder is the same.
    if (dirName == recoveryDir && databaseFolders().isEmpty())
        return;
    recoveryDir = dirName;
    *value(QStringLiteral("IRDataVisible")) = false;

    const QString materialsBase = QFileInfo(globalText("MaterialsFile")).baseName();
    const QString formulaBase = QFileInfo(globalText("FormulasFile")).baseName();
    const QString current = globalText("UsrName");

    // The generations of the current database, newest first, then the
    // materials file of every other database folder.
    QFileInfoList files;
    // With an empty base name the pattern would be ".*", which has nothing to do with the
    // database, so no generations are listed then.
    if (!materialsBase.isEmpty()) {
        const QFileInfoList found = QDir(recoveryDir).entryInfoList(
            { materialsBase + QStringLiteral(".*") }, QDir::Files | QDir::Readable, QDir::Time);
        for (const QFileInfo &info : found) {
            // USR1.003, not USR1.DAT.journal
            if (info.completeBaseName() == materialsBase)
                files << info;
        }
    }
    // The border between the two kinds of rows: smaller row numbers are generations, the others
    // are databases.
    const int generations = files.size();
    const QString userFolder = joinPath(globalText("Directory"), globalText("UserDirName"));
    const QString suffix = globalText("MaterialsFileSuffix");
    for (const QString &name : qAsConst(databaseFolders())) {
        // The current database is already present through its generations. A name that is no plain
        // path component could lead out of the databases folder and is left out.
        if (name == current || !isPlainPathComponent(name))
            continue;
        const QFileInfo info(joinPath(joinPath(userFolder, name), name + suffix));
        if (info.isFile() && info.isReadable())
            files << info;
    }

    // Held while the rows are added, because the list then chooses a row by itself, and that must
    // not start a load.
    listing = true;
    command(QStringLiteral("BackupListClear"))->execute();
    backupEntries.clear();
    backupForms.clear();
    for (int row = 0; row < files.size(); ++row) {
        const QFileInfo &file = files.at(row);
        backupPaths.insert(row, file.absoluteFilePath());
        const qint64 materials = file.size() / materialRecordSize;
        QString text;
        // A single blank stands for "no database folder". The rename code trims it, finds it empty
        // and leaves RenameDatabase disabled for generations.
        QString folder = QStringLiteral(" ");
        BackupForm form;
        if (row < generations) {
            const QLocale locale;
            const QString day = locale.toString(file.lastModified(), QStringLiteral("dddd"));
            const QString time = locale.toString(file.lastModified(), QLocale::ShortFormat);
            // The formula index of a generation has the same extension as its materials file, so
            // "USR1.003" goes with the index ending in ".003". The folder is joined without a
            // separator and must therefore end with a slash.
            const QFileInfo index(recoveryDir + formulaBase + QLatin1Char('.') + file.suffix());
            if (index.isFile()) {
                form = BackupForm::Generation;
                // The row reads weekday, counts, time, for example "Monday (1200/50) " and then
                // the time. onRestore takes the formula count out of this text again, so the form
                // of the parentheses must not change on its own.
                text = day
                    + QStringLiteral(" (%1/%2) ")
                          .arg(materials)
                          .arg((index.size() + 3) / formulaRecordSize)
                    + time;
            } else {
                form = BackupForm::MaterialsOnly;
                text = day + QStringLiteral(" (%1) ").arg(materials) + time;
            }
        } else {
            form = BackupForm::OtherDatabase;
            folder = file.completeBaseName();
            // Shows the name, folder and both counts, such as "Trials    (USR2/800/35) ".
            // onRenameDatabase later replaces what stands before the parentheses.
            text = databaseDisplayNames().value(folder)
                + QStringLiteral("    (%1/%2/%3) ")
                      .arg(folder)
                      .arg(materials)
                      .arg(countFormulaFiles(folder));
        }
        backupForms.insert(row, form);
        backupEntries.insert(text, folder);
        *value(QStringLiteral("BackupListAdd")) = text;
    }
    // Emptying the name field is no wish to rename: with the flag set, onSelectedDBDisplayedName
    // leaves RenameDatabase disabled.
    updating = true;
    *value(QStringLiteral("SelectedDBDisplayedName")) = QString();
    updating = false;
    *globalValue(QStringLiteral("SASelectedDbNumber")) = -1;
    // Released before BackupListIndex is set below, so that the -1 gets through to
    // onBackupListIndex and empties the restore list.
    listing = false;

    if (files.isEmpty())
        command(QStringLiteral("Restore"))->setEnabled(false);
    else
        *value(QStringLiteral("BackupListIndex")) = -1;
}

// Switches the commands that need a loaded backup. With false the store is not asked at all, which
// matters because onBackupListIndex calls this while a load may still be using it on the pool
// thread.
void SAPresenter::enableBackupCommands(bool enabled)
{
    command(QStringLiteral("ShowRMData"))->setEnabled(enabled);
    globalCommand(QStringLiteral("RSelectAll"))->setEnabled(enabled);
    command(QStringLiteral("RNoDoubles"))->setEnabled(enabled);
    // A file whose load found no material would only empty the database.
    command(QStringLiteral("Restore"))
        ->setEnabled(enabled && !backupService.allMaterials().isEmpty());
}

// Loads the chosen row's file without blocking the window: the file is set here, loadMaterials
// runs on a pool thread, and backupLoaded takes over when it ends. A row chosen during a load is
// not started at once; backupLoaded compares the rows and catches up.
void SAPresenter::onBackupListIndex(int index)
{
    // Filling the list chooses its first row by itself; an import works on
    // the loaded backup until it is done.
    if (!restoreModel || listing || importing)
        return;
    enableBackupCommands(false);
    // The selection belongs to the backup loaded so far.
    onSelectedRestoreMaterial(Value(QModelIndex()));
    const QString path = index < 0 ? QString() : backupPaths.value(index);
    if (path.isEmpty()) {
        // No row, or one without a path: the restore list empties, and the form None keeps the
        // import end from enabling the backup commands.
        restoreModel->clear();
        loadedForm = BackupForm::None;
        return;
    }
    if (isLoadingBackup()) {
        qDebug() << "Still loading...";
        return;
    }

    // Only after the check above: changing the file while the pool thread reads from this store
    // would mix two backups.
    backupService.setFile(path);
    auto *watcher = new QFutureWatcher<QList<RawMaterial>>(this);
    // Connected before setFuture, so that a load that ends at once is not missed. With this as
    // context the lambda runs on the presenter's thread and not on the pool.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, index] { backupLoaded(watcher, index); });
    if (!quietStart) {
        // The connection outlives the load, so without UniqueConnection each further load would
        // add another and report every step several times. Qt can compare only member functions
        // for this, not lambdas, which is why relayBackupProgress exists.
        connect(&backupService, &KVFileRMService::progress, this,
                &SAPresenter::relayBackupProgress, Qt::UniqueConnection);
        globalCommand(QStringLiteral("ShowProgress"))->execute();
    }
    // The raw pointer stays valid for the whole run, because the destructor waits for the watcher
    // before the store goes.
    KVFileRMService *store = &backupService;
    watcher->setFuture(QtConcurrent::run([store] { return store->loadMaterials(); }));
    backupLoadWatcher = watcher;
    *value(QStringLiteral("BackupListEnabled")) = false;
}

void SAPresenter::relayBackupProgress(double percent)
{
    *globalValue(QStringLiteral("Progress")) = percent;
}

// Ends a load on the presenter's thread. If the row is still the chosen one, the backup is shown
// and its commands are enabled; otherwise the result is dropped and the row chosen now is loaded.
void SAPresenter::backupLoaded(QFutureWatcherBase *watcher, int index)
{
    watcher->deleteLater();
    if (watcher != backupLoadWatcher)
        return;
    // Reset before anything else, so that isLoadingBackup is false when onBackupListIndex is
    // called again below.
    backupLoadWatcher = nullptr;
    *value(QStringLiteral("BackupListEnabled")) = true;
    // The list was rebuilt, or another row chosen, while this one loaded:
    // the page goes to the row chosen now.
    const int chosen = value(QStringLiteral("BackupListIndex"))->variant().toInt();
    if (chosen != index) {
        if (chosen >= 0)
            onBackupListIndex(chosen);
        return;
    }

    loadedForm = backupForms.value(index, BackupForm::None);
    restoreModel->setMaterials(backupService.visibleMaterials());
    enableBackupCommands(true);
    // Found by the row's text, so a text written into the list needs an entry in backupEntries.
    // For a generation the result is the blank folder, which has no displayed name.
    const QString folder
        = backupEntries.value(value(QStringLiteral("BackupListText"))->toString());
    *value(QStringLiteral("DbDirectoryName")) = folder;
    updating = true;
    *value(QStringLiteral("SelectedDBDisplayedName")) = databaseDisplayNames().value(folder);
    updating = false;
    *globalValue(QStringLiteral("SASelectedDbNumber")) = index;
    // During the quiet phase after the start the load leaves no message.
    if (!quietStart)
        *globalValue(QStringLiteral("Message")) = tr("Loaded %1").arg(backupPaths.value(index));
}

// --- restore ---------------------------------------------------------------

void SAPresenter::onRestore()
{
    // Asks the question and nothing more. The counts in it compare the chosen backup with the
    // current database, and restoreAll does the work.
    const int index = value(QStringLiteral("BackupListIndex"))->variant().toInt();
    if (index < 0 || !restoreModel || !materialsModel || !formulasModel || importing)
        return;
    const QString row = value(QStringLiteral("BackupListText"))->toString();
    // The formula count the row shows: after the last "/" before its first ")".
    QString formulas = QStringLiteral("0");
    const bool withFormulas = backupForms.value(index) != BackupForm::MaterialsOnly;
    if (withFormulas) {
        // For "Monday (1200/50) " followed by a time, the first ")" closes the counts, and the
        // search for "/" goes backwards from there to the one before 50. Slashes in the time that
        // follows are not reached, and the result is "50".
        const int close = row.indexOf(QLatin1Char(')'));
        const int slash = close < 0 ? -1 : row.lastIndexOf(QLatin1Char('/'), close);
        if (slash >= 0)
            formulas = row.mid(slash + 1, close - slash - 1);
    }
    QString text = tr("Do you really want to restore") + QLatin1Char('\n')
        + tr("%1 materials and %2 formulas from this back up?")
              .arg(restoreModel->rowCount())
              .arg(formulas)
        + QStringLiteral("\n\n") + row + QStringLiteral("\n\n")
        + tr("This will overwrite your current database") + QLatin1Char('\n')
        + tr("with %1 materials and %2 formulas")
              .arg(materialsModel->rowCount())
              .arg(formulasModel->rowCount())
        + QLatin1Char('\n');
    if (!withFormulas)
        text += tr("This back up holds no formulas: your formulas stay as they are.")
            + QLatin1Char('\n');
    confirm(tr("CONFIRM RESTORE DATABASE"), text, [this] { restoreAll(); });
}

// Works out the three sources from the form of the backup, lets DatabaseRestore put them in place
// of the current files, and then brings the store and the lists up to date. Row and form are read
// again, because the callback runs later than the checks in onRestore.
void SAPresenter::restoreAll()
{
    const int index = value(QStringLiteral("BackupListIndex"))->variant().toInt();
    const QString source = backupPaths.value(index);
    const BackupForm form = index < 0 ? BackupForm::None : backupForms.value(index);
    if (source.isEmpty() || form == BackupForm::None || importing)
        return;

    const QString materialsFile = globalText("MaterialsFile");
    const QString formulasFile = globalText("FormulasFile");
    const QString formulasDir = withoutTrailingSlash(globalText("FormulasDir"));
    const QFileInfo backup(source);
    // Both stay empty for a backup with materials only, so there is no formula source to copy.
    // onRestore has told the user that the formulas stay as they are.
    QString indexSource;
    QString formulasSource;
    if (form == BackupForm::Generation) {
        // All parts of a generation lie side by side with the same extension: for "USR1.003" and a
        // formulas folder named "Formulas" the source folder is "Formulas.003".
        const QString extension = QLatin1Char('.') + backup.suffix();
        indexSource = joinPath(backup.absolutePath(),
                               QFileInfo(formulasFile).baseName() + extension);
        formulasSource = joinPath(backup.absolutePath(), QFileInfo(formulasDir).fileName() + extension);
    } else if (form == BackupForm::OtherDatabase) {
        // That database's own formulas, as its row counts them.
        const QString name = backup.completeBaseName();
        indexSource = joinPath(backup.absolutePath(), name + globalText("FormulasFileSuffix"));
        formulasSource = joinPath(backup.absolutePath(),
                                  withoutTrailingSlash(globalText("FormulasDirName")));
    }

    // The index goes into the folder of the materials file, under the file name the current
    // formula index has.
    const QString indexTarget
        = joinPath(QFileInfo(materialsFile).absolutePath(), QFileInfo(formulasFile).fileName());
    DatabaseRestore restore(materialsFile, indexTarget, formulasDir);
    const DatabaseRestore::Outcome outcome = restore.restore(source, indexSource, formulasSource);
    // Nothing has been replaced in this case, so the lists stay as they are and the event goes
    // only to the log.
    if (outcome == DatabaseRestore::Outcome::SourceMissing) {
        Logger() << QStringLiteral("SAPresenter::restoreAll: Not exists: ") + backup.fileName();
        return;
    }

    if (outcome == DatabaseRestore::Outcome::Restored) {
        // The store and the lists take the restored files, so that the next
        // save writes into what is now on disk.
        if (IRMService *store = rmService()) {
            // Only a store that works on a file has one to be set again. Any other service is
            // simply asked to load afresh.
            if (auto *files = dynamic_cast<KVFileRMService *>(store))
                files->setFile(materialsFile);
            store->loadMaterials();
            if (materialsModel)
                materialsModel->setMaterials(store->visibleMaterials());
        }
        // The current record comes from the former contents. Kept as the selection, a save could
        // write it into the restored file.
        currentMaterialHolder.set(RawMaterial());
        globalCommand(QStringLiteral("MaterialsFilter"))->execute();
        if (auto *list = qobject_cast<FormulasModel *>(formulasModel.data())) {
            if (IFormulasService *formulas = formulasService())
                list->setFormulas(formulas->formulas());
        }
    }
    const QString status = outcome == DatabaseRestore::Outcome::Restored
        ? tr("Restored successfully")
        : tr("Error on restoring");
    *value(QStringLiteral("Status")) = status;
    *globalValue(QStringLiteral("Status")) = status;
}

// --- import ----------------------------------------------------------------

void SAPresenter::onSelectedRestoreMaterial(Value value)
{
    // The parameter hides the presenter's value() method, which is why the calls below go through
    // this->value.
    const QVariant held = value.variant();
    const QModelIndex index
        = held.canConvert<QModelIndex>() ? held.value<QModelIndex>() : QModelIndex();
    // While a load runs the store is busy on the thread pool.
    if (!restoreModel || !index.isValid() || isLoadingBackup()) {
        command(QStringLiteral("ImportRM"))->setEnabled(false);
        *this->value(QStringLiteral("IRData"))
            = tr("Select a material from the list to display its data");
        restoreMaterial = RawMaterial();
        return;
    }
    // Choosing a row writes its name into the search field, and the flag keeps
    // onServiceRestoreMaterial from searching for it.
    updating = true;
    *globalValue(QStringLiteral("ServiceRestoreMaterial")) = index.data().toString();
    updating = false;
    // The id is read through a role of the index, so it does not matter that the index may belong
    // to a proxy and not to the model.
    restoreMaterial = backupService.materialById(index.data(MaterialsModel::IdRole).toInt());
    *this->value(QStringLiteral("IRData")) = toTaggedText(restoreMaterial, false, false);
    command(QStringLiteral("ImportRM"))->setEnabled(!importing);
    *this->value(QStringLiteral("Status1")) = qlonglong(restoreMaterial.Id);
}

void SAPresenter::onServiceRestoreMaterial(QString what)
{
    if (updating)
        return;
    // Drops the proxy's own text filter, so that it cannot hide materials the search has marked.
    if (restoreProxy)
        restoreProxy->setFilterRegExp(QString());
    quickFind(restoreModel, what);
    globalCommand(QStringLiteral("ServiceRestoreMaterialFilter"))->execute();
}

// Asks before importing. RSelectAll decides between all materials and the one chosen, and import
// reads the same command again when the callback runs.
void SAPresenter::onImportRM()
{
    if (!restoreMaterial.isValid() || importing)
        return;
    const QString text = globalCommand(QStringLiteral("RSelectAll"))->isChecked()
        ? tr("Do you really want to add all materials to your database?")
        : tr("Do you really want to add") + QLatin1Char('\n')
            + globalValue(QStringLiteral("ServiceRestoreMaterial"))->toString() + QLatin1Char('\n')
            + tr("to your database?");
    confirm(tr("CONFIRM IMPORT DATA"), text, [this] { import(); });
}

// Decides in which form a backup's material enters the store: unchanged under its own Id, as a
// copy under a new Id, or not at all. An invalid result means it was passed over as a double,
// which skipped counts.
RawMaterial SAPresenter::importedForm(const RawMaterial &material, bool noDoubles, int &skipped)
{
    IRMService *store = rmService();
    // The user's own materials of another database have Ids of that
    // database: the same Id here names another material unless it is the
    // same one; such a material is added under an Id of its own.
    bool added = false;
    if (loadedForm == BackupForm::OtherDatabase && material.Private) {
        const RawMaterial &held = store->materialById(material.Id);
        // An own material with Id 20001 counts as the same one only if the store holds 20001 with
        // the same guid. With another guid, or with no such record, it is added. Materials that
        // are not private, and those of the current database's generations, always keep their Id.
        added = !held.isValid() || held.guid.value() != material.guid.value();
    }
    if (noDoubles) {
        const RawMaterial &named = store->materialByName(material.Name, false);
        // For an added material, any holder of the name is a double. For one that keeps its Id,
        // the record it replaces naturally has the same name, so only a holder with another Id
        // counts.
        if (named.isValid() && (added || qint64(named.Id) != qint64(material.Id))) {
            ++skipped;
            return RawMaterial();
        }
    }
    if (!added)
        return material;
    // A copy of its own, so that the backup keeps its Id.
    RawMaterial copy(new RawMaterialData(*material.data()));
    copy.Id = store->nextUserMaterialId();
    return copy;
}

// Locks the backup list, the search and the commands for the length of an import, and unlocks them
// afterwards. The lock is needed because import processes events in its loop, so clicks are
// handled in the middle of it.
void SAPresenter::setImportRunning(bool running)
{
    // Set before the rest, as the code below and the slots it leads to read the flag:
    // onSelectedDBDisplayedName enables nothing while it is true.
    importing = running;
    *value(QStringLiteral("BackupListEnabled")) = !running;
    *value(QStringLiteral("RestoreSearchEnabled")) = !running;
    if (running) {
        enableBackupCommands(false);
        command(QStringLiteral("ImportRM"))->setEnabled(false);
        command(QStringLiteral("RenameDatabase"))->setEnabled(false);
        return;
    }
    // The states are worked out anew from what is loaded and chosen, and not just switched on, so
    // a command that was disabled before for another reason stays so.
    enableBackupCommands(loadedForm != BackupForm::None);
    command(QStringLiteral("ImportRM"))->setEnabled(restoreMaterial.isValid());
    onSelectedDBDisplayedName(value(QStringLiteral("SelectedDBDisplayedName"))->toString());
}

// Brings all materials of the backup, or the chosen one, into the store, then refreshes the list
// and reports the result. Materials passed over by importedForm count as skipped, not as imported.
void SAPresenter::import()
{
    IRMService *store = rmService();
    if (!restoreModel || !materialsModel || !store || importing)
        return;
    // Read once before the loop, so that one rule holds for the whole run even though events are
    // processed in between.
    const bool noDoubles = command(QStringLiteral("RNoDoubles"))->isChecked();
    int count = 0;
    int skipped = 0;
    if (globalCommand(QStringLiteral("RSelectAll"))->isChecked()) {
        globalCommand(QStringLiteral("ShowProgress"))->execute();
        *globalValue(QStringLiteral("Status")) = tr("Importing materials...");
        setImportRunning(true);
        const QList<RawMaterial> materials = backupService.allMaterials();
        const int n = materials.size();
        // One batch: the whole import reaches the file in one write, or not at all.
        store->beginSaveBatch();
        int written = 0;
        // Counts from 1, so that the progress ends at exactly 100: the 50th of 200 materials gives
        // 25. An empty backup skips the loop, and with it the division by n.
        for (int k = 1; k <= n; ++k) {
            const RawMaterial material = importedForm(materials.at(k - 1), noDoubles, skipped);
            if (material.isValid() && store->replaceMaterial(material))
                ++written;
            *globalValue(QStringLiteral("Progress")) = k * 100.0 / n;
            // Keeps the window and the progress display alive. Slots can run here, so everything
            // that would start a load, a restore or a second import checks importing first.
            QCoreApplication::processEvents();
        }
        // If the batch cannot be committed, none of the materials has reached the file, so the
        // number reported is 0 whatever was written in memory.
        count = store->commitSaveBatch() ? written : 0;
        setImportRunning(false);
        *globalValue(QStringLiteral("Status")) = QString();
        *globalValue(QStringLiteral("Message")) = tr("Import finished");
    } else {
        const RawMaterial material = importedForm(restoreMaterial, noDoubles, skipped);
        count = material.isValid() && store->replaceMaterial(material) ? 1 : 0;
    }
    materialsModel->setMaterials(store->visibleMaterials());
    // An imported material takes a record of its own in the store: when that
    // is the current one, the editor's text and record are the former ones.
    if (currentMaterial.isValid()
        && store->materialById(currentMaterial.Id).data() != currentMaterial.data())
        reloadCurrentMaterial();
    // A run with three doubles reads "Materials imported: 12, skipped as doubles: 3"; without
    // doubles the second part is left out.
    QString status = tr("Materials imported: %1").arg(count);
    if (skipped > 0)
        status += tr(", skipped as doubles: %1").arg(skipped);
    *value(QStringLiteral("Status")) = status;
    *globalValue(QStringLiteral("Status")) = status;
}

// --- database rename -------------------------------------------------------

void SAPresenter::onSelectedDBDisplayedName(QString name)
{
    // Enables the rename only for a real database folder and a name that differs from the one
    // known for it. Typing the old name again therefore disables the command.
    const QString folder = value(QStringLiteral("DbDirectoryName"))->toString();
    const bool enabled = !updating && !importing && !name.isEmpty() && !folder.trimmed().isEmpty()
        && databaseDisplayNames().value(folder) != name;
    command(QStringLiteral("RenameDatabase"))->setEnabled(enabled);
}

// Stores the new name first and then changes the displayed names and the list row, so a failed
// save leaves the screen as it was.
void SAPresenter::onRenameDatabase()
{
    const QString name = value(QStringLiteral("SelectedDBDisplayedName"))->toString();
    const QString folder = value(QStringLiteral("DbDirectoryName"))->toString();
    if (folder.trimmed().isEmpty() || name.isEmpty() || importing)
        return;
    if (!Singleton<BrelvikConfig>::instance()->setDatabaseName(folder, name)) {
        const QString failed = tr("Database name not saved");
        *value(QStringLiteral("Status")) = failed;
        *globalValue(QStringLiteral("Status")) = failed;
        return;
    }
    databaseDisplayNames().insert(folder, name);
    const QString row = value(QStringLiteral("BackupListText"))->toString();
    // The counts in their parentheses, with one blank in front; a row
    // renamed before has no trailing blank to drop.
    const int open = row.indexOf(QLatin1Char('('));
    const int close = row.lastIndexOf(QLatin1Char(')'));
    // For the row "Old    (USR2/800/35) " and the new name "New", open is 7 and from is 6, so the
    // part kept is " (USR2/800/35)" and the row becomes "New (USR2/800/35)". qMax covers a row
    // that begins with the parenthesis or has none.
    const int from = qMax(0, open - 1);
    const QString renamed
        = name + (open < 0 || close < open ? QString() : row.mid(from, close + 1 - from));
    // Entered before BackupListText changes, so that a look-up by the row's new text already finds
    // the folder.
    backupEntries.insert(renamed, folder);
    *globalValue(QStringLiteral("SARenItem")) = renamed;
    *value(QStringLiteral("BackupListText")) = renamed;
    const QString status = tr("Database renamed");
    *value(QStringLiteral("Status")) = status;
    *globalValue(QStringLiteral("Status")) = status;
    // Name and folder agree again, so there is nothing to rename until the user types another
    // name.
    command(QStringLiteral("RenameDatabase"))->setEnabled(false);
}
