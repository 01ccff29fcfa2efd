#include "BrelvikPresenter.h"

#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Conversions.h"
#include "Currency.h"
#include "Factory.h"
#include "FileUtils.h"
#include "FormulaGridModel.h"
#include "FormulasModel.h"
#include "Holder.h"
#include "HttpService.h"
#include "IFormulasService.h"
#include "IKVDatabase.h"
#include "IRMService.h"
#include "Logger.h"
#include "MaterialsModel.h"
#include "MeasureUnits.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TranslationsManager.h"
#include "UndoStack.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QStringList>

BRELVIK_REGISTER_CLASS(Presenter, BrelvikPresenter)

namespace {

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// A new Command stored under its name in the global table, replacing any
// entry of that name.
Command *newGlobalCommand(const QString &name)
{
    auto *command = new Command(name);
    Singleton<CommandRepository>::instance()->insert(name, command);
    return command;
}

// The undo history file of a database: Directory + UserDirName + name + "/" + HistoryFileName.
QString historyFile(const QString &database)
{
    return global(QStringLiteral("Directory"))->toString()
           + global(QStringLiteral("UserDirName"))->toString() + database + QStringLiteral("/")
           + global(QStringLiteral("HistoryFileName"))->toString();
}

// The address the settings start with for the maker's web site.
const char defaultCompanyWebSite[] = "https://www.brelvik.example/";

} // namespace

BrelvikPresenter::BrelvikPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("BrelvikPresenter"));
}

BrelvikPresenter::~BrelvikPresenter()
{
    IRMService *materials = rmService();
    if ((materials && materials->wasModified()) || formulaSaved) {
        QStringList sources;
        for (const char *name : { "MaterialsFile", "FormulasFile", "FormulasDir" }) {
            QString path = global(QString::fromLatin1(name))->toString();
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            sources.append(path);
        }
        rotateBackups(sources, global(QStringLiteral("RecoveryDir"))->toString(),
                      global(QStringLiteral("MaxBackupCount"))->variant().toInt());
    }
    // A normal end: the next start shows an empty grid.
    QFile::remove(historyFile(global(QStringLiteral("UsrName"))->toString()));
}

