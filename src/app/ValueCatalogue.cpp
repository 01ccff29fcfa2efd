/*
 * Supplies the start values of the program's fixed global Values and the means to put a Value into
 * the ValueRepository. The table is plain data: an entry becomes a live Value when its name and
 * the result of startValue are handed to registerValue, after which it is found in the repository
 * by that name. The three functions do not call one another, so reading the table registers
 * nothing. Translated entries make the moment of the startValue call matter, because the language
 * in force then decides the text that is stored.
 */
#include "ValueCatalogue.h"

#include "AISettingsValues.h"
#include "Conversions.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

// Returns the same list on each call, by reference, so callers can keep the reference for the rest
// of the run and must not expect a fresh copy. The list is const: a Value that changes at run time
// does so in the repository, and its entry here goes on holding the start value. The names are
// string literals, so the pointers in the entries stay valid as long as the program runs.
const QList<CatalogueValue> &fixedValueCatalogue()
{
    // Built on the first call, not at program load, and the language guarantees that threads
    // calling at the same time see it built once. The base URL entry calls defaultAIBaseUrl during
    // that build, so its result is fixed from then on. Each entry is filled by position: name,
    // kind, default. The name is the key in the repository and must match, letter for letter, the
    // string used to look the Value up, and it should stay unique. An OwnName entry carries an
    // invalid QVariant, since startValue does not read its default.
    static const QList<CatalogueValue> catalogue = {
        // Messages, status and start-up texts
        { "Message", CatalogueValue::Text, QStringLiteral("") },
        { "Status", CatalogueValue::OwnName, QVariant() },
        { "Status1", CatalogueValue::OwnName, QVariant() },
        { "Status2", CatalogueValue::OwnName, QVariant() },
        { "Status3", CatalogueValue::OwnName, QVariant() },
        { "Status4", CatalogueValue::OwnName, QVariant() },
        { "Error", CatalogueValue::OwnName, QVariant() },
        { "ErrorCaption", CatalogueValue::OwnName, QVariant() },
        { "Info", CatalogueValue::OwnName, QVariant() },
        { "InfoCaption", CatalogueValue::OwnName, QVariant() },
        { "ErrorP", CatalogueValue::OwnName, QVariant() },
        { "SplashText", CatalogueValue::OwnName, QVariant() },
        { "Progress", CatalogueValue::OwnName, QVariant() },
        { "MaterialsProgress", CatalogueValue::OwnName, QVariant() },
        { "CornerText", CatalogueValue::OwnName, QVariant() },
        // Current material, material lists and information panels
        { "Material", CatalogueValue::OwnName, QVariant() },
        { "CurrentMaterialId", CatalogueValue::OwnName, QVariant() },
        { "CurrentMaterialName", CatalogueValue::OwnName, QVariant() },
        { "CurrentPicture", CatalogueValue::OwnName, QVariant() },
        { "RMRenamed", CatalogueValue::OwnName, QVariant() },
        { "RMSaved", CatalogueValue::OwnName, QVariant() },
        { "MaterialInfoHTML", CatalogueValue::OwnName, QVariant() },
        { "RMLink", CatalogueValue::Text, QStringLiteral("") },
        { "SearchMaterial", CatalogueValue::Text, QStringLiteral("") },
        { "MBIName", CatalogueValue::OwnName, QVariant() },
        { "MBIDescription", CatalogueValue::OwnName, QVariant() },
        { "MBIStockRef", CatalogueValue::OwnName, QVariant() },
        { "MBIImpact", CatalogueValue::OwnName, QVariant() },
        { "MBILevels", CatalogueValue::OwnName, QVariant() },
        { "MaterialsList", CatalogueValue::OwnName, QVariant() },
        { "MaterialsCount", CatalogueValue::OwnName, QVariant() },
        { "TotalPrice", CatalogueValue::OwnName, QVariant() },
        { "TotalQ", CatalogueValue::OwnName, QVariant() },
        { "SelectMaterialsList", CatalogueValue::Int, 0 },
        { "OdosetsModel", CatalogueValue::OwnName, QVariant() },
        { "PictureBox", CatalogueValue::OwnName, QVariant() },
        { "PictureSize", CatalogueValue::OwnName, QVariant() },
        { "WindowWidth", CatalogueValue::OwnName, QVariant() },
        { "DroppedFile", CatalogueValue::OwnName, QVariant() },
        { "SAid", CatalogueValue::OwnName, QVariant() },
        { "SAwhat", CatalogueValue::OwnName, QVariant() },
        { "ServiceMaterial", CatalogueValue::OwnName, QVariant() },
        { "ServiceRestoreMaterial", CatalogueValue::OwnName, QVariant() },
        { "SMFilter", CatalogueValue::OwnName, QVariant() },
        { "SAMaterialsProxy", CatalogueValue::OwnName, QVariant() },
        { "SASelectedDbNumber", CatalogueValue::OwnName, QVariant() },
        { "SARenItem", CatalogueValue::OwnName, QVariant() },
        { "ServiceMaterialFilter", CatalogueValue::Int, 0 },
        // Formulas, the formula grid and the formula browser
        { "Formula", CatalogueValue::OwnName, QVariant() },
        { "FormulaName", CatalogueValue::OwnName, QVariant() },
        { "FormulaFilterTitle", CatalogueValue::OwnName, QVariant() },
        { "HideFormulaRow", CatalogueValue::OwnName, QVariant() },
        { "FindRMInFormulas", CatalogueValue::OwnName, QVariant() },
        { "FormulaOpened", CatalogueValue::OwnName, QVariant() },
        { "FormulasModel", CatalogueValue::OwnName, QVariant() },
        { "FormulaGrid", CatalogueValue::OwnName, QVariant() },
        { "FormulaFile", CatalogueValue::OwnName, QVariant() },
        { "MemoTitle", CatalogueValue::OwnName, QVariant() },
        { "CurrentFColumn", CatalogueValue::OwnName, QVariant() },
        { "CurrentFMaterial", CatalogueValue::OwnName, QVariant() },
        { "QuickStartSelect", CatalogueValue::OwnName, QVariant() },
        { "ImportedFormula", CatalogueValue::OwnName, QVariant() },
        { "FormulaToExport", CatalogueValue::OwnName, QVariant() },
        { "DockWindow", CatalogueValue::OwnName, QVariant() },
        { "RemoteFormulasTitle", CatalogueValue::Translated, QStringLiteral(QT_TRANSLATE_NOOP("QObject", "Login to your Kestova account to download or upload formulas to The Tarsel")) },
        { "Modified", CatalogueValue::Int, 0 },
        { "RoundOff", CatalogueValue::Int, 100 },
        { "PriceFactor", CatalogueValue::Int, 1 },
        { "LastFormulaCode", CatalogueValue::Int, 0 },
        { "FormulaColumnsCount", CatalogueValue::Int, 10 },
        { "GrayZeroes", CatalogueValue::Bool, false },
        { "StockRefInGrid", CatalogueValue::OwnName, QVariant() },
        { "TextColor", CatalogueValue::OwnName, QVariant() },
        { "NewFromGOD", CatalogueValue::Bool, false },
        // Printing and export
        { "Print", CatalogueValue::Text, QStringLiteral("") },
        { "Pdf", CatalogueValue::Text, QStringLiteral("") },
        { "Printed", CatalogueValue::Bool, false },
        { "PdfFileName", CatalogueValue::OwnName, QVariant() },
        { "CompanyName", CatalogueValue::OwnName, QVariant() },
        { "CompanyWebSite", CatalogueValue::OwnName, QVariant() },
        { "URL", CatalogueValue::OwnName, QVariant() },
        { "LinesPerPage", CatalogueValue::Int, 40 },
        // Display, units, currency and language
        { "CurrencySign", CatalogueValue::Text, QStringLiteral("$") },
        { "WeightUnits", CatalogueValue::Text, QStringLiteral("g") },
        { "GridRowHeight", CatalogueValue::Int, 100 },
        { "FontSize", CatalogueValue::Int, 100 },
        { "FontForApplication", CatalogueValue::OwnName, QVariant() },
        { "SelectedTranslation", CatalogueValue::Text, QStringLiteral("") },
        { "TranslationsDate", CatalogueValue::Int, 0 },
        { "FilterDelay", CatalogueValue::Int, 900 },
        // Odour design, modification wizard and synthesis
        { "ModificationPageIndex", CatalogueValue::OwnName, QVariant() },
        { "PerfumeDB", CatalogueValue::OwnName, QVariant() },
        { "Format", CatalogueValue::OwnName, QVariant() },
        { "GODSuggestedName", CatalogueValue::OwnName, QVariant() },
        { "MaxMaterials", CatalogueValue::Int, 50 },
        { "MaxBudget", CatalogueValue::Double, 0.0 },
        { "RespectIFRA", CatalogueValue::Bool, true },
        { "RespectFEMA", CatalogueValue::Bool, false },
        { "AllergenFree", CatalogueValue::Bool, false },
        { "NoteBias", CatalogueValue::Double, 1.5 },
        { "UseAIDescribe", CatalogueValue::Bool, false },
        { "ShowFormatOptions", CatalogueValue::Bool, true },
        { "ShowManualCalculateOdosets", CatalogueValue::Bool, true },
        { "AIConfigured", CatalogueValue::Bool, false },
        { "AIBrief", CatalogueValue::OwnName, QVariant() },
        { "AIPromptPreview", CatalogueValue::OwnName, QVariant() },
        { "Step1NextEnabled", CatalogueValue::Bool, true },
        { "VarFemale", CatalogueValue::Bool, false },
        { "VarMale", CatalogueValue::Bool, false },
        { "VarUnisex", CatalogueValue::Bool, false },
        { "VarFamFloral", CatalogueValue::Bool, false },
        { "VarFamChypre", CatalogueValue::Bool, false },
        { "VarFamFougere", CatalogueValue::Bool, false },
        { "VarFamOriental", CatalogueValue::Bool, false },
        { "VarFamWoody", CatalogueValue::Bool, false },
        { "VarFamFresh", CatalogueValue::Bool, false },
        { "ShowVariantSwitch", CatalogueValue::Bool, false },
        { "GenerateAllVariants", CatalogueValue::Bool, true },
        { "GenerateLongevityVariants", CatalogueValue::Bool, false },
        { "ClassicSynthesis", CatalogueValue::Bool, false },
        { "NewSynthesisEnabled", CatalogueValue::Bool, true },
        { "BudgetTargetEnabled", CatalogueValue::Bool, false },
        { "Initialized2", CatalogueValue::Int, 0 },
        { "TestResultFormula", CatalogueValue::OwnName, QVariant() },
        { "TestResultWearHours", CatalogueValue::OwnName, QVariant() },
        { "TestResultRating", CatalogueValue::OwnName, QVariant() },
        { "TestResultDiscoloured", CatalogueValue::OwnName, QVariant() },
        { "TestResultNotes", CatalogueValue::OwnName, QVariant() },
        // AI provider settings
        { "AIProvider", CatalogueValue::Text, QStringLiteral("anthropic") },
        { "AIPreset", CatalogueValue::Text, QStringLiteral("Anthropic") },
        { "AIBaseUrl", CatalogueValue::Text, defaultAIBaseUrl() },
        { "AIModel", CatalogueValue::Text, QStringLiteral("claude-opus-4-7") },
        { "AIApiKey", CatalogueValue::Text, QStringLiteral("") },
        { "AIClaudeCodePath", CatalogueValue::Text, QStringLiteral("claude") },
        { "AIIncludeUserBRV", CatalogueValue::Bool, false },
        { "AIShowCloudConsent", CatalogueValue::Bool, true },
        { "AIShowApiKey", CatalogueValue::Bool, true },
        { "AIShowBaseUrl", CatalogueValue::Bool, true },
        { "AIShowClaudeCodePath", CatalogueValue::Bool, false },
        { "AICloudConsentScope", CatalogueValue::Text, QStringLiteral("") },
        // Start-up, updates and database maintenance
        { "FirstTime", CatalogueValue::Int, 1 },
        { "ImportedDB", CatalogueValue::Int, 0 },
        { "Initialized", CatalogueValue::Int, 0 },
        { "ProgramEntered", CatalogueValue::Int, 0 },
        { "Built", CatalogueValue::Text, QStringLiteral("4208020123") },
        { "Revision", CatalogueValue::Translated, QStringLiteral(QT_TRANSLATE_NOOP("QObject", "Unknown")) },
        { "Branch", CatalogueValue::Text, QStringLiteral("latest") },
        { "UpdateToLatest", CatalogueValue::Bool, false },
        { "NextUpdate", CatalogueValue::OwnName, QVariant() },
        { "UpdatedMaterialsDB", CatalogueValue::OwnName, QVariant() },
        { "UpdatedMaterialsFile", CatalogueValue::OwnName, QVariant() },
        { "DBUpdated", CatalogueValue::OwnName, QVariant() },
        // Stock and sample orders
        { "AddStockIn", CatalogueValue::OwnName, QVariant() },
        { "AddStockOut", CatalogueValue::OwnName, QVariant() },
        { "StockMaterial", CatalogueValue::OwnName, QVariant() },
        { "StockFormula", CatalogueValue::OwnName, QVariant() },
        { "StockSummaryMessage", CatalogueValue::OwnName, QVariant() },
        { "StockSummaryFile", CatalogueValue::OwnName, QVariant() },
        { "WS", CatalogueValue::OwnName, QVariant() },
        { "ShippingAddress", CatalogueValue::OwnName, QVariant() },
        { "ShippingName", CatalogueValue::OwnName, QVariant() },
        { "ShippingPhone", CatalogueValue::OwnName, QVariant() },
        { "ShippingFax", CatalogueValue::OwnName, QVariant() },
        { "ShippingEmail", CatalogueValue::OwnName, QVariant() },
        { "User", CatalogueValue::Text, QStringLiteral("") },
        // Data directory, database and file names
        { "HistoryFileName", CatalogueValue::Text, QStringLiteral("HISTORY.DAT") },
        { "MaxBackupCount", CatalogueValue::Int, 9 },
        { "Copied", CatalogueValue::OwnName, QVariant() },
    };
    // The texts of Translated entries leave here in their source language, so the table may be
    // built before a translator is installed.
    return catalogue;
}

