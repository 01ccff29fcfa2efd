#include "SAPresenter.h"

#include "Command.h"
#include "Factory.h"
#include "Holder.h"
#include "Currency.h"
#include "IRMService.h"
#include "Logger.h"
#include "MaterialsModel.h"
#include "Messages.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QFutureWatcherBase>
#include <QSortFilterProxyModel>
#include <QTimer>

BRELVIK_REGISTER_CLASS(Presenter, SAPresenter)

namespace {

int &enableListDelay()
{
    static int delay = 1234;
    return delay;
}

int &quietDelay()
{
    static int delay = 23456;
    return delay;
}

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The model whose address a Value carries, or null.
QAbstractItemModel *addressedModel(const Value &value)
{
    const quintptr address = static_cast<quintptr>(value.variant().toULongLong());
    return address ? reinterpret_cast<QAbstractItemModel *>(address) : nullptr;
}

} // namespace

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
        backupLoadWatcher->cancel();
        backupLoadWatcher->waitForFinished();
    }
}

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

void SAPresenter::init()
{
    updating = false;
    clearedId = 0;

    restoreModel = qobject_cast<MaterialsModel *>(model(QStringLiteral("RestoreMaterials")));
    restoreProxy
        = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("RestoreMaterialsProxy")));
    if (restoreModel && restoreProxy) {
        restoreProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        restoreProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        restoreProxy->sort(0, Qt::AscendingOrder);
    } else {
        Logger() << QStringLiteral("Critical error: No model for restore materials!");
    }

    connect(value(QStringLiteral("Material")), qOverload<const QString &>(&Value::valueChanged),
            this, &SAPresenter::onServiceMaterial);
    for (const char *name : { "SolStockCode", "SolPrice", "SolName" })
        connect(value(QLatin1String(name)), qOverload<const Value &>(&Value::valueChanged), this,
                &SAPresenter::onStep_3_4);

    command(QStringLiteral("ReadMe"))->setChecked(true);

    materialsModel = qobject_cast<MaterialsModel *>(
        addressedModel(*globalValue(QStringLiteral("MaterialsList"))));
    formulasModel = addressedModel(*globalValue(QStringLiteral("FormulasModel")));

    connect(&currentMaterialHolder, &SignalsSlots::changed, this, &SAPresenter::onCurrentMaterial);

    QTimer::singleShot(enableListDelay(), this,
                       [this] { *value(QStringLiteral("BackupListEnabled")) = true; });
    QTimer::singleShot(quietDelay(), this, [this] { quietStart = false; });
}

void SAPresenter::onMaterialsList(Value value)
{
    materialsModel = qobject_cast<MaterialsModel *>(addressedModel(value));
}

void SAPresenter::onFormulasModel(Value value)
{
    formulasModel = addressedModel(value);
}

void SAPresenter::onSAMaterialsProxy(Value value)
{
    materialsProxy = addressedModel(value);
}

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
}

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
        if (currentMaterial.isValid())
            onNext_1_1();
        else
            onChangeName();
        break;
    case 3:
        command(QStringLiteral("NewMaterials"))->setChecked(true);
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

void SAPresenter::onSAid(int id)
{
    if (!materialsModel) {
        Logger() << QStringLiteral("SAPresenter::onSAid: no materials model!");
        return;
    }
    QModelIndex selected;
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(materialsProxy.data())) {
        if (proxy->sourceModel() == materialsModel)
            selected = proxy->mapFromSource(materialsModel->indexOfId(id));
    }
    value(QStringLiteral("SelectedMaterial"))->setValue(QVariant::fromValue(selected));
    if (id == 0)
        *value(QStringLiteral("Material")) = QString();
}

void SAPresenter::onCurrentMaterial(RawMaterial material)
{
    currentMaterial = material;
    const bool valid = material.isValid();
    QString name;
    if (valid) {
        name = material.Name;
        updating = true;
        *globalValue(QStringLiteral("ServiceMaterial")) = name;
        updating = false;
    } else {
        currentMaterial = RawMaterial();
    }
    for (const char *field :
         { "Selected4NameChange", "Material4Solution", "Solvent4Solution", "NewFromSimilar" })
        *value(QLatin1String(field)) = name;
    for (const char *step : { "Next_1_1", "Next_2_3", "Next_3_1", "Next_3_3" })
        command(QLatin1String(step))->setEnabled(valid);
}

