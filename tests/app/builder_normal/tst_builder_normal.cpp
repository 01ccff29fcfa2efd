#include "../BuilderTestSupport.h"

#include "AIServicePointers.h"
#include "AISettingsValues.h"
#include "ActiveSynthesis.h"
#include "CommandRepository.h"
#include "CoreTestMain.h"
#include "FormulaSynthesis.h"
#include "IDescriptionToTarget.h"
#include "KVFileDatabase.h"
#include "KVFileFormatsService.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "LogCapture.h"
#include "Logger.h"
#include "MaterialTextTables.h"
#include "ConfiguredD2T.h"
#include "NullDescriptionToTarget.h"
#include "RuleBasedSynthesis.h"
#include "ServicePointers.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

// The start-up of a normal installation: no "brelvik.ini" beside the
// program and nothing stored yet.
class TestBuilderNormal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogue_data();
    void catalogue();
    void commands();
    void unknownCommandIsLoggedOnce();
    void defaultPaths();
    void leftoverSavesRemovedAtStart();
    void sharedFolder_data();
    void sharedFolder();
    void sharedFolderOfTheBuildTree();
    void logFileInDataDirectory();
    void materialsStoreStartsWithFixedNames();
    void pathsReachTheServices_data();
    void pathsReachTheServices();
    void directoryMissesTheFormatsService();
    void usrNameReachesMaterialsStore();
    void progressFromPoolThread();
    void formulaFindsItsMaterials();
    void engineFollowsClassicSynthesis();
    void nullServiceWithoutProvider();
    void aiSwitchedBackWithoutService();
    void nextFollowsBriefWhenConfigured_data();
    void nextFollowsBriefWhenConfigured();
    void baseUrlRebuildsBeforeVisibility();
    void sameBaseUrlRebuildsOnlyThroughSetVarValue();
    void sectionTitles();
    void tagTable();

private:
    QTemporaryDir m_program;
    QTemporaryDir m_work;
    QString m_home;
    QString m_docs;
};

void TestBuilderNormal::initTestCase()
{
    m_home = QDir::homePath();
    m_docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A first run: the data directory, where the log file goes, is not there yet.
    QVERIFY(!QFileInfo::exists(m_home + "/.Brelvik"));
    BrelvikBuilder::setProgramFolder(m_program.path());
    auto secrets = std::make_shared<QHash<QString, QString>>();
    BrelvikBuilder::setCredentialStoreMaker(
        [secrets] { return std::make_unique<PersistentTestStore>(secrets); });
    BrelvikBuilder::instance()->construct();
}

