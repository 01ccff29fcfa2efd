/*
 * Joins the named values and commands of the main window to the materials list, the formula grid
 * and the stores behind them. init() has to run first: it finds the models, creates the commands
 * of the columns and then binds the saved settings. Afterwards work arrives as signals: a selected
 * material ends in updateCurrentRMInfo(), a selected cell or a changed formula in displayTotals(),
 * and both publish their results as global values. currentMaterial, selectedColumn and
 * selectedFormulaColumn are the state these paths share. Questions to the user carry the rest of
 * the work in a lambda.
 */
#include "BrelvikPresenter.h"

#include "AtomicFile.h"
#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "BuildInfo.h"
#include "CatalogMerge.h"
#include "CatalogMergeJob.h"
#include "CatalogMerger.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Conversions.h"
#include "Currency.h"
#include "DataSheetExport.h"
#include "Factory.h"
#include "FileUtils.h"
#include "FormulaAnalysis.h"
#include "FormulaGridModel.h"
#include "FormulaMarkers.h"
#include "FormulaPrintout.h"
#include "FormulasModel.h"
#include "Holder.h"
#include "HttpService.h"
#include "IFormulasService.h"
#include "IKVDatabase.h"
#include "IRMService.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "Logger.h"
#include "MakerTexts.h"
#include "MaterialDataSheet.h"
#include "MaterialTaggedText.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "MeasureUnits.h"
#include "OpenFormulaFromDb.h"
#include "OpenFormulaFromKvo.h"
#include "Messages.h"
#include "ProgramSignature.h"
#include "ProgramSwap.h"
#include "RunningProgram.h"
#include "RMFilter.h"
#include "SaveColumnAs.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TranslationsManager.h"
#include "UndoStack.h"
#include "ValueRepository.h"
#include "VersionText.h"
#include "WorksheetCounter.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryFile>
#include <QUrl>
#include <QStringList>

#include <stdexcept>

BRELVIK_REGISTER_CLASS(Presenter, BrelvikPresenter)

namespace {

// A message and, below it, the reason the store gave.
QString withReason(const QString &text, const QString &reason)
{
    // With an empty reason the text stands alone, without trailing blank lines.
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

// Looks the name up in the one table shared by the whole program. The callers here dereference the
// result without a null test, so a name passed in has to resolve to an entry.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    // A name has to be looked up where it lives: CalculateTotal1 is fetched from this table,
    // whereas the unnumbered CalculateTotal is reached through command() throughout the class.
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
// The undo history of a database, in its folder; empty (no history kept) for
// a name that is not a plain folder name, which would lead out of the folder
// of the databases.
QString historyFile(const QString &database)
{
    if (!isPlainPathComponent(database))
        return QString();
    // No separator is put between the first three parts, so Directory and UserDirName must bring
    // their own trailing slash: /data/, Users/ and main give /data/Users/main/ followed by the
    // history file's name.
    return global(QStringLiteral("Directory"))->toString()
           + global(QStringLiteral("UserDirName"))->toString() + database + QStringLiteral("/")
           + global(QStringLiteral("HistoryFileName"))->toString();
}

// The address the settings start with for the maker's web site.
const char defaultCompanyWebSite[] = "https://www.brelvik.example/";

} // namespace

BrelvikPresenter::BrelvikPresenter(QObject *parent)
    : Presenter(parent)
    , filterTimer(this)
{
    setObjectName(QStringLiteral("BrelvikPresenter"));
}

BrelvikPresenter::~BrelvikPresenter()
{
    // Backups are rotated only if the materials store reports a change or formulaSaved is set,
    // which saveFile() and saveFileAs() do after the store has taken a formula. A session without
    // either leaves the recovery folder as it is.
    IRMService *materials = rmService();
    if ((materials && materials->wasModified()) || formulaSaved) {
        QStringList sources;
        for (const char *name : { "MaterialsFile", "FormulasFile", "FormulasDir" }) {
            QString path = global(QString::fromLatin1(name))->toString();
            // One trailing slash is cut so that the last part of the path is the folder's own
            // name: /data/Formulas/ is passed on as /data/Formulas.
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            sources.append(path);
        }
        rotateBackups(sources, global(QStringLiteral("RecoveryDir"))->toString(),
                      global(QStringLiteral("MaxBackupCount"))->variant().toInt());
    }
    // A normal end: the next start shows an empty grid.
    const QString history = historyFile(global(QStringLiteral("UsrName"))->toString());
    // Only an orderly end gets here. After a crash the file is still there, and onUsrName()
    // replays it at the next start. An empty name means that no history was kept for this
    // database, so there is nothing to remove.
    if (!history.isEmpty())
        QFile::remove(history);
}

// The order of the steps matters. Slots that react to settings, such as the one for
// SelectedTranslation, are connected before bindSettings(), so a value assigned by the binding is
// heard. The grid is looked up before it too, because the binding passes the round-off total and
// the visibility of stock codes straight to gridModel. A missing model is logged and its
// connections are left out; that is why the slots of this class test gridModel and materialsModel
// before using them.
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
    // The ten commands QS_1 to QS_10 share one slot, which reads the number back from the sender's
    // name.
    for (int n = 1; n <= 10; ++n)
        connect(command(QStringLiteral("QS_%1").arg(n)), &Command::triggered, this,
                &BrelvikPresenter::quickStartPressed);
    selectedColumn = -1;
    selectedFormulaColumn = -1;

    // 5. The materials list and its proxy.
    materialsModel = qobject_cast<MaterialsModel *>(model(QStringLiteral("Materials")));
    materialsProxy = qobject_cast<QSortFilterProxyModel *>(model(QStringLiteral("MaterialsProxy")));
    if (materialsModel && materialsProxy) {
        // The proxy sorts by name without regard to case, so a row in the visible list is not the
        // same row in the model. Indexes have to be converted with mapToSource() or
        // mapFromSource(), as onSelectedMaterial() and onSelectedCell() do.
        materialsProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        materialsProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        materialsProxy->sort(0, Qt::AscendingOrder);
        connect(materialsModel, &MarkableMaterialsModel::filtered,
                globalCommand(QStringLiteral("MaterialsFilter")), &Command::execute);
        connect(global(QStringLiteral("RMRenamed")), qOverload<int>(&Value::valueChanged), this,
                &BrelvikPresenter::onMaterialRenamed);
        connect(global(QStringLiteral("RMSaved")), qOverload<int>(&Value::valueChanged), this,
                &BrelvikPresenter::onMaterialSaved);
    } else {
        Logger() << "Critical error: No model for materials!";
    }

    // 6., 7.
    *global(QStringLiteral("MaterialsList")) = quint64(quintptr(materialsModel));
    // A model pointer travels through a Value as a 64-bit integer, which carries no type. Whoever
    // writes the value and whoever reads it must therefore agree on exactly FormulasModel, and the
    // model must outlive its use here. Zero turns into a null pointer, which refreshFormulasList()
    // tests for.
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
        // The text of lastAction goes to the status line, and the next connection has the figures
        // worked out again, so whatever the stack reports, an undo included, also brings fresh
        // totals. The grid's own lastAction is wired in the same way further down.
        connect(stack, &UndoStack::lastAction, status, &Value::setStringValue);
        connect(stack, &UndoStack::lastAction, this, &BrelvikPresenter::displayTotals);
        connect(command(QStringLiteral("Undo")), &Command::triggered, stack, &UndoStack::undo);
        connect(command(QStringLiteral("Redo")), &Command::triggered, stack, &UndoStack::redo);
        connect(gridModel, &FormulaGridModel::formulaOpened, this, &BrelvikPresenter::displayTotals);
        connect(gridModel, &FormulaGridModel::formulaOpened, global(QStringLiteral("FormulaOpened")),
                &Value::setIntValue);
        // The service interface need not be a QObject, so the store is cast at run time. The old
        // string form of connect() is used because QObject itself offers no member pointer for
        // lastCode. A store that is no QObject is simply not connected.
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
        connect(global(QStringLiteral("FormulaMemo")), qOverload<const QString &>(&Value::valueChanged), this,
                &BrelvikPresenter::keepMemoInColumn);
        *global(QStringLiteral("FormulaColumnsCount")) = int(FormulaGridModel::FormulaColumns);
        connect(gridModel, &FormulaGridModel::addedMaterial, this, &BrelvikPresenter::selectCell);
        // The three toggles share one slot. filterMaterials() reads the checked state of them all,
        // so it makes no difference which one was pressed and the conditions can be combined.
        for (Command *load : { globalCommand(QStringLiteral("LoadStock")),
                               command(QStringLiteral("LoadNatural")),
                               command(QStringLiteral("LoadFlavour")) })
            connect(load, &Command::triggered, this, &BrelvikPresenter::filterMaterials);
    } else {
        Logger() << "Critical error: No model for formula grid!";
    }

    // 9., 10.
    *global(QStringLiteral("FormulaGrid")) = quint64(quintptr(gridModel));
    // Sets the starting state, in which there is nothing to undo or redo. Later changes come from
    // the signals of the stack, for example when onUsrName() restores a history.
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
    // The service object is created by its own thread, so it cannot be used before initialized
    // arrives. The connection is made before start(): a thread that starts quickly could otherwise
    // report before anyone listens. A thread that already runs is not started a second time.
    connect(network, &BackgroundThreadBase::initialized, this,
            &BrelvikPresenter::onDownloaderInitialized);
    if (!network->isRunning())
        network->start(QThread::LowPriority);

    // 17., 18.
    connect(Singleton<Currency>::instance(), &Currency::currencyChanged, this,
            &BrelvikPresenter::onCurrencyChanged);
    Value *filterDelay = global(QStringLiteral("FilterDelay"));
    // onMaterial() starts this single-shot timer anew for each text of two or more characters.
    // With a delay of 900 ms and letters typed 300 ms apart, the list is filtered once, 900 ms
    // after the last letter, and not after every letter.
    filterTimer.setInterval(filterDelay->variant().toInt());
    connect(filterDelay, qOverload<int>(&Value::valueChanged), this, &BrelvikPresenter::setInterval);
    filterTimer.setObjectName(QStringLiteral("filterTimer"));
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
    // Kept in a member because two ways lead to it: the file dialog of onImportFormulaKVO() and a
    // file dropped on the window in onDroppedFile().
    openFileAnswer = [this](const QVariant &path) { importFormulaFile(path.toString()); };
}

// Creates the numbered commands and name values of the columns. The number at the end of a name is
// how the shared slots learn their column, through columnFromName() on the sender: PdfFormulaMono3
// leads onPdfFormulaMono() to column 3. It has to run before onSelectedCell() or displayTotals(),
// which fetch the numbered commands by name and use them without a test. A count below 1 creates
// nothing.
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
        // The object name is the bare column number, from which onSelectedFormulaName() tells
        // whose name has changed. The key in the table, FormulaName3 for column 3, is separate
        // from it.
        name->setObjectName(QString::number(n));
        Singleton<ValueRepository>::instance()->insert(QStringLiteral("FormulaName%1").arg(n), name);
        connect(name, qOverload<const QString &>(&Value::valueChanged), this,
                &BrelvikPresenter::onSelectedFormulaName);

        // Mixing goes into column 1, so that column gets no command of its own. With 10 columns n
        // runs from 1 to 9 here and the names from MixFrom2 to MixFrom10.
        if (n < count) {
            Command *mix = newGlobalCommand(QStringLiteral("MixFrom%1").arg(n + 1));
            connect(mix, &Command::triggered, this, qOverload<>(&BrelvikPresenter::mixTo1));
        }
    }
}

// Ties each setting's Value to the configuration together with its default, then brings the menu
// captions and the grid into line with the value now held. The captions are composed here because
// they contain the current value, such as the delay in milliseconds. The path values are made to
// follow their sources only at the end, after the settings have been bound.
void BrelvikPresenter::bindSettings()
{
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    // Returns the Value so that the caller can read what it holds after the binding, which may be
    // a stored value and not the default given here.
    const auto bind = [config](const char *name, const QVariant &defaultValue) {
        Value *v = global(QString::fromLatin1(name));
        config->bind(v, defaultValue);
        return v;
    };
    // The same for settings that are looked up with value() and not in the global table. A setting
    // has to be read later through the lookup it was bound with.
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
    // Only the family is shown, which is the part of the font text before the first comma:
    // Sans,10,-1 gives Sans. An empty text gives empty brackets.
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
    // Prices shown are multiplied by this factor, so zero would blank them and a negative number
    // would turn them negative. Such a stored value is replaced by 1, the plain cost.
    if (priceFactor->variant().toDouble() <= 0)
        *priceFactor = 1;
    command(QStringLiteral("EditPriceFactor"))
        ->setText(tr("Price Factor (%1)")
                      .arg(QString::number(priceFactor->variant().toDouble(), 'g', 6)));
    Value *lastCode = bind("LastFormulaCode", 0);
    // Called directly, so that the caption and the store get the number even if the binding
    // signalled no change.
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
    // The default is yesterday, a date before today, which is what the comparison with the current
    // date in onDownloaderInitialized() looks for.
    bind("NextUpdate", QDate::currentDate().addDays(-1));

    // Restoring a check mark can trigger the slot that answers a click. With this flag up
    // onUpdateLatest() returns at once, so the setting is not written back from its own command.
    // It has to come down again directly afterwards, because updateCurrentRMInfo() leaves the
    // Material text alone while it is set.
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

    // Queued, so that the number is set only when control is back in the event loop and the rest
    // of the set-up is done. It is the same number that updateCurrentRMInfo() publishes when there
    // is no valid material.
    QMetaObject::invokeMethod(
        this, [] { *global(QStringLiteral("CurrentPicture")) = 101; }, Qt::QueuedConnection);
}

// Brings the currency into line with the database now in use. The settings of the store are read
// first, then the stored sign is applied, and the menu title is taken from the Currency object
// only when both are in place. Without a key-value store just the sign is applied. UpdateMU runs
// last.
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

// The stack passes the description of the step that can be undone: for a step called Add Rose the
// command reads Undo Add Rose. The text is replaced before the command is enabled, so the old
// "Can't undo" is never seen on an active command.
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

// Puts a column's new formula name into the captions of its commands. For column 3 and the name
// Rose the print command reads "Print Formula '&3' Rose", where the ampersand makes the digit the
// menu's shortcut key. Both arguments are given to arg() in one call, so a name that itself
// contains %1 or %2 is not filled in a second time.
void BrelvikPresenter::onSelectedFormulaName(const QString &name)
{
    // The value's object name is its column number. Without a sender, or with a name that yields
    // no column, there is nothing to update.
    const int c = sender() ? columnFromName(sender()->objectName()) : 0;
    if (c < 1)
        return;
    const QString n = QString::number(c);
    const auto title = [&](const char *pattern, const QString &caption) {
        globalCommand(QString::fromLatin1(pattern).arg(n))->setText(caption.arg(n, name));
    };
    // There is no MixFrom1, since column 1 is what the others are mixed into.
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
    // QS_7 leaves 7. A sender whose name does not leave a number changes nothing.
    const int number = sender()->objectName().remove(QStringLiteral("QS_")).toInt(&ok);
    if (ok)
        *global(QStringLiteral("QuickStartSelect")) = number;
}

