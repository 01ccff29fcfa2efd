#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

#include "RawMaterial.h"
#include "Value.h"

class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QActionGroup;
class QFont;
class QMenu;
class QProgressBar;
class QToolButton;
class QSplashScreen;
class QTimer;
class PrintActions;

// The tool bar's sort button and its Odoset entry, for as long as the main
// window lives (null otherwise).
extern QPointer<QToolButton> sortButton;
extern QPointer<QAction> sortOdosetAction;

namespace Ui {
class MainWindow;
}

// The program's only main window: the formula grid in the centre, the
// materials list and the material information along the top, the function
// dock with its named pages on the right, one tool bar and the status bar.
// Its form names the main presenter; binding the form ties the widgets and
// actions to the presenter's and the process-wide Values and Commands. It
// owns the service-area and stock windows, which it creates by class name
// and shows through their actions.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Gives every descendant widget, and then the window itself, the font's
    // family while each keeps its own point size.
    void applyFontFamily(const QFont &font);
    // Once: stores each descendant widget's point size in its dynamic
    // property "DefaultFontSize"; later calls only log.
    void recordDefaultFontSizes();

    // Page class name -> index in its stack (both stacks write here).
    const QHash<QString, int> &pageIndexes() const { return pages; }
    QWidget *serviceAreaWindow() const { return serviceArea; }
    QWidget *stockUsageWindow() const { return stockWindow; }
    PrintActions *printActions() const { return m_print; }
    int functionDockWidth() const { return dockedWidth; }
    // The exclusive group of the function dock's page actions.
    QActionGroup *pageActionGroup() const { return pageActions; }

    // The per-column sort actions (in no menu) and the sort menu's ten
    // formula entries.
    const QList<QAction *> &columnSortActionList() const { return columnSortActions; }
    const QList<QAction *> &sortMenuFormulaActionList() const { return sortMenuFormulaActions; }
    QAction *fullScreenAction() const { return m_fullScreen; }
    QAction *whatsThisAction() const { return m_whatsThis; }
    // The start-up form and splash, shown again for a change of database.
    void setStartupWindows(QWidget *form, QSplashScreen *splash);

    // The grid and the materials list.
    // What's-this on a right or middle release, the context menus of the grid
    // and of the materials list.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The context menus as they would open now (for the grid's current cell);
    // new menus parented to the window, which the caller deletes.
    QMenu *gridContextMenu();
    QMenu *listContextMenu();
    // The model the materials list shows (the filter model), or null.
    QAbstractItemModel *materialsListModel() const { return listModel; }
    // The load filters behind the filter indicator, one bit each (stock 1,
    // natural 2, found 4, flavour 8, similar 16); 0 while all are loaded.
    int loadFilterCode() const { return filterCode; }