// Every Value of the catalogue with its start value after the build; the
// type of the start value is the Value's type.
void TestBuilderNormal::catalogue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    const auto row = [](const char *name, const QVariant &expected) {
        QTest::newRow(name) << QString::fromLatin1(name) << expected;
    };
    // Most text Values start with their own name as their text.
    const auto named = [&row](const char *name) { row(name, QString::fromLatin1(name)); };
    row("Message", QString());
    named("Status");
    named("Status1");
    named("Status2");
    named("Status3");
    named("Status4");
    named("Error");
    named("ErrorCaption");
    named("Info");
    named("InfoCaption");
    named("ErrorP");
    named("SplashText");
    named("Progress");
    named("MaterialsProgress");
    named("CornerText");
    named("Material");
    named("CurrentMaterialId");
    named("CurrentMaterialName");
    named("CurrentPicture");
    named("RMRenamed");
    named("RMSaved");
    named("MaterialInfoHTML");
    row("RMLink", QString());
    row("SearchMaterial", QString());
    named("MBIName");
    named("MBIDescription");
    named("MBIStockRef");
    named("MBIImpact");
    named("MBILevels");
    named("MaterialsList");
    named("MaterialsCount");
    named("TotalPrice");
    named("TotalQ");
    row("SelectMaterialsList", QVariant(0));
    named("OdosetsModel");
    named("PictureBox");
    named("PictureSize");
    named("WindowWidth");
    named("DroppedFile");
    named("SAid");
    named("SAwhat");
    named("ServiceMaterial");
    named("ServiceRestoreMaterial");
    named("SMFilter");
    named("SAMaterialsProxy");
    named("SASelectedDbNumber");
    named("SARenItem");
    row("ServiceMaterialFilter", QVariant(0));
    named("Formula");
    named("FormulaName");
    named("FormulaFilterTitle");
    named("HideFormulaRow");
    named("FindRMInFormulas");
    named("FormulaOpened");
    named("FormulasModel");
    named("FormulaGrid");
    named("FormulaFile");
    named("MemoTitle");
    named("CurrentFColumn");
    named("CurrentFMaterial");
    named("QuickStartSelect");
    named("ImportedFormula");
    named("FormulaToExport");
    named("DockWindow");
    row("RemoteFormulasTitle", QString("Login to your Kestova account to download or upload formulas to The Tarsel"));
    row("Modified", QVariant(0));
    row("RoundOff", QVariant(100));
    row("PriceFactor", QVariant(1));
    row("LastFormulaCode", QVariant(0));
    row("FormulaColumnsCount", QVariant(10));
    row("GrayZeroes", QVariant(false));
    named("StockRefInGrid");
    named("TextColor");
    row("NewFromGOD", QVariant(false));
    row("Print", QString());
    row("Pdf", QString());
    row("Printed", QVariant(false));
    named("PdfFileName");
    named("CompanyName");
    named("CompanyWebSite");
    named("URL");
    row("LinesPerPage", QVariant(40));
    row("CurrencySign", QString("$"));
    row("WeightUnits", QString("g"));
    row("GridRowHeight", QVariant(100));
    row("FontSize", QVariant(100));
    named("FontForApplication");
    row("SelectedTranslation", QString());
    row("TranslationsDate", QVariant(0));
    row("FilterDelay", QVariant(900));
    named("ModificationPageIndex");
    named("PerfumeDB");
    named("Format");
    named("GODSuggestedName");
    row("MaxMaterials", QVariant(50));
    row("MaxBudget", QVariant(0.0));
    row("RespectIFRA", QVariant(true));
    row("RespectFEMA", QVariant(false));
    row("AllergenFree", QVariant(false));
    row("NoteBias", QVariant(1.5));
    row("UseAIDescribe", QVariant(false));
    row("ShowFormatOptions", QVariant(true));
    row("ShowManualCalculateOdosets", QVariant(true));
    row("AIConfigured", QVariant(false));
    named("AIBrief");
    named("AIPromptPreview");
    row("Step1NextEnabled", QVariant(true));
    row("VarFemale", QVariant(false));
    row("VarMale", QVariant(false));
    row("VarUnisex", QVariant(false));
    row("VarFamFloral", QVariant(false));
    row("VarFamChypre", QVariant(false));
    row("VarFamFougere", QVariant(false));
    row("VarFamOriental", QVariant(false));
    row("VarFamWoody", QVariant(false));
    row("VarFamFresh", QVariant(false));
    row("ShowVariantSwitch", QVariant(false));
    row("GenerateAllVariants", QVariant(true));
    row("GenerateLongevityVariants", QVariant(false));
    row("ClassicSynthesis", QVariant(false));
    row("NewSynthesisEnabled", QVariant(true));
    row("BudgetTargetEnabled", QVariant(false));
    row("Initialized2", QVariant(0));
    named("TestResultFormula");
    named("TestResultWearHours");
    named("TestResultRating");
    named("TestResultDiscoloured");
    named("TestResultNotes");
    row("AIProvider", QString("anthropic"));
    row("AIPreset", QString("Anthropic"));
    row("AIBaseUrl", QString("https://api.anthropic.com"));
    row("AIModel", QString("claude-opus-4-7"));
    row("AIApiKey", QString());
    row("AIClaudeCodePath", QString("claude"));
    row("AIIncludeUserBRV", QVariant(false));
    row("AIShowCloudConsent", QVariant(true));
    row("AIShowApiKey", QVariant(true));
    row("AIShowBaseUrl", QVariant(true));
    row("AIShowClaudeCodePath", QVariant(false));
    row("FirstTime", QVariant(1));
    row("ImportedDB", QVariant(0));
    row("Initialized", QVariant(0));
    row("ProgramEntered", QVariant(0));
    row("Built", QString("4208020123"));
    row("Revision", QString("Unknown"));
    row("Branch", QString("latest"));
    row("UpdateToLatest", QVariant(false));
    named("NextUpdate");
    named("UpdatedMaterialsDB");
    named("UpdatedMaterialsFile");
    named("DBUpdated");
    named("AddStockIn");
    named("AddStockOut");
    named("StockMaterial");
    named("StockFormula");
    named("StockSummaryMessage");
    named("StockSummaryFile");
    named("WS");
    named("ShippingAddress");
    named("ShippingName");
    named("ShippingPhone");
    named("ShippingFax");
    named("ShippingEmail");
    row("UsrName", QString("USR1"));
    row("UserDirName", QString("User/"));
    row("ArchiveDirName", QString("Archive/"));
    row("RecoveryDirName", QString("Recovery/"));
    row("FormulasDirName", QString("FORMULAS/"));
    row("FormulasFileSuffix", QString("FORM.DAT"));
    row("SettingsFileSuffix", QString("SFX.DAT"));
    row("MaterialsFileSuffix", QString(".DAT"));
    row("CurrencySettingsFileName", QString("CurrencySettings.ini"));
    row("MeasureUnitsFileName", QString("MeasureUnits.ini"));
    row("ModifiedMaterialsFileName", QString("ModifiedMaterials.ini"));
    row("UpdateDbSettingsFileName", QString("UpdateOptions.ini"));
    row("FormatsFileName", QString("FormatDB.DAT"));
    row("HistoryFileName", QString("HISTORY.DAT"));
    row("MaxBackupCount", QVariant(9));
    named("Copied");
    // Read before anyone sets them: the user's name for printouts and orders,
    // and the pair a standing cloud consent was given for.
    row("User", QString());
    row("AICloudConsentScope", QString());
}