// Shows how far loading has come, with the fraction cut off: 42.9 is shown as 42. The events are
// processed after each report so that the splash text can be painted while the load is still going
// on. Above 97 a one-shot timer is set as well, which replaces the percentage with the text of the
// next phase as soon as the event loop gets to it.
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

// A flag other than zero marks the end of start-up; with zero only the two captions below are
// composed again. A database name that arrived too early was merely noted by onUsrName() and is
// dealt with now. initialized has to be set before that call, or the name would be put off once
// more.
void BrelvikPresenter::onInitialized(int flag)
{
    if (flag) {
        initialized = true;
        *global(QStringLiteral("SplashText")) = QString();
        if (usrNamePending) {
            usrNamePending = false;
            onUsrName(global(QStringLiteral("UsrName"))->toString());
        }
        Value *fontSize = global(QStringLiteral("FontSize"));
        *fontSize = fontSize->variant().toInt();
    }
    command(QStringLiteral("SetGridRowHeight"))
        ->setText(tr("&Grid Row Reight %1%")
                      .arg(global(QStringLiteral("GridRowHeight"))->variant().toInt()));
    command(QStringLiteral("SetFontSize"))
        ->setText(tr("&Font size %1%").arg(global(QStringLiteral("FontSize"))->variant().toInt()));
}

// The column headers and the caption with the code number are composed from translated text in
// code, so they have to be built again when the language changes.
void BrelvikPresenter::onLanguageChanged()
{
    if (gridModel)
        gridModel->updateHeaders();
    onLastFormulaCode(global(QStringLiteral("LastFormulaCode"))->variant().toInt());
}

// The steps depend on each other. The grid's prices are converted first, the prices per unit are
// worked out from them, and displayTotals() comes last because it reads those prices per unit.
// Called earlier, it would show the total in the new currency with a figure from the old one.
void BrelvikPresenter::onCurrencyChanged()
{
    updateCurrentRMInfo();
    if (gridModel) {
        gridModel->updatePrices();
        // The columns' prices per unit are figured from the prices shown.
        gridModel->calculateParameters();
    }
    displayTotals();
}

void BrelvikPresenter::onStockDir(const QString &dir)
{
    stockDir = dir;
}

// Also called directly by createFormula() and saveFileAs(), so that the list they refresh is the
// one the value names at that moment.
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
    // Until start-up is over a replay is put off. Only the fact is remembered: onInitialized()
    // reads UsrName afresh, so several early changes end in one call with the last name.
    if (!initialized) {
        usrNamePending = true;
        return;
    }
    if (gridModel) {
        UndoStack *stack = gridModel->undoStack();
        const QString history = historyFile(name);
        if (history.isEmpty())
            Logger() << "No undo history for the database name" << name;
        stack->setFileName(history);
        // Asked before restore(), which is the step that replays the loaded commands. Without
        // loaded commands nothing is marked as modified, and a start after an orderly end raises
        // no question about saving.
        const bool replaying = !stack->loadedCommands().isEmpty();
        stack->restore();
        // What the replay brought back into column 1 may never have been
        // saved: it counts as modified, as after the edits themselves, so
        // that leaving or clearing asks to save it first.
        if (replaying && stack->index() >= 0)
            gridModel->setModified(true);
    }
    refreshCurrency();
}

void BrelvikPresenter::setInterval(int value)
{
    filterTimer.setInterval(value);
}


// The materials panel beside the grid.

void BrelvikPresenter::setFilterPattern(const QString &pattern)
{
    // The project's own proxy has a pattern of its own. On any other proxy the text is used as a
    // regular expression, where characters such as a bracket or a dot have a special meaning. An
    // empty pattern lifts the filter there.
    if (auto *materials = qobject_cast<MaterialsProxyModel *>(materialsProxy))
        materials->setFilterPattern(pattern);
    else if (materialsProxy)
        materialsProxy->setFilterRegExp(pattern);
}

// Reacts to the text typed above the materials list. Any new text first stops a waiting filter, so
// r stops the timer and leaves the list as it is, ro starts it, and rose starts it afresh. An
// emptied field does not wait: the full list is back at once.
void BrelvikPresenter::onMaterial(const QString &name)
{
    if (filterTimer.isActive())
        filterTimer.stop();
    if (name.isEmpty()) {
        setFilterPattern(QString());
        return;
    }
    // One character would match nearly everything: wait for the second.
    if (name.size() > 1)
        filterTimer.start();
}

void BrelvikPresenter::onTimer()
{
    // The list re-evaluates its marks first (which resets the pattern), then
    // the typed text filters it.
    if (materialsModel)
        emit materialsModel->filtered();
    setFilterPattern(value(QStringLiteral("Material"))->toString());
    globalCommand(QStringLiteral("Scroll2Selected"))->execute();
    globalCommand(QStringLiteral("HighlightRmInfo"))->execute();
}

void BrelvikPresenter::onMaterialsFilter()
{
    setFilterPattern(QString());
}

// Brings back the full list by clearing the typed text, the marks and the pattern. It acts only
// while LoadAll is checked, also when filterMaterials() calls it because no condition is left. The
// filtering flag is up meanwhile, so a call of filterMaterials() set off by these changes returns
// at once.
void BrelvikPresenter::onLoadAll()
{
    if (!globalCommand(QStringLiteral("LoadAll"))->isChecked())
        return;
    filtering = true;
    *value(QStringLiteral("Material")) = QString();
    // Stopped after the text has been cleared, so that a filter still waiting for the old text
    // cannot run on the restored list.
    filterTimer.stop();
    if (materialsModel)
        materialsModel->clearMarks();
    setFilterPattern(QString());
    filtering = false;
}

// Applies the three toggles as one set of conditions. With LoadStock and LoadNatural checked,
// StockOnly and NaturalOnly are passed together in a single run; with none checked the work goes
// to onLoadAll(). The typed text and its pattern are cleared first, so the two kinds of filter do
// not pile up. The filtering flag keeps commands that change during the run from starting another
// one.
void BrelvikPresenter::filterMaterials()
{
    if (filtering)
        return;
    qDebug() << "BrelvikPresenter::filterMaterials";
    setFilterPattern(QString());
    *value(QStringLiteral("Material")) = QString();
    filtering = true;

    RMFilter::Options conditions;
    if (globalCommand(QStringLiteral("LoadStock"))->isChecked())
        conditions |= RMFilter::StockOnly;
    if (command(QStringLiteral("LoadNatural"))->isChecked())
        conditions |= RMFilter::NaturalOnly;
    if (command(QStringLiteral("LoadFlavour"))->isChecked())
        conditions |= RMFilter::FlavourOnly;

    if (!conditions) {
        onLoadAll();
    } else if (materialsModel) {
        RMFilter(materialsModel).apply(conditions, -1);
    }
    filtering = false;
}

void BrelvikPresenter::onLoadSimilar()
{
    // The command is a toggle, and only switching it on asks the question.
    if (!globalCommand(QStringLiteral("LoadSimilar"))->isChecked())
        return;
    const QString name = currentMaterialHolder.value.Name;
    confirm(tr("Suggest Alternatives to %1?").arg(name),
            tr("Would you like alternative materials with similar odours to %1 suggested in the "
               "list box?")
                    .arg(name)
                + QStringLiteral("\n\n")
                + tr("Remember to re-load ('LOAD ALL')\nafter completing your selections")
                + QStringLiteral("\n"),
            [this] {
                *global(QStringLiteral("Material")) = QString();
                if (!materialsModel)
                    return;
                // The result is used for the log line only; the filter itself was handed
                // materialsModel to work on.
                const RMFilterResult similar = RMFilter(materialsModel).similarTo(currentMaterial);
                qDebug() << QStringLiteral("Similar to %1 materials found ")
                                .arg(QString(currentMaterial.Name))
                         << similar.size();
            });
}

// Searches the materials for the text and reports the number found. The current material, the
// pattern and the typed text are cleared first, so that nothing from an earlier choice narrows the
// result. Events are processed once before the search, which runs right here, to let the message
// appear. With no match the user gets tips and the full list; otherwise LoadFound shows what was
// found. An empty text is ignored.
void BrelvikPresenter::onSearchMaterial(const QString &text)
{
    if (text.isEmpty())
        return;
    *global(QStringLiteral("Message")) = tr("Looking for %1...").arg(text);
    QCoreApplication::processEvents();
    currentMaterialHolder.set(RawMaterial());
    setFilterPattern(QString());
    *global(QStringLiteral("Material")) = QString();

    int found = 0;
    if (materialsModel)
        found = RMFilter(materialsModel)
                    .search(text, RMFilter::SearchAll, false, false, false)
                    .size();
    *global(QStringLiteral("Message")) = tr("Materials found: %1").arg(found);
    if (found == 0) {
        showInfo(tr("Search"),
                 QStringList { tr("No results found for %1").arg(text), tr("Tips:"),
                               tr("-try different spellings"),
                               tr("-split the name or description with spaces"),
                               tr("hex en ol cis 3      fresh cut grass "),
                               tr("phen eth alc ol     rose soft") }
                     .join(QLatin1Char('\n')));
        globalCommand(QStringLiteral("LoadAll"))->execute();
    } else {
        globalCommand(QStringLiteral("LoadFound"))->execute();
        *global(QStringLiteral("Status2")) = found;
        globalCommand(QStringLiteral("HighlightRmInfo"))->execute();
    }
}

// Takes the index selected in the visible list and makes its material the current one. The index
// belongs to the sorted proxy and has to be mapped to the model before its row means anything. A
// value that holds no index is treated as an invalid index, and a material that is not valid
// leaves the current one in place.
void BrelvikPresenter::onSelectedMaterial(Value value)
{
    if (!materialsModel || !materialsProxy)
        return;
    const QVariant held = value.variant();
    const QModelIndex proxyIndex =
        held.canConvert<QModelIndex>() ? held.value<QModelIndex>() : QModelIndex();
    // An index of another model names no row here.
    if (proxyIndex.isValid() && proxyIndex.model() != materialsProxy)
        return;
    const RawMaterial &material = materialsModel->material(materialsProxy->mapToSource(proxyIndex));
    if (material.isValid())
        currentMaterialHolder.set(material);
}

// Follows a material that was just added to the grid: its row is selected there first, then the
// materials list is pointed at the same Id.
void BrelvikPresenter::selectCell(const RawMaterial &material)
{
    if (gridModel)
        *value(QStringLiteral("SelectedCell")) = Value(gridModel->index(gridModel->findRow(material), 4));
    *global(QStringLiteral("SelectMaterialsList")) = qlonglong(material.Id);
}

void BrelvikPresenter::onListCurrRM()
{
    // OpenFile is executed before the filter is published. The title was composed by
    // updateCurrentRMInfo() when the material became current, so the two always speak of the same
    // material.
    command(QStringLiteral("OpenFile"))->execute();
    *global(QStringLiteral("FindRMInFormulas")) = int(currentMaterial.DbId);
    *global(QStringLiteral("FormulaFilterTitle")) = formulaFilterTitle;
}

// Loads the materials database and shows it. The list is filled and filtered before the catalogue
// is looked at, so that the user can already work with it. After that either the catalogue is
// merged or, if there is none, only the pictures are checked; a merge checks them itself at its
// end, in catalogueChecked(). While Initialized is still 0 the progress is connected and nothing
// is loaded.
void BrelvikPresenter::onMaterialsFile(const QString &)
{
    *global(QStringLiteral("SAwhat")) = 7;
    // The slot runs again for every change of the database. The unique connection keeps the
    // progress from being reported twice, three times and so on.
    connect(global(QStringLiteral("MaterialsProgress")), qOverload<double>(&Value::valueChanged),
            this, &BrelvikPresenter::materialsProgress, Qt::UniqueConnection);
    if (global(QStringLiteral("Initialized"))->variant().toInt() == 0)
        return;
    IRMService *store = rmService();
    if (!store) {
        Logger() << "Critical error: No materials store!";
        return;
    }
    QCoreApplication::processEvents();
    store->loadMaterials();
    QCoreApplication::processEvents();
    // The catalogue files lie in the folder above the database; a data folder
    // that has neither (a new one: the shipped database is merged already)
    // has nothing to update, which is no error.
    const QString materialsFile = global(QStringLiteral("MaterialsFile"))->toString();
    // One of the two files is enough for a merge.
    const bool catalogueThere = QFileInfo::exists(catalogPathFor(materialsFile))
        || QFileInfo::exists(catalogTablePathFor(materialsFile));
    if (materialsModel)
        materialsModel->setMaterials(store->visibleMaterials());
    globalCommand(QStringLiteral("MaterialsFilter"))->execute();
    QCoreApplication::processEvents();
    if (catalogueThere) {
        mergeCatalogueOf(store);
        return;
    }
    Logger() << QStringLiteral("No catalogue files beside the databases: nothing to update");
    globalCommand(QStringLiteral("CheckPictures"))->execute();
}

// Starts the merge in the way the store allows. Only the file-based store gives the job what it
// needs to run on a worker; any other store merges within this call and reports straight to
// catalogueChecked(). A request that comes during a run is only noted, so three requests in that
// time lead to a single further run, which catalogueMerged() starts.
void BrelvikPresenter::mergeCatalogueOf(IRMService *store)
{
    auto *kvStore = dynamic_cast<KVFileRMService *>(store);
    if (!kvStore) {
        catalogueChecked(store->mergeCatalog(false, QString()));
        return;
    }
    if (!catalogueMerger) {
        // Created on first use and kept, with this presenter as its parent. Since it is reused,
        // its signal is connected only here; connecting at each start would multiply the reports.
        catalogueMerger = new CatalogMerger(this);
        connect(catalogueMerger, &CatalogMerger::finished, this, &BrelvikPresenter::catalogueMerged);
    }
    if (catalogueMerger->isRunning()) {
        catalogueMergeAgain = true;
        return;
    }
    // The list shows the database at once; the merged values come into its
    // rows in place when the worker is done.
    catalogueMerger->start(kvStore, std::make_shared<CatalogMergeJob>(*kvStore, QString(), false));
}