public slots:
    // One entry per formula column in the per-column submenus (the mix
    // submenu from column 2) and one sort action per column, and `count`
    // written into the texts that speak of the columns. Called again, it
    // replaces the entries it made before.
    void createActionsForColumns(int count);
    // Full screen on and off, keeping the maximized and minimized flags.
    void onFullScreen();

    // Fixes the function dock's width for its floating or docked state; while
    // docked the dock and the tool stack below the top dock are exactly as
    // wide as the top dock's page stack.
    void functionDockFChanged(bool floating);
    void functionDockLChanged(Qt::DockWidgetArea area);

    // A passing message in the status bar.
    void showMessage(const QString &message);

    void onPrint(Value v);
    void onPdf(Value v);
    void onPdf2(QList<QList<QString>> t);
    void onPdf3(RawMaterial m);
    void on_acPrinterFont_triggered();

    // The grid: sort actions and header, formula columns, texts and sizes.
    void onGridSectionClicked(int column);
    void on_acSortPrice_toggled(bool checked);
    void on_acSortCost_toggled(bool checked);
    void on_acSortOdoset_toggled(bool checked);
    void on_acSortName_toggled(bool checked);
    void onSortFormula(bool checked);
    void onOdosetSorting();
    void onFormulaName(const QString &name);
    void onStockRefInGrid(bool on);
    void onFormulaOpened(int column);
    void onRoundOff(double total);
    void onGridRowHeight(int percent);
    void onGrayZeroes();
    // The type-ahead search of the materials list.
    void onMaterial(const QString &name);
    void onScroll2Selected();
    void scrollTo(const QString &materialName, bool exactly);
    void scrollTo(const QString &materialName);

    // The materials list: filtering, load filters, searches.
    void materialsModelChanged(QAbstractItemModel *model);
    void onMaterialsFilter();
    void on_acLoadAll_toggled(bool checked);
    void on_acLoadStock_toggled(bool checked);
    void on_acLoadNatural_toggled(bool checked);
    void on_acLoadFlavour_toggled(bool checked);
    void on_acLoadSimilar_toggled(bool checked);
    void on_acLoadFound_toggled(bool checked);
    void onSelectMaterialsList();
    void setSearchMat(const QString &text);
    void on_acServiceArea_toggled(bool checked);

    // Hides the window and brings back the splash and the start-up form so
    // that the user can choose another database.
    void on_action_Change_database_triggered();
    // The one-time offer, on a first run, to import an older installation.
    void askForImport();
    void on_acImportDB_toggled(bool checked);
    // The picture box changed the top dock's width.
    void onPictureSize(int);

    // Fonts, tool-bar icons and the language of the user interface.
    void onFontSize(int percent);
    void onSetFontFamily();
    void on_acBigIcons_toggled(bool on);
    void on_acToolButtonsText_toggled(bool on);
    // Rebuilds the Languages menu from the languages the translations
    // manager offers.
    void onTranslationsFound();
    void selectedTranslation(bool checked);

    // The action a quick start button stands for.
    void onQuickStartSelect(int index);

    // Status texts, messages and the progress bar. A status text holding
    // "Error:" also pops up as an error; an empty error or information shows
    // nothing, a repeated one shows again.
    void onStatus(const QString &message);
    void showMessage(const QString &caption, const QString &message);
    void onError(const QString &message);
    void onInfo(const QString &message);
    void onShowProgress();
    // From the maximum minus two on the bar hides itself 1234 ms later.
    void onProgress(int value);
    void setProgressHidden();
    void onCornerText(const QString &text);
    // Opens http and https addresses, and local .htm and .html pages that
    // exist, with the desktop's default program; anything else is logged and
    // left alone.
    void onURL(const QString &url);
    // A double click on a material's name opens its product page.
    void onDoubleClicked(const QModelIndex &index);
    void on_acHelp_triggered();
    void on_acOdoset_triggered();
    void on_acAbout_triggered();
    void on_acCompanyData_triggered();
    void on_acAISettings_triggered();
    void onShippingDetails();

public:
    // Whether a dropped file is one the program reads: a formula ".kvo" or a
    // ".csv" (materials or a formula), the suffix in any case.
    static bool isDroppableFile(const QString &path);
    // The side of a big tool-bar icon on a desktop `desktopWidth` wide.
    static int bigIconSide(int desktopWidth) { return desktopWidth / 41; }