void TestBuilderNormal::catalogue()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    ValueRepository *values = Singleton<ValueRepository>::instance();
    QVERIFY(values->contains(name));
    Value *value = values->find(name);
    QCOMPARE(value->objectName(), name);

    // Settings bound to the settings store hold the stored text form.
    static const QStringList bound = { "ClassicSynthesis", "AIProvider", "AIPreset",
                                       "AIBaseUrl", "AIModel", "AIClaudeCodePath",
                                       "AIIncludeUserBRV", "AIShowCloudConsent",
                                       "AICloudConsentScope" };
    if (bound.contains(name)) {
        QCOMPARE(value->toString(), expected.toString());
        return;
    }
    // The budget flag follows the new synthesis, which is on.
    if (name == QLatin1String("BudgetTargetEnabled"))
        expected = true;
    QCOMPARE(QMetaType::typeName(value->variant().userType()),
             QMetaType::typeName(expected.userType()));
    QCOMPARE(value->variant(), expected);
}

void TestBuilderNormal::commands()
{
    static const char *const names[] = {
        "NewFile", "NewFileOF", "NewFileFromGOD", "OpenFormula", "ClearScreen", "ShowMemo",
        "QuickStart", "ShowGOD", "SortPrice", "SortCostExt", "SortOdosets", "SortName",
        "SortFormula1", "SortFormula2", "SortFormula3", "SortFormula4", "SortFormula5",
        "SortFormula6", "SortFormula7", "SortFormula8", "SortFormula9", "SortFormula10",
        "ClearFormulaFilters", "HighlightMemo", "FormulaScroll", "FormulasDeepSearch",
        "ExportFormula", "SetFormulaFilters", "MaterialsFilter", "LoadAll", "LoadSimilar",
        "LoadStock", "LoadFound", "Scroll2Selected", "MaterialInfoFormatted", "ViewRMInBrowser",
        "RMLinkKV", "RMLinkPDF", "AnchorSyn", "AnchorOdour", "AnchorClass", "AnchorPerf",
        "AnchorFlav", "AnchorSafe", "AnchorStab", "AnchorRegul", "AnchorNotes",
        "HighlightRmInfo", "FlavourPerf", "PerfumePerf", "ServiceArea",
        "ServiceRestoreMaterialFilter", "RSelectAll", "ShowProgress", "ImportDB", "UpdateDB",
        "UpdateMaterials", "CurrentDBClosed", "CheckPictures", "Restart", "UpdateLatest",
        "SetCurrencySign", "SetWeightUnits", "UpdateMU", "ShippingDetails", "SaveTestResult",
    };
    QCOMPARE(int(sizeof(names) / sizeof(names[0])), 66);
    CommandRepository *commands = Singleton<CommandRepository>::instance();
    for (const char *name : names) {
        Command *command = commands->find(QString::fromLatin1(name));
        QVERIFY2(command, name);
        QCOMPARE(command->objectName(), QString::fromLatin1(name));
        QVERIFY2(command->isEnabled(), name);
        QVERIFY2(!command->isChecked(), name);
        QVERIFY2(!command->isToggleMode(), name);
    }
}