void BrelvikPresenter::init()
{
    // 1. Translations.
    TranslationsManager *translations = Singleton<TranslationsManager>::instance();
    translations->setApplicationName(QStringLiteral("brelvik"));
    translations->addSearchPath(global(QStringLiteral("SharedDir"))->toString()
                                + QStringLiteral("/Translations/"));
    translations->addSearchPath(global(QStringLiteral("Directory"))->toString()
                                + QStringLiteral("/Translations/"));
    connect(global(QStringLiteral("SelectedTranslation")),
            qOverload<const QString &>(&Value::valueChanged), translations,
            &TranslationsManager::selectTranslation);
    connect(translations, &TranslationsManager::languageChanged, this,
            &BrelvikPresenter::onLanguageChanged);

    // 2. to 4.
    initialized = false;
    for (int n = 1; n <= 10; ++n)
        connect(command(QStringLiteral("QS_%1").arg(n)), &Command::triggered, this,
                &BrelvikPresenter::quickStartPressed);
    selectedColumn = -1;
    selectedFormulaColumn = -1;

    // 5. The materials list and its proxy.
    materialsModel = qobject_cast<MaterialsModel *>(model(QStringLiteral("Materials")));
    materialsProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("MaterialsProxy")));
    if (materialsModel && materialsProxy) {
        materialsProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        materialsProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        materialsProxy->sort(0, Qt::AscendingOrder);
        connect(materialsModel, &MarkableMaterialsModel::filtered,
                globalCommand(QStringLiteral("MaterialsFilter")), &Command::execute);
        connect(global(QStringLiteral("RMRenamed")), qOverload<int>(&Value::valueChanged), this,
                &BrelvikPresenter::onMaterialRenamed);
    } else {
        Logger() << "Critical error: No model for materials!";
    }

    // 6., 7.
    *global(QStringLiteral("MaterialsList")) = quint64(quintptr(materialsModel));
    Value *formulasModelValue = global(QStringLiteral("FormulasModel"));
    formulasModel = reinterpret_cast<FormulasModel *>(
        quintptr(formulasModelValue->variant().toULongLong()));
    connect(formulasModelValue, qOverload<const Value &>(&Value::valueChanged), this,
            &BrelvikPresenter::onFormulasModel);

    // 8. The grid, its undo stack and the per-column commands.
    gridModel = qobject_cast<FormulaGridModel *>(model(QStringLiteral("Grid")));
    if (gridModel) {
        UndoStack *stack = gridModel->undoStack();
        connect(stack, &UndoStack::cantUndo, this, &BrelvikPresenter::onCantUndo);
        connect(stack, &UndoStack::cantRedo, this, &BrelvikPresenter::onCantRedo);
        connect(stack, &UndoStack::canUndo, this, &BrelvikPresenter::onCanUndo);
        connect(stack, &UndoStack::canRedo, this, &BrelvikPresenter::onCanRedo);
        Value *status = global(QStringLiteral("Status"));
        connect(stack, &UndoStack::lastAction, status, &Value::setStringValue);
        connect(stack, &UndoStack::lastAction, this, &BrelvikPresenter::displayTotals);
        connect(command(QStringLiteral("Undo")), &Command::triggered, stack, &UndoStack::undo);
        connect(command(QStringLiteral("Redo")), &Command::triggered, stack, &UndoStack::redo);
        connect(gridModel, &FormulaGridModel::formulaOpened, this, &BrelvikPresenter::displayTotals);
        connect(gridModel, &FormulaGridModel::formulaOpened, global(QStringLiteral("FormulaOpened")),
                &Value::setIntValue);
        if (auto *store = dynamic_cast<QObject *>(formulasService()))
            connect(store, SIGNAL(lastCode(int)), global(QStringLiteral("LastFormulaCode")),
                    SLOT(setIntValue(int)));
        createColumnCommands(FormulaGridModel::FormulaColumns);
        connect(gridModel, &FormulaGridModel::lastAction, status, &Value::setStringValue);
        connect(gridModel, &FormulaGridModel::lastAction, this, &BrelvikPresenter::displayTotals);
        connect(gridModel, &FormulaGridModel::modified, global(QStringLiteral("Modified")),
                &Value::setBoolValue);
        connect(gridModel, &FormulaGridModel::loadSimilar, globalCommand(QStringLiteral("LoadSimilar")),
                &Command::setChecked);
        *global(QStringLiteral("FormulaColumnsCount")) = int(FormulaGridModel::FormulaColumns);
        connect(gridModel, &FormulaGridModel::addedMaterial, this, &BrelvikPresenter::selectCell);
        for (Command *load : { globalCommand(QStringLiteral("LoadStock")),
                               command(QStringLiteral("LoadNatural")),
                               command(QStringLiteral("LoadFlavour")) })
            connect(load, &Command::triggered, this, &BrelvikPresenter::filterMaterials);
    } else {
        Logger() << "Critical error: No model for formula grid!";
    }

    // 9., 10.
    *global(QStringLiteral("FormulaGrid")) = quint64(quintptr(gridModel));
    onCantUndo();
    onCantRedo();

    // 11.
    mixHelpText = tr("'MIX' is to mix compounds from Columns '2'-'10' into Column Formula '1'"
                     "e.g. for modifying an old formula, or mixing formulas together.")
                  + tr("Column Formula '1' must be a 'New Formula' or have a formula already.")
                  + tr("'Clicking' at the top of a Column Formula '1'-'`10' selects it, the 'Click' "
                       "calculate to choose the quantity to mix.")
                  + tr("There must be a formula in either Columns '2'-'10' before you can add it "
                       "to Column Formula '1'.")
                  + tr("To start a 'New Formula' Click 'OPEN'.");
    mixHelpText.replace(QStringLiteral("'5'"),
                        QStringLiteral("'%1'").arg(FormulaGridModel::FormulaColumns));

    // 12. to 15.
    bindSettings();
    *global(QStringLiteral("Status")) = QString();
    QCoreApplication::processEvents();
    updateVersionInfo();

    // 16. The network thread, started once.
    auto *network = Singleton<BackgroundThread<HttpService>>::instance();
    connect(network, &BackgroundThreadBase::initialized, this,
            &BrelvikPresenter::onDownloaderInitialized);
    if (!network->isRunning())
        network->start(QThread::LowPriority);

    // 17., 18.
    connect(Singleton<Currency>::instance(), &Currency::currencyChanged, this,
            &BrelvikPresenter::onCurrencyChanged);
    Value *filterDelay = global(QStringLiteral("FilterDelay"));
    filterTimer.setInterval(filterDelay->variant().toInt());
    connect(filterDelay, qOverload<int>(&Value::valueChanged), this, &BrelvikPresenter::setInterval);
    filterTimer.setSingleShot(true);
    connect(&filterTimer, &QTimer::timeout, this, &BrelvikPresenter::onTimer);

    // 19. The grid sorts by the name of the command that asks.
    if (gridModel) {
        QStringList sorts { QStringLiteral("SortPrice"), QStringLiteral("SortCostExt"),
                            QStringLiteral("SortOdosets"), QStringLiteral("SortName") };
        for (int n = 1; n <= FormulaGridModel::FormulaColumns; ++n)
            sorts.append(QStringLiteral("SortFormula%1").arg(n));
        for (const QString &name : qAsConst(sorts))
            connect(globalCommand(name), &Command::triggered, gridModel,
                    qOverload<>(&FormulaGridModel::sort));
    }

    // 20., 21.
    connect(&currentMaterialHolder, &SignalsSlots::changed, this,
            &BrelvikPresenter::onCurrentMaterial);
    openFileAnswer = [](const QVariant &) {};
}