public slots:
    // The function dock pages. Each toggle shows its page under its title
    // when its action is checked; switching one off does nothing, as the
    // action checked next shows its own page.
    void on_acQuickStart_toggled(bool on);
    void on_acGraphicOdour_toggled(bool on);
    void on_acFileOpen_toggled(bool on);
    void on_acSearchRM_toggled(bool on);
    void on_acPerfumePerfomance_toggled(bool on);
    void on_acFlavourPerfomance_toggled(bool on);
    void on_acMemo_toggled(bool on);
    // Off, it also returns the counts bar under the top dock to its first page.
    void on_acViewRMData_toggled(bool on);
    void on_acModifyWizard_toggled(bool on);
    void on_acGraphicDesign_toggled(bool on);
    void on_acWizardDefinitions_toggled(bool on);
    void on_acCurrencySign_toggled(bool on);
    void on_acWeightUnits_toggled(bool on);
    void on_acUpdateMaterials_toggled(bool on);
    void on_acUpdateDB_toggled(bool on);
    void on_acRemoteFormulas_toggled(bool on);
    // The top dock: the brief material data on, the pictures off.
    void on_acViewRMInfo_toggled(bool on);
    // The sample-order page; the page actions keep their state, except that
    // the Quick Start action is unchecked.
    void onOrderSample();
    void onImportedFormula();
    // Becomes the dock title at once while the remote formulas page shows.
    void onRemoteFormulasTitle(const QString &title);
    // The modification wizard opened on one of its steps.
    void on_acMixAZNote_triggered();
    void on_acModifyForApplication_triggered();
    void on_acModifyTone_triggered();
    void on_acReducePrice_triggered();
    void on_acMakeAccord_triggered();
    // Closing the dock unchecks every page action, so that any of them shows
    // its page and the dock again.
    void on_functionDock_visibilityChanged(bool visible);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The font entry of the menu names the family the program shows in.
    void showFontFamily();
    void createStatusBar();
    void createSecondaryWindows();
    void setupGrid();
    void applyHighDpiSizes();
    void setupHelpAction();
    void setupSortActions();
    void setupShortcuts();
    // The key lists that replace the form's single keys.
    void applyShortcutLists();
    // `count` in place of the column range "'5'" of the form's texts.
    void applyColumnTexts(int count);
    // The form's texts again in the current language, then every change the
    // window made to form objects after building them, in order.
    void retranslate();
    // The window named `className` from the widget factory, bound and shown
    // and hidden by `action`; null (and the action disabled) when the class
    // is not registered.
    QWidget *createSecondaryWindow(const QString &className, QAction *action);

    // The function dock pages.
    void setupPageActions();
    // The dock's own show/hide action takes the place of the form's toggle.
    void adoptDockToggle();
    void copyDockToggleTexts();
    // Every per-column order entry shows the sample-order page.
    void connectOrderEntries();
    // The page of `className` (index 0 when that class could not be made)
    // under `title`, and the dock shown.
    void showFunctionPage(const QString &className, const QString &title);
    void setFunctionDockTitle(const QString &title);
    // While docked the function dock follows every width of the top stack.
    void followTopStackWidth();
    void connectUpdateMaterialsCommand();
    bool showsFunctionPage(const QString &className) const;
    void openModificationStep(int step);

    Ui::MainWindow *ui = nullptr;
    QPointer<QWidget> serviceArea;
    QPointer<QWidget> stockWindow;
    QHash<QString, int> pages;
    QList<QAction *> columnSortActions;
    QList<QAction *> sortMenuFormulaActions;
    // Entries made by createActionsForColumns, deleted when it runs again.
    QList<QAction *> columnEntries;
    QActionGroup *sortGroup = nullptr;
    QActionGroup *pageActions = nullptr;
    // True while the materials-update action's own toggle is being handled.
    bool updateMaterialsToggling = false;
    int columnCount = 0;
    // Run after every retranslation of the form: each step writes into form
    // objects what the window set there after building them.
    QList<std::function<void()>> afterRetranslation;
    QAction *m_fullScreen = nullptr;
    QAction *m_whatsThis = nullptr;
    int dockedWidth = 0;
    QProgressBar *progressBar = nullptr;
    bool defaultFontSizesRecorded = false;
    bool firstShowDone = false;
    PrintActions *m_print = nullptr;
    QPointer<QWidget> startupForm;
    QPointer<QSplashScreen> startupSplash;
    // Offers the import 2345 ms after a first run's first show.
    QTimer *importOfferTimer = nullptr;
    // The Languages menu: its exclusive group, the entries of the offered
    // languages, and the guard while its fixed entries are checked.
    QActionGroup *translationGroup = nullptr;
    QList<QAction *> languageActions;
    bool buildingLanguageMenu = false;
    // Hides the progress bar once the progress has reached its end.
    QTimer *progressHideTimer = nullptr;

    // The grid and the materials list.
    void wireMaterialsList();
    void watchGridAndList();
    void applyStoredGridSettings();
    // Puts the view's current index into the Value the view's binding names,
    // and lets the presenter react before a menu is built.
    void announceCurrentIndex(QAbstractItemView *view);
    void showContextMenu(QMenu *menu, const QPoint &globalPos);
    // The load filters: `uncheck` when `checked`, else All when none of `others`.
    void applyLoadRule(bool checked, std::initializer_list<QAction *> uncheck,
                       std::initializer_list<QAction *> others);
    void updateFilterIndicator();
    void writeLoopFile(int rows);
    bool headerSortInProgress = false;
    bool selectingMaterialsList = false;
    int filterCode = 0;
    QPointer<QAbstractItemModel> listModel;
};