void TestBuilderNormal::unknownCommandIsLoggedOnce()
{
    LogCapture log;
    CommandRepository *commands = Singleton<CommandRepository>::instance();
    QVERIFY(!commands->contains("CalculateTotal1"));
    Command *first = (*commands)["CalculateTotal1"];
    Command *again = (*commands)["CalculateTotal1"];
    QCOMPARE(first, again);
    const QStringList lines = log.containing("not found key: ");
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains("CalculateTotal1"));
    QVERIFY(log.containing("not found key: ").filter("NewFile").isEmpty());
    QVERIFY((*commands)["NewFile"]);
    QCOMPARE(log.containing("not found key: ").size(), 1);
}

// The start-up sweep: leftovers of interrupted saves in the folders the
// program writes go (the data directory and the documents folder at any
// depth, the program's folder itself); one being written now, a file that
// only looks alike and a leftover in a folder of the program's folder stay.
void TestBuilderNormal::leftoverSavesRemovedAtStart()
{
    const QString d = globalText("Directory");
    const QString docDir = globalText("DocDir");
    const QStringList leftovers { d + "User/USR1/.USR1.DAT.0a1b2c3d.tmp",
                                  d + "User/USR1/FORMULAS/.ROS00007.KVF.01234567.tmp",
                                  docDir + "Archive/.ROS00007.CSV.89abcdef.tmp",
                                  m_program.path() + "/.Brelvik.new.fedcba98.tmp" };
    const QStringList kept { d + "User/USR1/.USR1FORM.DAT.00000000.tmp", // written just now
                             d + "User/USR1/USR1.DAT.0a1b2c3d.tmp",
                             m_program.path() + "/share/.x.0a1b2c3d.tmp" };
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QString &path : leftovers + kept) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a save");
        QVERIFY(file.flush());
        if (!path.contains("00000000"))
            QVERIFY(file.setFileTime(yesterday, QFileDevice::FileModificationTime));
    }

    QCOMPARE(BrelvikBuilder::removeLeftoverSaves(), leftovers.size());
    for (const QString &path : leftovers)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &path : kept) {
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QFile::remove(path);
    }
}

void TestBuilderNormal::defaultPaths()
{
    const QString d = m_home + "/.Brelvik/";
    const QString docDir = m_docs + "/Brelvik/";
    const QString database = d + "User/USR1/";
    QCOMPARE(global("Portable").variant(), QVariant(false));
    QCOMPARE(globalText("Directory"), d);
    QCOMPARE(globalText("DocDir"), docDir);
    QCOMPARE(globalText("RecoveryDir"), docDir + "Recovery/USR1/");
    QCOMPARE(globalText("ArchiveDir"), docDir + "Archive/");
    QCOMPARE(globalText("SettingsFile"), database + "USR1SFX.DAT");
    QCOMPARE(globalText("FormulasFile"), database + "USR1FORM.DAT");
    QCOMPARE(globalText("FormulasDir"), database + "FORMULAS/");
    QCOMPARE(globalText("FormatsFile"), d + "FormatDB.DAT");
    QCOMPARE(globalText("MaterialsFile"), database + "USR1.DAT");
    QCOMPARE(globalText("UpdateDbSettingsFile"), database + "UpdateOptions.ini");
    QCOMPARE(globalText("FormatsDirectory"), docDir + "Formats/");
    QCOMPARE(globalText("SharedDir"), m_program.path());
    QCOMPARE(globalText("StockDir"), d + "Stock/");
    QCOMPARE(globalText("StockDocDir"), docDir + "Stock");
    QCOMPARE(globalText("LastSaveDirectory"), docDir);
    QCOMPARE(globalText("LastImportDirectory"), docDir);
    QCOMPARE(globalText("HtmlDir"), m_program.path() + "/html");
    QCOMPARE(globalText("PicDir"), m_program.path() + "/pic");
    QCOMPARE(globalText("SettingsFileName"), QString("USR1SFX.DAT"));
    QCOMPARE(globalText("FormulasFileName"), QString("USR1FORM.DAT"));
    QCOMPARE(globalText("MaterialsFileName"), QString("USR1.DAT"));
    // Normal mode keeps the settings in the platform's store.
    QVERIFY(!Singleton<BrelvikConfig>::instance()->usesIni());
    compareDataDirectoryFiles(d);
}