void BrelvikPresenter::catalogueMerged()
{
    // The note is cleared before the new run begins. The store is asked for again, because the
    // database may have been changed since. The outcome of the run that just ended is not reported
    // in this case, as the next run will report its own; if there is no store any more, it is
    // reported after all.
    if (catalogueMergeAgain) {
        catalogueMergeAgain = false;
        if (IRMService *store = rmService()) {
            mergeCatalogueOf(store);
            return;
        }
    }
    catalogueChecked(catalogueMerger->job()->merged());
}

// The last step of either kind of merge. A failed merge is reported, but the filter and the check
// of the pictures run all the same, because the list already shows the materials of the database.
void BrelvikPresenter::catalogueChecked(bool merged)
{
    if (!merged)
        showError(tr("Update from CSV"), tr("CSV file does not exist or is incorrect."));
    globalCommand(QStringLiteral("MaterialsFilter"))->execute();
    globalCommand(QStringLiteral("CheckPictures"))->execute();
}

// Only a material that stands in the grid has a name to correct there; findRow() gives a negative
// row for the others. The cell text is changed directly, without a step on the undo stack being
// pushed here.
void BrelvikPresenter::onMaterialRenamed(int id)
{
    IRMService *store = rmService();
    if (!store || !gridModel)
        return;
    const RawMaterial &material = store->materialById(id);
    if (!material.isValid())
        return;
    const int row = gridModel->findRow(material);
    if (row >= 0)
        gridModel->setData(gridModel->index(row, 3), QString(material.Name), Qt::DisplayRole);
}

void BrelvikPresenter::onMaterialSaved(int id)
{
    IRMService *store = rmService();
    if (!store || !gridModel)
        return;
    const RawMaterial &material = store->materialById(id);
    // The grid's rows of the material show its saved data, and the figures
    // of the formulas holding it follow.
    if (material.isValid() && gridModel->refreshMaterial(material))
        displayTotals();
}

void BrelvikPresenter::onImportRMCSV()
{
    getOpenFileName(tr("Select a CSV-file"), QStringLiteral("."), QStringLiteral("*.csv"),
                    [this](const QVariant &path) {
                        if (!path.toString().isEmpty())
                            importCatalogCsv(path.toString());
                    });
}

// Reached from the file dialog and from a dropped file. After a successful merge the model gets
// the complete list of visible materials anew, and the filter has to run again because it applied
// to the old rows.
void BrelvikPresenter::importCatalogCsv(const QString &path)
{
    IRMService *store = rmService();
    const QString name = QFileInfo(path).fileName();
    if (store && store->mergeCatalog(true, path)) {
        if (materialsModel)
            materialsModel->setMaterials(store->visibleMaterials());
        globalCommand(QStringLiteral("MaterialsFilter"))->execute();
        showInfo(tr("Materials updated"), tr("Imported / updated raw materials from %1.").arg(name));
    } else {
        // The merge reads the catalogue from the folder above the database
        // folder, where the catalogue updates keep it: the message names
        // that folder, so that doing what it says makes the import work.
        const QString catalogue = QDir::cleanPath(
            catalogPathFor(global(QStringLiteral("MaterialsFile"))->toString()));
        showError(tr("Update failed"),
                  tr("Couldn't import materials from %1.\nMake sure catalog.csv is present "
                     "in %2.")
                      .arg(name, QDir::toNativeSeparators(QFileInfo(catalogue).absolutePath())));
    }
}

// Opens the service page for one task. The id is set before SAwhat, so whoever reacts to the task
// finds the id of this request and not the previous one. With noId the id stays as it was:
// onAddRM() sets id 0 and then task 1, while onRenameRM() sets task 2 only.
void BrelvikPresenter::openServiceArea(int what, int id, bool noId)
{
    globalCommand(QStringLiteral("ServiceArea"))->execute();
    if (!noId)
        *global(QStringLiteral("SAid")) = id;
    *global(QStringLiteral("SAwhat")) = what;
}

void BrelvikPresenter::onEditRM() { openServiceArea(0, 0, true); }
void BrelvikPresenter::onRMSetup() { openServiceArea(0, -1); }
void BrelvikPresenter::onAddRM() { openServiceArea(1, 0); }
void BrelvikPresenter::onRenameRM() { openServiceArea(2, 0, true); }
void BrelvikPresenter::onMakeSolution() { openServiceArea(3, 0, true); }
void BrelvikPresenter::onDeleteRM() { openServiceArea(4, 0, true); }
void BrelvikPresenter::onRestoreRM() { openServiceArea(5, 0); }
void BrelvikPresenter::onImportRM() { openServiceArea(6, -1); }
void BrelvikPresenter::onReadMe() { openServiceArea(7, 0, true); }

// The current material's information.

namespace {

// The commands that need a current material.
const char *const materialCommands[] = { "AddMaterial", "EditRM",     "RenameRM",       "MakeSolution",
                                         "DeleteRM",    "PrintRMMono", "PdfRMMono",     "PreviewRM",
                                         "ListCurrRM",  "AddRemoveStock" };

// The number in its shortest form, right-aligned in two places.
QString shortNumber(double number)
{
    // Six significant digits, at least two places: 5 gives a space and 5, 12.5 stays 12.5.
    return QStringLiteral("%1").arg(number, 2, 'g', 6);
}

} // namespace

// Takes over a newly selected material. Two materials are the same if their guid agrees; the Id is
// compared only when the new one has no guid. Selecting the same one again changes nothing. A
// material that is not valid, such as the one onSearchMaterial() sets, does not replace the
// current one: the panel is then merely refreshed with the material still held.
void BrelvikPresenter::onCurrentMaterial(const RawMaterial &material)
{
    if (currentMaterial.isValid()) {
        const quint32 guid = material.guid;
        const bool same = guid != 0 ? guid == quint32(currentMaterial.guid)
                                    : qint64(material.Id) == qint64(currentMaterial.Id);
        if (same)
            return;
    }
    if (material.isValid()) {
        qDebug() << material << QString(material.CatalogName);
        currentMaterial = material;
    }
    updateCurrentRMInfo();
}

// Publishes what the panels show about currentMaterial and enables the commands that need one. It
// also runs when the material is the same but its presentation is not, as after a change of
// currency or of the stock mark, so it has to work from the fields alone. Without a valid material
// only the first block runs: the commands are disabled, and the values it does not name keep their
// last content.
void BrelvikPresenter::updateCurrentRMInfo()
{
    RawMaterial &m = currentMaterial;
    if (!m.isValid()) {
        *global(QStringLiteral("Status1")) = QString();
        *global(QStringLiteral("CurrentPicture")) = 101;
        for (const char *name : materialCommands)
            command(QString::fromLatin1(name))->setEnabled(false);
        globalCommand(QStringLiteral("LoadSimilar"))->setEnabled(false);
        command(QStringLiteral("ListCurrRM"))->setText(tr("List of formulas with selected RM"));
        return;
    }

    const QString name = m.Name;
    *global(QStringLiteral("CurrentMaterialName")) = name;
    *global(QStringLiteral("CurrentMaterialId")) = qlonglong(m.Id);
    const QString code = m.stockCode();
    *global(QStringLiteral("RMLink")) = code;
    globalCommand(QStringLiteral("RMLinkKV"))->setEnabled(!code.isEmpty());
    globalCommand(QStringLiteral("RMLinkPDF"))->setEnabled(!QString(m.PdfLink).isEmpty());

    // The picture: a file of that name in the picture folder, else the
    // picture of the material's class. A name without any folder is taken
    // as the file name itself.
    const QString image = m.Image;
    const int slash = image.lastIndexOf(QLatin1Char('/'));
    // The slash stays in the name: pics/rose.jpg and a bare rose.jpg both give /rose.jpg. A path
    // that ends in a slash leaves just the slash, which the length test below turns away in favour
    // of the picture number.
    const QString pictureName = slash >= 0 ? image.mid(slash) : QLatin1Char('/') + image;
    const QString picture = global(QStringLiteral("PicDir"))->toString() + QLatin1Char('/') + pictureName;
    if (!image.isEmpty() && pictureName.size() > 1 && QFileInfo(picture).isFile())
        *global(QStringLiteral("CurrentPicture")) = pictureName;
    else
        *global(QStringLiteral("CurrentPicture")) = m.pictureNumber();

    if (!settingUp)
        *global(QStringLiteral("Material")) = name;
    formulaFilterTitle = tr("List of formulas with %1").arg(name);
    command(QStringLiteral("ListCurrRM"))->setText(formulaFilterTitle);
    const QString catalogName = m.CatalogName;
    *global(QStringLiteral("MBIName")) = catalogName.isEmpty() ? name : catalogName;

    // The first of three sources that is not empty supplies the function: the stored text,
    // functionText(), then updateFunctionCode(). A brief description fresh with the function
    // solvent reads "fresh used as a solvent". If the brief description is missing, the odour
    // summary takes its place and the function is dropped. A summary of nothing but "note " counts
    // as empty, and then the description is empty too.
    QString function = m.ClassFunction;
    if (function.isEmpty())
        function = m.functionText();
    if (function.isEmpty())
        function = m.updateFunctionCode();
    QString brief = m.BriefDescription;
    if (brief.isEmpty()) {
        brief = m.odourSummary();
        function.clear();
    }
    if (brief == QLatin1String("note "))
        brief.clear();
    QString description;
    if (!brief.isEmpty() || !function.isEmpty()) {
        description = brief;
        if (!function.isEmpty())
            description += tr(" used as a ") + function;
    }
    *global(QStringLiteral("MBIDescription")) = description;

    *global(QStringLiteral("MBIStockRef")) = tr("Stock Ref: ") + QString(m.StockRef6);
    const QString impact = shortNumber(m.Impact) + QLatin1Char(' ');
    const QString life = QStringLiteral("%1 %2").arg(shortNumber(m.ClassHr), tr(" Hours"));
    *global(QStringLiteral("MBIImpact")) = tr("Impact: ") + impact + tr("Life: ") + life;
    // Kept in a member because displayTotals() builds MBILevels again with a new price when the
    // factor or the unit changes, and takes this first half of the line from here.
    useLevelsText = tr("Use levels: ") + shortNumber(m.DoseFraMin) + QStringLiteral("  - ")
                    + shortNumber(m.DoseFraMax) + QStringLiteral("   ");

    // The stored price is converted to the shown currency and then multiplied: 20 with a factor of
    // 1.1 is shown as 22.00. A price of zero leaves the place blank, so an unpriced material does
    // not look free of charge.
    const double price = Singleton<Currency>::instance()->toDisplayedPrice(m.ArtPrice)
                         * global(QStringLiteral("PriceFactor"))->variant().toDouble();
    const QString priceText = price == 0 ? QString() : QString::number(price, 'f', 2);
    *global(QStringLiteral("MBILevels")) =
        useLevelsText + tr("Price: ") + Singleton<Currency>::instance()->displayedSign()
        + QLatin1Char(' ') + priceText + QStringLiteral(" / ")
        + Singleton<MeasureUnits>::instance()->displayedAbbreviation();

    publishOdosetsModel(m.createOdosetsModel());
    updateMaterialFullInfo(m);

    for (const char *commandName : materialCommands)
        command(QString::fromLatin1(commandName))->setEnabled(true);
    globalCommand(QStringLiteral("LoadSimilar"))->setEnabled(true);
}

// Replaces the published model without leaving a dead pointer behind. The value gets the new
// address first, and the old model goes with deleteLater(), so code that is still using it in the
// current event can finish. The QPointer is null if the old model has already been destroyed. The
// presenter becomes the parent and frees the last model. The pointer passed in must not be null.
void BrelvikPresenter::publishOdosetsModel(QStandardItemModel *model)
{
    model->setParent(this);
    QPointer<QStandardItemModel> replaced = odosetsModel;
    odosetsModel = model;
    *global(QStringLiteral("OdosetsModel")) = quint64(quintptr(model));
    if (replaced)
        replaced->deleteLater();
}

QString BrelvikPresenter::materialFullInfo(const RawMaterial &material, bool formatted) const
{
    return formatted ? toHtmlPage(material, false) : toTaggedText(material, true, false);
}

// Called for a valid material only. The check mark of the command decides between the HTML page
// and the tagged text, and Status1 gets the material's Id along with it.
void BrelvikPresenter::updateMaterialFullInfo(const RawMaterial &material)
{
    const bool formatted = globalCommand(QStringLiteral("MaterialInfoFormatted"))->isChecked();
    *global(QStringLiteral("MaterialFullInfoHtml")) = materialFullInfo(material, formatted);
    *global(QStringLiteral("Status1")) = QString::number(qint64(material.Id));
}

// Shows the current material in the form just chosen and stores the choice in the setting that
// bindSettings() restores at the next start. Without a material a prompt is shown instead, in the
// value that belongs to the chosen form.
void BrelvikPresenter::onMaterialInfoFormatted()
{
    const bool formatted = globalCommand(QStringLiteral("MaterialInfoFormatted"))->isChecked();
    if (currentMaterial.isValid()) {
        *global(QStringLiteral("MaterialFullInfoHtml")) = materialFullInfo(currentMaterial, formatted);
    } else {
        const QString prompt = tr("Select a material from the list to display its quantity");
        *global(formatted ? QStringLiteral("MaterialFullInfoHtml") : QStringLiteral("MaterialFullInfo")) =
            prompt;
    }
    *global(QStringLiteral("MaterialInfoHTML")) = formatted;
}

// Toggles the stock mark, an asterisk in the stock reference: AB12 becomes AB12*, and the next
// call makes it AB12 again. When removing, only the last asterisk goes. The material is saved
// before the panel is refreshed, and the refresh is needed because the reference is part of what
// the panel shows.
void BrelvikPresenter::onAddRemoveStock()
{
    if (!currentMaterial.isValid())
        return;
    QString ref = currentMaterial.StockRef6;
    const QString name = currentMaterial.Name;
    const int mark = ref.lastIndexOf(QLatin1Char('*'));
    if (mark < 0) {
        ref += QLatin1Char('*');
        *global(QStringLiteral("Status")) = tr("Raw material \"%1\" has added to stock").arg(name);
    } else {
        ref.remove(mark, 1);
        *global(QStringLiteral("Status")) = tr("Material \"%1\" has removed from stock").arg(name);
    }
    currentMaterial.StockRef6 = ref;
    if (IRMService *store = rmService())
        store->saveMaterial(currentMaterial, false);
    updateCurrentRMInfo();
}

void BrelvikPresenter::onRMLinkKV()
{
    if (!currentMaterial.isValid())
        return;
    // Publishing the address in URL is the last step, so an address that could not be built leaves
    // the previous value untouched and is only logged.
    const QUrl url = MakerTexts::productPageUrl(currentMaterial.stockCode());
    if (!url.isValid()) {
        Logger() << "No product page: the maker's web site has no host";
        return;
    }
    *global(QStringLiteral("URL")) = url.toString(QUrl::FullyEncoded);
}

