/*
 * Sets up the program's start state in the global repositories and keeps it connected afterwards.
 * Paths are registered as named Values first, because the stores and AI services read them by name
 * when they are created. From then on changes travel through Qt connections: a path Value calls a
 * setter of its store, and an AI setting rebuilds the description service, which writes
 * AIConfigured and so updates the wizard flags. The only state kept here is the maker of the
 * credential store, guarded by a mutex. A separate start-up step clears leftovers of interrupted
 * saves.
 */
#include "BrelvikBuilder.h"

#include "AIApiKey.h"
#include "AIServicePointers.h"
#include "AISettingsValues.h"
#include "AIWizardState.h"
#include "ActiveSynthesis.h"
#include "CloudConsentGate.h"
#include "CommandRepository.h"
#include "Config.h"
#include "FileUtils.h"
#include "IniValueCheck.h"
#include "KVFileDatabase.h"
#include "KVFileFormatsService.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "LocalModel.h"
#include "Logger.h"
#include "RunningProgram.h"
#include "MaterialTextTables.h"
#include "NullDescriptionToTarget.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

// A function-local static is made on first use, so a caller that runs during static initialisation
// still finds a constructed mutex.
QMutex &seamMutex()
{
    static QMutex mutex;
    return mutex;
}

// Holds an empty function until a maker is set. It hands out a reference to shared state, so
// callers hold seamMutex() while they read or assign it.
BrelvikBuilder::CredentialStoreMaker &credentialStoreMaker()
{
    static BrelvikBuilder::CredentialStoreMaker maker;
    return maker;
}

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Copies the text as it is at the moment of the call. A path put together from it does not follow
// later changes of its parts, which is why the order of the define() calls matters.
QString text(const char *name)
{
    return global(QString::fromLatin1(name))->toString();
}

// Registers `name`, or gives an already registered Value its new start
// value (nothing is connected to it yet).
void define(const char *name, const QVariant &value)
{
    const QString key = QString::fromLatin1(name);
    // Keeps the same Value object when a name is defined twice, as happens to RecoveryDir and
    // ArchiveDir outside portable mode, so pointers to it stay valid.
    if (Value *existing = Singleton<ValueRepository>::instance()->find(key))
        existing->setValue(value);
    else
        registerValue(key, value);
}

// The global Commands, each reached by forms and presenters through its name.
const char *const commandNames[] = {
    // Formula columns
    "NewFile", "NewFileOF", "NewFileFromGOD", "OpenFormula", "ClearScreen", "ShowMemo",
    "QuickStart", "ShowGOD",
    // Grid sorting
    "SortPrice", "SortCostExt", "SortOdosets", "SortName", "SortFormula1", "SortFormula2",
    "SortFormula3", "SortFormula4", "SortFormula5", "SortFormula6", "SortFormula7",
    "SortFormula8", "SortFormula9", "SortFormula10",
    // Formula browser
    "ClearFormulaFilters", "HighlightMemo", "FormulaScroll", "FormulasDeepSearch",
    "ExportFormula", "SetFormulaFilters",
    // Materials lists
    "MaterialsFilter", "LoadAll", "LoadSimilar", "LoadStock", "LoadFound", "Scroll2Selected",
    // Material information
    "MaterialInfoFormatted", "ViewRMInBrowser", "RMLinkKV", "RMLinkPDF", "AnchorSyn",
    "AnchorOdour", "AnchorClass", "AnchorPerf", "AnchorFlav", "AnchorSafe", "AnchorStab",
    "AnchorRegul", "AnchorNotes", "HighlightRmInfo", "FlavourPerf", "PerfumePerf",
    // Service area
    "ServiceArea", "ServiceRestoreMaterialFilter", "RSelectAll", "ShowProgress",
    // Database
    "ImportDB", "UpdateDB", "UpdateMaterials", "CurrentDBClosed", "CheckPictures",
    // Program
    "Restart", "UpdateLatest",
    // Units and currency
    "SetCurrencySign", "SetWeightUnits", "UpdateMU",
    // Orders and tests
    "ShippingDetails", "SaveTestResult",
};

// Connects the text change of the Value `name` to `setter` of `receiver`.
template<class Receiver, class Argument>
void wirePath(const char *name, Receiver *receiver, void (Receiver::*setter)(Argument))
{
    // qOverload picks the text signal among the overloads of valueChanged. With the receiver as
    // context, Qt drops the connection when the receiver is destroyed. The connection passes on
    // later changes only; the present value has to be handed over separately.
    QObject::connect(global(QString::fromLatin1(name)),
                     qOverload<const QString &>(&Value::valueChanged), receiver, setter);
}

} // namespace