// The shipped data lies in share/brelvik beside the program's bin folder when
// installed; a program folder without it keeps its data beside itself.
void TestBuilderNormal::sharedFolder_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed") << "share/brelvik/" << "share/brelvik";
    QTest::newRow("nothing beside") << "" << "bin";
    QTest::newRow("a file, no folder") << "share/brelvik" << "bin";
    QTest::newRow("another program's") << "share/other/" << "bin";
}

void TestBuilderNormal::sharedFolder()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    if (made.endsWith('/')) {
        QVERIFY(QDir().mkpath(prefix.filePath(made)));
    } else if (!made.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(prefix.filePath(made)).path()));
        QFile file(prefix.filePath(made));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(BrelvikBuilder::sharedFolder(prefix.filePath("bin")), prefix.filePath(expected));
}

// The program run from its build folder finds the tree the build made.
void TestBuilderNormal::sharedFolderOfTheBuildTree()
{
    const QString shared = BrelvikBuilder::sharedFolder(BRELVIK_PROGRAM_BUILD_DIR);
    QCOMPARE(shared, QString(BRELVIK_SHARED_BUILD_DIR));
    QVERIFY(QFileInfo(shared + "/User/USR1/USR1.DAT").size() > 0);
    QVERIFY(QFileInfo(shared + "/Formats/FormatDB.DAT").size() > 0);
    QVERIFY(QFileInfo(shared + "/godwizard.ini").size() > 0);
}

void TestBuilderNormal::logFileInDataDirectory()
{
    Logger() << "normal-mode log line";
    QVERIFY(fileText(m_home + "/.Brelvik/Brelvik.log").contains("normal-mode log line"));
}

void TestBuilderNormal::materialsStoreStartsWithFixedNames()
{
    auto *materials = dynamic_cast<KVFileRMService *>(rmService());
    QVERIFY(materials);
    QCOMPARE(materials->modifiedMaterialsIni(), QString("ModifiedMaterials.ini"));
    QCOMPARE(materials->materialsFile(), QString("USR1.DAT"));
    QCOMPARE(materials->backupsDir(), QString("Backups"));
    QCOMPARE(materials->backupsIni(), QString("BACKUP.DAT"));
    // Passed at once, like the data directory.
    QCOMPARE(materials->updateSettingsIni(), globalText("UpdateDbSettingsFile"));
    QCOMPARE(materials->directory(), globalText("Directory"));
    QVERIFY(dynamic_cast<KVFileDatabase *>(kvDatabase()));
    QVERIFY(dynamic_cast<KVFileFormulasService *>(formulasService()));
    QVERIFY(dynamic_cast<KVFileFormatsService *>(formatsService()));
}

// A new text of a path Value reaches the service that works with it.
void TestBuilderNormal::pathsReachTheServices_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("service");
    QTest::newRow("StockDir") << "StockDir" << "kv.stockDir";
    QTest::newRow("MeasureUnitsFile") << "MeasureUnitsFile" << "kv.measureUnitsIni";
    QTest::newRow("CurrencySettingsFile") << "CurrencySettingsFile" << "kv.currencySettingsIni";
    QTest::newRow("FormulasDir") << "FormulasDir" << "formulas.formulasDir";
    QTest::newRow("FormulasFile") << "FormulasFile" << "formulas.formulasFile";
    QTest::newRow("ArchiveDir") << "ArchiveDir" << "formulas.archiveDir";
    QTest::newRow("RecoveryDir") << "RecoveryDir" << "formulas.recoveryDir";
    QTest::newRow("FormatsDirectory") << "FormatsDirectory" << "formats.formatsDir";
    QTest::newRow("FormatsFile") << "FormatsFile" << "formats.formatsFile";
    QTest::newRow("UpdateDbSettingsFile") << "UpdateDbSettingsFile" << "rm.updateSettingsIni";
    QTest::newRow("BackupsDirectory") << "BackupsDirectory" << "rm.backupsDir";
    QTest::newRow("BackupsIniFile") << "BackupsIniFile" << "rm.backupsIni";
    QTest::newRow("ModifiedMaterialsFile") << "ModifiedMaterialsFile" << "rm.modifiedMaterialsIni";
    QTest::newRow("MaterialsFile") << "MaterialsFile" << "rm.materialsFile";
}