void BrelvikPresenter::createColumnCommands(int count)
{
    if (count < 1)
        return;
    for (int n = 1; n <= count; ++n) {
        const auto connected = [this, n](const char *pattern, void (BrelvikPresenter::*slot)()) {
            Command *c = newGlobalCommand(QString::fromLatin1(pattern).arg(n));
            connect(c, &Command::triggered, this, slot);
        };
        connected("CalculateTotal%1", &BrelvikPresenter::onCalculateTotal);
        connected("PrintFormulaMono%1", &BrelvikPresenter::onPrintFormulaMono);
        connected("PdfFormulaMono%1", &BrelvikPresenter::onPdfFormulaMono);
        connected("ExportFormulaKVO%1", &BrelvikPresenter::onExportFormulaKVO);
        connected("ExportFormulaCSV%1", &BrelvikPresenter::onExportFormulaCSV);
        connected("PreviewFormula%1", &BrelvikPresenter::onPreviewFormula);
        // Wired by the sample-order page.
        newGlobalCommand(QStringLiteral("OrderSample%1").arg(n));

        auto *name = new Value(tr("Formula '%1'").arg(n));
        name->setObjectName(QString::number(n));
        Singleton<ValueRepository>::instance()->insert(QStringLiteral("FormulaName%1").arg(n), name);
        connect(name, qOverload<const QString &>(&Value::valueChanged), this,
                &BrelvikPresenter::onSelectedFormulaName);

        if (n < count) {
            Command *mix = newGlobalCommand(QStringLiteral("MixFrom%1").arg(n + 1));
            connect(mix, &Command::triggered, this, &BrelvikPresenter::mixTo1);
        }
    }
}