void BrelvikPresenter::onRMLinkPDF()
{
    if (!currentMaterial.isValid())
        return;
    const QString link = currentMaterial.PdfLink;
    // The link comes out of the material's data, so it is passed on only if pdfLinkUrl() accepts
    // it and returns a valid address. The encoded form keeps blanks and accented letters as
    // percent codes in the text handed over.
    const QUrl url = MakerTexts::pdfLinkUrl(link);
    if (!url.isValid()) {
        Logger() << "PDF link refused, not on the maker's web site:" << link;
        return;
    }
    *global(QStringLiteral("URL")) = url.toString(QUrl::FullyEncoded);
}

void BrelvikPresenter::onViewRMInBrowser()
{
    // Writes the page and its support files and sets "URL"; failures are logged.
    exportDataSheet(currentMaterial);
}

// Printing and PDF. Every formula printout also counts its worksheet, logs
// the batch for the stock page and makes the formula's compounded material.

int BrelvikPresenter::printColumnFromSender() const
{
    const int column = sender() ? columnFromName(sender()->objectName()) : 0;
    return column != 0 ? column : selectedFormulaColumn;
}

// Guards the print slots, which go on to use the column without a further test. The range comes
// first, as the grid is asked only about columns that exist. The total is tested as "not greater
// than zero", which also refuses a total that is not a number. The slot's name serves the log
// only.
bool BrelvikPresenter::isPrintableColumn(int column, const char *slot) const
{
    if (column < 1 || column > FormulaGridModel::FormulaColumns) {
        qDebug().noquote() << QStringLiteral("BrelvikPresenter::%1: invalid column value - %2")
                                  .arg(QLatin1String(slot))
                                  .arg(column);
        return false;
    }
    if (!gridModel || gridModel->formulaCode(column).isEmpty() || !(gridModel->total(column) > 0)) {
        qDebug().noquote() << QStringLiteral("BrelvikPresenter::%1: no formula to print in column %2")
                                  .arg(QLatin1String(slot))
                                  .arg(column);
        return false;
    }
    return true;
}

// Asks for the amount and prints when it is confirmed. The column and the kind of output are kept
// in members, because print() is started by the answer and has no access to the sender any more.
// The column's own total is the amount suggested.
void BrelvikPresenter::onPrintFormulaMono()
{
    const int column = printColumnFromSender();
    if (!isPrintableColumn(column, "onPrintFormula"))
        return;
    printColumn = column;
    pdfRequested = false;
    const QString text = tr("Print Formula:") + QStringLiteral("\n") + gridModel->formulaName(column)
                         + QStringLiteral("\n") + gridModel->formulaCode(column) + QStringLiteral("\n\n")
                         + tr("Is your printer turned on?") + QStringLiteral("\n")
                         + tr("A4-portrait, one copy only") + QStringLiteral("\n\n")
                         + tr("Please confirm the amount.") + QStringLiteral("\n");
    getDouble(tr("Print Formula - Confirm Quantity"), text, gridModel->total(column), 1.0, 999999.9999,
              [this](const QVariant &amount) { print(amount.toDouble(), true); });
}

// The shared question of the PDF and the preview commands. pdfRequested is set for both; mono
// travels with the answer and decides in print() between the text printout and the table.
void BrelvikPresenter::askExportAmount(int column, bool mono)
{
    printColumn = column;
    pdfRequested = true;
    const QString text = tr("Export Formula:") + QStringLiteral("\n") + gridModel->formulaName(column)
                         + QStringLiteral("\n") + gridModel->formulaCode(column) + QStringLiteral("\n\n")
                         + tr("Please confirm the amount.") + QStringLiteral("\n");
    getDouble(tr("Export Formula - Confirm Quantity"), text, gridModel->total(column), 1.0, 9999999.9999,
              [this, mono](const QVariant &amount) { print(amount.toDouble(), mono); });
}

void BrelvikPresenter::onPdfFormulaMono()
{
    const int column = printColumnFromSender();
    if (isPrintableColumn(column, "onPdfFormulaMono"))
        askExportAmount(column, true);
}

void BrelvikPresenter::onPreviewFormula()
{
    const int column = printColumnFromSender();
    if (isPrintableColumn(column, "onPreviewFormula"))
        askExportAmount(column, false);
}

// Prints the remembered column in the confirmed amount and then books the batch: first the
// compounded material, then the worksheet counter, then the line for the stock. The text printout
// is left early when nothing came out of it. In the other form the table is handed to
// printTableHolder, and Printed is not consulted. In both cases the printing function also fills
// in the line that is logged later.
void BrelvikPresenter::print(double amount, bool mono)
{
    if (!gridModel)
        return;
    stockDir = global(QStringLiteral("StockDir"))->toString();
    const Formula f = gridModel->formula(printColumn);
    const double priceFactor = global(QStringLiteral("PriceFactor"))->variant().toDouble();
    QString line;
    if (mono) {
        const QString worksheet = nextWorksheetNumber();
        *global(QStringLiteral("PdfFileName")) =
            QString(f.Name) + QLatin1Char(' ') + QString(f.Code) + QStringLiteral(" ws%1").arg(worksheet);
        const QString text =
            formulaPrintText(f, amount, global(QStringLiteral("LinesPerPage"))->variant().toInt(), worksheet,
                             priceFactor, &line);
        // The window prints while the Value is handed over and reports in
        // "Printed" whether a printout or a PDF file came out of it. One
        // that did not (no printer, the file dialog cancelled, a file that
        // could not be written) is no batch: nothing is counted, logged for
        // the stock or made into a material.
        Value *printed = global(QStringLiteral("Printed"));
        *printed = false;
        *global(pdfRequested ? QStringLiteral("Pdf") : QStringLiteral("Print")) = text;
        if (!printed->variant().toBool())
            return;
    } else {
        printTableHolder.set(formulaPrintTable(f, amount, priceFactor, &line));
    }

    // A batch that came out is a compounded material in the database: made
    // or refreshed at once, without a question.
    createRMFromFormula(printColumn);

    // The batch's line carries the worksheet counter after the formula code.
    const int counter = WorksheetCounter::advance(stockDir);
    // The line is put in quotes first, so position 9 lies behind the opening quote and eight
    // characters. A line starting with ABC12345 and a counter of 7 becomes ABC12345.007 after the
    // quote. The position relies on codes of three letters and five digits. The counter is padded
    // to three places and grows beyond them when needed: 1234 gives .1234.
    line = QLatin1Char('"') + line + QLatin1Char('"');
    line.insert(9, QStringLiteral(".%1").arg(counter, 3, 10, QLatin1Char('0')));
    IKVDatabase *store = kvDatabase();
    if (!store || !store->appendStockUseLine(line))
        Logger() << "Couldn't log the printed batch for the stock:" << line;

    *global(QStringLiteral("StockDir")) = stockDir;
}

void BrelvikPresenter::onPrintRMMono()
{
    pdfRequested = false;
    confirm(tr("Confirm Print?"),
            tr("Print raw material quantity:") + QStringLiteral("\n") + QString(currentMaterial.Name)
                + QStringLiteral("\n") + tr("Is your printer turned on?") + QStringLiteral("\n"),
            [this] { printRM(true); });
}

// No question here, unlike for the printer: pdfRequested is set and printRM() runs at once.
void BrelvikPresenter::onPdfRMMono()
{
    pdfRequested = true;
    printRM(true);
}

void BrelvikPresenter::onPreviewRM()
{
    printRM(false);
}

// Prints the data sheet of the current material, or with mono off hands the material to
// printMaterialHolder. The header goes in front of the anchor named Top and the footer in front of
// the closing body tag; if a mark is missing, that part is left out. The place for the footer is
// looked up after the header went in, because the header moves everything behind it.
void BrelvikPresenter::printRM(bool mono)
{
    if (!mono) {
        printMaterialHolder.set(currentMaterial);
        return;
    }
    QString text = toTaggedText(currentMaterial, true, false);
    const int top = text.indexOf(QLatin1String("<a name=\"Top\">"));
    if (top >= 0)
        text.insert(top, reportHeader());
    const int end = text.indexOf(QLatin1String("</body>"));
    if (end >= 0)
        text.insert(end, reportFooter());
    if (pdfRequested) {
        *global(QStringLiteral("PdfFileName")) =
            QString(currentMaterial.Name) + QLatin1Char(' ') + QString(currentMaterial.CasNo);
        *global(QStringLiteral("Pdf")) = text;
    } else {
        *global(QStringLiteral("Print")) = text;
    }
}

// Quantities, totals, rounding, the price factor and mixing into formula 1.

void BrelvikPresenter::onAddMaterial()
{
    if (!gridModel || !currentMaterial.isValid())
        return;
    const int row = gridModel->findRow(currentMaterial);
    if (row >= 0) {
        *value(QStringLiteral("SelectedCell")) =
            QVariant::fromValue(gridModel->index(row, selectedColumn + FormulaGridModel::FormulaColumnOffset));
        const double held = gridModel->quantityAt(row, 1);
        if (held > 0) {
            confirm(tr("Add material"),
                    tr("You already have %1\n of '%2'")
                            .arg(QString::number(held, 'f', 4), QString(currentMaterial.Name))
                        + QStringLiteral("\n") + tr("Do you want to add new amount?"),
                    [this] { addMaterial(); });
        } else {
            onEdit();
        }
        return;
    }
    if (!gridModel->formulaCode(1).isEmpty()) {
        addMaterial();
        return;
    }
    confirm(tr("Start New Formula?"),
            tr("Please make sure there is a formula in Column Formula '1' before trying to 'ADD' Materials "
               "to it")
                + QStringLiteral("\n\n") + tr("Do you want to start a New Formula Now?"),
            [this] { onNewFileGOD(); });
}

// Asks for the quantity and leaves the answer to the grid, unparsed, because it may be a number or
// the letter Q. The material is captured by value, so the answer applies to the one named in the
// question even if the selection has moved on.
void BrelvikPresenter::addMaterial()
{
    if (!gridModel)
        return;
    const RawMaterial material = currentMaterial;
    // In the shown currency and per shown unit, as the grid will show it.
    const double price = Singleton<Currency>::instance()->toDisplayedPrice(double(material.ArtPrice))
                         * global(QStringLiteral("PriceFactor"))->variant().toDouble();
    const QString text =
        tr("%1\nPrice: %2/%3\n\nEnter 'Q' for Quantity Sufficient to add enough to make up to a total of %4\n\n")
            .arg(QString(material.Name), QString::number(price, 'g'),
                 Singleton<MeasureUnits>::instance()->displayedAbbreviation(),
                 global(QStringLiteral("RoundOff"))->toString());
    getText(tr("Add material"), text, QString(), [this, material](const QVariant &answer) {
        gridModel->addMaterial(material, answer.toString());
    });
}

// Asks for a new quantity for the selected cell. Row and column are copied before the question,
// since the selection can change before the answer. The answer goes to editCell() as typed; the
// letters Q, R and S are told apart from numbers there. A column outside the formula columns, or
// one without a formula, ends the slot without a message.
void BrelvikPresenter::onEdit()
{
    if (!gridModel || selectedColumn < 1 || selectedColumn > FormulaGridModel::FormulaColumns
        || gridModel->formulaCode(selectedColumn).isEmpty() || gridModel->rowCount() < 1)
        return;
    const int row = selectedRow;
    const int column = selectedColumn;
    // Reads the text of a cell in the chosen row as the grid displays it, so the question shows
    // the same price and quantity as the screen.
    const auto cell = [this, row](int gridColumn) { return gridModel->index(row, gridColumn).data().toString(); };
    const QString text = tr("%1\nPrice: %2/%3\n\nEnter New Quantity, or:\nQ - to add up to %4\nR - to remove "
                            "the line\nS - to suggest similar materials")
                             .arg(cell(FormulaGridModel::NameColumn), cell(FormulaGridModel::PriceColumn),
                                  Singleton<MeasureUnits>::instance()->displayedAbbreviation(),
                                  global(QStringLiteral("RoundOff"))->toString());
    getText(tr("Edit Quantity"), text, cell(column + FormulaGridModel::FormulaColumnOffset),
            [this, row, column](const QVariant &answer) {
                gridModel->editCell(gridModel->material(row), column, answer.toString());
            });
}

// CalculateTotal3 asks for column 3; the command without a number uses the column on display. The
// present total is suggested, and zero is allowed, which sets the quantities to zero.
void BrelvikPresenter::onCalculateTotal()
{
    if (!gridModel)
        return;
    int column = sender() ? columnFromName(sender()->objectName()) : 0;
    if (column == 0)
        column = selectedFormulaColumn;
    const QString text = gridModel->formulaName(column) + QStringLiteral("\n\n")
                         + tr("Enter a new total for Samples, Mixing or Printing.") + QStringLiteral("\n\n")
                         + tr("Tip: <Calculate>/<Round Off> to 100 and <Save>\nbefore calculating smaller "
                              "quantities.")
                         + QStringLiteral("\n") + tr("'0' will set all materials to 0.0000.");
    getDouble(tr("Calculate New Total Col: %1").arg(column), text, gridModel->total(column), 0, 9000000,
              [this, column](const QVariant &total) { gridModel->calculateTotal(column, total.toDouble()); });
}

void BrelvikPresenter::onRoundOff()
{
    // The slot also hears the setting of the same name: a new Round Off
    // total is stored, not applied to the selected formula.
    if (qobject_cast<Value *>(sender()))
        return;
    if (gridModel && selectedFormulaColumn >= 1 && selectedFormulaColumn <= FormulaGridModel::FormulaColumns)
        gridModel->roundOff(selectedFormulaColumn, global(QStringLiteral("RoundOff"))->variant().toDouble());
}

void BrelvikPresenter::onRoundOffDecimal()
{
    if (gridModel && selectedFormulaColumn == 1 && gridModel->total(1) > 0)
        gridModel->roundOffDecimal(1);
}

void BrelvikPresenter::onRoundOffValue()
{
    getDouble(tr("Formula Round Off To Total"),
              tr("This is the value that a formula total is rounded off to,\n we suggest 100 or 101, 1000, "
                 "1010 etc\n"),
              global(QStringLiteral("RoundOff"))->variant().toDouble(), 0.0001, 1000000,
              [this](const QVariant &answer) { setRoundOff(answer.toDouble()); });
}