void TestBuilderNormal::pathsReachTheServices()
{
    QFETCH(QString, name);
    QFETCH(QString, service);
    auto *kv = dynamic_cast<KVFileDatabase *>(kvDatabase());
    auto *formulas = dynamic_cast<KVFileFormulasService *>(formulasService());
    auto *formats = dynamic_cast<KVFileFormatsService *>(formatsService());
    auto *rm = dynamic_cast<KVFileRMService *>(rmService());
    const auto read = [&]() -> QString {
        const QHash<QString, std::function<QString()>> getters = {
            { "kv.stockDir", [&] { return kv->stockDir(); } },
            { "kv.measureUnitsIni", [&] { return kv->measureUnitsIni(); } },
            { "kv.currencySettingsIni", [&] { return kv->currencySettingsIni(); } },
            { "formulas.formulasDir", [&] { return formulas->formulasDir(); } },
            { "formulas.formulasFile", [&] { return formulas->formulasFile(); } },
            { "formulas.archiveDir", [&] { return formulas->archiveDir(); } },
            { "formulas.recoveryDir", [&] { return formulas->recoveryDir(); } },
            { "formats.formatsDir", [&] { return formats->formatsDir(); } },
            { "formats.formatsFile", [&] { return formats->formatsFile(); } },
            { "rm.updateSettingsIni", [&] { return rm->updateSettingsIni(); } },
            { "rm.backupsDir", [&] { return rm->backupsDir(); } },
            { "rm.backupsIni", [&] { return rm->backupsIni(); } },
            { "rm.modifiedMaterialsIni", [&] { return rm->modifiedMaterialsIni(); } },
            { "rm.materialsFile", [&] { return rm->materialsFile(); } },
        };
        return getters.value(service)();
    };
    const QString before = globalText(name);
    const QString moved = m_work.filePath("moved-" + name);
    QVERIFY(read() != moved);
    global(name) = moved;
    QCOMPARE(read(), moved);
    global(name) = before;
}

void TestBuilderNormal::directoryMissesTheFormatsService()
{
    auto *kv = dynamic_cast<KVFileDatabase *>(kvDatabase());
    auto *rm = dynamic_cast<KVFileRMService *>(rmService());
    auto *formats = dynamic_cast<KVFileFormatsService *>(formatsService());
    const QString before = globalText("Directory");
    QCOMPARE(kv->directory(), before);
    QCOMPARE(rm->directory(), before);
    const QString formatsBefore = formats->directory();

    const QString moved = m_work.path() + "/elsewhere/";
    QSignalSpy spy(&global("Directory"), qOverload<const QString &>(&Value::valueChanged));
    global("Directory") = moved;
    QCOMPARE(spy.count(), 1);
    QCOMPARE(kv->directory(), moved);
    QCOMPARE(rm->directory(), moved);
    QCOMPARE(formats->directory(), formatsBefore);
    global("Directory") = before;
}

void TestBuilderNormal::usrNameReachesMaterialsStore()
{
    auto *rm = dynamic_cast<KVFileRMService *>(rmService());
    global("UsrName") = QStringLiteral("USR2");
    QCOMPARE(rm->usr(), QString("USR2"));
    global("UsrName") = QStringLiteral("USR1");
    QCOMPARE(rm->usr(), QString("USR1"));
}

void TestBuilderNormal::progressFromPoolThread()
{
    auto *rm = dynamic_cast<KVFileRMService *>(rmService());
    QThread *poolThread = nullptr;
    QtConcurrent::run([rm, &poolThread] {
        poolThread = QThread::currentThread();
        emit rm->progress(42.5);
    }).waitForFinished();
    QVERIFY(poolThread != QThread::currentThread());
    // Delivered through the Value's own (GUI) thread.
    QTRY_COMPARE(globalText("MaterialsProgress"), QString("42.5"));
}