// Works out what a new Value is to hold, from the entry alone and without touching the repository.
// The result is computed anew on each call and not cached: a Translated entry can give different
// texts before and after a change of language, whereas the other kinds give the same result each
// time. A Value registered earlier keeps the text it was given.
QVariant CatalogueValue::startValue() const
{
    switch (kind) {
    // The entry "Status" starts as the text "Status", not as an empty string. Code that reads such
    // a Value before its first write therefore gets a non-empty text, and a test for emptiness
    // does not tell whether it has been set. Where an empty start is needed, as for "Message" or
    // "Print", the entry is of kind Text with an empty literal.
    case OwnName:
        return QString::fromLatin1(name);
    // "Revision" holds the source text "Unknown" in the table and comes out in the current
    // language. The context given to QT_TRANSLATE_NOOP in the table has to be the one used for the
    // lookup here, or the text stays untranslated.
    case Translated:
        // The byte array made by toUtf8 is a temporary that lives until the end of this full
        // expression, so the pointer is valid during the call and no longer.
        return translated(defaultValue.toString().toUtf8().constData());
    // Text, Int, Bool and Double share this branch, and the default goes out unconverted. Its type
    // comes from the literal in the table, not from the kind: 1.5 for "NoteBias" is a double and
    // 100 for "RoundOff" is an int. A Double entry written with 0 would yield an int, which is why
    // "MaxBudget" has 0.0. A kind added to the enum also lands here unless it gets a case of its
    // own.
    default:
        return defaultValue;
    }
}

// Has to run before other code looks the name up, as the presenters do through the repository. It
// does not check whether the name is already in use: a second call with the same name creates a
// second, separate object, and a pointer obtained from the first call's Value does not follow to
// the new one. Names outside the fixed table are accepted as well, which suits Values whose start
// depends on something else, such as the paths.
void registerValue(const QString &name, const QVariant &value)
{
    // The content goes in through the constructor and not by an assignment, since assigning to a
    // Value notifies its consumers. With no parent, no QObject tree deletes this object.
    auto *registered = new Value(value);
    // The object carries its repository key as its object name; it is set before the insert, so
    // the Value is complete once it can be found.
    registered->setObjectName(name);
    // The local pointer ends with this function, so from here on the repository is the way to
    // reach the Value.
    Singleton<ValueRepository>::instance()->insert(name, registered);
}