// Stores a new round-off total. The setting, the grid's own copy and the caption have to change
// together, or the grid would go on rounding to the old total. An answer equal to the present
// value leaves just a message.
void BrelvikPresenter::setRoundOff(double value)
{
    Value *roundOff = global(QStringLiteral("RoundOff"));
    if (value == roundOff->variant().toDouble()) {
        *global(QStringLiteral("Message")) = tr("No changes have been made");
        return;
    }
    *roundOff = value;
    if (gridModel)
        gridModel->setRoundOff(value);
    command(QStringLiteral("RoundOffValue"))->setText(tr("Round off Formula '1' Value %1").arg(value, 0, 'g'));
    *global(QStringLiteral("Status")) = tr("Changed Round Off value to %1").arg(value, 0, 'g');
}

void BrelvikPresenter::onEditPriceFactor()
{
    getDouble(tr("Price Factor"),
              tr("The Price Factor to show.") + QStringLiteral("\n\n") + tr("1 = Actual Raw Material Cost")
                  + QStringLiteral("\n") + tr("1.10 = Raw Material Cost plus 10%") + QStringLiteral("\n")
                  + tr("2 = Double the Raw Material Cost") + QStringLiteral("\n"),
              global(QStringLiteral("PriceFactor"))->variant().toDouble(), 1.0, 1000000,
              [this](const QVariant &answer) { setPriceFactor(answer.toDouble()); });
}

// The value is stored before anything is refreshed, because displayTotals() reads the factor back
// from it. The extended costs in the grid depend on the factor too and are updated afterwards for
// the selected column.
void BrelvikPresenter::setPriceFactor(double value)
{
    Value *priceFactor = global(QStringLiteral("PriceFactor"));
    if (value == priceFactor->variant().toDouble()) {
        *global(QStringLiteral("Message")) = tr("No changes have been made");
        return;
    }
    *priceFactor = value;
    command(QStringLiteral("EditPriceFactor"))->setText(tr("Price Factor (%1)").arg(value, 0, 'g'));
    displayTotals();
    if (gridModel)
        gridModel->updateCostExt(selectedColumn);
    *global(QStringLiteral("Status")) = tr("Changed Price Factor value to %1").arg(value, 0, 'g');
}

void BrelvikPresenter::onFormulaCodeReset()
{
    getInt(tr("Reset Formula Code Number"),
           tr("Reset the automatic 5 digit number code\nused for formulas that follows\nthe first 3 letters of "
              "the name\ne.g. the year 10 followed by 000"),
           global(QStringLiteral("LastFormulaCode"))->variant().toInt(), 0, 99999,
           [this](const QVariant &answer) { resetFormulaCode(answer.toInt()); });
}

void BrelvikPresenter::resetFormulaCode(int code)
{
    Value *lastCode = global(QStringLiteral("LastFormulaCode"));
    if (code == lastCode->variant().toInt()) {
        *global(QStringLiteral("Message")) = tr("No changes have been made");
        return;
    }
    *lastCode = code;
    *global(QStringLiteral("Status")) = tr("Formula code reset to %1").arg(code);
}

// Keeps the caption and the file store's counter in line with the number. Besides being a slot it
// is called at start-up and after a change of language. Another kind of store is not told, as it
// does its own numbering.
void BrelvikPresenter::onLastFormulaCode(int code)
{
    command(QStringLiteral("FormulaCodeReset"))->setText(tr("Formula Code Reset (%1)").arg(code));
    if (auto *store = dynamic_cast<KVFileFormulasService *>(formulasService()))
        store->setLastCode(code);
}

void BrelvikPresenter::mixTo1()
{
    mixTo1(sender() ? columnFromName(sender()->objectName()) : 0);
}

void BrelvikPresenter::onMixFromCurrent()
{
    // Column 1 cannot be mixed into itself, so the display has to be on column 2 or higher.
    if (selectedFormulaColumn >= 2 && selectedFormulaColumn <= FormulaGridModel::FormulaColumns)
        mixTo1(selectedFormulaColumn);
}

// Mixes an amount of the given column into column 1. Column 1 needs a formula first, otherwise the
// help text is shown, whatever column was asked for. The source column's whole total is suggested;
// the grid does the mixing once the amount is confirmed.
void BrelvikPresenter::mixTo1(int column)
{
    if (!gridModel)
        return;
    if (gridModel->formulaCode(1).isEmpty()) {
        showError(tr("Information!\tMix Compounds Into Column Formula '1'"), mixHelpText);
        return;
    }
    if (column < 1 || column > FormulaGridModel::FormulaColumns) {
        Logger() << QStringLiteral(" BrelvikPresenter::mixTo1(%1) - invalid column parameter").arg(column);
        return;
    }
    getDouble(tr("Mix from Formula Column '%1' into Formula '1'").arg(column),
              tr("You have chosen to mix the materials of the formula: - %1\ninto the formula in Column "
                 "Formula '1'\n\nEnter quantity: \n")
                  .arg(gridModel->formulaName(column)),
              gridModel->total(column), 0.0001, 999999.9999,
              [this, column](const QVariant &amount) { gridModel->mixFormulas(column, amount.toDouble()); });
}

// Formula files: export, import and files dropped on the main window.

void BrelvikPresenter::exportFormula(bool mobile)
{
    if (!gridModel)
        return;
    const int column = sender() ? columnFromName(sender()->objectName()) : 0;
    const Formula f = gridModel->formula(column);
    const QString name = f.Name;
    const QString caption = mobile ? tr("Save Formula %1 (%2) to mobile File")
                                   : tr("Save Formula %1 (%2) to CSV File");
    // The suggested file is named after the formula, in one piece: a name
    // such as "Rose/Oud" would otherwise point into a folder.
    QString fileName = name;
    // Rose/Oud becomes Rose-Oud, and a backslash is treated alike. If the name is still no plain
    // file name after that, the formula's code is suggested in its place.
    fileName.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    if (!isPlainPathComponent(fileName))
        fileName = QString(f.Code);
    getSaveFileName(caption.arg(name, QString(f.Code)), QStringLiteral("./") + fileName,
                    mobile ? tr("KV Mobile Files (*.kvo)") : tr("CSV Files (*.csv)"),
                    [f, mobile](const QVariant &answer) {
                        QString path = answer.toString();
                        *global(QStringLiteral("LastImportDirectory")) = QFileInfo(path).absolutePath();
                        // The ending is added only where none was typed: rose becomes rose.kvo for
                        // the mobile file, while rose.txt stays as it is.
                        if (QFileInfo(path).suffix().isEmpty())
                            path += mobile ? QStringLiteral(".kvo") : QStringLiteral(".csv");
                        auto *store = dynamic_cast<KVFileFormulasService *>(formulasService());
                        const bool written =
                            store && (mobile ? store->writeKvoFile(f, path) : store->exportCsvFile(f, path));
                        if (!written)
                            showError(tr("Couldn't export formula"), path);
                    });
}

void BrelvikPresenter::onExportFormulaCSV()
{
    exportFormula(false);
}

void BrelvikPresenter::onExportFormulaKVO()
{
    exportFormula(true);
}

void BrelvikPresenter::onImportFormulaKVO()
{
    getOpenFileName(tr("Open a Formula from a standalone File"),
                    global(QStringLiteral("LastImportDirectory"))->toString(),
                    tr("Standalone Formulas (*.kvo *.csv) ;;KV Mobile Files (*.kvo);;Comma Separated Values "
                       "Files (*.csv)"),
                    openFileAnswer);
}

// Reads the file once before any question, so an unreadable file is reported at once and the
// question can show the formula's name. The command on the undo stack is given the path and not
// the formula read here. The suggested column is the free one, but the user may type another, so
// the answer is tested again for its range and for being free.
void BrelvikPresenter::importFormulaFile(const QString &path)
{
    if (!gridModel)
        return;
    *global(QStringLiteral("LastImportDirectory")) = QFileInfo(path).absolutePath();
    auto *store = dynamic_cast<KVFileFormulasService *>(formulasService());
    if (!store) {
        Logger() << "No formula store to import" << path;
        return;
    }
    Formula f;
    try {
        f = store->readKvoFile(path);
    } catch (const std::exception &error) {
        showError(tr("Couldn't import a formula"), QString::fromStdString(error.what()));
        return;
    }
    // A formula with neither a positive Id nor the imported mark holds nothing that could be
    // opened.
    if (qint64(f.Id) < 1 && !bool(f.imported))
        return;
    const int free = gridModel->freeColumn();
    if (free < 0) {
        showError(tr("Warning!"),
                  tr("All formula columns is not empty") + QStringLiteral("\n") + tr("Please clear first"));
        return;
    }
    getInt(tr("Open formula: %1").arg(QString(f.Name)), columnChoiceText(), free, 1,
           FormulaGridModel::FormulaColumns, [this, path](const QVariant &answer) {
               const int n = answer.toInt();
               if (n < 1 || n > FormulaGridModel::FormulaColumns)
                   return;
               if (!gridModel->isColumnFree(n)) {
                   showError(tr("Warning"), tr("Formula Column '%1' is not empty").arg(n) + QStringLiteral("\n")
                                                + tr("Please clear first"));
                   return;
               }
               // Opening can fail even now, as the file may have changed since the first reading.
               // The error is shown and does not leave the answer's handler.
               try {
                   gridModel->undoStack()->push(new OpenFormulaFromKvo(
                       tr("Import formula from %1 to column %2").arg(QFileInfo(path).fileName()).arg(n),
                       gridModel, n, path));
               } catch (const std::exception &error) {
                   showError(tr("Couldn't import a formula"), QString::fromStdString(error.what()));
               }
           });
}

void BrelvikPresenter::onDroppedFile(const QString &text)
{
    const QStringList parts = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString path = part.trimmed();
        if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            path = QUrl(path).toLocalFile();
        const QFileInfo file(path);
        if (path.isEmpty() || !file.isFile())
            continue;
        const QString suffix = file.suffix().toLower();
        const QString name = file.fileName();
        // Formulas and material tables share the ending csv, so the content has to decide. The
        // test for materials comes first; a CSV that fails it goes on to the formula import.
        if (suffix == QLatin1String("csv") && isMaterialsCsv(path)) {
            confirm(tr("Update materials"), tr("Import / update raw materials from\n%1?").arg(name),
                    [this, path] { importCatalogCsv(path); });
        } else if (suffix == QLatin1String("kvo") || suffix == QLatin1String("csv")) {
            openFileAnswer(path);
        } else {
            showError(tr("Unsupported file"), tr("Dropped file %1 has an unsupported extension.").arg(name));
        }
    }
}


// The view and printing settings: each asks for a whole number within its
// limits and stores the answer in the setting's Value.

void BrelvikPresenter::askViewSetting(const char *setting, const QString &caption, const QString &text,
                                      int minimum, int maximum, void (BrelvikPresenter::*answer)(int))
{
    getInt(caption, text, global(QString::fromLatin1(setting))->variant().toInt(), minimum, maximum,
           [this, answer](const QVariant &n) { (this->*answer)(n.toInt()); });
}

// Stores a changed number and then builds the caption and the report from it. Each of the two
// texts holds one %1: "Grid Row Height %1%" with 120 gives "Grid Row Height 120%", the second
// percent sign being plain text. The same number again leaves the setting, the caption and the
// status line alone.
void BrelvikPresenter::storeViewSetting(const char *setting, const char *commandName, int n,
                                        const QString &caption, const QString &report)
{
    Value *stored = global(QString::fromLatin1(setting));
    if (n == stored->variant().toInt()) {
        *global(QStringLiteral("Message")) = tr("No changes have been made");
        return;
    }
    *stored = n;
    command(QString::fromLatin1(commandName))->setText(caption.arg(n));
    *global(QStringLiteral("Status")) = report.arg(n);
}

void BrelvikPresenter::onSetLinesPerPage()
{
    askViewSetting("LinesPerPage", tr("Print Formula Lines/Page"),
                   tr("Printing formulas - line to print / page") + QStringLiteral("\n")
                       + tr("This sets the number\nof materials to print per page\nwhen printing formulas"),
                   20, 200, &BrelvikPresenter::setLinesPerPage);
}

void BrelvikPresenter::onSetFilterDelay()
{
    askViewSetting("FilterDelay", tr("Filter delay"),
                   tr("Delay before search starts in materials and formulas input") + QStringLiteral("\n")
                       + tr("(milliseconds)"),
                   200, 2000, &BrelvikPresenter::setFilterDelay);
}

void BrelvikPresenter::onSetGridRowHeight()
{
    askViewSetting("GridRowHeight", tr("Grid Row Height"), tr("Row height %"), 80, 300,
                   &BrelvikPresenter::setGridRowHeight);
}

void BrelvikPresenter::onSetFontSize()
{
    askViewSetting("FontSize", tr("Set Font Size"), tr("Font size %"), 75, 150, &BrelvikPresenter::setFontSize);
}

void BrelvikPresenter::setLinesPerPage(int value)
{
    storeViewSetting("LinesPerPage", "SetLinesPerPage", value, tr("Print Formula Lines/page %1"),
                     tr("Formula printing lines per page set to %1"));
}

void BrelvikPresenter::setFilterDelay(int value)
{
    storeViewSetting("FilterDelay", "SetFilterDelay", value, tr("Filter delay (%1 ms)"),
                     tr("Filter delay set to %1 ms"));
}

void BrelvikPresenter::setGridRowHeight(int value)
{
    storeViewSetting("GridRowHeight", "SetGridRowHeight", value, tr("Grid Row Height %1%"),
                     tr("Grid row height size set to %1%"));
}

void BrelvikPresenter::setFontSize(int value)
{
    storeViewSetting("FontSize", "SetFontSize", value, tr("&Font size %1%"), tr("Font size set to %1%"));
}

// The program's own version text, the update channel, the answers of the
// update server and the network errors.

namespace {

// The network service, once its thread has created it.
HttpService *httpService()
{
    // The result can be null as long as the thread has not created its object, so the callers test
    // it.
    return Singleton<BackgroundThread<HttpService>>::instance()->object();
}

// The largest translation catalogue taken from a received archive.
constexpr qint64 maxTranslationSize = 16 * 1024 * 1024;

// The catalogues a translations archive may bring: the program's and Qt's.
bool isTranslationCatalogue(const QString &name)
{
    // brelvik_de.qm and qtbase_de.qm match; de.qm and brelvik_.qm do not, since something must
    // stand between the underscore and the ending. The middle part may contain any characters,
    // slashes too, so the caller checks separately that the name is a plain one.
    static const QRegularExpression pattern(QStringLiteral("^(brelvik|qt|qtbase)_.+\\.qm$"));
    return pattern.match(name).hasMatch();
}

} // namespace

QString BrelvikPresenter::programFileName()
{
    return RunningProgram::fileName();
}

void BrelvikPresenter::setProgramSwapSystem(ProgramSwapSystem *system)
{
    // The object stays the caller's and must live until a restart has used it. With a null pointer
    // restartIntoNewVersion() uses the real system.
    swapSystem = system;
}