void TestBuilderNormal::formulaFindsItsMaterials()
{
    QDir().mkpath(m_work.path() + "/db/FORMULAS");
    global("MaterialsFile") = m_work.path() + "/db/USR1.DAT";
    global("ModifiedMaterialsFile") = m_work.path() + "/db/ModifiedMaterials.ini";
    global("FormulasDir") = m_work.path() + "/db/FORMULAS/";
    global("FormulasFile") = m_work.path() + "/db/USR1FORM.DAT";
    global("ArchiveDir") = m_work.path() + "/db/Archive/";
    global("RecoveryDir") = m_work.path() + "/db/Recovery/";
    rmService()->loadMaterials();

    RawMaterial rose;
    rose.Id = 12;
    rose.Name = QStringLiteral("Rose oxide");
    rose.StockRef6 = QStringLiteral("RX100");
    rose.CLass2 = QStringLiteral("FA");
    rose.calculateGuid();
    QVERIFY(rmService()->saveMaterial(rose, false));

    Formula formula(QStringLiteral("Rose heart"), QString());
    formula.Data = QList<MaterialPair> { MaterialPair(rmService()->materialById(12), 2.5) };
    formula.Memo = QStringLiteral("memo");
    QVERIFY(formulasService()->saveFormula(formula));

    const FormulaData read = formulasService()->formulaData(formula.Code.value());
    QCOMPARE(read.lines.size(), 1);
    QCOMPARE(read.lines.first().material.Name.value(), QString("Rose oxide"));
    QCOMPARE(read.lines.first().amount, 2.5);
}

void TestBuilderNormal::engineFollowsClassicSynthesis()
{
    QVERIFY(dynamic_cast<FormulaSynthesis *>(gSyn.engine().get()));
    QCOMPARE(bool(global("NewSynthesisEnabled")), true);
    global("ClassicSynthesis") = true;
    QVERIFY(dynamic_cast<RuleBasedSynthesis *>(gSyn.engine().get()));
    QCOMPARE(bool(global("NewSynthesisEnabled")), false);
    QCOMPARE(bool(global("BudgetTargetEnabled")), false);
    global("ClassicSynthesis") = false;
    QVERIFY(dynamic_cast<FormulaSynthesis *>(gSyn.engine().get()));
    QCOMPARE(bool(global("BudgetTargetEnabled")), true);
}

void TestBuilderNormal::nullServiceWithoutProvider()
{
    QVERIFY(dynamic_cast<NullDescriptionToTarget *>(descriptionToTarget()));
    QCOMPARE(bool(global("AIConfigured")), false);
    QVERIFY(cloudConsentGate());
    const IDescriptionToTarget::Result result = descriptionToTarget()->describe("warm lavender");
    QVERIFY(result.target.isNull());
    QCOMPARE(result.perfumeApplication, 0);
    QVERIFY(result.sex.isEmpty() && result.name.isEmpty() && result.providerError.isEmpty());
    QVERIFY(descriptionToTarget()->describeFromPrompt("prompt").target.isNull());
}

void TestBuilderNormal::aiSwitchedBackWithoutService()
{
    global("ShowFormatOptions") = false;
    global("AIBrief") = QString();
    global("UseAIDescribe") = true;
    QCOMPARE(bool(global("UseAIDescribe")), false);
    QCOMPARE(bool(global("ShowFormatOptions")), true);
    QCOMPARE(bool(global("ShowManualCalculateOdosets")), true);
    QCOMPARE(bool(global("Step1NextEnabled")), true);
}

// With a configured service the AI way needs a brief with something in it.
void TestBuilderNormal::nextFollowsBriefWhenConfigured_data()
{
    QTest::addColumn<QString>("brief");
    QTest::addColumn<bool>("next");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << " \t\n " << false;
    QTest::newRow("one letter") << "  x " << true;
    QTest::newRow("a brief") << "warm summer evening, lavender" << true;
}

void TestBuilderNormal::nextFollowsBriefWhenConfigured()
{
    QFETCH(QString, brief);
    QFETCH(bool, next);
    // No provider is built yet: stand in for one that answered.
    global("AIConfigured") = true;
    global("UseAIDescribe") = true;
    QCOMPARE(bool(global("UseAIDescribe")), true);
    QCOMPARE(bool(global("ShowFormatOptions")), false);
    QCOMPARE(bool(global("ShowManualCalculateOdosets")), false);
    global("AIBrief") = QStringLiteral("placeholder");
    global("AIBrief") = brief;
    QCOMPARE(bool(global("Step1NextEnabled")), next);
    // Without the AI the manual way is always open.
    global("UseAIDescribe") = false;
    QCOMPARE(bool(global("Step1NextEnabled")), true);
    global("AIConfigured") = false;
}

