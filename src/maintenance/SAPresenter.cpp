#include "SAPresenter.h"

#include "Command.h"
#include "Factory.h"
#include "Holder.h"
#include "Logger.h"
#include "MaterialsModel.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractItemModel>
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

void SAPresenter::onCurrentMaterial(RawMaterial material)
{
    currentMaterial = material;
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