void BrelvikPresenter::setQuit(std::function<void()> quit)
{
    // If set, this is called in place of QCoreApplication::quit() once the new program has been
    // started.
    quitStep = std::move(quit);
}

// Composes the version from the texts built into the program. Only the first line of the branch
// text counts, and any branch containing master is published as stable, the others as develop. A
// text that cannot be read leaves its default: latest for the branch, the present application
// version for the version.
void BrelvikPresenter::updateVersionInfo()
{
    QString branch = QStringLiteral("latest");
    BuildInfo::read(QStringLiteral(":/branch.txt"), &branch);
    const int lineBreak = branch.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        branch.truncate(lineBreak);
    const bool release = branch.contains(QLatin1String("master"));
    *global(QStringLiteral("Branch")) = release ? QStringLiteral("stable") : QStringLiteral("develop");

    QString version = QCoreApplication::applicationVersion();
    BuildInfo::read(QStringLiteral(":/version.txt"), &version);
    QString revision;
    const bool hasRevision = BuildInfo::read(QStringLiteral(":/revision.txt"), &revision);
    const VersionText::Result composed = VersionText::compose(version, hasRevision, revision, release, branch);
    if (composed.revisionChanged)
        *global(QStringLiteral("Revision")) = composed.revision;
    QCoreApplication::setApplicationVersion(composed.version);

    QString built;
    if (BuildInfo::read(QStringLiteral(":/datebuilt.txt"), &built)) {
        *global(QStringLiteral("Built")) = built;
        // The build text starts with the year in two digits: 240131 gives 2024.
        BuildInfo::setYear(QStringLiteral("20") + built.left(2));
    }
}

// Called when the network thread reports that its service exists. The verifier is set before the
// signals are connected, so that no program is received without it. The unique connections allow
// the report to come more than once without doubling the slots.
void BrelvikPresenter::onDownloaderInitialized(BackgroundThreadBase *thread)
{
    auto *network = dynamic_cast<BackgroundThread<HttpService> *>(thread);
    HttpService *service = network ? network->object() : nullptr;
    if (!service)
        return;
    // A downloaded program is taken only with a valid release signature.
    service->setProgramVerifier(ProgramSignature::verifier());
    connect(service, &HttpService::networkError, this, &BrelvikPresenter::onNetworkError,
            Qt::UniqueConnection);
    connect(service, &HttpService::networkOk, this, &BrelvikPresenter::onNetworkOk,
            Qt::UniqueConnection);
    connect(service, &HttpService::latestVersionNumber, this,
            &BrelvikPresenter::onLatestVersionNumber, Qt::UniqueConnection);
    connect(service, &HttpService::latestReceived, this, &BrelvikPresenter::onLatestReceived,
            Qt::UniqueConnection);

    const bool latest = global(QStringLiteral("UpdateToLatest"))->variant().toBool();
    *value(QStringLiteral("UpdateToStable")) = !latest;
    // The channel follows the UpdateToLatest setting, and UpdateToStable was just set to its
    // opposite, so the two choices never show the same state.
    service->setUpdateChannel(latest ? QStringLiteral("latest") : QStringLiteral("stable"));
    QCoreApplication::processEvents();

    Value *onStartup = value(QStringLiteral("UpdateOnStartup"));
    if (onStartup->variant().toBool() && !RunningProgram::filePath().contains(QLatin1String(".old"))
        && global(QStringLiteral("NextUpdate"))->variant().toDate() < QDate::currentDate())
        *onStartup = false;
}

void BrelvikPresenter::onLatestVersionNumber(qlonglong number)
{
    // The build stamps are compared as numbers, which works because they begin with the year:
    // 250102 is larger than 241231. A stamp that is no number counts as 0, so any positive number
    // from the server is then newer.
    const qlonglong built = global(QStringLiteral("Built"))->toString().toLongLong();
    const bool latest = global(QStringLiteral("UpdateToLatest"))->variant().toBool();
    Value *status = global(QStringLiteral("Status"));
    if (number > built) {
        // The command is disabled for the time of the download. onLatestReceived() enables it
        // again if the program could not be written anywhere.
        command(QStringLiteral("CheckForUpdates"))->setEnabled(false);
        if (HttpService *service = httpService())
            service->getLatest();
        *status = latest ? tr("Downloading the latest version...")
                         : tr("Downloading the latest stable version...");
        return;
    }
    const QString branch = global(QStringLiteral("Branch"))->toString();
    if (latest)
        *status = branch == QLatin1String("stable") ? tr("You have the newer version.")
                                                    : tr("You have the latest version of the Brelvik");
    else
        *status = branch == QLatin1String("develop") ? tr("You have the newer version.")
                                                     : tr("You have the latest stable version of the Brelvik");
}

// Writes the program with the permissions of the running one, so that it can be started as well.
// If those cannot be read, the owner gets the rights to read, write and execute. The steps are
// chained, so commit() is reached only when the permissions and the whole content were accepted;
// at the first failure the rest is skipped and the error logged.
bool BrelvikPresenter::writeProgram(const QByteArray &program, const QString &path)
{
    QFileDevice::Permissions permissions = QFile::permissions(RunningProgram::filePath());
    if (!(permissions & QFileDevice::ReadOwner))
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    AtomicFile file(path);
    if (file.open() && file.setPermissions(permissions) && file.write(program) && file.commit())
        return true;
    Logger() << "Couldn't write the new program" << path << file.errorString();
    return false;
}

// Puts the received program beside the running one under a new name; the exchange itself waits for
// the restart. If that folder cannot be written, the program goes into a temporary folder and the
// user is told where it is. The restart is offered only after start-up is over. An empty download
// is ignored.
void BrelvikPresenter::onLatestReceived(const QByteArray &program)
{
    if (program.isEmpty())
        return;
    const QString folder = RunningProgram::folder();
    Value *status = global(QStringLiteral("Status"));
    if (writeProgram(program, ProgramSwap::newName(joinPath(folder, programFileName())))) {
        *status = tr("The Brelvik has updated, restart it please.");
        if (initialized)
            question(tr("Software update"), tr("The Brelvik has updated.") + QStringLiteral("\n") + tr("Restart it now?"),
                     [this] { onRestart(); }, [] {});
        return;
    }

    Logger() << "Couldn't write new file, check is it enough space on" << folder;
    const QString noSpace = tr("Check is it enough space on %1").arg(folder);
    showError(tr("Couldn't write new file"), noSpace);
    *status = noSpace;
    // A private folder of its own, never a fixed name in the shared one.
    const QString fallbackFolder = makeTempDir();
    const QString fallback = joinPath(fallbackFolder, programFileName());
    if (!fallbackFolder.isEmpty() && writeProgram(program, fallback)) {
        const QString text = tr("The new version of The Brelvik saved to:") + QStringLiteral("\n") + fallback
                             + QStringLiteral("\n") + tr("You can try to update it manually.");
        showInfo(tr("Software update"), text);
        *status = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return;
    }
    // Neither place could be written, so the temporary folder is of no use to anyone and goes
    // again. The command is enabled so that the user can try once more.
    if (!fallbackFolder.isEmpty())
        QDir(fallbackFolder).removeRecursively();
    command(QStringLiteral("CheckForUpdates"))->setEnabled(true);
}

// Restarts at once, or after asking whether changes in column 1 are to be saved. ProgramEntered is
// 0 while the restart is under way and has to be set back to 1 wherever it is given up: here after
// a save that failed, and in restartIntoNewVersion() when the new program does not start.
void BrelvikPresenter::onRestart()
{
    *global(QStringLiteral("ProgramEntered")) = 0;
    if (global(QStringLiteral("Modified"))->variant().toBool()) {
        askYesNo(tr("Save ?"), tr("Do you want to save changes\nto Column Formula '1' before restarting?"),
                 [this](const QVariant &answer) {
                     if (answer.toBool()) {
                         // saveFile() returns nothing. It clears Modified only after the store has
                         // taken the formula, so that value tells afterwards whether the save
                         // worked.
                         saveFile();
                         // A save that did not happen keeps the program running.
                         if (global(QStringLiteral("Modified"))->variant().toBool()) {
                             *global(QStringLiteral("ProgramEntered")) = 1;
                             return;
                         }
                     }
                     restartIntoNewVersion();
                 });
        return;
    }
    restartIntoNewVersion();
}

// Quits only after swapAndStart() has reported success, so there is always a program running. On
// failure the present one stays, and the user is told.
void BrelvikPresenter::restartIntoNewVersion()
{
    const QString program = RunningProgram::filePath();
    ProgramSwapSystem &system = swapSystem ? *swapSystem : ProgramSwapSystem::real();
    if (ProgramSwap::swapAndStart(program, QStringList(), system)) {
        if (quitStep)
            quitStep();
        else
            QCoreApplication::quit();
        return;
    }
    *global(QStringLiteral("ProgramEntered")) = 1;
    showError(tr("Couldn't restart"),
              tr("The new version of The Brelvik could not be started.") + QStringLiteral("\n")
                  + tr("The Brelvik goes on with the version it runs."));
}

void BrelvikPresenter::onUpdateLatest()
{
    if (settingUp)
        return;
    *global(QStringLiteral("UpdateToLatest")) = globalCommand(QStringLiteral("UpdateLatest"))->isChecked();
}

// No update check is started from the program.
void BrelvikPresenter::onCheckForUpdates() { }

// Errors are counted for each host separately. If the limit were 3, the first three errors of a
// host would be shown and the fourth and later ones only logged, until onNetworkOk() removes the
// count after a success. Errors without a host share one count under the empty name, which
// onNetworkOk() does not reset.
void BrelvikPresenter::onNetworkError(const QString &error, const QString &host)
{
    const int count = networkErrorCounts.value(host, 0) + 1;
    networkErrorCounts.insert(host, count);
    if (count <= networkErrorLimit) {
        *global(QStringLiteral("Message")) = error;
        return;
    }
    Logger() << QStringLiteral("Suppressed repeated network error from %1 (x%2): %3")
                    .arg(host.isEmpty() ? QStringLiteral("?") : host, QString::number(count), error);
}

void BrelvikPresenter::onNetworkOk(const QString &host)
{
    if (!host.isEmpty())
        networkErrorCounts.remove(host);
}

void BrelvikPresenter::onLatestTranslations(const QByteArray &archive)
{
    if (archive.isEmpty())
        return;
    // The archive is opened by file name, so the bytes go through a temporary file. They are
    // flushed before the installation, because the file is opened a second time for reading. The
    // file is removed when it goes out of scope, which is after installTranslations() has
    // returned.
    QTemporaryFile file;
    if (!file.open() || file.write(archive) != archive.size() || !file.flush()) {
        Logger() << "Couldn't keep the received translations" << file.errorString();
        return;
    }
    installTranslations(file.fileName(),
                        global(QStringLiteral("Directory"))->toString() + QStringLiteral("/Translations/"));
}

// Extracts the accepted catalogues into the folder and has the translations scanned again. Entries
// that do not qualify are passed over. The date is stored and the message shown only if at least
// one catalogue was extracted, so an archive without any leaves the old date standing.
void BrelvikPresenter::installTranslations(const QString &zip, const QString &folder)
{
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        Logger() << "Couldn't create path: " << folder;
        return;
    }
    const ZipArchive archive(zip);
    if (!archive.isValid())
        return;
    int extracted = 0;
    for (const ZipArchive::Entry &entry : archive.entries()) {
        // Only plain catalogue files: no folders, links or names that lead elsewhere.
        if (!entry.isFile || entry.isSymLink || !ZipArchive::isPlainName(entry.name)
            || !isPlainPathComponent(entry.name) || !isTranslationCatalogue(entry.name))
            continue;
        QString error;
        // The first failure ends the installation. Catalogues extracted before it stay in the
        // folder, but neither the scan nor the storing of the date is reached. The size limit
        // applies to each catalogue by itself.
        if (!archive.extract(entry.name, joinPath(folder, entry.name), maxTranslationSize, &error)) {
            Logger() << "Couldn't extract" << entry.name << error;
            return;
        }
        ++extracted;
    }
    if (extracted == 0)
        return;
    Singleton<TranslationsManager>::instance()->scan();
    *global(QStringLiteral("Status")) = tr("New translations received");
    *global(QStringLiteral("TranslationsDate")) = qlonglong(latestTranslationsDate);
}

// The formula columns: new, open, save, save as and clearing.

namespace {

// These texts stand outside the class, so they are only marked for translation here, and tr()
// looks them up when a question is shown. The context named in the macro must be the class name,
// or tr() would not find them.
const char newNameHelp[] = QT_TRANSLATE_NOOP("BrelvikPresenter", "Up to 18 characters.");
const char runningNumberHelp[] =
    QT_TRANSLATE_NOOP("BrelvikPresenter", "A running number will be added automatically to the name.");

} // namespace

void BrelvikPresenter::refreshFormulasList()
{
    IFormulasService *store = formulasService();
    if (formulasModel && store)
        formulasModel->setFormulas(store->formulas());
}

// NewFromGOD records which way led to the new formula. onNewFileGOD() reads it to decide on a
// suggested name, and onNewFileCreated() reads it later to choose the page to show, then clears
// it. It has to be set before onNewFileGOD() is called.
void BrelvikPresenter::onNewFile()
{
    *global(QStringLiteral("NewFromGOD")) = false;
    onNewFileGOD();
}

void BrelvikPresenter::onNewFileOF()
{
    onNewFile();
}

void BrelvikPresenter::onNewFileFromGOD()
{
    *global(QStringLiteral("NewFromGOD")) = true;
    onNewFileGOD();
}

void BrelvikPresenter::newOnAdding(int answer)
{
    if (answer > 0)
        onNewFileGOD();
}

// Asks for the name of a new formula, which can only start in an empty column 1. A suggested name
// is trimmed and then cut to 18 characters, the length the help text allows.
void BrelvikPresenter::onNewFileGOD()
{
    if (!gridModel)
        return;
    if (!gridModel->formulaCode(1).isEmpty()) {
        showError(tr("CLEAR Column Formula '1' FIRST"),
                  tr("Column Formula '1' is not empty. Please clear first.") + QStringLiteral("\n")
                      + tr("(Cut-column or Clear Screen toolbar buttons)"));
        return;
    }
    QString defaultName;
    if (global(QStringLiteral("NewFromGOD"))->variant().toBool()) {
        // Until the wizard suggests a name the Value holds its own name,
        // which is no name to offer.
        const Value *suggested = global(QStringLiteral("GODSuggestedName"));
        if (suggested->toString() != suggested->objectName())
            defaultName = suggested->toString().trimmed().left(18);
    }
    getText(tr("New formula name"),
            tr("Please type the new formula name.") + QStringLiteral("\n\n") + tr(newNameHelp)
                + QStringLiteral("\n\n") + tr(runningNumberHelp) + QStringLiteral("\n\n"),
            defaultName, [this](const QVariant &answer) { createFormula(answer.toString()); });
}