void BrelvikPresenter::bindSettings()
{
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    const auto bind = [config](const char *name, const QVariant &defaultValue) {
        Value *v = global(QString::fromLatin1(name));
        config->bind(v, defaultValue);
        return v;
    };
    const auto bindOwn = [this, config](const char *name, const QVariant &defaultValue) {
        Value *v = value(QString::fromLatin1(name));
        config->bind(v, defaultValue);
        return v;
    };

    bind("WS", 1);
    Value *stockRefInGrid = bind("StockRefInGrid", false);
    if (gridModel)
        gridModel->setStockCodesVisible(stockRefInGrid->variant().toBool());
    bind("GrayZeroes", false);
    Value *filterDelay = bind("FilterDelay", 900);
    command(QStringLiteral("SetFilterDelay"))
        ->setText(tr("Filter delay (%1 ms)").arg(filterDelay->toString()));
    Value *font = bind("FontForApplication", QString());
    command(QStringLiteral("SetFontFamily"))
        ->setText(tr("Font family (%1)").arg(font->toString().section(QLatin1Char(','), 0, 0)));
    bind("CompanyName", QStringLiteral("Kestova"));
    bind("CompanyWebSite", QString::fromLatin1(defaultCompanyWebSite));
    bind("SelectedTranslation", QString());
    bind("TranslationsDate", 0);
    const QString docDir = global(QStringLiteral("DocDir"))->toString();
    bind("LastSaveDirectory", docDir);
    bind("LastImportDirectory", docDir);
    Value *roundOff = bind("RoundOff", 100);
    if (gridModel)
        gridModel->setRoundOff(roundOff->variant().toDouble());
    command(QStringLiteral("RoundOffValue"))
        ->setText(tr("Round off Formula '1' Value %1").arg(roundOff->toString()));
    Value *priceFactor = bind("PriceFactor", 1);
    if (priceFactor->variant().toDouble() <= 0)
        *priceFactor = 1;
    command(QStringLiteral("EditPriceFactor"))
        ->setText(tr("Price Factor (%1)")
                      .arg(QString::number(priceFactor->variant().toDouble(), 'g', 6)));
    Value *lastCode = bind("LastFormulaCode", 0);
    onLastFormulaCode(lastCode->variant().toInt());
    Value *linesPerPage = bind("LinesPerPage", 35);
    bind("GridRowHeight", 100);
    bind("FontSize", 100);
    command(QStringLiteral("SetLinesPerPage"))
        ->setText(tr("Print Formula Lines/page %1").arg(linesPerPage->toString()));
    bindOwn("BigIcons", false);
    bindOwn("ToolbuttonsText", false);
    bind("CurrencySign", QStringLiteral("$"));
    bind("WeightUnits", QStringLiteral("g"));
    connect(Singleton<MeasureUnits>::instance(), &MeasureUnits::usedUnitsChanged, this,
            &BrelvikPresenter::displayTotals);
    bind("MaxMaterials", 50);
    bind("MaxBudget", 0.0);
    bind("RespectIFRA", true);
    bind("RespectFEMA", false);
    bind("AllergenFree", false);
    bind("NoteBias", 1.5);
    bind("UseAIDescribe", false);
    bind("ShippingAddress", tr("Address:"));
    bind("ShippingName", tr("Name:"));
    bind("ShippingPhone", tr("Tel:"));
    bind("ShippingFax", tr("Fax:"));
    bind("ShippingEmail", tr("Email:"));
    Value *materialInfoHtml = bind("MaterialInfoHTML", true);
    bind("FirstTime", true);
    bindOwn("UpdateOnStartup", true);
    bind("ImportedDB", false);
    Value *updateToLatest = bind("UpdateToLatest", false);
    bind("NextUpdate", QDate::currentDate().addDays(-1));

    settingUp = true;
    globalCommand(QStringLiteral("UpdateLatest"))->setChecked(updateToLatest->variant().toBool());
    settingUp = false;
    globalCommand(QStringLiteral("MaterialInfoFormatted"))
        ->setChecked(materialInfoHtml->variant().toBool());
    bindOwn("AddFormulasRM", false);

    // The path Values follow their sources from now on.
    Presenter *directories = Singleton<Factory<Presenter>>::instance()->create(
        QStringLiteral("DirectoriesPresenter"), this);
    if (directories) {
        directories->init();
        Singleton<AutoConnector>::instance()->connectGlobals(directories);
    }

    QMetaObject::invokeMethod(
        this, [] { *global(QStringLiteral("CurrentPicture")) = 101; }, Qt::QueuedConnection);
}