void TestBuilderNormal::baseUrlRebuildsBeforeVisibility()
{
    global("AIProvider") = QStringLiteral("openai-compat");
    global("AIConfigured") = true;
    QStringList order;
    auto *configured = &global("AIConfigured");
    auto *showKey = &global("AIShowApiKey");
    const auto a = connect(configured, qOverload<const Value &>(&Value::valueChanged), this,
                           [&] { order << "rebuilt"; });
    const auto b = connect(showKey, qOverload<const Value &>(&Value::valueChanged), this,
                           [&] { order << "visibility"; });
    global("AIBaseUrl") = QStringLiteral("http://127.0.0.1:11434/v1");
    disconnect(a);
    disconnect(b);
    QVERIFY(!order.isEmpty());
    QCOMPARE(order.first(), QString("rebuilt"));
    QVERIFY(order.contains("visibility"));
    // A local chat endpoint needs no key: the rebuild built a real service.
    QCOMPARE(bool(global("AIConfigured")), true);
    QVERIFY(dynamic_cast<ConfiguredD2T *>(descriptionToTarget()));
    // A local endpoint needs no key field.
    QCOMPARE(bool(global("AIShowApiKey")), false);
    global("AIBaseUrl") = defaultAIBaseUrl();
    QCOMPARE(bool(global("AIShowApiKey")), true);
    global("AIProvider") = QStringLiteral("anthropic");
}

void TestBuilderNormal::sameBaseUrlRebuildsOnlyThroughSetVarValue()
{
    Value &baseUrl = global("AIBaseUrl");
    QSignalSpy rebuilt(&global("AIConfigured"), qOverload<const Value &>(&Value::valueChanged));
    const IDescriptionToTarget *before = descriptionToTarget();
    baseUrl.setStringValue(baseUrl.toString());
    QCOMPARE(rebuilt.count(), 0);
    QCOMPARE(descriptionToTarget(), before);
    baseUrl.setVarValue(Value(baseUrl.toString()));
    QCOMPARE(rebuilt.count(), 1);
}

void TestBuilderNormal::sectionTitles()
{
    const QString rule = QString(39, '=') + "\n";
    QVERIFY(materialSectionTitles[0].isEmpty());
    QCOMPARE(materialSectionTitles[1], rule + "            \n" + rule);
    QCOMPARE(materialSectionTitles[2], rule + "Classification\n" + rule);
    QCOMPARE(materialSectionTitles[14], rule + "Suppliers\n" + rule);
    QCOMPARE(materialSectionTitles[18], rule + "Hidden\n" + rule);
    QCOMPARE(materialSectionTitles[19], QString("==================== END ==================="));
    QCOMPARE(materialSectionTitles[20], rule + "Safety\n" + rule);
    for (int i = 1; i < materialSectionCount; ++i) {
        if (i == 19)
            continue;
        QVERIFY2(materialSectionTitles[i].startsWith(rule) && materialSectionTitles[i].endsWith(rule),
                 qPrintable(QString::number(i)));
    }
}

void TestBuilderNormal::tagTable()
{
    const QList<int> empty = { 0, 16, 53, 62, 86, 101, 102, 103, 104, 105, 106, 107, 109, 121, 154, 176, 177 };
    int filled = 0;
    for (int i = 0; i < materialTagCount; ++i) {
        QCOMPARE(materialTagTable[i].isEmpty(), empty.contains(i));
        filled += materialTagTable[i].isEmpty() ? 0 : 1;
    }
    QCOMPARE(filled, 161);
    QCOMPARE(materialTagTable[1], QString("<Record-Number=>"));
    QCOMPARE(materialTagTable[15], QString("<Extra-DCCode=>"));
    QCOMPARE(materialTagTable[17], QString("<Stock-Reference=>"));
    QCOMPARE(materialTagTable[19], QString("A="));
    QCOMPARE(materialTagTable[44], QString("Z="));
    QCOMPARE(materialTagTable[52], QString("<Contains=>"));
    QCOMPARE(materialTagTable[76], QString("<Cold-wave-(Thioglycollic-acid]-score=>"));
    QCOMPARE(materialTagTable[100], QString("<Tobacco-score=>"));
    QCOMPARE(materialTagTable[108], QString("<Evaporation-Note=>"));
    QCOMPARE(materialTagTable[143], QString("<DEP=>"));
    QCOMPARE(materialTagTable[153], QString("<FCC=>"));
    QCOMPARE(materialTagTable[155], QString("<SafetyFlagEx2=>"));
    QCOMPARE(materialTagTable[175], QString("<Spare-String=>"));
}

BRELVIK_TEST_CORE_MAIN(TestBuilderNormal)
#include "tst_builder_normal.moc"