// --- page stack of the new-materials page ----------------------------------

void SAPresenter::setPage(const Value &page)
{
    // An assignment signals also when the page stays the same.
    value(QStringLiteral("NRMIndex"))->setVarValue(page);
}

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
    renameOldName = selected.trimmed();
    *value(QStringLiteral("ChangeNameTo")) = renameOldName;
    renameId = currentMaterial.Id;
}

void SAPresenter::onChangeNameTo(Value value)
{
    const QString newName = value.toString().trimmed();
    const bool enabled
        = !newName.isEmpty() && newName.toUpper() != renameOldName.toUpper();
    command(QStringLiteral("Next_1_2"))->setEnabled(enabled);
    command(QStringLiteral("Finish_1"))->setEnabled(enabled);
}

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
    if (rmService()->materialByName(newName, false).isValid()) {
        showError(tr("Unable to rename material"),
                  tr("Material with the same name already exists in database!") + QLatin1Char('\n')
                      + newName);
        return;
    }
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
    } else {
        *globalValue(QStringLiteral("Status")) = tr("Error - not saved");
    }
    *globalValue(QStringLiteral("RMRenamed")) = id;
}

// --- new-material wizard ---------------------------------------------------

void SAPresenter::onNewMatName(QString text)
{
    command(QStringLiteral("Next_2_1"))->setEnabled(!text.trimmed().isEmpty());
}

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

QString SAPresenter::newMaterialSummary()
{
    const bool blank = command(QStringLiteral("NewBlank"))->isChecked();
    const QString source = blank ? tr("blank data") : tr("data from") + QLatin1Char(' ') + similarName;
    return tr("You have chosen to add the new material %1 using %2.")
               .arg(value(QStringLiteral("NewMatName"))->toString(),
                    source)
        + QLatin1Char('\n') + tr("Enter the Stock Code and Price before confirming");
}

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
    similarId = currentMaterial.Id;
    similarName = value(QStringLiteral("NewFromSimilar"))->toString();
    *value(QStringLiteral("Text_2_4")) = newMaterialSummary();
    *value(QStringLiteral("NewStockCode")) = QString();
    *value(QStringLiteral("NewPrice")) = QString();
    setPage(7);
}

void SAPresenter::onNewStockCode(Value)
{
    command(QStringLiteral("Finish_2"))->setEnabled(true);
}

void SAPresenter::onNewPrice(Value)
{
    command(QStringLiteral("Finish_2"))->setEnabled(true);
}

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

void SAPresenter::newMaterial()
{
    const QString typed = value(QStringLiteral("NewMatName"))->toString();
    const bool blank = command(QStringLiteral("NewBlank"))->isChecked();
    IRMService *store = rmService();

    RawMaterial created;
    if (!blank) {
        const RawMaterial similar = store->materialById(similarId);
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
        created.Synonyms = QStringLiteral("Data used from ") + QString(similar.Name)
            + QStringLiteral(" : ") + QString(similar.Synonyms);
    }
    // Stored as it was checked against the other names.
    created.Name = typed.trimmed();
    created.StockRef6 = value(QStringLiteral("NewStockCode"))->toString();
    created.ArtPrice = Singleton<Currency>::instance()->toStoredPrice(
        double(*value(QStringLiteral("NewPrice"))));
    created.Id = -1;
    created.Position = -1;
    created.Private = true;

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
    soluteId = currentMaterial.Id;
    soluteName = value(QStringLiteral("Material4Solution"))->toString();
}

void SAPresenter::onServiceMaterial(QString)
{
    // The search behind the field is not built yet; it will ignore the
    // presenter's own writes of the field (updating).
    if (updating)
        return;
}

void SAPresenter::onStep_3_4()
{
    command(QStringLiteral("FinishSolution"))
        ->setEnabled(!value(QStringLiteral("SolName"))->toString().trimmed().isEmpty());
}