void BrelvikPresenter::refreshCurrency()
{
    QCoreApplication::processEvents();
    Currency *currency = Singleton<Currency>::instance();
    if (IKVDatabase *store = kvDatabase())
        store->readCurrencySettings(currency);
    currency->setStoredSign(global(QStringLiteral("CurrencySign"))->toString());
    globalCommand(QStringLiteral("SetCurrencySign"))->setText(currency->menuTitle());
    globalCommand(QStringLiteral("UpdateMU"))->execute();
}

void BrelvikPresenter::onCantUndo()
{
    Command *undo = command(QStringLiteral("Undo"));
    undo->setEnabled(false);
    undo->setText(tr("Can't undo"));
}

void BrelvikPresenter::onCantRedo()
{
    Command *redo = command(QStringLiteral("Redo"));
    redo->setEnabled(false);
    redo->setText(tr("Can't redo"));
}

void BrelvikPresenter::onCanUndo(const QString &text)
{
    Command *undo = command(QStringLiteral("Undo"));
    undo->setText(tr("Undo ") + text);
    undo->setEnabled(true);
}

void BrelvikPresenter::onCanRedo(const QString &text)
{
    Command *redo = command(QStringLiteral("Redo"));
    redo->setText(tr("Redo ") + text);
    redo->setEnabled(true);
}

void BrelvikPresenter::onSelectedFormulaName(const QString &name)
{
    const int c = sender() ? columnFromName(sender()->objectName()) : 0;
    if (c < 1)
        return;
    const QString n = QString::number(c);
    const auto title = [&](const char *pattern, const QString &caption) {
        globalCommand(QString::fromLatin1(pattern).arg(n))->setText(caption.arg(n, name));
    };
    if (c != 1)
        title("MixFrom%1", tr(".. from formula '&%1' %2"));
    title("CalculateTotal%1", tr(".. for Formula '&%1' %2"));
    title("PreviewFormula%1", tr("Preview Formula '&%1' %2"));
    title("PrintFormulaMono%1", tr("Print Formula '&%1' %2"));
    title("PdfFormulaMono%1", tr("Export Formula '&%1' %2 to PDF"));
    title("ExportFormulaKVO%1", tr("Export Formula '&%1' %2"));
    title("ExportFormulaCSV%1", tr("Export Formula '&%1' %2"));
    title("OrderSample%1", tr("Order a Sample of Formula '&%1' %2"));
    title("SortFormula%1", tr("by '&%1' %2"));
}

void BrelvikPresenter::quickStartPressed()
{
    if (!sender())
        return;
    bool ok = false;
    const int number = sender()->objectName().remove(QStringLiteral("QS_")).toInt(&ok);
    if (ok)
        *global(QStringLiteral("QuickStartSelect")) = number;
}

void BrelvikPresenter::materialsProgress(double percent)
{
    *global(QStringLiteral("SplashText")) = tr("Loading materials: %1 %").arg(int(percent));
    if (percent > 97) {
        QTimer::singleShot(1, this, [this] {
            QCoreApplication::processEvents();
            *global(QStringLiteral("SplashText")) = tr("Initialization...");
            QCoreApplication::processEvents();
        });
    }
    QCoreApplication::processEvents();
}