BrelvikBuilder *BrelvikBuilder::instance()
{
    return Singleton<BrelvikBuilder>::instance();
}

QString BrelvikBuilder::programFolder()
{
    return RunningProgram::folder();
}

void BrelvikBuilder::setProgramFolder(const QString &folder)
{
    RunningProgram::setFolder(folder);
}

QString BrelvikBuilder::sharedFolder(const QString &programFolder)
{
    // cleanPath resolves the ".." in the text alone, without looking at the disk: "/opt/x/bin"
    // with "../share/brelvik" gives "/opt/x/share/brelvik".
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/")
                                              + QStringLiteral(BRELVIK_SHARED_FROM_PROGRAM));
    // A missing path and a plain file both fail isDir(), and both fall back to the program folder.
    return QFileInfo(installed).isDir() ? installed : programFolder;
}

// Has to be called before createServices(), which reads the maker once; a later call does not
// replace a store already installed. An empty maker brings back the platform's store.
void BrelvikBuilder::setCredentialStoreMaker(CredentialStoreMaker maker)
{
    QMutexLocker lock(&seamMutex());
    credentialStoreMaker() = std::move(maker);
}

BrelvikBuilder::BrelvikBuilder()
    : Constructor(nullptr)
{
}

// Works from the independent Values to the derived ones, since each define() reads its parts
// immediately. Moving a step above the one that defines its parts would build paths from the wrong
// text.
void BrelvikBuilder::createValues()
{
    // 1. Everything that depends on nothing else.
    for (const CatalogueValue &entry : fixedValueCatalogue())
        registerValue(QString::fromLatin1(entry.name), entry.startValue());

    const QString home = QDir::homePath();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString programDir = programFolder();

    // 2. The built-in data directory; the stored one is read below.
    define("Directory", home + QStringLiteral("/.Brelvik/"));

    // 3.
    define("UsrName", QStringLiteral("USR1"));
    define("ArchiveDirName", QStringLiteral("Archive/"));
    define("RecoveryDirName", QStringLiteral("Recovery/"));
    define("RecoveryDir", text("Directory") + text("RecoveryDirName"));
    define("ArchiveDir", text("Directory") + text("ArchiveDirName"));

    // 4.
    define("UserDirName", QStringLiteral("User/"));
    define("FormulasDirName", QStringLiteral("FORMULAS/"));
    define("FormulasFileSuffix", QStringLiteral("FORM.DAT"));
    define("SettingsFileSuffix", QStringLiteral("SFX.DAT"));
    // With the start values this is "USR1" + "SFX.DAT", so "USR1SFX.DAT"; FormulasFileName becomes
    // "USR1FORM.DAT" in the same way.
    define("SettingsFileName", text("UsrName") + text("SettingsFileSuffix"));
    define("CurrencySettingsFileName", QStringLiteral("CurrencySettings.ini"));
    define("MeasureUnitsFileName", QStringLiteral("MeasureUnits.ini"));
    define("ModifiedMaterialsFileName", QStringLiteral("ModifiedMaterials.ini"));
    define("FormulasFileName", text("UsrName") + text("FormulasFileSuffix"));

    // 5. The database folder below the built-in data directory; the data
    // directory layout re-derives these from the final one.
    const QString database = text("Directory") + text("UserDirName") + text("UsrName") + "/";
    // Here `database` is "<home>/.Brelvik/User/USR1/", so the settings file starts as
    // "<home>/.Brelvik/User/USR1/USR1SFX.DAT".
    define("SettingsFile", database + text("SettingsFileName"));
    define("FormulasFile", database + text("FormulasFileName"));
    define("FormulasDir", database + text("FormulasDirName"));
    define("FormatsFileName", QStringLiteral("FormatDB.DAT"));
    define("FormatsFile", text("Directory") + text("FormatsFileName"));
    define("MaterialsFileSuffix", QStringLiteral(".DAT"));
    define("MaterialsFileName", text("UsrName") + text("MaterialsFileSuffix"));
    define("MaterialsFile", database + text("MaterialsFileName"));
    define("UpdateDbSettingsFileName", QStringLiteral("UpdateOptions.ini"));
    define("UpdateDbSettingsFile", database + text("UpdateDbSettingsFileName"));

    // 6. Portable mode.
    const QString programIni = programDir + QStringLiteral("/brelvik.ini");
    // The && opens the INI file only once the check has accepted it. A refused file and a missing
    // Portable key both give false, which selects the stored data directory.
    const bool portable = IniValueCheck::fileIsSafe(programIni)
        && QSettings(programIni, QSettings::IniFormat)
               .value(QStringLiteral("Portable"), false)
               .toBool();
    // Also read by DirectoriesPresenter, which takes the data directory as the base of the
    // recovery and archive folders when this is true and the documents folder otherwise.
    define("Portable", portable);

    // 7.
    const QString docDir = docs + QStringLiteral("/Brelvik/");
    define("DocDir", docDir);

    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    const QString userDir = text("UserDirName");
    const QString usr = text("UsrName");
    if (portable) {
        // 8. Everything in the program folder, the settings in its INI file.
        const QString p = programDir + QStringLiteral("/");
        // The INI file has to be chosen before createServices() binds the AI settings to this
        // config.
        config->setIniPath(p + QStringLiteral("brelvik.ini"));
        config->setUseIni(true);
        *global(QStringLiteral("Directory")) = p;
        Logger::setLogFile(p + QStringLiteral("Brelvik.log"));
        define("FormatsDirectory", p + QStringLiteral("Formats/"));
        // Both stock Values name the same folder here; the other branch splits them between the
        // data directory and the documents folder.
        define("StockDir", p + QStringLiteral("Stock/"));
        define("StockDocDir", p + QStringLiteral("Stock/"));
        define("SharedDir", p);
        define("LastSaveDirectory", p);
        define("LastImportDirectory", p);
        define("MeasureUnitsFile", p + QStringLiteral("MeasureUnits.ini"));
        define("CurrencySettingsFile", p + QStringLiteral("CurrencySettings.ini"));
        define("ModifiedMaterialsFile", p + QStringLiteral("ModifiedMaterials.ini"));
        define("BackupsDirectory", p + QStringLiteral("Backups/"));
        define("BackupsIniFile", joinPath(p + userDir, usr) + QStringLiteral("/BACKUPS.DAT"));
    } else {
        // 9. The stored data directory, documents below the user's documents.
        const QString d = config->settings()
                              ->value(QStringLiteral("Directory"), home + QStringLiteral("/.Brelvik/"))
                              .toString();
        *global(QStringLiteral("Directory")) = d;
        // On a first run the data directory does not exist yet; the log file
        // in it is opened now, before the data directory is seeded.
        QDir().mkpath(d);
        Logger::setLogFile(d + QStringLiteral("Brelvik.log"));
        define("FormatsDirectory", docDir + QStringLiteral("Formats/"));
        // The shipped data may lie outside the program folder in this mode, so it is looked up
        // instead of being taken as the program folder itself.
        define("SharedDir", sharedFolder(programDir));
        define("StockDir", joinPath(d, QStringLiteral("Stock/")));
        // Replaces the value from step 3 and adds the database name, giving for example
        // "<documents>/Brelvik/Recovery/USR1/", so that databases do not share recovery files.
        define("RecoveryDir", docDir + text("RecoveryDirName") + usr + "/");
        define("ArchiveDir", docDir + text("ArchiveDirName"));
        define("LastSaveDirectory", docDir);
        define("LastImportDirectory", docDir);
        define("StockDocDir", docDir + QStringLiteral("Stock"));
        define("MeasureUnitsFile", d + QStringLiteral("MeasureUnits.ini"));
        define("CurrencySettingsFile", d + QStringLiteral("CurrencySettings.ini"));
        define("ModifiedMaterialsFile", d + QStringLiteral("ModifiedMaterials.ini"));
        define("BackupsDirectory", joinPath(d, QStringLiteral("Backups/")));
        define("BackupsIniFile",
               joinPath(joinPath(d, userDir), usr) + QStringLiteral("/BACKUPS.DAT"));
    }

    // 10.
    define("HtmlDir", text("SharedDir") + QStringLiteral("/html"));
    define("PicDir", text("SharedDir") + QStringLiteral("/pic"));
}

