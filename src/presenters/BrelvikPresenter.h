#pragma once

#include "Presenter.h"
#include "RawMaterial.h"
#include "Value.h"

#include <QByteArray>
#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

class BackgroundThreadBase;
class CatalogMerger;
class IRMService;
class ProgramSwapSystem;
class Formula;
class FormulaGridModel;
class FormulasModel;
class MaterialsModel;
class QSortFilterProxyModel;
class QStandardItemModel;

// The presenter behind the main window. It owns the formula grid's commands
// (one global Command per formula column and action), the materials list
// beside the grid and the shell of the program: undo and redo captions, the
// settings with their defaults, the quick-start buttons, translations, the
// network thread, the undo history file of the current database and the
// backup generations made at exit.
//
// Created by name when the main window's form is bound; the form declares the
// models "Grid:FormulaGridModel" and "Materials:MaterialsModel:MaterialsProxyModel".
class BrelvikPresenter : public Presenter
{
    Q_OBJECT

public:
    // The running program's own file name: a new version is put beside it
    // under this name + ".new", the version it replaces is kept as + ".old".
    static QString programFileName();

    explicit BrelvikPresenter(QObject *parent = nullptr);
    // Makes the backup generations when something was saved during the run,
    // and deletes the undo history (it survives only an abnormal end).
    ~BrelvikPresenter() override;

    void init() override;

    // The file and process steps of the restart into a new version (the real
    // ones unless set; tests record them), and the end of the running
    // program once the new one has started (QCoreApplication::quit unless set).
    void setProgramSwapSystem(ProgramSwapSystem *system);
    void setQuit(std::function<void()> quit);

public slots:
    // Materials panel.
    void filterMaterials();
    void onTimer();
    void setInterval(int value);
    void onMaterialRenamed(int id);
    void onMaterialSaved(int id);
    void selectCell(const RawMaterial &material);
    void onMaterial(const QString &name);
    void onMaterialsFile(const QString &file);
    void onSearchMaterial(const QString &text);
    void onMaterialsFilter();
    void onLoadAll();
    void onLoadSimilar();
    void onSelectedMaterial(Value value);
    void onRMSetup();
    void onEditRM();
    void onImportRM();
    void onAddRM();
    void onRenameRM();
    void onMakeSolution();
    void onDeleteRM();
    void onRestoreRM();
    void onReadMe();
    void onListCurrRM();
    void onImportRMCSV();
    // Merges a materials CSV file into the store; on success the list is
    // filled again. Either outcome is shown to the user.
    void importCatalogCsv(const QString &path);
    // The splash text while the materials load, from their progress in percent.
    void materialsProgress(double percent);

    // Current material information.
    void onCurrentMaterial(const RawMaterial &material);
    void updateCurrentRMInfo();
    void updateMaterialFullInfo(const RawMaterial &material);
    void onMaterialInfoFormatted();
    void onViewRMInBrowser();
    void onRMLinkKV();
    void onRMLinkPDF();
    void onAddRemoveStock();

    // Printing and PDF.
    void onPreviewFormula();
    void onPrintFormulaMono();
    void onPdfFormulaMono();
    void onPreviewRM();
    void onPdfRMMono();
    void onPrintRMMono();
    void print(double amount, bool mono);
    void printRM(bool mono);

    // Formula column lifecycle.
    void onNewFile();
    void onNewFileOF();
    void onNewFileFromGOD();
    void onClearScreen();
    void onOpenFormula();
    void onSaveFile();
    void onSaveFileAs();
    void onCutRow();
    void onCutColumn();
    void onNewFileGOD();
    void saveFile();
    void saveFileAs(const QString &code, const QString &fName, const QString &name);
    void newOnAdding(int answer);
    void onMessage(const QString &message);

    // Selection and formula figures.
    void onNewFileCreated();
    void onSelectedCell(Value value);
    void onSelectedCell(const QModelIndex &index);
    void onFormulaOpened(int column);
    void displayTotals();
    // Every edit of the memo box goes straight into the memo of the formula
    // column on display, so nothing that reloads the box can lose it.
    void keepMemoInColumn(const QString &memo);

    // Quantities, totals, rounding, price factor and mixing.
    void onAddMaterial();
    void onEdit();
    void onMixFromCurrent();
    void onRoundOffValue();
    void onEditPriceFactor();
    void onFormulaCodeReset();
    void onCalculateTotal();
    void onRoundOff();
    void onRoundOffDecimal();
    void mixTo1();
    void onLastFormulaCode(int code);
    void setRoundOff(double value);
    void setPriceFactor(double value);
    void resetFormulaCode(int code);
    void addMaterial();

    // Formula files.
    void onExportFormulaCSV();
    void onExportFormulaKVO();
    void onImportFormulaKVO();
    void onDroppedFile(const QString &path);

    // Compounded material from a formula.
    void tryAddToRM(int answer);
    void tryAddToRM();
    void createRMFromFormula(int column);

    // The frame: captions, settings and the current database.
    void onSelectedFormulaName(const QString &name);
    void onStockRefInGrid(bool visible);
    void onCantUndo();
    void onCantRedo();
    void onCanUndo(const QString &text);
    void onCanRedo(const QString &text);
    void onStockDir(const QString &dir);
    void onUsrName(const QString &name);
    void quickStartPressed();
    void onFormulasModel(Value value);
    void onInitialized(int flag);
    void onCurrencyChanged();
    void onLanguageChanged();