void BrelvikPresenter::onInitialized(int flag)
{
    if (flag) {
        initialized = true;
        *global(QStringLiteral("SplashText")) = QString();
        Value *fontSize = global(QStringLiteral("FontSize"));
        *fontSize = fontSize->variant().toInt();
    }
    command(QStringLiteral("SetGridRowHeight"))
        ->setText(tr("&Grid Row Reight %1%")
                      .arg(global(QStringLiteral("GridRowHeight"))->variant().toInt()));
    command(QStringLiteral("SetFontSize"))
        ->setText(tr("&Font size %1%").arg(global(QStringLiteral("FontSize"))->variant().toInt()));
}

void BrelvikPresenter::onLanguageChanged()
{
    if (gridModel)
        gridModel->updateHeaders();
    onLastFormulaCode(global(QStringLiteral("LastFormulaCode"))->variant().toInt());
}

void BrelvikPresenter::onCurrencyChanged()
{
    updateCurrentRMInfo();
    if (gridModel)
        gridModel->updatePrices();
    displayTotals();
}

void BrelvikPresenter::onStockDir(const QString &dir)
{
    stockDir = dir;
}

void BrelvikPresenter::onFormulasModel(Value value)
{
    formulasModel = reinterpret_cast<FormulasModel *>(quintptr(value.variant().toULongLong()));
}

void BrelvikPresenter::onStockRefInGrid(bool visible)
{
    if (gridModel)
        gridModel->setStockCodesVisible(visible);
}

// The materials database was chosen or changed: its undo history becomes the
// grid's, and what an abnormal end left there is replayed.
void BrelvikPresenter::onUsrName(const QString &name)
{
    if (!initialized)
        return;
    if (gridModel) {
        UndoStack *stack = gridModel->undoStack();
        stack->setFileName(historyFile(name));
        stack->restore();
    }
    refreshCurrency();
}

void BrelvikPresenter::setInterval(int value)
{
    filterTimer.setInterval(value);
}

// The actions below belong to the materials panel, the current material's
// information, the formula columns, printing, the view settings and the
// self-update; they are declared with the frame and filled in with those parts.

void BrelvikPresenter::filterMaterials() { }
void BrelvikPresenter::onTimer() { }
void BrelvikPresenter::onMaterialRenamed(int) { }
void BrelvikPresenter::selectCell(const RawMaterial &) { }
void BrelvikPresenter::onMaterial(const QString &) { }
void BrelvikPresenter::onMaterialsFile(const QString &) { }
void BrelvikPresenter::onSearchMaterial(const QString &) { }
void BrelvikPresenter::onMaterialsFilter() { }
void BrelvikPresenter::onLoadAll() { }
void BrelvikPresenter::onLoadSimilar() { }
void BrelvikPresenter::onSelectedMaterial(Value) { }
void BrelvikPresenter::onRMSetup() { }
void BrelvikPresenter::onEditRM() { }
void BrelvikPresenter::onImportRM() { }
void BrelvikPresenter::onAddRM() { }
void BrelvikPresenter::onRenameRM() { }
void BrelvikPresenter::onMakeSolution() { }
void BrelvikPresenter::onDeleteRM() { }
void BrelvikPresenter::onRestoreRM() { }
void BrelvikPresenter::onReadMe() { }
void BrelvikPresenter::onListCurrRM() { }
void BrelvikPresenter::onImportRMCSV() { }

void BrelvikPresenter::onCurrentMaterial(const RawMaterial &) { }
void BrelvikPresenter::updateCurrentRMInfo() { }
void BrelvikPresenter::onMaterialInfoFormatted() { }
void BrelvikPresenter::onViewRMInBrowser() { }
void BrelvikPresenter::onRMLinkKV() { }
void BrelvikPresenter::onRMLinkPDF() { }
void BrelvikPresenter::onAddRemoveStock() { }