// Creates the formula in the store first and then opens it in column 1, so a formula the store
// refuses never reaches the grid. The name is trimmed and put in capitals, and the code comes from
// the store's numbering where there is one. The typed name is checked before anything is touched:
// an empty one ends with a message in the status line.
void BrelvikPresenter::createFormula(const QString &typed)
{
    onFormulasModel(*global(QStringLiteral("FormulasModel")));
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        *global(QStringLiteral("Status")) = tr("Error: No name entered!");
        return;
    }
    IFormulasService *store = formulasService();
    if (!store || !gridModel) {
        showError(tr("Error"), tr("Couldn't save formula"));
        return;
    }
    // The running number comes from the store; a store of another kind
    // numbers the formula itself when it is saved.
    QString code;
    if (auto *numbering = dynamic_cast<KVFileFormulasService *>(store))
        code = numbering->nextCode(name).toUpper();
    Formula formula(name.toUpper(), code);
    // The new formula's memo (its heading and the private-notes marker) is
    // what the store keeps as the full memo.
    formula.Memo = QString(formula.header.Memo);
    try {
        QString problem;
        if (!store->saveFormula(formula, &problem)) {
            Logger() << "Couldn't create formula" << name << problem;
            showError(tr("Error"), withReason(tr("Couldn't save formula"), problem));
            return;
        }
        // Name and code are read back after saving, because the store may have set them. The undo
        // step and the messages have to name the formula as it was stored.
        const QString savedName = formula.Name;
        const QString savedCode = formula.Code;
        gridModel->undoStack()->push(new OpenFormulaFromDb(
            tr("Create formula %1 (%2)").arg(savedName, savedCode), gridModel, 1, savedCode, savedName));
        gridModel->openFormula(formula, 1);
        // Marks the column as not opened from the store, so onSaveFile() saves it without asking
        // whether an older formula may be overwritten.
        gridModel->setOpened(1, false);
        *global(QStringLiteral("Status"))
            = problem.isEmpty() ? tr("Created new formula %1").arg(savedName) : problem;
        gridModel->calculateParameters();
        gridModel->setModified(true);
        refreshFormulasList();
        *value(QStringLiteral("FormulaColumn")) = 1;
        *value(QStringLiteral("FormulaName")) = name;
        *value(QStringLiteral("FormulaId")) = savedCode;
    } catch (const std::exception &error) {
        Logger() << "Couldn't create formula" << name << error.what();
        showError(tr("Error"), tr("Couldn't save formula"));
    }
}

QString BrelvikPresenter::columnChoiceText() const
{
    QString text = (tr("Open in which Formula Column?") + QStringLiteral("\n") + tr("Enter '1' to '%1'")
                    + QStringLiteral("\n\n") + tr("Tip: 1 - NEW COMPOUNDS\n      2-%1 - OPEN COMPOUNDS")
                    + QStringLiteral("\n\n") + tr("Start a New Formula and copy quantity from 2-%1\n"));
    // The number of columns occurs several times in the text, so it is put in after the translated
    // pieces have been joined.
    text.replace(QStringLiteral("%1"), QString::number(FormulaGridModel::FormulaColumns));
    return text;
}

// Asks for a column and opens the chosen formula there. The first free column is suggested; if
// there is none, the slot ends with a warning. The user can type another column, so the answer is
// tested for its range and for being free before anything is pushed on the undo stack.
void BrelvikPresenter::onOpenFormula()
{
    if (!gridModel)
        return;
    const QString name = global(QStringLiteral("FormulaName"))->toString();
    const int c = gridModel->freeColumn();
    if (c < 0) {
        showError(tr("Warning!"),
                  tr("All formula columns is not empty") + QStringLiteral("\n") + tr("Please clear first"));
        return;
    }
    getInt(tr("Open formula: %1").arg(name), columnChoiceText(), c, 1, FormulaGridModel::FormulaColumns,
           [this, name](const QVariant &answer) {
               const int n = answer.toInt();
               if (n < 1 || n > FormulaGridModel::FormulaColumns)
                   return;
               if (!gridModel->isColumnFree(n)) {
                   showError(tr("Warning"), tr("Formula Column '%1' is not empty").arg(n)
                                                + QStringLiteral("\n") + tr("Please clear first"));
                   return;
               }
               const QString code = global(QStringLiteral("FormulaFile"))->toString();
               try {
                   // Read first: a formula that can't be read leaves no step on the undo stack.
                   if (IFormulasService *store = formulasService())
                       store->formulaData(code);
                   gridModel->undoStack()->push(new OpenFormulaFromDb(
                       tr("Open formula %1 in column %2").arg(name).arg(n), gridModel, n, code, name));
               } catch (const std::exception &error) {
                   showError(tr("Couldn't open formula"), QString::fromStdString(error.what()));
               }
           });
}

// Saves column 1 if it has a code and a total other than zero. A formula opened from the store
// would overwrite its older version, so that needs a confirmation. A new formula is saved without
// a question, and so is one already saved once since it was opened, because saveFile() clears the
// opened mark.
void BrelvikPresenter::onSaveFile()
{
    if (!gridModel)
        return;
    if (!gridModel->formulaCode(1).isEmpty() && gridModel->total(1) != 0) {
        if (gridModel->isOpened(1)) {
            const QString date = QLocale().toString(gridModel->formulaDate(1), QLocale::LongFormat);
            confirm(tr("Warning!"),
                    tr("Saving this formula will overwrite the old one with the same name and code (%1 : %2)")
                            .arg(gridModel->formulaName(1), gridModel->formulaCode(1))
                        + QStringLiteral("\n") + tr("that was last saved on :- %1").arg(date),
                    [this] { saveFile(); });
        } else {
            saveFile();
        }
        return;
    }
    showError(tr("Information Save Column Formula '1'"),
              tr("There is no Formula name in Column Formula '1' to Save!") + QStringLiteral("\n\n")
                  + tr("Note: For safety, only column Formula '1' can be changed and saved.")
                  + QStringLiteral("\n")
                  + tr("To start a formula click 'New Formula' (in the 'OPEN' window) or NEW icon on the "
                       "toolbar."));
}

// Saves and reports in one place for saveFile() and saveFileAs(). False means that nothing was
// stored and the user has seen why, so the callers just return. A missing store gives false
// without a message. The formula is passed by reference and may come back changed; the callers go
// on with that object, for instance with the name of the copy.
bool BrelvikPresenter::storeFormula(Formula &formula)
{
    IFormulasService *store = formulasService();
    if (!store)
        return false;
    try {
        QString problem;
        if (!store->saveFormula(formula, &problem)) {
            Logger() << "Couldn't save formula" << QString(formula.Code) << problem;
            showError(tr("Error"), withReason(tr("Couldn't save formula"), problem));
            return false;
        }
        // Saved, but a copy of it is missing: the status line says which.
        if (!problem.isEmpty())
            *global(QStringLiteral("Status")) = problem;
        return true;
    } catch (const std::exception &error) {
        Logger() << "Couldn't save formula" << QString(formula.Code) << error.what();
        showError(tr("Error"), tr("Couldn't save formula"));
        return false;
    }
}

void BrelvikPresenter::saveFile()
{
    if (!gridModel)
        return;
    // If column 1 is selected, the memo box may hold text that the grid does not have yet. It is
    // put into the grid before the formula is taken out, or the last typing would be missing from
    // what is saved.
    if (selectedColumn == 1)
        gridModel->setFormulaMemo(1, global(QStringLiteral("FormulaMemo"))->toString());
    Formula f = gridModel->formula(1);
    // Decided before saving, because the store may fill in the code and the Id. An empty code or a
    // negative Id marks a formula the store does not know yet, and only such a one makes the list
    // of formulas longer.
    const bool refresh = QString(f.Code).isEmpty() || qint64(f.Id) < 0;
    if (!storeFormula(f))
        return;
    formulaSaved = true;
    *global(QStringLiteral("Modified")) = false;
    if (refresh)
        refreshFormulasList();
    gridModel->setOpened(1, false);
    tryAddToRM(1);
}

void BrelvikPresenter::onMessage(const QString &message)
{
    // The message is recognised by its wording, so this sentence and the one that is sent must
    // stay the same, or the formula is no longer saved by itself.
    if (message.contains(QLatin1String(
            "This appears to be the best match to your request based on your current database")))
        saveFile();
}

// Only a column 1 with a code and a positive total can be copied. The old name is offered as a
// start, and it is also kept for the answer, because saveFileAs() writes it into the copy's memo
// as its origin.
void BrelvikPresenter::onSaveFileAs()
{
    if (!gridModel)
        return;
    const QString name = gridModel->formulaName(1);
    const QString code = gridModel->formulaCode(1);
    if (code.isEmpty() || !(gridModel->total(1) > 0)) {
        showError(tr("Information Save Column Formula '1'"),
                  tr("There is no Formula name in Column Formula '1' to Save!"));
        return;
    }
    getText(tr("Save %1 as").arg(name),
            tr("Please confirm a the new formula name.") + QStringLiteral("\n\n") + tr(newNameHelp)
                + QStringLiteral("\n\n") + tr(runningNumberHelp) + QStringLiteral("\n\n"),
            name, [this, name](const QVariant &answer) {
                saveFileAs(gridModel->formulaCode(1), name, answer.toString());
            });
}

void BrelvikPresenter::saveFileAs(const QString &code, const QString &fName, const QString &name)
{
    if (!gridModel)
        return;
    if (selectedColumn == 1)
        gridModel->setFormulaMemo(1, global(QStringLiteral("FormulaMemo"))->toString());
    const Formula original = gridModel->formula(1);

    // The copy records where it came from at the head of the private notes;
    // a memo without the marker gets that line at its end.
    QString memo = original.Memo;
    const QString origin =
        QStringLiteral("\n") + tr("Saved from") + QLatin1Char(' ') + fName + QStringLiteral(" (") + code
        + QStringLiteral(")\n");
    const QString marker = QString::fromUtf8(privateNotesMarker);
    const int at = memo.indexOf(marker);
    // The position behind the marker is its start plus its length. A memo of A, the marker and B
    // becomes A, the marker, the line "Saved from Rose (ABC12345)" and then B. Without the marker
    // indexOf() gives -1 and the line goes to the end.
    memo.insert(at >= 0 ? at + marker.size() : memo.size(), origin);

    // A header block of its own, so that the column's formula keeps its code
    // until the copy is stored.
    auto *lines = new FormulaData(memo);
    lines->lines = original.Data;
    Formular entry;
    entry.Price = double(original.Price);
    entry.Rating = int(original.Rating);
    entry.Artical = int(original.Artical);
    Formula copy(lines, entry);
    copy.Memo = memo;
    // An empty code and the Id -1 mark the copy as not stored yet, the same signs that saveFile()
    // looks for. With the code and Id of the original the store could not tell the two apart.
    copy.Code = QString();
    copy.Id = -1;
    copy.Name = name;

    // A copy the store did not take stays out of the grid: column 1 keeps the
    // formula it had.
    if (!storeFormula(copy))
        return;
    formulaSaved = true;
    *global(QStringLiteral("Modified")) = false;
    onFormulasModel(*global(QStringLiteral("FormulasModel")));
    refreshFormulasList();
    // Column 1 keeps its quantities and names the copy from now on; the
    // history records that, so that a replay saves into the copy too.
    gridModel->undoStack()->push(new SaveColumnAs(
        tr("Save %1 as %2").arg(fName, QString(copy.Name)), gridModel, 1, copy));
    tryAddToRM(1);
}

// Asks one of two questions. With unsaved changes in column 1 the user chooses whether to save
// before the grid is cleared; otherwise the clearing itself has to be confirmed.
void BrelvikPresenter::onClearScreen()
{
    if (!gridModel)
        return;
    if (gridModel->isModified() && !gridModel->formulaCode(1).isEmpty()) {
        askYesNo(tr("Save ?"), tr("Do you want to save changes\nto Column Formula '1' before clearing?"),
                 [this](const QVariant &answer) {
                     if (answer.toBool())
                         saveFile();
                     gridModel->clearAll();
                 });
        return;
    }
    confirm(tr("Are you sure?"), tr("Clear all formulas from screen?"), [this] { gridModel->clearAll(); });
}

void BrelvikPresenter::onCutColumn()
{
    if (!gridModel)
        return;
    if (selectedFormulaColumn == 1 && gridModel->isModified()) {
        askYesNo(tr("Save ?"), tr("Do you want to save changes\nto Column Formula '1' before clearing?"),
                 [this](const QVariant &answer) {
                     if (answer.toBool())
                         saveFile();
                     // The mark is taken away before the slot calls itself, so that the second
                     // pass skips this branch and reaches the confirmation below. After a "No" it
                     // would still be set, and the same question would come back.
                     gridModel->setModified(false);
                     onCutColumn();
                 });
        return;
    }
    const int column = selectedFormulaColumn;
    confirm(tr("Clear Formula Column?"),
            tr("Clear the column No %1 with:\n%2").arg(column).arg(gridModel->formulaName(column)),
            [this, column] { gridModel->deleteColumn(column); });
}

void BrelvikPresenter::onCutRow()
{
    if (!gridModel)
        return;
    const int row = selectedRow;
    const QString name = gridModel->index(row, FormulaGridModel::NameColumn).data().toString();
    confirm(tr("Remove Row / Line ?"), tr("Remove the Row / Line No %1 with:\n%2").arg(row + 1).arg(name),
            [this, row] { gridModel->deleteRow(gridModel->material(row)); });
}

// Selection and the current column's figures.

void BrelvikPresenter::onSelectedCell(Value value)
{
    const QVariant held = value.variant();
    onSelectedCell(held.canConvert<QModelIndex>() ? held.value<QModelIndex>() : QModelIndex());
}