// Turns the name table into Commands; a name that is not in the table gets no Command here, so a
// new one starts with an entry there.
void BrelvikBuilder::createCommands()
{
    CommandRepository *commands = Singleton<CommandRepository>::instance();
    for (const char *name : commandNames) {
        const QString key = QString::fromLatin1(name);
        commands->insert(key, new Command(key));
    }
}

// Needs the Values of createValues(), whose paths go into the constructors below. The stores are
// kept in local pointers as well as behind the service pointers, because the wiring at the end
// needs their concrete types.
void BrelvikBuilder::createServices()
{
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();

    // 1. to 4. The four stores behind the process-wide service pointers. The
    // materials store starts with fixed names; the wiring below gives it the
    // real paths.
    auto *kv = new KVFileDatabase(config->wizardIniPath(), text("StockDir"),
                                  text("MeasureUnitsFile"), text("CurrencySettingsFile"));
    setKvDatabase(kv);
    auto *materials = new KVFileRMService(QStringLiteral("ModifiedMaterials.ini"),
                                          QStringLiteral("USR1.DAT"), QStringLiteral("Backups"),
                                          QStringLiteral("BACKUP.DAT"),
                                          QStringLiteral("UpdateOptions.ini"));
    setRmService(materials);
    auto *formulas = new KVFileFormulasService(text("FormulasDir"), text("FormulasFile"));
    setFormulasService(formulas);
    auto *formats = new KVFileFormatsService(text("FormatsDirectory"), text("FormatsFile"));
    setFormatsService(formats);

    // 5., 6. The synthesis engine the settings choose, and the budget flag.
    installSynthesisEngine();

    // 7.
    setDescriptionToTarget(std::make_unique<NullDescriptionToTarget>());

    // 8. The AI settings. The key is the exception: it lives in the
    // credential store only, never in the settings.
    config->bind(global(QStringLiteral("AIProvider")), QStringLiteral("anthropic"));
    config->bind(global(QStringLiteral("AIPreset")), QStringLiteral("Anthropic"));
    config->bind(global(QStringLiteral("AIBaseUrl")), defaultAIBaseUrl());
    config->bind(global(QStringLiteral("AIModel")), QStringLiteral("claude-opus-4-7"));
    {
        // The maker is copied under the lock and called after the lock is released. QMutex is not
        // recursive, so a maker that called setCredentialStoreMaker() would otherwise block
        // itself, and a slow one would hold up other callers.
        CredentialStoreMaker maker;
        {
            QMutexLocker lock(&seamMutex());
            maker = credentialStoreMaker();
        }
        // Calling an empty std::function throws, so it is tested first and the platform's store
        // takes its place.
        AIApiKey::installAtStartup(maker ? maker() : AIApiKey::createPlatformStore());
    }
    config->bind(global(QStringLiteral("AIClaudeCodePath")), QStringLiteral("claude"));
    config->bind(global(QStringLiteral("AIIncludeUserBRV")), false);
    config->bind(global(QStringLiteral("AIShowCloudConsent")), true);
    // The pair a standing cloud consent was given for, kept with the consent.
    config->bind(global(QStringLiteral("AICloudConsentScope")), QString());
    listLocalModels(localModelList(), localModelsDirectory());

    // 9. to 11. The description service follows the six connection settings.
    updateAIFieldVisibility(text("AIProvider"), text("AIBaseUrl"));
    // Comes after the settings are bound and the key is installed, so the first service is built
    // from them. The connections follow only now; made earlier, they could start a rebuild for
    // each setting being loaded.
    rebuildDescriptionToTarget();
    // AIPreset is bound above but is not in this list, so changing it does not by itself rebuild
    // the service.
    for (const char *name : { "AIProvider", "AIBaseUrl", "AIModel", "AIApiKey",
                              "AIClaudeCodePath", "AIIncludeUserBRV" }) {
        Value *setting = global(QString::fromLatin1(name));
        // The overload carrying the Value itself serves the text settings and the boolean
        // AIIncludeUserBRV with one connection.
        QObject::connect(setting, qOverload<const Value &>(&Value::valueChanged), setting,
                         [] { rebuildDescriptionToTarget(); });
    }

    // 12.
    setCloudConsentGate(std::make_unique<CloudConsent::Gate>());

    // 13.
    Value *baseUrl = global(QStringLiteral("AIBaseUrl"));
    // The provider is read when the address changes, not captured now, so the fields are judged by
    // the current pair.
    QObject::connect(baseUrl, qOverload<const QString &>(&Value::valueChanged), baseUrl,
                     [](const QString &address) {
                         updateAIFieldVisibility(text("AIProvider"), address);
                     });

    // 14.
    updateAIWizardState();
    Value *useAI = global(QStringLiteral("UseAIDescribe"));
    QObject::connect(useAI, qOverload<bool>(&Value::valueChanged), useAI,
                     [] { updateAIWizardState(); });
    Value *brief = global(QStringLiteral("AIBrief"));
    QObject::connect(brief, qOverload<const QString &>(&Value::valueChanged), brief,
                     [] { updateAIWizardState(); });
    Value *configured = global(QStringLiteral("AIConfigured"));
    // Closes the chain from the settings to the wizard: a rebuild writes AIConfigured, which runs
    // the update. If the service is lost while UseAIDescribe is on, the update switches that off,
    // and this change runs it once more to show the manual options.
    QObject::connect(configured, qOverload<bool>(&Value::valueChanged), configured,
                     [] { updateAIWizardState(); });

    // 15.
    materials->setUpdateSettingsIni(text("UpdateDbSettingsFile"));

    // 16. Later changes of the path Values reach the services.
    wirePath("StockDir", kv, &KVFileDatabase::setStockDir);
    // The constructor already received the start values of FormulasDir and FormulasFile, so only
    // their later changes need to be connected.
    wirePath("FormulasDir", formulas, &KVFileFormulasService::setFormulasDir);
    wirePath("FormulasFile", formulas, &KVFileFormulasService::setFormulasFile);
    wirePath("FormatsDirectory", formats, &KVFileFormatsService::setFormatsDir);
    wirePath("FormatsFile", formats, &KVFileFormatsService::setFormatsFile);
    wirePath("MeasureUnitsFile", kv, &KVFileDatabase::setMeasureUnitsFile);
    wirePath("CurrencySettingsFile", kv, &KVFileDatabase::setCurrencyFile);
    wirePath("UpdateDbSettingsFile", materials, &KVFileRMService::setUpdateSettingsIni);
    // The formats service keeps its own folder: it gets no Directory.
    wirePath("Directory", kv, &KVFileDatabase::setDirectory);
    // The constructors were not given Directory, and connecting passes on nothing by itself, so
    // each of the three stores gets the current value in a direct call.
    kv->setDirectory(text("Directory"));
    wirePath("Directory", materials, &KVFileRMService::setDirectory);
    materials->setDirectory(text("Directory"));
    wirePath("Directory", formulas, &KVFileFormulasService::setDirectory);
    formulas->setDirectory(text("Directory"));
    // From here to the end of the list no first value is handed over. These paths reach the stores
    // when their Values next announce a text, as when DirectoriesPresenter::onDirectory() writes
    // them.
    wirePath("ArchiveDir", formulas, &KVFileFormulasService::setArchiveDir);
    wirePath("RecoveryDir", formulas, &KVFileFormulasService::setRecoveryDir);
    wirePath("BackupsDirectory", materials, &KVFileRMService::setBackupsDir);
    wirePath("BackupsIniFile", materials, &KVFileRMService::setBackupsFile);
    wirePath("ModifiedMaterialsFile", materials, &KVFileRMService::setModifiedMaterialsFile);
    wirePath("MaterialsFile", materials, &KVFileRMService::setMaterialsFile);
    wirePath("UsrName", materials, &KVFileRMService::onUsr);

    // 17. From whichever thread the store loads on.
    QObject::connect(materials, &KVFileRMService::progress, global(QStringLiteral("MaterialsProgress")),
                     &Value::setDoubleValue);

    // 18.
    fillMaterialTextTables();
}

int BrelvikBuilder::removeLeftoverSaves()
{
    // A call at 12:00:00 sets the limit at 11:59:00, so a file that another instance is just
    // writing is left alone.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    // Some of these folders normally lie inside others, such as FormulasDir below Directory. Each
    // is still listed, because each is a Value of its own and may point elsewhere.
    QStringList folders;
    for (const char *name : { "Directory", "DocDir", "FormulasDir", "ArchiveDir", "RecoveryDir",
                              "FormatsDirectory", "StockDir", "BackupsDirectory" })
        folders << text(name);
    // The leading :: reaches the free function, which the member of the same name hides; without
    // it the call would not match this function without parameters. The last argument lets the
    // first call go down into subfolders and keeps the second to the program folder itself. A file
    // removed by one call is gone for the other, so the sum counts it once.
    return ::removeLeftoverSaves(folders, before, true)
        + ::removeLeftoverSaves({ programFolder() }, before, false);
}