void BrelvikPresenter::onPreviewFormula() { }
void BrelvikPresenter::onPrintFormulaMono() { }
void BrelvikPresenter::onPdfFormulaMono() { }
void BrelvikPresenter::onPreviewRM() { }
void BrelvikPresenter::onPdfRMMono() { }
void BrelvikPresenter::onPrintRMMono() { }
void BrelvikPresenter::print(double, bool) { }
void BrelvikPresenter::printRM(bool) { }

void BrelvikPresenter::onNewFile() { }
void BrelvikPresenter::onNewFileOF() { }
void BrelvikPresenter::onNewFileFromGOD() { }
void BrelvikPresenter::onClearScreen() { }
void BrelvikPresenter::onOpenFormula() { }
void BrelvikPresenter::onSaveFile() { }
void BrelvikPresenter::onSaveFileAs() { }
void BrelvikPresenter::onCutRow() { }
void BrelvikPresenter::onCutColumn() { }
void BrelvikPresenter::onNewFileGOD() { }
void BrelvikPresenter::saveFile() { }
void BrelvikPresenter::saveFileAs(const QString &, const QString &, const QString &) { }
void BrelvikPresenter::newOnAdding(int) { }
void BrelvikPresenter::onMessage(const QString &) { }

void BrelvikPresenter::onNewFileCreated() { }
void BrelvikPresenter::onSelectedCell(Value) { }
void BrelvikPresenter::onSelectedCell(const QModelIndex &) { }
void BrelvikPresenter::onFormulaOpened(int) { }
void BrelvikPresenter::displayTotals() { }

void BrelvikPresenter::onAddMaterial() { }
void BrelvikPresenter::onEdit() { }
void BrelvikPresenter::onMixFromCurrent() { }
void BrelvikPresenter::onRoundOffValue() { }
void BrelvikPresenter::onEditPriceFactor() { }
void BrelvikPresenter::onFormulaCodeReset() { }
void BrelvikPresenter::onCalculateTotal() { }
void BrelvikPresenter::onRoundOff() { }
void BrelvikPresenter::onRoundOffDecimal() { }
void BrelvikPresenter::mixTo1() { }
void BrelvikPresenter::onLastFormulaCode(int) { }
void BrelvikPresenter::setRoundOff(double) { }
void BrelvikPresenter::setPriceFactor(double) { }
void BrelvikPresenter::resetFormulaCode(int) { }
void BrelvikPresenter::addMaterial() { }

void BrelvikPresenter::onExportFormulaCSV() { }
void BrelvikPresenter::onExportFormulaKVO() { }
void BrelvikPresenter::onImportFormulaKVO() { }
void BrelvikPresenter::onDroppedFile(const QString &) { }

void BrelvikPresenter::tryAddToRM(int) { }
void BrelvikPresenter::tryAddToRM() { }
void BrelvikPresenter::createRMFromFormula(int) { }

void BrelvikPresenter::onSetLinesPerPage() { }
void BrelvikPresenter::onSetFontSize() { }
void BrelvikPresenter::onSetGridRowHeight() { }
void BrelvikPresenter::onSetFilterDelay() { }
void BrelvikPresenter::setLinesPerPage(int) { }
void BrelvikPresenter::setFilterDelay(int) { }
void BrelvikPresenter::setFontSize(int) { }
void BrelvikPresenter::setGridRowHeight(int) { }

void BrelvikPresenter::onDownloaderInitialized(BackgroundThreadBase *) { }
void BrelvikPresenter::onNetworkError(const QString &, const QString &) { }
void BrelvikPresenter::onNetworkOk(const QString &) { }
void BrelvikPresenter::onLatestVersionNumber(qlonglong) { }
void BrelvikPresenter::onLatestReceived(const QByteArray &) { }
void BrelvikPresenter::onLatestTranslations(const QByteArray &) { }
void BrelvikPresenter::onRestart() { }
void BrelvikPresenter::onUpdateLatest() { }
void BrelvikPresenter::onCheckForUpdates() { }
void BrelvikPresenter::updateVersionInfo() { }