// Makes the chosen cell's row and column current and brings the memo, the totals and the materials
// list into line. Without a valid cell the commands that need one are disabled, and the rest stays
// as it is. The typed filter is dropped, and its timer stopped after the text was cleared, so that
// a waiting filter cannot hide the material about to be selected in the list.
void BrelvikPresenter::onSelectedCell(const QModelIndex &index)
{
    if (!gridModel)
        return;
    if (!index.isValid()) {
        for (const char *name : { "CutRow", "CutColumn", "MixFromCurrent", "PrintFormulaMono" })
            command(QString::fromLatin1(name))->setEnabled(false);
        gridModel->updateCostExt(0);
        for (int n = 1; n <= FormulaGridModel::FormulaColumns; ++n) {
            globalCommand(QStringLiteral("CalculateTotal%1").arg(n))->setEnabled(false);
            globalCommand(QStringLiteral("OrderSample%1").arg(n))->setEnabled(false);
        }
        return;
    }
    *value(QStringLiteral("Material")) = QString();
    filterTimer.stop();
    setFilterPattern(QString());

    const int old = selectedColumn;
    // The memo box holds the memo of the column on display, which is not the
    // column left when that one holds no formula: the text goes back to the
    // column it belongs to, never into the empty column.
    const int shown = selectedFormulaColumn;
    // Take a move from column 2 to column 3, both with formulas. shown and old are 2, the memo
    // text goes back to column 2, and displayTotals() then moves selectedFormulaColumn on to 3. If
    // column 3 is empty, selectedFormulaColumn stays at 2, and so do the figures on display.
    selectedRow = index.row();
    selectedFormulaColumn = old;
    selectedColumn = index.column() - FormulaGridModel::FormulaColumnOffset;
    if (shown > 0 && shown <= gridModel->columnCount() && selectedColumn != old)
        gridModel->setFormulaMemo(shown, global(QStringLiteral("FormulaMemo"))->toString());

    // Has to come after the memo was put back: it overwrites FormulaMemo with the memo of the
    // column now on display, and text not yet stored would be lost.
    displayTotals();

    Value *currentColumn = global(QStringLiteral("CurrentFColumn"));
    // Published only when the column really changes and holds a formula, so moving up and down
    // within a column does not announce it again.
    if (selectedColumn != currentColumn->variant().toInt() && selectedColumn >= 1
        && selectedColumn <= FormulaGridModel::FormulaColumns && !gridModel->formulaCode(selectedColumn).isEmpty()) {
        *currentColumn = selectedColumn;
        gridModel->updateCostExt(selectedColumn);
    }

    const RawMaterial material = gridModel->material(selectedRow);
    currentMaterialHolder.set(material);

    if (materialsModel && materialsProxy) {
        // If the proxy hides the material, mapFromSource() gives an invalid index and the model's
        // own index is published instead. onSelectedMaterial() turns that one away, because it
        // belongs to another model than the proxy.
        const QModelIndex listIndex = materialsModel->indexOfId(int(qint64(material.Id)));
        const QModelIndex proxyIndex = materialsProxy->mapFromSource(listIndex);
        *value(QStringLiteral("SelectedMaterial")) =
            QVariant::fromValue(proxyIndex.isValid() ? proxyIndex : listIndex);
    }
    command(QStringLiteral("CutRow"))->setEnabled(true);
    *global(QStringLiteral("CurrentFMaterial")) = int(qint64(material.Id));
}

// Works out the figures for the column on display and sets the commands to match. It hangs on
// signals of the grid, the undo stack and the units and is also called directly, so it must be
// able to run at any time and to be repeated. A selected column takes over the display only if it
// holds a formula; an empty one leaves the previous column's figures. A column out of range, such
// as the -1 at the start, empties the figures and disables their commands.
void BrelvikPresenter::displayTotals()
{
    if (!gridModel)
        return;
    const int columns = FormulaGridModel::FormulaColumns;
    if (selectedColumn >= 1 && selectedColumn <= columns && !gridModel->formulaCode(selectedColumn).isEmpty())
        selectedFormulaColumn = selectedColumn;
    const int c = selectedFormulaColumn;
    Currency *currency = Singleton<Currency>::instance();
    const QString unit = Singleton<MeasureUnits>::instance()->displayedAbbreviation();
    const double priceFactor = global(QStringLiteral("PriceFactor"))->variant().toDouble();

    if (c < 1 || c > columns) {
        for (const char *name : { "FormulaName", "FormulaColumn", "FormulaId" })
            *value(QString::fromLatin1(name)) = QString();
        for (const char *name : { "MemoTitle", "FormulaMemo", "TotalQ", "MaterialsCount", "TotalPrice",
                                  "MemoDescription", "MemoSuggestedP", "MemoSuggestedF" })
            *global(QString::fromLatin1(name)) = QString();
        for (const char *name : { "CutColumn", "Edit", "MixFromCurrent", "CalculateTotal", "RoundOff",
                                  "RoundOffDecimal", "PrintFormulaMono" })
            command(QString::fromLatin1(name))->setEnabled(false);
    } else {
        const QString code = gridModel->formulaCode(c);
        const QString name = gridModel->formulaName(c);
        const double total = gridModel->total(c);
        // A code alone is not enough: a formula just created has one but may have no rows, and
        // then there is nothing to edit, calculate or print.
        const bool filled = !code.isEmpty() && gridModel->rowCount() > 0;
        *value(QStringLiteral("FormulaColumn")) = c;
        *value(QStringLiteral("FormulaId")) = code;
        *value(QStringLiteral("FormulaName")) = name;
        command(QStringLiteral("CutColumn"))->setEnabled(!code.isEmpty());
        command(QStringLiteral("Edit"))->setEnabled(filled);
        command(QStringLiteral("CalculateTotal"))->setEnabled(filled && total > 0);
        command(QStringLiteral("PrintFormulaMono"))->setEnabled(filled && total > 0);
        // Rounding is offered for column 1 only, the column in which a formula can be changed and
        // saved.
        command(QStringLiteral("RoundOff"))->setEnabled(filled && total > 0 && c == 1);
        command(QStringLiteral("RoundOffDecimal"))->setEnabled(filled && total > 0 && c == 1);

        *global(QStringLiteral("MemoTitle")) = name + QStringLiteral(": ") + code;
        *global(QStringLiteral("FormulaMemo")) = gridModel->formulaMemo(c);
        *global(QStringLiteral("TotalQ")) = QString::number(total, 'f', 4);
        // Without materials the price per unit is not asked for, and a plain 0 is shown behind the
        // currency sign.
        const int count = gridModel->materialsCount(c);
        *global(QStringLiteral("MaterialsCount")) = count;
        const QString perUnit = QStringLiteral("/%1").arg(unit);
        if (count != 0)
            *global(QStringLiteral("TotalPrice")) =
                currency->displayedSign()
                // The grid figures its price per stored unit from the prices it
                // shows, which are in the shown currency already: only the unit
                // is turned into the shown one.
                + QString::number(Singleton<MeasureUnits>::instance()->toStored(gridModel->pricePerUnit(c))
                                      * priceFactor,
                                  'f', 4)
                + perUnit;
        else
            *global(QStringLiteral("TotalPrice")) = currency->displayedSign() + QStringLiteral("0") + perUnit;
        command(QStringLiteral("MixFromCurrent"))->setEnabled(total > 0 && c != 1);

        const Formula formula = gridModel->formula(c);
        *global(QStringLiteral("MemoDescription")) = odourSummaryText(describeFormulaOdour(formula));
        *global(QStringLiteral("MemoSuggestedP")) = suitableApplicationsText(formula, perfumeKind);
        *global(QStringLiteral("MemoSuggestedF")) = suitableApplicationsText(formula, flavourKind);
        gridModel->updateCostExt(selectedColumn);
        if (command(QStringLiteral("OdosetSorting"))->isChecked()) {
            command(QStringLiteral("CostSorting"))->setChecked(true);
            command(QStringLiteral("OdosetSorting"))->setChecked(true);
        }
        command(QStringLiteral("AddFormulasRM"))->setEnabled(true);
    }

    // The price is worked out again here so that it follows a new factor or unit without the whole
    // panel being rebuilt. The first half of the line is the one updateCurrentRMInfo() kept.
    if (currentMaterial.isValid())
        *global(QStringLiteral("MBILevels")) =
            useLevelsText + tr("Price: ") + currency->displayedSign() + QLatin1Char(' ')
            + QString::number(currency->toDisplayedPrice(currentMaterial.ArtPrice) * priceFactor, 'g', 6)
            + QStringLiteral(" / ") + unit;

    // Starts at 2, because no MixFrom1 exists. A column without a formula has nothing to mix.
    for (int n = 2; n <= columns; ++n)
        globalCommand(QStringLiteral("MixFrom%1").arg(n))->setEnabled(!gridModel->formulaCode(n).isEmpty());
}

// Stores a memo typed by the user in the column on display. FormulaMemo changes not only by typing
// but also when displayTotals() publishes a column's memo. The comparison recognises that case,
// since the text equals what the grid already holds, and so merely looking at a formula does not
// mark it as modified. Without a column on display, or with an empty one, the text is not stored.
void BrelvikPresenter::keepMemoInColumn(const QString &memo)
{
    const int c = selectedFormulaColumn;
    if (!gridModel || c < 1 || c > FormulaGridModel::FormulaColumns || gridModel->formulaCode(c).isEmpty())
        return;
    // The memo box hands back what it shows with its own line ends and
    // spaces; that is the memo of the column, not an edit of it.
    const auto shownAs = [](QString text) {
        // The pair has to be replaced before the single carriage return, or one line end would
        // turn into two. After that a memo stored with CR LF and the same memo handed back with
        // plain line feeds compare as equal.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (const QChar end : { QChar(QLatin1Char('\r')), QChar(QChar::ParagraphSeparator),
                                 QChar(QChar::LineSeparator) })
            text.replace(end, QLatin1Char('\n'));
        text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
        return text;
    };
    if (shownAs(gridModel->formulaMemo(c)) == shownAs(memo))
        return;
    gridModel->setFormulaMemo(c, memo);
    // The working formula is saved from column 1: a memo typed there is
    // work that Exit and Clear Screen offer to save.
    if (c == 1)
        gridModel->setModified(true);
}

// Selects the first row of the column just opened. Column 1 is the one that can be saved, so only
// it enables the save commands and its own numbered commands.
void BrelvikPresenter::onFormulaOpened(int column)
{
    if (!gridModel)
        return;
    *value(QStringLiteral("SelectedCell")) =
        QVariant::fromValue(gridModel->index(0, column + FormulaGridModel::FormulaColumnOffset));
    if (column != 1)
        return;
    command(QStringLiteral("SaveFile"))->setEnabled(true);
    command(QStringLiteral("SaveFileAs"))->setEnabled(true);
    for (const char *name : { "CalculateTotal1", "OrderSample1", "PdfFormulaMono1", "ExportFormulaKVO1",
                              "ExportFormulaCSV1", "PrintFormulaMono1" })
        globalCommand(QString::fromLatin1(name))->setEnabled(true);
}

// Both column numbers are set before displayTotals(), which would otherwise show the column that
// was selected earlier. The mark for the wizard is cleared as soon as it has been read, so that
// the next formula started in the ordinary way leads to the memo page.
void BrelvikPresenter::onNewFileCreated()
{
    selectedColumn = 1;
    selectedFormulaColumn = 1;
    *global(QStringLiteral("CurrentFColumn")) = 1;
    displayTotals();
    Value *fromWizard = global(QStringLiteral("NewFromGOD"));
    if (fromWizard->variant().toBool()) {
        *fromWizard = false;
        globalCommand(QStringLiteral("ShowGOD"))->execute();
    } else {
        globalCommand(QStringLiteral("ShowMemo"))->execute();
    }
}

// The compounded material of a saved formula.

void BrelvikPresenter::tryAddToRM()
{
    tryAddToRM(1);
}

// The material of a formula is named after it: name, blank, code, as in ROSE ABC12345. If it
// exists already it is refreshed without a question; only the first one needs the user's consent.
void BrelvikPresenter::tryAddToRM(int column)
{
    IRMService *store = rmService();
    if (!gridModel || !store)
        return;
    const Formula f = gridModel->formula(column);
    const QString name = QString(f.Name) + QLatin1Char(' ') + QString(f.Code);
    if (store->materialByName(name, false).isValid()) {
        createRMFromFormula(column);
        return;
    }
    confirm(tr("Raw material from formula creation"),
            tr("Do you want to create a new raw material from this formula?"),
            [this, column] { createRMFromFormula(column); });
}

// Builds a material that stands for the whole formula, with its odour, its averages, its uses and
// its cost, and stores it under the formula's name and code. Without a store or a grid it does
// nothing. It is called after a save by way of tryAddToRM() and directly by print(), so it has to
// cope with both a new and an existing material.
void BrelvikPresenter::createRMFromFormula(int column)
{
    IRMService *store = rmService();
    if (!gridModel || !store)
        return;
    const Formula f = gridModel->formula(column);
    const QString code = f.Code;
    const QString name = QString(f.Name) + QLatin1Char(' ') + code;
    const FormulaOdour odour = describeFormulaOdour(f);
    const QString description = QStringLiteral("<Odour=>") + tr("Heart notes: ") + odour.heartNotes
                                + QStringLiteral("\n") + tr("Top notes: ") + odour.topNotes
                                + QStringLiteral("\n") + tr("Base notes: ") + odour.baseNotes
                                + QStringLiteral("\n");
    const FormulaTotals totals = formulaTotals(f);
    QVector<QString> perfumeRemarks(21), flavourRemarks(21);
    QVector<int> perfumeScores(21), flavourScores(21);
    formulaApplicationScores(f, perfumeKind, perfumeRemarks, perfumeScores);
    formulaApplicationScores(f, flavourKind, flavourRemarks, flavourScores);
    const RawMaterial existing = store->materialByName(name, false);
    const double amount = f.totalAmount();
    // A formula that costs 50 for an amount of 200 comes to 0.25 per unit. An empty formula has
    // the amount 0 and would divide by zero, so its cost is taken as 0.
    const double averageCost = amount != 0 ? formulaCost(f) / amount : 0.0;
    // The builder takes the price of a millionth of the stored unit and scales
    // it up; the material is to cost what its formula costs per stored unit.
    const double builderPrice = averageCost / 1000000.0;

    RawMaterial m = RawMaterial::fromFormula(name, code, name, description, totals.averageImpact,
                                             totals.averageLife, formulaOdourProfile(f), builderPrice,
                                             perfumeRemarks, perfumeScores, flavourRemarks, flavourScores,
                                             existing);
    m.Private = true;
    m.Suppliers = global(QStringLiteral("User"))->toString();
    m.PerfumeUses = suitableApplicationsText(f, perfumeKind);
    m.FlavourUses = suitableApplicationsText(f, flavourKind);

    // Looked up by the name the finished material bears. If it is there, the new material takes
    // over its Id and Position, so that replaceMaterial() hits the same entry. Otherwise it is
    // saved as new, and the list gets it only after the store has accepted it.
    const RawMaterial &stored = store->materialByName(QString(m.Name), false);
    if (stored.isValid()) {
        m.Id = qint64(stored.Id);
        m.Position = qint64(stored.Position);
        store->replaceMaterial(m);
    } else if (store->saveMaterial(m, true) && materialsModel) {
        materialsModel->appendMaterial(m);
    }
}