    // View and printing settings.
    void onSetLinesPerPage();
    void onSetFontSize();
    void onSetGridRowHeight();
    void onSetFilterDelay();
    void setLinesPerPage(int value);
    void setFilterDelay(int value);
    void setFontSize(int value);
    void setGridRowHeight(int value);

    // Self-update, version text and downloads.
    void onDownloaderInitialized(BackgroundThreadBase *thread);
    void onNetworkError(const QString &error, const QString &host);
    void onNetworkOk(const QString &host);
    void onLatestVersionNumber(qlonglong number);
    void onLatestReceived(const QByteArray &program);
    void onLatestTranslations(const QByteArray &archive);
    void onRestart();
    void onUpdateLatest();
    void onCheckForUpdates();

private:
    // One global Command per formula column and action, and the Values
    // "FormulaName%1" whose changes retitle them.
    void createColumnCommands(int count);
    // Binds the settings to the settings store with their defaults, then
    // creates the data-directory presenter.
    void bindSettings();
    // The current database's currency into Currency and the currency menu.
    void refreshCurrency();
    // The version text, the revision, the build stamp and the build year
    // from the build information.
    void updateVersionInfo();
    // Writes a downloaded program file atomically, with the running
    // program's permissions; false (logged) when it could not be written.
    bool writeProgram(const QByteArray &program, const QString &path);
    // Swaps in the new version and starts it; quits when it started, else
    // the running program goes on and the error is shown.
    void restartIntoNewVersion();
    // Extracts the translation catalogues of the archive `zip` into `folder`
    // and has the translations found again.
    void installTranslations(const QString &zip, const QString &folder);

    // The materials panel and the current material.
    void setFilterPattern(const QString &pattern);
    // The catalogue check of a loaded database: the catalogue files beside
    // the databases merged into it, on a worker when the store allows.
    void mergeCatalogueOf(IRMService *store);
    void catalogueMerged();
    // The end of the catalogue check, merged or not: the list filtered
    // again and the pictures checked.
    void catalogueChecked(bool merged);
    // Executes the service area's command, then sets "SAid" (unless
    // `noId`) and "SAwhat".
    void openServiceArea(int what, int id, bool noId = false);
    // The full information text of a material in the chosen form.
    QString materialFullInfo(const RawMaterial &material, bool formatted) const;
    // The odour-profile model of the brief view: the new one is published
    // first, then the one it replaces is released.
    void publishOdosetsModel(QStandardItemModel *model);

    // Printing: the column of the sending per-column Command, else the
    // selected formula column.
    int printColumnFromSender() const;
    // A column of 1 to 10 holding a formula with a total above 0; otherwise
    // the slot's diagnostic line and false.
    bool isPrintableColumn(int column, const char *slot) const;
    // The amount question of the PDF and preview actions; the answer prints
    // the formula as text (`mono`) or as the table.
    void askExportAmount(int column, bool mono);

    // The view settings: the integer question of a setting, and the answer
    // stored in its Value with the command's new caption and the report.
    void askViewSetting(const char *setting, const QString &caption, const QString &text, int minimum,
                        int maximum, void (BrelvikPresenter::*answer)(int));
    void storeViewSetting(const char *setting, const char *commandName, int n, const QString &caption,
                          const QString &report);

    // Mixes a formula column into formula 1 after asking the amount.
    void mixTo1(int column);

    // Formula files.
    // Asks for the file and writes the sending column's formula there.
    void exportFormula(bool mobile);
    // The answer of the import question and of dropped formula files.
    void importFormulaFile(const QString &path);

    // The formula columns.
    // The column-choice question's text of the open and import actions.
    QString columnChoiceText() const;
    // The answer to the new-formula question: stores the named formula and
    // opens it into column 1.
    void createFormula(const QString &typed);
    // Saves through the formula store; an error is shown and answers false.
    bool storeFormula(Formula &formula);
    // The saved-formulas list from the store, when that page exists.
    void refreshFormulasList();

    MaterialsModel *materialsModel = nullptr;
    CatalogMerger *catalogueMerger = nullptr;
    // The database was loaded again while its catalogue merge ran.
    bool catalogueMergeAgain = false;
    QSortFilterProxyModel *materialsProxy = nullptr;
    FormulaGridModel *gridModel = nullptr;
    FormulasModel *formulasModel = nullptr;
    int selectedRow = 0;
    int selectedColumn = -1;
    int selectedFormulaColumn = -1;
    RawMaterial currentMaterial;
    QString mixHelpText;
    int printColumn = 0;
    // The next monospaced printout goes to "Pdf" rather than "Print".
    bool pdfRequested = false;
    QString formulaFilterTitle;
    QString stockDir;
    QString useLevelsText;
    // A formula was saved during the run.
    bool formulaSaved = false;
    int networkErrorLimit = 5;
    QHash<QString, int> networkErrorCounts;
    // Set while the settings set the check state of "UpdateLatest".
    bool settingUp = false;
    // The main window has reported that it is set up.
    bool initialized = false;
    // "UsrName" was written before the presenter was initialised: applied then.
    bool usrNamePending = false;
    qint64 latestTranslationsDate = 0;
    ProgramSwapSystem *swapSystem = nullptr;
    std::function<void()> quitStep;
    // A child of the presenter, named "filterTimer".
    QTimer filterTimer;
    // Set while filterMaterials or onLoadAll runs.
    bool filtering = false;
    QPointer<QStandardItemModel> odosetsModel;
    std::function<void(const QVariant &)> openFileAnswer;
};
