/*
 * Runs the main window. The constructor builds the form, status bar, pages, bindings, menus and
 * sizes in a fixed order; afterwards work arrives through named Values and Commands, actions and
 * events. One exclusive action group chooses the function dock's page, another the grid's sorting,
 * a third the language. Texts that code writes over the form's own are restored after a language
 * change by the steps kept in afterRetranslation. The materials list is reached through listModel:
 * flags in the model hide rows, and the searched name moves the current row. Closing the window or
 * changing the database first settles an unsaved column.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AboutDialog.h"
#include "AISettings.h"
#include "ActionProxy.h"
#include "AutoConnector.h"
#include "BRVListEventFilter.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "CompanyData.h"
#include "DatabaseList.h"
#include "Factory.h"
#include "FileUtils.h"
#include "HighDpi.h"
#include "Holder.h"
#include "ListView2.h"
#include "Logger.h"
#include "MakerTexts.h"
#include "MarkableMaterialsModel.h"
#include "PrintActions.h"
#include "Messages.h"
#include "RawMaterial.h"
#include "IRMService.h"
#include "LegacyFiles.h"
#include "ServicePointers.h"
#include "ShippingDetails.h"
#include "Singleton.h"
#include "SpinBoxDelegate.h"
#include "TranslationsManager.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractProxyModel>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplashScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

#include <algorithm>

// Both pointers stand outside the class and become null by themselves when Qt deletes their
// object. They are also null until setupSortActions() has run, so slots that can be called
// earlier, such as on_acToolButtonsText_toggled() and onStockRefInGrid(), test them first. One
// pair serves the whole program: a second main window would overwrite them.
QPointer<QToolButton> sortButton;
QPointer<QAction> sortOdosetAction;

// The window's images live in a static library; naming their registration
// here keeps them linked in. (Q_INIT_RESOURCE must not stand in a namespace.)
static void registerWindowImages()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// Looks a Value up by its name. The callers use the pointer without a null test, so the repository
// has to answer each name used here with an object; the same holds for globalCommand() and its
// Commands.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// Asks a modal question with the question icon; answers the button pressed.
QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons)
{
    // Window modal blocks the parent window only, where exec() would otherwise make the box modal
    // for the whole application. Closing the box without a button counts as its Cancel button or,
    // where there is only Yes and No, as No; callers can therefore treat everything but Yes as a
    // refusal.
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setWindowModality(Qt::WindowModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

// The steps depend on each other's order. The status bar and the list's modelChanged connection
// come before the binding; the column actions are made before setupGrid(), which gathers them into
// the sort group; the font sizes are recorded before the stored percent scales them; the stored
// grid settings are shown last, when the actions they relabel exist.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    // Before the binding, which wires the print Values to the slots that use it.
    , m_print(new PrintActions(this))
{
    // Has to come before anything loads a ":/images/" path. A picture missing from the resources
    // gives an empty icon or pixmap and no error, so a wrong order here would show only as blank
    // buttons.
    registerWindowImages();
    // 1. The form.
    ui->setupUi(this);
    // 2.
    ui->btnLoadAll->hide();
    // 3. The picture box page reaches the top dock's page stack through this.
    global(QStringLiteral("PictureBox"))
        ->setVarValue(Value(static_cast<qulonglong>(reinterpret_cast<quintptr>(ui->topInfo))));
    // 4.
    createStatusBar();
    // 5.
    wireMaterialsList();
    // 6. The pages of both stacks, by class name.
    AutoConnector *binder = Singleton<AutoConnector>::instance();
    // Fills the map from class name to stack index that showFunctionPage() and
    // on_acViewRMInfo_toggled() read. Both stacks share the one map, so an index taken from it
    // means something only for the stack that holds the page.
    binder->createPages(this, &pages);
    // 7.
    setupHelpAction();
    // 8.
    setMinimumSize(750, 580);
    // 9. Alt+2 to the grid, Alt+1 to the material search field.
    auto *toGrid = new QShortcut(QKeySequence(Qt::ALT + Qt::Key_2), this);
    connect(toGrid, &QShortcut::activated, this,
            [this] { ui->tableView->setFocus(Qt::OtherFocusReason); });
    auto *toMaterial = new QShortcut(QKeySequence(Qt::ALT + Qt::Key_1), this);
    connect(toMaterial, &QShortcut::activated, this,
            [this] { ui->material->setFocus(Qt::OtherFocusReason); });
    // 10., 11.
    setupPageActions();
    adoptDockToggle();
    // 12.
    connect(ui->functionDock, &QDockWidget::topLevelChanged, this,
            &MainWindow::functionDockFChanged);
    connect(ui->functionDock, &QDockWidget::dockLocationChanged, this,
            &MainWindow::functionDockLChanged);
    // 13. The presenter, the models and every binding of the form.
    binder->uiConnector(this, true);
    // 14.
    connect(globalCommand(QStringLiteral("ShowGOD")), &Command::triggered, this, [this] {
        // The action is looked up by name at each run of the Command, so a window without it makes
        // the Command do nothing. Triggering it, rather than showing the page directly, keeps the
        // page actions' check marks in step with the dock.
        if (QAction *design = findChild<QAction *>(QStringLiteral("acGraphicDesign")))
            design->trigger();
    });
    // 15.
    functionDockFChanged(ui->functionDock->isFloating());
    followTopStackWidth();
    // 16., 17.
    createSecondaryWindows();
    // 18.
    Singleton<BrelvikConfig>::instance()->restoreWindow(this);
    // 19. The saved-formulas page may have set the flag already.
    detectHighDpiMode();
    // 20.
    createActionsForColumns(global(QStringLiteral("FormulaColumnsCount"))->variant().toInt());
    // The step reads columnCount when it runs, not now. A later change of the number of columns
    // therefore needs no second step in the list.
    afterRetranslation.append([this] { applyColumnTexts(columnCount); });
    // 21.
    setupGrid();
    // 21. (header, event filters, classification sort), 22.
    watchGridAndList();
    // 23. The function dock starts on the Quick Start page.
    on_acQuickStart_toggled(true);
    // 24.
    connect(Singleton<TranslationsManager>::instance(), &TranslationsManager::translationsFound,
            this, &MainWindow::onTranslationsFound);
    // Called once directly, so that the language menu gets its check marks and entries even if
    // translationsFound is not emitted again after the connection above.
    onTranslationsFound();
    // 25.
    connectUpdateMaterialsCommand();
    // 26. The stored size is loaded before the window is wired and gets no
    // call of its own.
    recordDefaultFontSizes();
    // FontSize is a percentage of each widget's recorded size. An empty or unreadable text becomes
    // 0 in toInt() and leaves the fonts as the form made them.
    if (const int percent = global(QStringLiteral("FontSize"))->variant().toInt(); percent > 0)
        onFontSize(percent);
    // 27.
    if (highDpiMode())
        applyHighDpiSizes();
    // 28.
    connect(ui->acSetFontFamily, &QAction::triggered, this, &MainWindow::onSetFontFamily);
    showFontFamily();
    afterRetranslation.append([this] { showFontFamily(); });
    // 29.
    const QString fontText = global(QStringLiteral("FontForApplication"))->toString();
    // An empty text means that no font was ever chosen, and fromString() answers false for a text
    // it cannot read. In both cases the fonts stay as they are.
    if (!fontText.isEmpty()) {
        QFont chosen = font();
        if (chosen.fromString(fontText))
            applyFontFamily(chosen);
    }
    // 30.
    setupSortActions();
    // Connected after onOdosetSorting(), and slots run in the order of their connection. On a
    // check this slot therefore runs last, with true, and labels the entry for stock references,
    // until the queued call made in onOdosetSorting() sets the label by the Value again.
    connect(ui->acSortOdoset, &QAction::toggled, this, &MainWindow::onStockRefInGrid);
    setupShortcuts();
    // retranslateUi() also sets the shortcuts that are given in the form, which would replace
    // these lists by single keys. The step gives the full lists back after each language change.
    afterRetranslation.append([this] { applyShortcutLists(); });
    // 31. Formula and materials files dropped on the window.
    setAcceptDrops(true);
    // showEvent() starts this timer, so the question comes 2.345 seconds after the window is first
    // shown and not in the middle of the start. It is single shot: each start leads to one
    // question at most.
    importOfferTimer = new QTimer(this);
    importOfferTimer->setObjectName(QStringLiteral("importOfferTimer"));
    importOfferTimer->setSingleShot(true);
    importOfferTimer->setInterval(2345);
    connect(importOfferTimer, &QTimer::timeout, this, &MainWindow::askForImport);
    // 32.
    *global(QStringLiteral("TextColor"))
        = palette().color(palette().currentColorGroup(), QPalette::WindowText).name();
    // 33. Print requests from anywhere in the program.
    connect(&printTableHolder, &SignalsSlotsSL::changed, this, &MainWindow::onPdf2);
    connect(&printMaterialHolder, &SignalsSlots::changed, this, &MainWindow::onPdf3);
    applyStoredGridSettings();
    // The running title, once the window is bound.
    const auto title = [this] {
        setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + tr("Ver. ")
                       + QCoreApplication::applicationVersion());
    };
    title();
    afterRetranslation.append(title);
}

// The Command closes the database while the widgets and bindings still exist, because whatever
// follows the closing may still write to them. Only after the queued events have run are the parts
// taken down.
MainWindow::~MainWindow()
{
    // The first-run import question is not asked of a window going away (the
    // events let through below would run its timer).
    importOfferTimer->stop();
    globalCommand(QStringLiteral("CurrentDBClosed"))->execute();
    // Whatever the closing of the database queued still finds the window whole.
    QCoreApplication::processEvents();
    delete serviceArea;
    // A button that is already gone has left a null pointer here, and deleting null does nothing.
    delete sortButton;
    // Only the structure of pointers goes here. The widgets it names are children of the window
    // and are deleted later by the base class, so no code that runs from here on may use ui.
    delete ui;
}

// Builds the bar from left to right: a stretching text field, the progress bar, hidden until it is
// needed, and four fields of fixed width. The fields are connected to the Values Status and
// Status1 to Status4, and a connection carries only the changes made after it.
void MainWindow::createStatusBar()
{
    auto *status = new QLabel(this);
    status->setObjectName(QStringLiteral("statusField0"));
    status->setMinimumSize(20, 1);
    statusBar()->addWidget(status, 1);
    connect(global(QStringLiteral("Status")), qOverload<const QString &>(&Value::valueChanged),
            status, &QLabel::setText);

    progressBar = new QProgressBar(this);
    progressBar->setValue(40);
    statusBar()->addWidget(progressBar, 1);
    progressBar->hide();
    progressHideTimer = new QTimer(this);
    progressHideTimer->setObjectName(QStringLiteral("progressHideTimer"));
    progressHideTimer->setSingleShot(true);
    // The full bar stays for 1.234 seconds after the work is taken as done. Starting the timer
    // again while it runs begins the wait anew.
    progressHideTimer->setInterval(1234);
    connect(progressHideTimer, &QTimer::timeout, this, &MainWindow::setProgressHidden);

    const QString tips[] = {
        tr("This material's record number."),
        tr("Total number of raw materials loaded in the current selection."),
        tr("The selected formula's record number."),
        tr("Total number of formulas in the database."),
    };
    // The tips are in the order of the Values, one behind in number: tip 0 goes to statusField1
    // and Status1, tip 3 to statusField4 and Status4. The number 0 belongs to the text field made
    // above.
    for (int i = 0; i < 4; ++i) {
        auto *field = new QLabel(this);
        field->setObjectName(QStringLiteral("statusField%1").arg(i + 1));
        field->setMinimumSize(64, 1);
        field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        field->setAlignment(Qt::AlignCenter);
        field->setToolTip(tips[i]);
        statusBar()->addWidget(field);
        connect(global(QStringLiteral("Status%1").arg(i + 1)),
                qOverload<const QString &>(&Value::valueChanged), field, &QLabel::setText);
    }

    // showMessage() has two forms, and qOverload picks the one for the status bar. The form with a
    // caption opens a box that waits for an answer.
    connect(global(QStringLiteral("Message")), qOverload<const QString &>(&Value::valueChanged),
            this, qOverload<const QString &>(&MainWindow::showMessage));
}

// Creates a window by its class name, binds its form and ties it to a checkable action: checking
// shows the window, unchecking hides it. If the factory does not know the class, the action is
// disabled and the result is null, so the members that keep the result may be null.
QWidget *MainWindow::createSecondaryWindow(const QString &className, QAction *action)
{
    QWidget *window = Singleton<Factory<QWidget>>::instance()->create(className, this);
    if (!window) {
        Logger() << QStringLiteral("MainWindow: no window class %1, its action is disabled")
                        .arg(className);
        action->setEnabled(false);
        return nullptr;
    }
    // The Qt::Dialog flag makes the widget a window of its own. Without it a plain QWidget with a
    // parent would be drawn inside the main window.
    window->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint
                           | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    Singleton<AutoConnector>::instance()->uiConnector(window, true);
    // A dialog emits finished however the user closes it, and toggle() then flips the action from
    // checked to unchecked. This counts on the action being checked while the dialog is open, so
    // the window has to be opened through its action and not by a direct show().
    connect(action, &QAction::toggled, window, &QWidget::setVisible);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        connect(dialog, &QDialog::finished, action, &QAction::toggle);
    return window;
}

void MainWindow::createSecondaryWindows()
{
    serviceArea = createSecondaryWindow(QStringLiteral("ServiceArea"), ui->acServiceArea);
    stockWindow = createSecondaryWindow(QStringLiteral("StockGui"), ui->acStockUsage);
}

void MainWindow::setupGrid()
{
    QTableView *grid = ui->tableView;
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setColumnWidth(3, highDpiMode() ? 430 : 280);
    grid->setItemDelegate(new SpinBoxDelegate<double>(grid));
    // An empty widget as title bar takes the place of the dock's own one, so the top dock shows
    // neither a title nor buttons.
    ui->topDock->setTitleBarWidget(new QWidget(ui->topDock));

    // In an exclusive group, checking one sort action unchecks the one before. The column actions
    // that exist by now join here; those made by a later createActionsForColumns() join there,
    // once sortGroup is set.
    sortGroup = new QActionGroup(this);
    sortGroup->setExclusive(true);
    for (QAction *action : { ui->acSortOdoset, ui->acSortCost, ui->acSortName, ui->acSortPrice })
        sortGroup->addAction(action);
    for (QAction *action : qAsConst(columnSortActions))
        sortGroup->addAction(action);

    QFont headerFont = grid->horizontalHeader()->font();
    headerFont.setPointSize(8);
    grid->horizontalHeader()->setFont(headerFont);
    grid->verticalHeader()->setFont(headerFont);
}

void MainWindow::applyHighDpiSizes()
{
    QTableView *grid = ui->tableView;
    // Text height plus 6 pixels. The constructor calls onGridRowHeight() later, which sets the row
    // height again from the stored percentage, so this size does not have the last word.
    const int rowHeight = QFontMetrics(grid->font()).height() + 6;
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // A new default size resizes every column; the material name column
    // keeps its own width.
    grid->horizontalHeader()->setDefaultSectionSize(170);
    grid->setColumnWidth(3, 430);

    ui->dockWidgetContents_2->setMinimumWidth(740);
    ui->functionDock->setMinimumWidth(800);

    ui->topInfo->setMinimumHeight(280);
    ui->topWidget->setMinimumHeight(280);
    ui->topDock->setMinimumHeight(320);
    // Raises the maximum only if the form has set it below 320, so that it cannot contradict the
    // new minimum; a larger maximum is kept.
    ui->topDock->setMaximumHeight(qMax(ui->topDock->maximumHeight(), 320));
    // The window is not laid out yet, so the stack may still have the size
    // of a fresh widget; it is never made narrower than it may be now.
    const QWidget *info = ui->topInfo;
    // Twice the larger of the present width and the present minimum: a stack 100 wide with a
    // minimum of 350 gets a minimum of 700.
    ui->topInfo->setMinimumWidth(2 * qMax(info->width(), info->minimumWidth()));
}

// Sets the width limits that fit the function dock's state. Docked, minimum and maximum are the
// same, so the dock is held at exactly the top stack's width. Floating, it may be drawn from 400
// pixels, or 800 in high-DPI mode, up to the primary screen's width. The tool stack gets
// dockedWidth in both states, which while floating is still the width of the last docked call.
void MainWindow::functionDockFChanged(bool floating)
{
    QDockWidget *dock = ui->functionDock;
    if (floating) {
        dock->setMinimumWidth(highDpiMode() ? 800 : 400);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dock->setMaximumWidth(screen->availableGeometry().width());
    } else {
        dockedWidth = ui->topInfo->width();
        dock->setMinimumWidth(dockedWidth);
        dock->setMaximumWidth(dockedWidth);
    }
    ui->stackedTool->setMinimumWidth(dockedWidth);
    ui->stackedTool->setMaximumWidth(dockedWidth);
}

// The new area is not used. A dock that has moved only needs its width limits set again.
void MainWindow::functionDockLChanged(Qt::DockWidgetArea)
{
    functionDockFChanged(ui->functionDock->isFloating());
}

// Gives the window and its children, at any depth, the chosen font, but each keeps its own point
// size. findChildren() does not return the window itself, so it is added to the list.
void MainWindow::applyFontFamily(const QFont &font)
{
    QList<QWidget *> widgets = findChildren<QWidget *>();
    widgets.append(this);
    for (QWidget *widget : qAsConst(widgets)) {
        QFont copy(font);
        copy.setPointSizeF(widget->font().pointSizeF());
        widget->setFont(copy);
    }
}

// Records the sizes that onFontSize() takes its percentage of. This may happen only once: a second
// pass would record sizes already scaled, and 120 percent applied on top of 120 would give 144.
// Widgets made later carry no record and are left out of the scaling.
void MainWindow::recordDefaultFontSizes()
{
    if (defaultFontSizesRecorded) {
        Logger() << QStringLiteral("Already got sizes");
        return;
    }
    for (QWidget *widget : findChildren<QWidget *>())
        widget->setProperty("DefaultFontSize", widget->font().pointSize());
    defaultFontSizesRecorded = true;
}

void MainWindow::showMessage(const QString &message)
{
    statusBar()->showMessage(message, 2987);
}

// The print slots from here to on_acPrinterFont_triggered() hand their argument on unchanged. The
// constructor makes m_print before the form is bound, so none of them can be called without it.
void MainWindow::onPrint(Value v)
{
    m_print->onPrint(v);
}

void MainWindow::onPdf(Value v)
{
    m_print->onPdf(v);
}

void MainWindow::onPdf2(QList<QList<QString>> t)
{
    m_print->onPdf2(t);
}

void MainWindow::onPdf3(RawMaterial m)
{
    m_print->onPdf3(m);
}

void MainWindow::on_acPrinterFont_triggered()
{
    m_print->onPrinterFont();
}

// Completes the start once for each opened database. Later shows return early, until
// on_action_Change_database_triggered() clears firstShowDone, so that the next show runs all of
// this again.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (firstShowDone)
        return;
    firstShowDone = true;
    // Set only after the base class has handled the show. The events run next let the work that
    // the Value sets off take effect before the grid is scrolled back.
    global(QStringLiteral("Initialized"))->setVarValue(Value(1));
    QCoreApplication::processEvents();
    // The history of the database is replayed by now, and each formula it
    // brought back scrolled the grid to its column while the window had the
    // size it shows at first, before its saved one: the grid opens at its
    // first column, with the material names in full.
    ui->tableView->horizontalScrollBar()->setValue(ui->tableView->horizontalScrollBar()->minimum());
    // With fewer than two database folders, or without a startup form to choose in, there is
    // nothing to change to.
    if (QAction *change = findChild<QAction *>(QStringLiteral("action_Change_database"))) {
        if (databaseFolders().size() < 2 || !startupForm)
            change->setVisible(false);
    }
    if (global(QStringLiteral("FirstTime"))->variant().toBool())
        importOfferTimer->start();
}

// Makes the backup before it asks, so that the question can say when there is none; a failed
// backup is reported but does not prevent the import. Whatever the answer, FirstTime is emptied at
// the end, which reads as false in showEvent(), so the question does not come back at the next
// show.
void MainWindow::askForImport()
{
    // Having no service counts as having no backup: the null test comes first, and zipBackup() is
    // then not called.
    const bool backedUp = rmService() && rmService()->zipBackup();
    QString question = tr("Do you want to import the database from your old installation?");
    if (!backedUp) {
        Logger() << "askForImport: no backup of the current database could be made";
        question += QLatin1Char('\n') + tr("No backup of the current database could be made.");
    }
    if (ask(this, tr("The Brelvik"), question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        ui->acImportDB->trigger();
    } else {
        showInfo(tr("The Brelvik"), tr("You can import old database later.") + QLatin1Char('\n')
                                        + tr("Choose Wizards -> Import Database Wizard in main menu"));
    }
    *global(QStringLiteral("FirstTime")) = QString();
}

void MainWindow::on_acImportDB_toggled(bool checked)
{
    if (!checked)
        return;
    // The second confirmation is asked only when ImportedDB holds a number other than 0. Any
    // answer but Yes, closing the box included, leaves the dock on the page it shows.
    if (global(QStringLiteral("ImportedDB"))->variant().toInt() != 0
        && ask(this, tr("The Brelvik"),
               tr("You have used this function once.") + QLatin1Char('\n') + tr("Do you want again?"),
               QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    showFunctionPage(QStringLiteral("ImportDB"), tr("The Import Database Wizard"));
}

// The size itself is not used. The call takes the docked width again from the top stack.
void MainWindow::onPictureSize(int)
{
    functionDockFChanged(ui->functionDock->isFloating());
}

// Judges by the last suffix in any case: "a.b.kvo" passes, "a.kvo.txt" does not. The file is
// neither opened nor looked for, so callers that need it to exist have to test that themselves.
bool MainWindow::isDroppableFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    return suffix == QLatin1String("KVO") || suffix == QLatin1String("CSV");
}

namespace {

// The files a drag or drop offers that the program reads: the droppable local
// files of its URLs, or, without URLs, the lines of its text that name an
// existing droppable local file.
QStringList droppableFiles(const QMimeData *data)
{
    QStringList files;
    // As soon as the data has URLs, they alone decide: if none of them fits, the result is empty
    // and the text is not tried. toLocalFile() gives an empty path for an address that is not a
    // local file, which drops web links.
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty() && MainWindow::isDroppableFile(path))
                files << path;
        }
        return files;
    }
    // A run of line ends splits once, so blank lines leave no pieces between the names. An empty
    // piece at the start or the end is dropped by the isEmpty() test below.
    const QStringList lines = data->text().split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString &line : lines) {
        const QString path = line.trimmed();
        if (!path.isEmpty() && MainWindow::isDroppableFile(path) && QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

} // namespace

// Qt delivers a drop only if the drag was accepted here. One fitting file among several is enough;
// dropEvent() leaves out the others.
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The files are collected anew, since nothing is kept from the drag. They leave as one text,
    // with CR LF between the paths, so whatever reads the DroppedFile Value has to split it there.
    const QStringList files = droppableFiles(event->mimeData());
    if (files.isEmpty())
        return;
    *global(QStringLiteral("DroppedFile")) = files.join(QStringLiteral("\r\n"));
    event->acceptProposedAction();
}

// Has to be called before the first show if the change of database is to be offered, because
// showEvent() hides that action when there is no startup form. Either window may be null and is
// then passed over.
void MainWindow::setStartupWindows(QWidget *form, QSplashScreen *splash)
{
    startupForm = form;
    startupSplash = splash;
}

// Goes back to the choice of a database: shows the startup windows, closes the current database
// and hides this window instead of closing it. The early returns all come before anything is shown
// or closed, so a cancelled change leaves the database open.
void MainWindow::on_action_Change_database_triggered()
{
    if (global(QStringLiteral("Modified"))->variant().toBool()) {
        const auto answer = ask(this, tr("Save ?"),
                                tr("Do you want to save changes\nto Column Formula '1' before "
                                   "changing database?"),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Cancel, which closing the box also counts as, stops the change. No goes on and gives up
        // the changes in the column.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return;
        if (answer == QMessageBox::Yes) {
            if (ui->acFileSave->isEnabled())
                ui->acFileSave->trigger();
            // An unsaved column is not left behind by the change.
            if (global(QStringLiteral("Modified"))->variant().toBool())
                return;
        }
    }
    if (startupSplash) {
        startupSplash->setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        // The splash is known here only as a QSplashScreen, so its own slots are called by name.
        // If it has no such slot, Qt logs a warning and the change goes on.
        QMetaObject::invokeMethod(startupSplash, "setMainWindow", Q_ARG(QWidget *, this));
        startupSplash->show();
        QMetaObject::invokeMethod(startupSplash, "setClosable", Q_ARG(bool, true));
    }
    if (startupForm)
        startupForm->show();
    globalCommand(QStringLiteral("CurrentDBClosed"))->execute();
    firstShowDone = false;
    hide();
}

// Decides whether the window may close, and ends the program if so. A modified column brings a
// question with Yes, No and Cancel; otherwise a plain exit question is asked, and only while
// ProgramEntered is set. Each ignore() returns at once, so the window stays and its place is not
// saved.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (global(QStringLiteral("Modified"))->variant().toBool()) {
        const auto answer = ask(this, tr("Save ?"),
                                tr("Do you want to save changes\nto Column Formula '1' before "
                                   "exiting?"),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            // A triggered action runs even while disabled; a disabled save
            // is not run at all.
            if (ui->acFileSave->isEnabled())
                ui->acFileSave->trigger();
            // A cancelled name, a failed save or a disabled action leaves the
            // column unsaved: the window stays open rather than lose it.
            if (global(QStringLiteral("Modified"))->variant().toBool()) {
                event->ignore();
                return;
            }
        }
    } else if (global(QStringLiteral("ProgramEntered"))->variant().toBool()) {
        const auto answer = ask(this, tr("Close program?"), tr("Do you want to exit?"),
                                QMessageBox::Yes | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }

    // Saved while the window still has its size and position on the screen, before the base class
    // handles the closing.
    Singleton<BrelvikConfig>::instance()->saveWindow(this);
    QMainWindow::closeEvent(event);
    // Other windows, such as the secondary ones, may still be open, so the closing of this one
    // need not end the program. quit() leaves the event loop in any case.
    QCoreApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The base class handles the resize first. If the top stack gets its final width only later,
    // the filter set in followTopStackWidth() does this again.
    functionDockFChanged(ui->functionDock->isFloating());
    *global(QStringLiteral("WindowWidth")) = width();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Every text that follows the last formula code is made again in the
        // new language.
        Value *lastCode = global(QStringLiteral("LastFormulaCode"));
        // The code is read before the Value is emptied. Emptying it first makes writing the same
        // code back a change, which those that follow the Value can answer with new texts.
        const int code = lastCode->variant().toInt();
        *lastCode = QString();
        *lastCode = code;
    }
}

// retranslateUi() writes the form's texts afresh and so wipes out what code has put in their
// place. The steps then run in the order they were appended; a step that is to win over another
// for the same text has to be appended later.
void MainWindow::retranslate()
{
    ui->retranslateUi(this);
    for (const auto &step : qAsConst(afterRetranslation))
        step();
}

void MainWindow::setupHelpAction()
{
    // These flags replace the old ones, so each wanted button is named. Changing the flags hides a
    // window that is already shown, so this belongs in the constructor, before the first show.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);

    m_whatsThis = QWhatsThis::createAction(this);
    m_whatsThis->setObjectName(QStringLiteral("acWhatsThis"));
    m_whatsThis->setIcon(QIcon(QStringLiteral(":/images/32-WhatsThis-med.png")));
    m_whatsThis->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_F1));
    m_whatsThis->setToolTip(tr("What's this?"));
    m_whatsThis->setStatusTip(tr("Quick help. Click on this, then click on buttons or other controls."));
    ui->mainToolBar->addAction(m_whatsThis);
    ui->menu_Help->addAction(m_whatsThis);
    ui->menu_Help->addAction(ui->acAbout);
    ui->mainToolBar->addAction(ui->acHelp);

    // The filter makes a right or middle click show the widget's help text, see eventFilter().
    // Only widgets that exist and have such a text by now are watched.
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (!widget->whatsThis().isEmpty())
            widget->installEventFilter(this);
    }
}

// Makes the menu entries for the columns 1 to count and replaces those of an earlier call. Column
// 1 is the target of mixing and so has no mix entry: with a count of 2, column 1 gets eight
// actions and column 2 gets nine.
void MainWindow::createActionsForColumns(int count)
{
    // Has to be found out before the list is cleared, because a filled list is one of the two
    // signs of an earlier call.
    const bool again = columnCount > 0 || !columnEntries.isEmpty();
    // Deleting an action takes it out of its menu and of the sort group.
    qDeleteAll(columnEntries);
    columnEntries.clear();
    columnSortActions.clear();

    const QString mixHelp = ui->mnuMixInto1->property("ForHelp").toString();
    const QString totalHelp = ui->mnuCalculateTotal->property("ForHelp").toString();
    const auto entry = [this](QMenu *menu, const QString &text, const QString &tip,
                              const QString &help, const QString &command) {
        auto *action = new QAction(text, this);
        action->setStatusTip(tip);
        action->setWhatsThis(help);
        // Actions start disabled. The sort actions have no Command here; onFormulaOpened() enables
        // them when their column is opened.
        action->setEnabled(false);
        if (menu)
            menu->addAction(action);
        if (!command.isEmpty())
            new ActionProxy(action, globalCommand(command));
        columnEntries.append(action);
        return action;
    };
    const auto plain = [&entry](QMenu *menu, const QString &text, const QString &tip,
                                const QString &command) {
        return entry(menu, text, tip, tip, command);
    };

    for (int n = 1; n <= count; ++n) {
        if (n >= 2)
            entry(ui->mnuMixInto1, tr(".. from formula %1").arg(n),
                  tr("Mix Column '%1' into '1'").arg(n), mixHelp,
                  QStringLiteral("MixFrom%1").arg(n));
        entry(ui->mnuCalculateTotal, tr(".. for Formula '&%1'").arg(n),
              tr("Calculate Total for Formula '%1'").arg(n), totalHelp,
              QStringLiteral("CalculateTotal%1").arg(n));
        plain(ui->mnuPrintmono, tr("Print Formula '&%1'").arg(n), tr("Print Formula %1").arg(n),
              QStringLiteral("PrintFormulaMono%1").arg(n));
        plain(ui->mnuOrderSample, tr("Order a Sample of Formula '&%1'").arg(n),
              tr("Order a Sample of Formula '%1'").arg(n), QStringLiteral("OrderSample%1").arg(n));

        QAction *sort = plain(nullptr, tr(".. by Formula '&%1'").arg(n),
                              tr("Sort materials by Formula '%1'").arg(n), QString());
        sort->setCheckable(true);
        // The object name is the column number, and onSortFormula() reads it back from its sender.
        // The action's place in columnSortActions is n - 1. It is in no menu of the form and is
        // checked by clicks on the grid's header.
        sort->setObjectName(QString::number(n));
        connect(sort, &QAction::toggled, this, &MainWindow::onSortFormula);
        columnSortActions.append(sort);
        // The Value outlives a rebuild of the actions. Without the unique connection a second call
        // for the same column would make each new name arrive twice.
        connect(global(QStringLiteral("FormulaName%1").arg(n)),
                qOverload<const QString &>(&Value::valueChanged), this, &MainWindow::onFormulaName,
                Qt::UniqueConnection);
        if (sortGroup)
            sortGroup->addAction(sort);

        plain(ui->mnuPDFmono, tr("Export Formula '&%1'").arg(n),
              tr("Export Formula '%1' to PDF").arg(n), QStringLiteral("PdfFormulaMono%1").arg(n));
        plain(ui->mnuPreview, tr("Preview Formula '&%1'").arg(n),
              tr("Preview Formula '%1' (new)").arg(n), QStringLiteral("PreviewFormula%1").arg(n));
        plain(ui->mnuExportFormula, tr("Export Formula '%1'").arg(n),
              tr("Export Formula '%1' to KVO").arg(n), QStringLiteral("ExportFormulaKVO%1").arg(n));
        plain(ui->mnuExportFormulaCSV, tr("Export Formula '%1'").arg(n),
              tr("Export Formula '%1' to CSV").arg(n), QStringLiteral("ExportFormulaCSV%1").arg(n));
    }

    connectOrderEntries();

    // Has to be set before retranslate(), whose stored step writes the texts for columnCount.
    columnCount = count;
    // The column texts were written for the count before: they start again
    // from the form's.
    if (again)
        retranslate();
    else
        applyColumnTexts(count);
}

// The form's texts name '5' as the last column, and here that becomes the real number: with a
// count of 10, "'2'-'5'" reads "'2'-'10'". Once replaced there is no '5' left to find, so for
// another count the form's texts have to be put back first, which retranslate() does.
void MainWindow::applyColumnTexts(int count)
{
    ui->acMix->setToolTip(tr("Mix Columns '2'-'%1' into '1'").arg(count));
    ui->acMix->setStatusTip(tr("Mix Columns '2'-'%1' into '1': Click column heading to select, "
                               "Calculate quantity, Click MIX.")
                                .arg(count));

    const QString five = QStringLiteral("'5'");
    const QString range = QStringLiteral("'%1'").arg(count);
    for (QAction *action : { ui->acMix, ui->acFileOpen, ui->acEditMaterialQuantity,
                             ui->acCalculateTotal, ui->acCutRow, ui->acPrintFormula,
                             ui->acGraphicOdour })
        action->setWhatsThis(action->whatsThis().replace(five, range));
    ui->tableView->setWhatsThis(ui->tableView->whatsThis().replace(five, range));
    for (QAction *action : { ui->acCutColumn, ui->acPrintFormula })
        action->setStatusTip(action->statusTip().replace(five, range));
}

void MainWindow::setupSortActions()
{
    // The relabelling of the Odoset entry for the stock reference belongs to
    // the grid's handlers.
    sortButton = new QToolButton(ui->mainToolBar);
    sortButton->setObjectName(QStringLiteral("sortButton"));
    sortButton->setIcon(QIcon(QStringLiteral(":/images/10-sort-med.png")));
    auto *popup = new QMenu(sortButton);
    popup->setObjectName(QStringLiteral("sortPopup"));
    popup->addAction(tr("Sort Raw Materials in Formulas"))->setEnabled(false);

    struct SortEntry
    {
        QString text;
        QString command;
        QKeySequence key;
        QString tip;
    };
    // The order of the rows counts: the Odoset row is taken below by its index 2, and the formulas
    // are taken as everything from index 4 on. A new fixed row has to move both numbers.
    QList<SortEntry> rows {
        { tr("by &Price"), QStringLiteral("SortPrice"), QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_P),
          tr("Sort Raw Materials by Price") },
        { tr("by &Cost Extension"), QStringLiteral("SortCostExt"),
          QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_C), tr("Sort Raw Materials by Cost Extension") },
        { tr("by &Odoset"), QStringLiteral("SortOdosets"), QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_A),
          tr("Sort Raw Materials by Odoset") },
        { tr("by Raw Material's &Name"), QStringLiteral("SortName"),
          QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_N), tr("Sort by Raw Material's Name") },
    };
    // Qt numbers the digit keys in sequence, so formula 3 gets Alt+Shift+3. Formula 10 has no
    // digit of its own; it follows the loop with the key 0.
    for (int n = 1; n <= 9; ++n)
        rows.append({ tr("by Formula &%1").arg(n), QStringLiteral("SortFormula%1").arg(n),
                      QKeySequence(Qt::ALT + Qt::SHIFT + (Qt::Key_0 + n)),
                      tr("Sort Raw Materials by Formula %1").arg(n) });
    rows.append({ tr("by Formula 1&0"), QStringLiteral("SortFormula10"),
                  QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_0),
                  tr("Sort Raw Materials by Formula 10") });

    QList<QAction *> entries;
    for (const SortEntry &row : qAsConst(rows)) {
        auto *action = new QAction(row.text, this);
        action->setObjectName(QStringLiteral("sortBy%1").arg(row.command));
        action->setShortcut(row.key);
        action->setStatusTip(row.tip);
        Command *command = globalCommand(row.command);
        connect(action, &QAction::triggered, command, [command] { command->execute(); });
        popup->addAction(action);
        entries.append(action);
    }
    sortOdosetAction = entries.at(2);

    sortButton->setMenu(popup);
    sortButton->setPopupMode(QToolButton::InstantPopup);
    sortButton->setText(tr("Sort materials"));
    sortButton->setToolTip(tr("Sort raw materials in formulas"));
    sortButton->setStatusTip(tr("Sort raw materials in formulas"));
    sortButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    ui->mainToolBar->insertWidget(ui->acMemo, sortButton);
    // The style is set on the button itself, as on_acToolButtonsText_toggled() does at each later
    // change.
    sortButton->setToolButtonStyle(ui->acToolButtonsText->isChecked() ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonIconOnly);

    // The form's own sort actions leave the tool bar and the menu but stay in use: clicks on the
    // grid's header check them, and their slots move the sort indicator.
    ui->mainToolBar->removeAction(ui->acSortOdoset);
    for (QAction *action : { ui->acSortOdoset, ui->acSortPrice, ui->acSortCost, ui->acSortName })
        ui->mnuSort->removeAction(action);
    // The menu and the button's popup hold the same action objects, so a new text set by
    // onFormulaName() or onStockRefInGrid() shows in both.
    ui->mnuSort->addActions(entries);
    sortMenuFormulaActions = entries.mid(4);
}

// setShortcuts() replaces the whole list, so each call has to name all keys the action is to have.
// A key may stand for one action only: if two enabled actions of the window share it, Qt finds it
// ambiguous and triggers neither.
void MainWindow::applyShortcutLists()
{
    const auto keys = [](QAction *action, std::initializer_list<QKeySequence> list) {
        action->setShortcuts(QList<QKeySequence>(list));
    };
    keys(ui->acUndo, { QKeySequence(Qt::CTRL + Qt::Key_Z), QKeySequence(Qt::ALT + Qt::Key_Backspace) });
    keys(ui->acRedo, { QKeySequence(Qt::CTRL + Qt::Key_Y),
                       QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_Backspace) });
    keys(ui->acFileOpen, { QKeySequence(Qt::CTRL + Qt::Key_O), QKeySequence(Qt::Key_F3) });
    keys(ui->acFileNew, { QKeySequence(Qt::CTRL + Qt::Key_N), QKeySequence(Qt::Key_F4) });
    keys(ui->acImportFormula, { QKeySequence(Qt::ALT + Qt::Key_F3), QKeySequence(Qt::SHIFT + Qt::Key_F3) });
    keys(ui->acGraphicOdour, { QKeySequence(Qt::Key_F5) });
    keys(ui->acQuickStart, { QKeySequence(Qt::CTRL + Qt::Key_Q), QKeySequence(Qt::Key_F9),
                             QKeySequence(Qt::ALT + Qt::Key_Q) });
    // Alt+Shift+A is the Odoset entry's of the sort menu.
    keys(ui->acLoadAll, { QKeySequence(Qt::CTRL + Qt::Key_L) });
    keys(ui->acSearchRM, { QKeySequence(Qt::CTRL + Qt::Key_F), QKeySequence(Qt::Key_F7) });
    keys(ui->acLoadSimilar, { QKeySequence(Qt::CTRL + Qt::Key_I) });
    keys(ui->acViewRMInfo, { QKeySequence(Qt::CTRL + Qt::Key_B), QKeySequence(Qt::Key_F8) });
    keys(ui->acFileSave, { QKeySequence(Qt::CTRL + Qt::Key_S), QKeySequence(Qt::CTRL + Qt::Key_F2) });
    keys(ui->acFileSaveAs, { QKeySequence(Qt::CTRL + Qt::Key_A), QKeySequence(Qt::SHIFT + Qt::Key_F2) });
    // Ctrl+R rounds off.
    keys(ui->acViewRMData, { QKeySequence(Qt::CTRL + Qt::Key_F8), QKeySequence(Qt::ALT + Qt::Key_F8) });
    keys(ui->functionDock->toggleViewAction(), { QKeySequence(Qt::Key_F12) });
    keys(ui->acGraphicDesign, { QKeySequence(Qt::CTRL + Qt::Key_G) });
}

void MainWindow::setupShortcuts()
{
    applyShortcutLists();
    m_fullScreen = new QAction(tr("Full screen"), this);
    m_fullScreen->setObjectName(QStringLiteral("acFullScreen"));
    m_fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    connect(m_fullScreen, &QAction::triggered, this, &MainWindow::onFullScreen);
    ui->menu_Configuration->insertAction(ui->acBigIcons, m_fullScreen);
}

void MainWindow::onFullScreen()
{
    // Flips the full-screen bit alone. A maximised window keeps its other bit and so comes back
    // maximised.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

// Each size is computed from the recorded one, not from the present one, so calls do not add up: a
// widget recorded at 8 points gets 12 at 150 percent and 8 again at 100. Widgets without a record
// are passed over.
void MainWindow::onFontSize(int percent)
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        const QVariant recorded = widget->property("DefaultFontSize");
        if (!recorded.isValid())
            continue;
        QFont sized = widget->font();
        sized.setPointSizeF(percent * recorded.toDouble() / 100.0);
        // A font set again as it is still resolves and sends change events
        // through the whole subtree (at start, for every widget at 100 %);
        // the widget keeps the same font by inheriting it.
        if (sized == widget->font())
            continue;
        widget->setFont(sized);
    }
}

// Cancelling changes nothing. A chosen font is stored as the text of QFont::toString(), which the
// constructor reads back with fromString() at the next start.
void MainWindow::onSetFontFamily()
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, this->font(), this,
                                            tr("Choose font for the application"),
                                            QFontDialog::DontUseNativeDialog);
    if (!chosen)
        return;
    applyFontFamily(font);
    *global(QStringLiteral("FontForApplication")) = font.toString();
    showFontFamily();
}

// The stored text starts with the family and a comma, so the part before the first comma is the
// name: "Sans Serif,9,-1" gives "Sans Serif".
void MainWindow::showFontFamily()
{
    // No font chosen yet: the one the program shows in (the family the
    // window's font resolves to; its own may name none).
    QString family =
        global(QStringLiteral("FontForApplication"))->toString().section(QLatin1Char(','), 0, 0);
    if (family.isEmpty())
        family = QFontInfo(font()).family();
    ui->acSetFontFamily->setText(tr("Font family (%1)").arg(family));
}

void MainWindow::on_acToolButtonsText_toggled(bool on)
{
    ui->mainToolBar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    ui->acToolButtonsText->setStatusTip(on ? tr("Hide text on toolbuttons")
                                           : tr("Show text on toolbuttons"));
    // The sort button is a widget of its own in the bar, so its text and style are set separately.
    // It does not exist before setupSortActions() has run.
    if (sortButton) {
        if (on)
            sortButton->setText(QStringLiteral("Sort materials"));
        sortButton->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

void MainWindow::on_acBigIcons_toggled(bool on)
{
    int side = highDpiMode() ? 44 : 22;
    if (on) {
        // The desktop: the area of all screens together.
        QRect desktop;
        // Starts from an empty rectangle, which united() leaves out of account. Two screens 1920
        // wide, side by side, give a width of 3840, and the size of the big icons is derived from
        // that sum.
        for (const QScreen *screen : QGuiApplication::screens())
            desktop = desktop.united(screen->geometry());
        side = bigIconSide(desktop.width());
    }
    ui->mainToolBar->setIconSize(QSize(side, side));
    if (sortButton)
        sortButton->setFixedSize(side, side);
    ui->acBigIcons->setStatusTip(on ? tr("Set small icons on toolbal") : tr("Set big icons on toolbal"));
    // Called with the state unchanged, so that the button style fits the new icon size as well.
    on_acToolButtonsText_toggled(ui->acToolButtonsText->isChecked());
}

// Makes the language menu anew. The group and its two fixed entries are set up once; the entries
// of the found languages are replaced each time. While buildingLanguageMenu is set,
// selectedTranslation() stores nothing, so marking an entry does not count as a choice. The found
// language that equals the stored one is checked without that guard, so its name is written to the
// Value again.
void MainWindow::onTranslationsFound()
{
    const QString selected = global(QStringLiteral("SelectedTranslation"))->toString();
    if (!translationGroup) {
        translationGroup = new QActionGroup(this);
        translationGroup->setExclusive(true);
        translationGroup->addAction(ui->acSysDefault);
        translationGroup->addAction(ui->acEnglish);
        connect(ui->acSysDefault, &QAction::toggled, this, &MainWindow::selectedTranslation);
        connect(ui->acEnglish, &QAction::toggled, this, &MainWindow::selectedTranslation);
    }
    const QAction *before = translationGroup->checkedAction();
    // The name is kept rather than the pointer, because the entry may be one of those removed in
    // the next loop, and a new entry for the same language gets the same name.
    const QString checkedBefore = before ? before->objectName() : QString();
    for (QAction *entry : qAsConst(languageActions)) {
        ui->menu_Language->removeAction(entry);
        translationGroup->removeAction(entry);
        // deleteLater() lets a signal that the entry may still be delivering come to its end
        // first.
        entry->deleteLater();
    }
    languageActions.clear();

    // The empty text stands for the system's language, which the start has
    // installed already; "Default" for the program's own English texts.
    buildingLanguageMenu = true;
    if (selected == QLatin1String("Default"))
        ui->acEnglish->setChecked(true);
    else if (selected.isEmpty())
        ui->acSysDefault->setChecked(true);
    buildingLanguageMenu = false;

    for (const QString &language : Singleton<TranslationsManager>::instance()->languages()) {
        auto *entry = new QAction(language, this);
        entry->setObjectName(language);
        entry->setCheckable(true);
        translationGroup->addAction(entry);
        ui->menu_Language->addAction(entry);
        languageActions.append(entry);
        connect(entry, &QAction::toggled, this, &MainWindow::selectedTranslation);
        if (language == selected)
            entry->setChecked(true);
    }
    // A choice no longer offered leaves the entry checked before.
    if (!translationGroup->checkedAction()) {
        buildingLanguageMenu = true;
        for (QAction *entry : qAsConst(languageActions))
            if (entry->objectName() == checkedBefore)
                entry->setChecked(true);
        buildingLanguageMenu = false;
    }
}

// One choice toggles two entries, the new one on and the old one off, and only the first counts.
// The entry is known through sender(), so a direct call, which has no sender, stores nothing.
void MainWindow::selectedTranslation(bool checked)
{
    if (!checked || buildingLanguageMenu)
        return;
    const QObject *entry = sender();
    if (!entry)
        return;
    QString language = entry->objectName();
    // The two fixed entries are told by their pointers, since their object names are the form's.
    // For the others the object name is the language itself.
    if (entry == ui->acSysDefault)
        language.clear();
    else if (entry == ui->acEnglish)
        language = QStringLiteral("Default");
    *global(QStringLiteral("SelectedTranslation")) = language;
}

// Index 1 to 10 stand for the entries of the Quick Start page; any other number does nothing. Web
// pages are not opened here: their address is written to the URL Value, fully encoded.
void MainWindow::onQuickStartSelect(int index)
{
    const auto open = [](const QUrl &address) {
        *global(QStringLiteral("URL")) = address.toString(QUrl::FullyEncoded);
    };
    switch (index) {
    case 1: ui->acGraphicDesign->trigger(); break;
    case 2: ui->acFileOpen->trigger(); break;
    case 3: ui->acFileNew->trigger(); break;
    case 4:
        ui->acViewRMData->trigger();
        // Checked rather than triggered: triggering would flip the action and take the brief
        // information away if it was already shown.
        ui->acViewRMInfo->setChecked(true);
        break;
    case 5: open(MakerTexts::linkRedirectorUrl(QStringLiteral("1003"))); break;
    case 6: open(MakerTexts::sitePageUrl(QStringLiteral("/essential-oils.php"))); break;
    case 7: globalCommand(QStringLiteral("OrderSample1"))->execute(); break;
    case 8: open(MakerTexts::sitePageUrl(QStringLiteral("/introduction-perfumery.php"))); break;
    case 9: ui->acHelp->trigger(); break;
    case 10: ui->acRemoteFormulas->trigger(); break;
    default: break;
    }
}

// ---- The function dock pages ----

namespace {

// Runs `resized` after every resize of the widget it filters.
class ResizeWatch : public QObject
{
public:
    // The filter is a child of the widget it watches and is deleted with it, so the caller keeps
    // no pointer. Whatever the callback captures has to live as long as that widget.
    ResizeWatch(QWidget *watched, std::function<void()> resized)
        : QObject(watched)
        , resized(std::move(resized))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends this event when the new size is already set, so width() gives the new value in
        // the callback. Returning false below lets the widget handle the event as well.
        if (event->type() == QEvent::Resize)
            resized();
        return false;
    }

private:
    std::function<void()> resized;
};

} // namespace

void MainWindow::followTopStackWidth()
{
    // The pages of the top stack set its width once they are laid out,
    // after the window's own resize.
    new ResizeWatch(ui->topInfo, [this] {
        // A floating dock has limits that do not depend on the top stack, so nothing is done for
        // it.
        if (!ui->functionDock->isFloating())
            functionDockFChanged(false);
    });
}

void MainWindow::setupPageActions()
{
    pageActions = new QActionGroup(this);
    pageActions->setObjectName(QStringLiteral("pageActions"));
    // Checking one page action unchecks the one before, whose slot then runs with false. That is
    // why the page slots test their argument before they show anything.
    pageActions->setExclusive(true);
    for (QAction *action :
         { ui->acQuickStart, ui->acPerfumePerfomance, ui->acFlavourPerfomance, ui->acMemo,
           ui->acGraphicDesign, ui->acViewRMData, ui->acSearchRM, ui->acModifyWizard,
           ui->acFileOpen, ui->acGraphicOdour, ui->acImportDB, ui->acWizardDefinitions,
           ui->acCurrencySign, ui->acWeightUnits, ui->acUpdateMaterials, ui->acUpdateDB,
           ui->acRemoteFormulas })
        pageActions->addAction(action);
}

void MainWindow::copyDockToggleTexts()
{
    QAction *toggle = ui->functionDock->toggleViewAction();
    const QAction *form = ui->acToggleFunctionWindow;
    toggle->setIcon(form->icon());
    toggle->setText(form->text());
    toggle->setStatusTip(form->statusTip());
    toggle->setToolTip(form->toolTip());
    toggle->setIconText(form->iconText());
    toggle->setWhatsThis(form->whatsThis());
}

// Puts the dock's own show and hide action where the form's toggle would be. The dock keeps that
// action's check mark in step with its visibility, also when the user closes the dock by its title
// bar; the texts and the icon come from the form's action.
void MainWindow::adoptDockToggle()
{
    QAction *toggle = ui->functionDock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("functionDockToggle"));
    copyDockToggleTexts();
    afterRetranslation.append([this] { copyDockToggleTexts(); });

    // In the form's toggle's place; the form keeps it out of the tool bar,
    // where its place is just before the service area.
    QToolBar *bar = ui->mainToolBar;
    QAction *before = bar->actions().contains(ui->acToggleFunctionWindow)
        ? ui->acToggleFunctionWindow
        : ui->acServiceArea;
    // With a null `before`, insertAction() appends, so the toggle ends up last in the bar if
    // neither action is in it.
    if (!bar->actions().contains(before))
        before = nullptr;
    bar->insertAction(before, toggle);
    bar->removeAction(ui->acToggleFunctionWindow);
}

// Runs after each rebuild of the menu. The unique connection keeps an entry that was connected
// before from opening the page twice.
void MainWindow::connectOrderEntries()
{
    for (QAction *entry : ui->mnuOrderSample->actions())
        connect(entry, &QAction::triggered, this, &MainWindow::onOrderSample,
                Qt::UniqueConnection);
}

void MainWindow::setFunctionDockTitle(const QString &title)
{
    ui->functionDock->setWindowTitle(title);
    // The dock names its show/hide action after its title; that action
    // keeps the texts of the form's toggle.
    copyDockToggleTexts();
}

// A class name without a page gives index 0, so the dock then shows the first page under the given
// title. showsFunctionPage() is stricter and answers false for such a name.
void MainWindow::showFunctionPage(const QString &className, const QString &title)
{
    setFunctionDockTitle(title);
    ui->functionWindow->setCurrentIndex(pages.value(className, 0));
    ui->functionDock->setVisible(true);
}

bool MainWindow::showsFunctionPage(const QString &className) const
{
    return pages.contains(className) && ui->functionWindow->currentIndex() == pages.value(className);
}

void MainWindow::on_acQuickStart_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("QuickStartWizard"), tr("Quick Start"));
}

void MainWindow::on_acGraphicOdour_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("GraphicOdourDisplay"), tr("Graphic Odour Display"));
}

void MainWindow::on_acFileOpen_toggled(bool on)
{
    if (!on)
        return;
    const QString page = QStringLiteral("OpenFormula");
    showFunctionPage(page, tr("Select a formula to activate for opening or preview"));
    // The page gets the focus first and its field afterwards, so the keyboard is on the page even
    // when the field is not found.
    if (pages.contains(page))
        ui->functionWindow->widget(pages.value(page))->setFocus(Qt::OtherFocusReason);
    if (auto *field = findChild<QLineEdit *>(QStringLiteral("selectedFormula")))
        field->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_acSearchRM_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("Search"), tr("Search - Find materials in recursive searches"));
}

// Shares its page with on_acFlavourPerfomance_toggled(); the two slots differ only in the title.
void MainWindow::on_acPerfumePerfomance_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("ApplicationPerfomance"),
                         tr("Perfume Applications Suitability"));
}

void MainWindow::on_acFlavourPerfomance_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("ApplicationPerfomance"),
                         tr("Flavour Applications Suitability"));
}

void MainWindow::on_acMemo_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("Memo"), tr("Memo"));
}

// Unchecking matters here too: it puts the tool stack back to its first page, whichever page
// action has taken over.
void MainWindow::on_acViewRMData_toggled(bool on)
{
    if (!on) {
        ui->stackedTool->setCurrentIndex(0);
        return;
    }
    ui->functionWindow->setCurrentIndex(pages.value(QStringLiteral("RMFullData"), 0));
    setFunctionDockTitle(tr("Full raw material data"));
    ui->functionDock->setVisible(true);
}

void MainWindow::on_acModifyWizard_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("ModificationWizard"), tr("Modifications Wizard"));
}

void MainWindow::on_acGraphicDesign_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("OdourDesign"), tr("The Graphic Odour Design Wizard"));
}

void MainWindow::on_acWizardDefinitions_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("WizardDefinitions"),
                         tr("The Graphic Odour Design Wizard's Definitions"));
}

void MainWindow::on_acCurrencySign_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("CurrencyChange"), tr("Change currency sign"));
}

void MainWindow::on_acWeightUnits_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("WeightUnits"), tr("Units for formula measurement"));
}

void MainWindow::connectUpdateMaterialsCommand()
{
    // The action is bound to the same Command and executes it on every
    // toggle (after this window's own toggle slot, before the lambda below):
    // that execution is no request to show the page, or unchecking the
    // action for another page would check it again.
    connect(ui->acUpdateMaterials, &QAction::toggled, this,
            [this] { updateMaterialsToggling = false; });
    connect(globalCommand(QStringLiteral("UpdateMaterials")), &Command::triggered, this, [this] {
        // A run from elsewhere finds the flag false and triggers the action. The action's toggle
        // sets the flag, the Command it executes comes back here and stops, and the lambda above
        // clears the flag for the next request.
        if (!updateMaterialsToggling)
            ui->acUpdateMaterials->trigger();
    });
}

// The flag is set for both directions, because the action executes its Command when it is
// unchecked as well.
void MainWindow::on_acUpdateMaterials_toggled(bool on)
{
    updateMaterialsToggling = true;
    if (on)
        showFunctionPage(QStringLiteral("UpdateMaterials"), tr("Update Raw Materials Database Wizard"));
}

void MainWindow::on_acUpdateDB_toggled(bool on)
{
    if (on)
        showFunctionPage(QStringLiteral("UpdateDB"),
                         tr("The Materials Update from Online Database Wizard"));
}

void MainWindow::on_acRemoteFormulas_toggled(bool on)
{
    if (!on)
        return;
    const QString page = QStringLiteral("RemoteFormulas");
    showFunctionPage(page, global(QStringLiteral("RemoteFormulasTitle"))->toString());
    if (pages.contains(page))
        ui->functionWindow->widget(pages.value(page))->setFocus(Qt::OtherFocusReason);
}

// The title is taken over only while its page is shown; otherwise it would stand over another
// page. on_acRemoteFormulas_toggled() reads the Value again when the page is opened later.
void MainWindow::onRemoteFormulasTitle(const QString &title)
{
    if (showsFunctionPage(QStringLiteral("RemoteFormulas")))
        setFunctionDockTitle(title);
}

// The order page has no action in the page group. Quick Start is unchecked by hand, because the
// checked action of an exclusive group does not toggle when it is triggered, and the page could
// not be reached again by it.
void MainWindow::onOrderSample()
{
    ui->acQuickStart->setChecked(false);
    showFunctionPage(QStringLiteral("OrderSample"), tr("Order a Sample Of a Formula Online"));
}

// Calls the slot directly, since the action may already be checked and would then toggle nothing
// when triggered.
void MainWindow::onImportedFormula()
{
    on_acFileOpen_toggled(true);
}

void MainWindow::on_acViewRMInfo_toggled(bool on)
{
    ui->topInfo->setCurrentIndex(
        pages.value(on ? QStringLiteral("RMBriefInfo") : QStringLiteral("PictureBox"), 0));
}

// Brings the wizard to the front first and writes the step last, so the page is already current
// when ModificationPageIndex changes.
void MainWindow::openModificationStep(int step)
{
    ui->acModifyWizard->trigger();
    // An action left checked (under the sample-order page) shows nothing
    // when triggered; the step is chosen on the wizard's page all the same.
    if (!showsFunctionPage(QStringLiteral("ModificationWizard")))
        on_acModifyWizard_toggled(true);
    *global(QStringLiteral("ModificationPageIndex")) = step;
}

void MainWindow::on_acMixAZNote_triggered()
{
    openModificationStep(1);
}

void MainWindow::on_acModifyForApplication_triggered()
{
    openModificationStep(3);
}

void MainWindow::on_acModifyTone_triggered()
{
    openModificationStep(5);
}

void MainWindow::on_acReducePrice_triggered()
{
    openModificationStep(7);
}

void MainWindow::on_acMakeAccord_triggered()
{
    openModificationStep(9);
}

// When the dock goes out of sight, no page counts as chosen. An action left checked would not
// toggle at the next click, and the dock would stay hidden. The exclusive group keeps the user
// from unchecking the current action, but not setChecked(false).
void MainWindow::on_functionDock_visibilityChanged(bool visible)
{
    if (visible)
        return;
    for (QAction *action : pageActions->actions())
        action->setChecked(false);
}


// The grid and the materials list beside it.

void MainWindow::wireMaterialsList()
{
    // Has to be connected before the form is bound: the list gets its model there, and this signal
    // is what sets listModel.
    connect(ui->listView, &ListView2::modelChanged, this, &MainWindow::materialsModelChanged);
    auto *keys = new BRVListEventFilter(ui->material, ui->listView, this);
    connect(keys, &BRVListEventFilter::enterInLineEdit, this, &MainWindow::setSearchMat);
    connect(keys, &BRVListEventFilter::enterInItemView, ui->acAddMaterial, &QAction::trigger);
    connect(keys, &BRVListEventFilter::equalInLineEdit, ui->acAddMaterial, &QAction::trigger);
}

void MainWindow::watchGridAndList()
{
    QTableView *grid = ui->tableView;
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MainWindow::onGridSectionClicked);
    // A right click reaches the viewport, the menu key the view: both are
    // watched, and whichever sees the event first consumes it.
    for (QWidget *watched : { static_cast<QWidget *>(grid), grid->viewport(),
                              static_cast<QWidget *>(ui->listView), ui->listView->viewport() })
        watched->installEventFilter(this);
    connect(ui->acSortOdoset, &QAction::toggled, this, &MainWindow::onOdosetSorting);
    connect(grid, &QAbstractItemView::doubleClicked, this, &MainWindow::onDoubleClicked);
    // Typing uses the form of scrollTo() with one argument, which brings rows below the hit into
    // view as well.
    connect(ui->material, &QLineEdit::textChanged, this,
            qOverload<const QString &>(&MainWindow::scrollTo));
}

void MainWindow::applyStoredGridSettings()
{
    // These Values were read from the settings before the window's slots
    // were wired to them, so nothing has shown them yet.
    onGridRowHeight(global(QStringLiteral("GridRowHeight"))->variant().toInt());
    onRoundOff(global(QStringLiteral("RoundOff"))->variant().toDouble());
    onStockRefInGrid(global(QStringLiteral("StockRefInGrid"))->variant().toBool());
    afterRetranslation.append(
        [this] { onRoundOff(global(QStringLiteral("RoundOff"))->variant().toDouble()); });
}

// Does two jobs for the watched widgets: a right or middle click shows the help text, and a
// request for a context menu on the grid or the list opens one. Returning true keeps the event
// from the widget; everything else goes on to the base class.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() == Qt::RightButton || release->button() == Qt::MiddleButton) {
            const QWidget *widget = qobject_cast<QWidget *>(watched);
            QWhatsThis::showText(release->screenPos().toPoint(),
                                 widget ? widget->whatsThis() : QString());
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        QAbstractItemView *view = nullptr;
        if (watched == ui->tableView || watched == ui->tableView->viewport())
            view = ui->tableView;
        else if (watched == ui->listView || watched == ui->listView->viewport())
            view = ui->listView;
        if (view) {
            event->accept();
            // Comes before the menu is built, so that Values and actions that depend on the
            // current cell are up to date when the entries are chosen and shown.
            announceCurrentIndex(view);
            QMenu *menu = view == ui->tableView ? gridContextMenu() : listContextMenu();
            showContextMenu(menu, static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The view's property "Selected" holds the address of a Value as a number, and 0 or a missing
// property means that there is none. The Value has to live as long as the property names it. The
// events run at the end let its followers react before the caller goes on.
void MainWindow::announceCurrentIndex(QAbstractItemView *view)
{
    const quint64 address = view->property("Selected").value<quint64>();
    if (address)
        reinterpret_cast<Value *>(quintptr(address))
            ->setVarValue(Value(QVariant::fromValue(view->currentIndex())));
    QCoreApplication::processEvents();
}

void MainWindow::showContextMenu(QMenu *menu, const QPoint &globalPos)
{
    // exec() runs an event loop of its own, in which the menu can be deleted together with its
    // parent. The guard is then null, and the delete below does nothing.
    QPointer<QMenu> guard(menu);
    menu->exec(globalPos);
    delete guard;
}

// Builds the menu for the current cell. Columns 0 to 3 are the fixed ones, and from 4 on each
// column is a formula, so column 5 is formula 2. The caller deletes the menu; that also removes
// the entries made here, while the form's actions, which are only shown in it, stay.
QMenu *MainWindow::gridContextMenu()
{
    auto *menu = new QMenu(this);
    // Neighbouring separators are shown as one, so each branch may end with a separator without
    // regard to what follows.
    menu->setSeparatorsCollapsible(true);
    const QModelIndex current = ui->tableView->currentIndex();
    const QAbstractItemModel *grid = ui->tableView->model();
    // Stays -1 without a current cell and also without a model, so the branches for 0 and above
    // can use `grid` without a test.
    const int c = current.isValid() && grid ? current.column() : -1;
    const auto executes = [menu](const QString &text, const QIcon &icon, const QString &command) {
        QAction *entry = menu->addAction(icon, text);
        Command *target = globalCommand(command);
        connect(entry, &QAction::triggered, target, [target] { target->execute(); });
        return entry;
    };

    if (c >= 4) {
        const int n = c - 3;
        // Disabled entries serve as captions: here the column's heading, further down the
        // material's name from column 3 of the current row.
        menu->addAction(grid->headerData(c, Qt::Horizontal, Qt::UserRole + 1).toString())
            ->setEnabled(false);
        menu->addActions({ ui->acCalculateTotal, ui->acRoundOff100, ui->acFileSave,
                           ui->acFileSaveAs, ui->acPrintFormula, ui->acCutColumn });
        // Formula 1 is where the others are mixed into, so it has no such entry.
        if (n != 1)
            executes(tr("Mix into Formula 1"), ui->acMix->icon(),
                     QStringLiteral("MixFrom%1").arg(n));
        menu->addSeparator();
        menu->addAction(grid->index(current.row(), 3).data().toString())->setEnabled(false);
        menu->addActions({ ui->acEditMaterialQuantity, ui->acCutRow, ui->acListRM });
        menu->addSeparator();
        executes(tr("Sort by this column"), QIcon(), QStringLiteral("SortFormula%1").arg(n));
        menu->addSeparator();
    } else if (c >= 0) {
        // One row for each column from 0 to 3, in that order, because c is used as the index.
        const struct
        {
            QAction *iconOf;
            const char *command;
        } sorts[] = { { ui->acSortPrice, "SortPrice" },
                      { ui->acSortCost, "SortCostExt" },
                      { ui->acSortOdoset, "SortOdosets" },
                      { ui->acSortName, "SortName" } };
        executes(tr("Sort by this column"), sorts[c].iconOf->icon(),
                 QString::fromLatin1(sorts[c].command));
        menu->addAction(ui->acListRM);
        menu->addSeparator();
    } else {
        menu->addAction(ui->acListRM);
        menu->addSeparator();
    }
    menu->addSeparator();
    menu->addAction(ui->acFileOpen);
    menu->addSeparator();
    menu->addAction(ui->acHelp);
    return menu;
}

QMenu *MainWindow::listContextMenu()
{
    auto *menu = new QMenu(this);
    menu->addActions({ ui->acEditRMData, ui->acChangeRMName, ui->acMakeSolution, ui->acDeleteRM,
                       ui->acAddRemoveStock, ui->acLoadSimilar, ui->acExportRM, ui->acListRM });
    return menu;
}

// Turns a click on a header into a check of the matching sort action; column 4 belongs to the
// first entry of columnSortActions. The header has already moved its indicator by then, and the
// flag tells the sort slots not to set it again. A second click on the same header finds the
// action checked and changes only the indicator.
void MainWindow::onGridSectionClicked(int column)
{
    headerSortInProgress = true;
    QAction *action = nullptr;
    switch (column) {
    case 0: action = ui->acSortPrice; break;
    case 1: action = ui->acSortCost; break;
    case 2: action = ui->acSortOdoset; break;
    case 3: action = ui->acSortName; break;
    default:
        if (column >= 4 && column - 4 < columnSortActions.size())
            action = columnSortActions.at(column - 4);
        break;
    }
    if (action)
        action->setChecked(true);
    headerSortInProgress = false;
}

namespace {

// Moves the header's indicator when an action was checked by other means than a click on the
// header. An action that goes off is passed over, so a change from one sorting to another sets the
// indicator once.
void setSortIndicator(QTableView *grid, bool checked, bool headerClick, int column,
                      Qt::SortOrder order)
{
    if (checked && !headerClick)
        grid->horizontalHeader()->setSortIndicator(column, order);
}

} // namespace

void MainWindow::on_acSortPrice_toggled(bool checked)
{
    setSortIndicator(ui->tableView, checked, headerSortInProgress, 0, Qt::AscendingOrder);
}

void MainWindow::on_acSortCost_toggled(bool checked)
{
    setSortIndicator(ui->tableView, checked, headerSortInProgress, 1, Qt::AscendingOrder);
}

void MainWindow::on_acSortOdoset_toggled(bool checked)
{
    setSortIndicator(ui->tableView, checked, headerSortInProgress, 2, Qt::AscendingOrder);
}

void MainWindow::on_acSortName_toggled(bool checked)
{
    setSortIndicator(ui->tableView, checked, headerSortInProgress, 3, Qt::AscendingOrder);
}

// Formula n is grid column n + 3, so formula 1 is column 4. The order is descending, which puts
// the largest values at the top, unlike the four fixed columns.
void MainWindow::onSortFormula(bool checked)
{
    const QObject *action = sender();
    bool ok = false;
    const int n = action ? action->objectName().toInt(&ok) : 0;
    if (ok && n >= 1)
        setSortIndicator(ui->tableView, checked, headerSortInProgress, n + 3, Qt::DescendingOrder);
}

// Takes the check off again, so that the same sorting can be chosen once more and toggles anew.
// setChecked(false) calls this slot a second time, and that call finds the action unchecked and
// returns.
void MainWindow::onOdosetSorting()
{
    QCoreApplication::processEvents();
    if (!ui->acSortOdoset->isChecked())
        return;
    ui->acSortOdoset->setChecked(false);
    // The check that started this is still being delivered and relabels the
    // sort entry for stock references; once it is through, the entry follows
    // the Value again.
    QMetaObject::invokeMethod(
        this,
        [this] { onStockRefInGrid(global(QStringLiteral("StockRefInGrid"))->variant().toBool()); },
        Qt::QueuedConnection);
}

// The column number is the sender's object name. Both lists have to hold the column: the sort menu
// has ten formula entries, and none before setupSortActions() has run, so a name for column 11
// changes neither text.
void MainWindow::onFormulaName(const QString &name)
{
    bool ok = false;
    const int n = sender() ? sender()->objectName().toInt(&ok) : 0;
    if (!ok || n < 1 || n > columnSortActions.size() || n > sortMenuFormulaActions.size())
        return;
    const QString number = QString::number(n);
    columnSortActions.at(n - 1)->setText(tr(".. by Formula '&%1' %2").arg(number, name));
    sortMenuFormulaActions.at(n - 1)->setText(tr("by Formula &%1 %2").arg(number, name));
}

void MainWindow::onStockRefInGrid(bool on)
{
    if (!sortOdosetAction)
        return;
    if (on) {
        sortOdosetAction->setText(tr("by Stock Reference"));
        sortOdosetAction->setStatusTip(tr("Sort Raw Materials by Stock Reference Code"));
    } else {
        sortOdosetAction->setText(tr("by &Odoset"));
        sortOdosetAction->setStatusTip(tr("Sort Raw Materials by Odoset"));
    }
}

void MainWindow::onFormulaOpened(int column)
{
    // A column the per-column actions do not know names no formula column.
    if (column < 1 || column > columnSortActions.size())
        return;
    QTableView *grid = ui->tableView;
    const bool dense = highDpiMode();
    grid->setColumnWidth(0, dense ? 120 : 80);
    grid->setColumnWidth(2, dense ? 140 : 90);
    grid->setColumnWidth(3, dense ? 420 : 280);
    if (const QAbstractItemModel *model = grid->model()) {
        for (int c = 4; c < model->columnCount(); ++c)
            grid->setColumnWidth(c, dense ? 160 : 100);
        // Formula 2 is column 5 of the grid. In a model without rows the index is invalid, and the
        // view stays where it is.
        grid->scrollTo(model->index(0, column + 3), QAbstractItemView::EnsureVisible);
    }
    columnSortActions.at(column - 1)->setEnabled(true);
    ui->acClearScreen->setEnabled(true);
}

void MainWindow::onRoundOff(double total)
{
    // Six significant digits without trailing zeros: 100 is shown as "100" and 99.5 as "99.5",
    // while 1000000 becomes "1e+06".
    const QString text = tr("Round off Total to %1").arg(QString::number(total, 'g', 6));
    ui->acRoundOff100->setIconText(text);
    ui->acRoundOff100->setText(text);
    ui->acRoundOff100->setToolTip(text);
    ui->acRoundOff100->setStatusTip(
        tr("Round off formula to %1 - use 'Calculate' if quantities is critical")
            .arg(QString::number(total, 'g', 6)));
}

void MainWindow::onGridRowHeight(int percent)
{
    const double base = highDpiMode() ? 30.0 : 20.0;
    // 150 percent of 20 gives 30 pixels. The cast cuts the fraction off, so 33 percent gives 6 and
    // not 7.
    const int height = int(base * percent / 100.0);
    QHeaderView *rows = ui->tableView->verticalHeader();
    // The header holds its default size within its minimum.
    if (height >= 0 && height < rows->minimumSectionSize())
        rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
}

void MainWindow::onGrayZeroes()
{
    // Paints the cells at once; nothing in the model changes here that would make the view do it.
    ui->tableView->viewport()->repaint();
}

void MainWindow::onMaterial(const QString &name)
{
    {
        // Without the blocker the new text would emit textChanged and start the search meant for
        // typing, ahead of the one below.
        const QSignalBlocker blocker(ui->material);
        ui->material->setText(name);
    }
    // A name taken from the list's own current row needs no search: ranking
    // and sorting the list anew would move that row away from under the
    // pointer between the two clicks of a double click.
    const QModelIndex current = ui->listView->currentIndex();
    if (current.isValid() && current.data(Qt::DisplayRole).toString().trimmed() == name.trimmed())
        return;
    scrollTo(name.trimmed(), false);
}

void MainWindow::onScroll2Selected()
{
    scrollTo(ui->material->text().trimmed(), false);
}

void MainWindow::scrollTo(const QString &materialName)
{
    scrollTo(materialName, true);
}

// Ranks and sorts the list by the word, then makes the first fitting visible row the current one.
// A name that begins with the word wins over one that merely contains it, wherever they stand: for
// "oil", a row "Oil X" is taken even if "Clove oil" comes before it.
void MainWindow::scrollTo(const QString &materialName, bool exactly)
{
    QListView *list = ui->listView;
    QAbstractItemModel *shown = list->model();
    if (!shown)
        return;
    // The filter model ranks the names by the typed text. Its sort orders
    // again for a new word even by the column and order it already has,
    // where a plain sort with dynamic sorting on would do nothing.
    for (QAbstractItemModel *model : { shown, listModel.data() }) {
        // The slot is looked for first, because the list's model may be one without it, and a call
        // by name would then log a warning. This way the window does not need to know the model's
        // class.
        if (model && model->metaObject()->indexOfSlot("setSearchWord(QString)") >= 0)
            QMetaObject::invokeMethod(model, "setSearchWord", Qt::DirectConnection,
                                      Q_ARG(QString, materialName));
    }
    shown->sort(0, Qt::AscendingOrder);
    if (listModel)
        listModel->sort(0, Qt::AscendingOrder);
    // An empty word would match the start of each name and move the current row to the top, so the
    // search ends here and the current row stays.
    if (materialName.trimmed().isEmpty()) {
        if (listModel)
            listModel->sort(0, Qt::AscendingOrder);
        return;
    }

    // Counted after the sorting, since the search below works with the rows as they stand now.
    const int rows = shown->rowCount();
    const auto find = [&](bool atStart) {
        for (int i = 0; i < rows; ++i) {
            if (list->isRowHidden(i))
                continue;
            const QString name = shown->index(i, 0).data(Qt::DisplayRole).toString();
            if (atStart ? name.startsWith(materialName, Qt::CaseInsensitive)
                        : name.contains(materialName, Qt::CaseInsensitive))
                return i;
        }
        return -1;
    };
    int found = find(true);
    if (found < 0)
        found = find(false);
    if (found < 0)
        return;
    list->setCurrentIndex(shown->index(found, 0));
    // While typing, the view scrolls to five rows below the hit, so that the names after it can be
    // seen. Of 100 rows, a hit at 10 scrolls to 15; a hit at 96 would need row 101, so the hit
    // itself is used.
    const int shownRow = exactly && found + 5 < rows ? found + 5 : found;
    list->scrollTo(shown->index(shownRow, 0), QAbstractItemView::EnsureVisible);
}

void MainWindow::materialsModelChanged(QAbstractItemModel *model)
{
    listModel = model;
}

namespace {

// The role of the materials list's model that holds a material's hidden flag.
constexpr int materialHiddenRole = 458;

} // namespace

// Hides each row that carries either flag, then searches again and publishes two counts. Without a
// model both counts are 0 and are written all the same.
void MainWindow::onMaterialsFilter()
{
    int shownRows = 0;
    int allRows = 0;
    if (listModel) {
        const int rows = listModel->rowCount();
        for (int i = 0; i < rows; ++i) {
            const QModelIndex index = listModel->index(i, 0);
            const bool hidden = index.data(materialHiddenRole).toBool()
                || index.data(MarkableMaterialsModel::MarkRole).toBool();
            // Only a change: each call lays the list out and repaints it anew.
            if (ui->listView->isRowHidden(i) != hidden)
                ui->listView->setRowHidden(i, hidden);
            if (!hidden)
                ++shownRows;
        }
        // The loop file holds the size of the database, not of the text
        // filter's selection: the rows of the model behind the filter.
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(listModel.data());
        // If the filter lets 40 of 1000 materials through, this is 1000, while shownRows counts at
        // most the 40. Without a proxy, or without a model behind it, the list's own rows are
        // counted.
        allRows = proxy && proxy->sourceModel() ? proxy->sourceModel()->rowCount() : rows;
    }
    // Has to follow the hiding, because the search passes over hidden rows.
    scrollTo(ui->material->text().trimmed(), false);
    writeLoopFile(allRows);
    global(QStringLiteral("Status2"))->setVarValue(Value(shownRows));
}

void MainWindow::writeLoopFile(int rows)
{
    const QString database = global(QStringLiteral("UsrName"))->toString();
    // The name becomes part of a folder and of a file name, so one that is not a plain path
    // component writes nothing.
    if (!isPlainPathComponent(database))
        return;
    // The three parts are joined without separators, so Directory and UserDirName have to bring
    // their own. For a database "abc" the file is "abcLOOP" plus the suffix, in the folder that
    // ends with "abc".
    const QString folder = global(QStringLiteral("Directory"))->toString()
        + global(QStringLiteral("UserDirName"))->toString() + database;
    const QString path = joinPath(folder, database + QStringLiteral("LOOP")
                                              + global(QStringLiteral("MaterialsFileSuffix"))->toString());
    // A file that cannot be written keeps its old content, unreported.
    writeFile(QString::number(rows).toLocal8Bit(), path);
}

// Keeps the load filters consistent: checking one takes off those it does not go with, and taking
// off the last one brings acLoadAll back. Each setChecked() that changes something runs the other
// action's slot, which comes in here again; the outermost call updates the indicator last, when
// all states are final.
void MainWindow::applyLoadRule(bool checked, std::initializer_list<QAction *> uncheck,
                               std::initializer_list<QAction *> others)
{
    if (checked) {
        for (QAction *action : uncheck)
            action->setChecked(false);
    } else if (std::none_of(others.begin(), others.end(),
                            [](const QAction *action) { return action->isChecked(); })) {
        ui->acLoadAll->setChecked(true);
    }
    updateFilterIndicator();
}

// Unchecking this action while no other filter is on checks it again at once, so the list is not
// left without a rule. When Stock takes over, Stock is already checked by the time this slot runs,
// and the action stays off.
void MainWindow::on_acLoadAll_toggled(bool checked)
{
    applyLoadRule(checked,
                  { ui->acLoadNatural, ui->acLoadStock, ui->acLoadFlavour, ui->acLoadSimilar,
                    ui->acLoadFound },
                  { ui->acLoadStock, ui->acLoadNatural, ui->acLoadSimilar, ui->acLoadFound,
                    ui->acLoadFlavour });
}

void MainWindow::on_acLoadStock_toggled(bool checked)
{
    applyLoadRule(checked, { ui->acLoadAll },
                  { ui->acLoadNatural, ui->acLoadSimilar, ui->acLoadFound, ui->acLoadFlavour });
}

void MainWindow::on_acLoadNatural_toggled(bool checked)
{
    applyLoadRule(checked, { ui->acLoadAll },
                  { ui->acLoadStock, ui->acLoadSimilar, ui->acLoadFound, ui->acLoadFlavour });
}

void MainWindow::on_acLoadFlavour_toggled(bool checked)
{
    applyLoadRule(checked, { ui->acLoadAll },
                  { ui->acLoadStock, ui->acLoadSimilar, ui->acLoadFound });
}

void MainWindow::on_acLoadSimilar_toggled(bool checked)
{
    applyLoadRule(checked, { ui->acLoadAll, ui->acLoadNatural, ui->acLoadStock, ui->acLoadFlavour },
                  { ui->acLoadNatural, ui->acLoadStock, ui->acLoadFound, ui->acLoadFlavour });
}

void MainWindow::on_acLoadFound_toggled(bool checked)
{
    applyLoadRule(checked,
                  { ui->acLoadAll, ui->acLoadNatural, ui->acLoadStock, ui->acLoadSimilar,
                    ui->acLoadFlavour },
                  { ui->acLoadNatural, ui->acLoadStock, ui->acLoadSimilar, ui->acLoadFlavour });
}

// Shows the active filters as one picture beside the search field. The first that applies, in the
// order stock, natural, flavour, found or similar, gives the base picture; others are drawn over
// parts of it. With acLoadAll there is no picture and the code is 0.
void MainWindow::updateFilterIndicator()
{
    if (ui->acLoadAll->isChecked()) {
        filterCode = 0;
        ui->mLabel->setPixmap(QPixmap());
        return;
    }
    const bool stock = ui->acLoadStock->isChecked();
    const bool natural = ui->acLoadNatural->isChecked();
    // The action, not its Command: the Command takes the action's state only
    // after this slot has run.
    const bool found = ui->acLoadFound->isChecked();
    const bool flavour = ui->acLoadFlavour->isChecked();
    const bool similar = ui->acLoadSimilar->isChecked();
    // One bit for each filter, so that a combination keeps all its parts: stock and natural
    // together give 3, found and similar 20.
    const int code = filterCode = int(stock) * 1 + int(natural) * 2 + int(found) * 4 + int(flavour) * 8
        + int(similar) * 16;

    const QString naturalPicture = QStringLiteral(":/images/18a-natural-only2-med3.png");
    const QString flavourPicture = QStringLiteral(":/images/18b-flavour-only2-med3.png");
    const QString searchPicture = QStringLiteral(":/images/19-search-med.png");
    QPixmap picture;
    if (stock)
        picture.load(QStringLiteral(":/images/18-stock-only2-med3.png"));
    else if (natural)
        picture.load(naturalPicture);
    else if (flavour)
        picture.load(flavourPicture);
    else if (found || similar)
        picture.load(searchPicture);

    if (!picture.isNull()) {
        const int w = picture.width();
        const int h = picture.height();
        QPainter painter(&picture);
        // The right half shows "natural", unless it is the only filter and so already the base
        // picture. Taking w - w / 2 gives the odd pixel to this half: of 33 pixels, 16 stay and 17
        // are covered.
        if (code != 2 && natural)
            painter.drawPixmap(QRect(w / 2, 0, w - w / 2, h), QPixmap(naturalPicture),
                               QRect(w / 2, 0, w - w / 2, h));
        if (code != 4 && found)
            painter.drawPixmap(QRect(0, 0, w, h / 2), QPixmap(searchPicture), QRect(0, 0, w, h / 2));
        // Drawn after the search picture and 3 rows shorter, so both can be seen: at a height of
        // 32, flavour covers the rows 0 to 12 and the search picture keeps 13 to 15.
        if (code != 8 && flavour)
            painter.drawPixmap(QRect(0, 0, w, h / 2 - 3), QPixmap(flavourPicture),
                               QRect(0, 0, w, h / 2 - 3));
        // The painter has to let go of the pixmap before the scaled copy takes its place.
        painter.end();
        picture = picture.scaledToHeight(ui->material->height(), Qt::SmoothTransformation);
    }
    ui->mLabel->setPixmap(picture);
}

void MainWindow::onSelectMaterialsList()
{
    // While the flag is set, setSearchMat() stores nothing, so selecting the field does not set
    // off a search. It may be cleared only after the pending events have run, because they can
    // still bring such a call.
    selectingMaterialsList = true;
    ui->material->setFocus(Qt::OtherFocusReason);
    ui->material->selectAll();
    QCoreApplication::processEvents();
    selectingMaterialsList = false;
}

void MainWindow::setSearchMat(const QString &text)
{
    if (!selectingMaterialsList)
        global(QStringLiteral("SearchMaterial"))->setVarValue(Value(text));
}

void MainWindow::on_acServiceArea_toggled(bool checked)
{
    // Back from the service area the list is loaded anew: materials may have
    // been added, renamed, binned or restored there.
    if (!checked)
        globalCommand(QStringLiteral("LoadAll"))->execute();
}

// ---- Status, messages and links ----

void MainWindow::onStatus(const QString &message)
{
    // The marker is the translated word, so it is found only in messages made in the same
    // language. It is cut out of the message and passed on separately: "Error: no file" leaves "
    // no file".
    const QString marker = tr("Error:");
    if (message.contains(marker))
        showError(marker, QString(message).remove(marker));
}

namespace {

// A message box over the window, with OK only, run until it is answered.
void runMessageBox(QWidget *window, QMessageBox::Icon icon, const QString &caption,
                   const QString &message)
{
    QMessageBox box(icon, caption, message, QMessageBox::Ok, window);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace

void MainWindow::showMessage(const QString &caption, const QString &message)
{
    runMessageBox(this, QMessageBox::Information, caption, message);
}

// Shows the error in a box and, once that is answered, again in the status bar. An empty text is
// passed over, so clearing the message opens no box; onInfo() works in the same way.
void MainWindow::onError(const QString &message)
{
    if (message.isEmpty())
        return;
    runMessageBox(this, QMessageBox::Critical, global(QStringLiteral("ErrorCaption"))->toString(),
                  message);
    showMessage(message);
}

void MainWindow::onInfo(const QString &message)
{
    if (message.isEmpty())
        return;
    runMessageBox(this, QMessageBox::Information, global(QStringLiteral("InfoCaption"))->toString(),
                  message);
    showMessage(message);
}

void MainWindow::onShowProgress()
{
    progressBar->setValue(0);
    progressBar->show();
}

void MainWindow::onProgress(int value)
{
    // With the bar's default maximum of 100, the hiding starts at 98. Each later value starts the
    // timer anew, so the bar goes 1.234 seconds after the last one.
    progressBar->setValue(value);
    // The last steps of a count may never be reported: from the maximum
    // minus two on, the work is taken as done.
    if (value >= progressBar->maximum() - 2)
        progressHideTimer->start();
}

void MainWindow::setProgressHidden()
{
    progressBar->hide();
    onStockRefInGrid(global(QStringLiteral("StockRefInGrid"))->variant().toBool());
}

void MainWindow::onCornerText(const QString &text)
{
    ui->tableView->setCornerText(text);
}

namespace {

// Web pages, and the local pages the program writes or installs. Anything
// else handed to the desktop could start a program (a script, a .desktop
// file) or reach for something the user never meant to open.
bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (!url.isLocalFile())
        return false;
    const QFileInfo page(url.toLocalFile());
    // Only the last suffix counts, so "page.html.sh" is refused. isFile() also refuses a folder
    // with such a name and a path where nothing exists.
    const QString suffix = page.suffix().toLower();
    return page.isFile()
           && (suffix == QLatin1String("htm") || suffix == QLatin1String("html"));
}

} // namespace

// The tolerant mode mends small slips, such as a space in the address. What isOpenableUrl()
// refuses is logged and dropped without a message to the user. The help and course pages below
// come through here too, so the same test holds for them.
void MainWindow::onURL(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    if (!isOpenableUrl(address)) {
        Logger() << QStringLiteral("MainWindow::onURL: not opened: %1").arg(url);
        return;
    }
    QDesktopServices::openUrl(address);
}

// Only the column of the clicked cell is used, and only the name column answers. The product code
// comes from the RMLink Value without its asterisks, so "*12" gives "12"; with no code left
// nothing happens.
void MainWindow::onDoubleClicked(const QModelIndex &index)
{
    if (index.column() != 3)
        return;
    const QString code = global(QStringLiteral("RMLink"))->toString().remove(QLatin1Char('*'));
    if (code.isEmpty())
        return;
    const QUrl page = MakerTexts::productPageUrl(code);
    if (!page.isValid()) {
        Logger() << "No product page: the maker's web site has no host";
        return;
    }
    *global(QStringLiteral("URL")) = page.toString(QUrl::FullyEncoded);
}

void MainWindow::on_acHelp_triggered()
{
    onURL(MakerTexts::sitePageUrl(QStringLiteral("/brelvik/help/index.htm"))
              .toString(QUrl::FullyEncoded));
}

void MainWindow::on_acOdoset_triggered()
{
    const QString page = findLegacyFile(
        joinPath(global(QStringLiteral("HtmlDir"))->toString(), QStringLiteral("SHCOURSE/index.htm")));
    // If the page does not exist as a file, onURL() logs it and opens nothing, so no test is
    // needed here.
    onURL(QUrl::fromLocalFile(page).toString());
}

void MainWindow::on_acAbout_triggered()
{
    auto *about = new AboutDialog(this);
    about->setModal(true);
    about->exec();
    about->deleteLater();
}

void MainWindow::on_acCompanyData_triggered()
{
    const QString website = global(QStringLiteral("CompanyWebSite"))->toString();
    const QString name = global(QStringLiteral("CompanyName"))->toString();
    CompanyData dialog(name, website, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog reaches this point; after a cancel both Values keep what they held.
    // The web site goes in as a QUrl and is read back as text at the next opening.
    global(QStringLiteral("CompanyName"))->setVarValue(Value(dialog.companyName()));
    global(QStringLiteral("CompanyWebSite"))->setVarValue(Value(dialog.companyWebsite()));
}

void MainWindow::on_acAISettings_triggered()
{
    AISettings dialog(this);
    dialog.exec();
}

void MainWindow::onShippingDetails()
{
    Logger() << "MainWindow::onShippingDetails: entering";
    // Reads the stored details by name; a prefilled field that the user leaves alone is written
    // back as it was.
    const auto text = [](const char *name) { return global(QLatin1String(name))->toString(); };
    ShippingDetails dialog(text("ShippingName"), text("ShippingAddress"), text("ShippingEmail"),
                           text("ShippingPhone"), text("ShippingFax"), this);
    // Modal before it is shown: a dialog already on screen when its loop
    // starts would leave the window behind it usable.
    dialog.setModal(true);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    Logger() << QStringLiteral("MainWindow::onShippingDetails: dialog shown at (%1, %2)")
                    .arg(dialog.pos().x())
                    .arg(dialog.pos().y());
    // The dialog is already on the screen, so exec() only waits for the answer here. The object
    // lives until the end of the slot, which lets its fields be read after it has closed.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    Logger() << QStringLiteral("MainWindow::onShippingDetails: exec returned, accepted=%1")
                    .arg(accepted ? QStringLiteral("true") : QStringLiteral("false"));
    if (accepted) {
        global(QStringLiteral("ShippingAddress"))->setVarValue(Value(dialog.address()));
        global(QStringLiteral("ShippingName"))->setVarValue(Value(dialog.name()));
        global(QStringLiteral("ShippingPhone"))->setVarValue(Value(dialog.phone()));
        global(QStringLiteral("ShippingFax"))->setVarValue(Value(dialog.fax()));
        global(QStringLiteral("ShippingEmail"))->setVarValue(Value(dialog.email()));
    }
    Logger() << "MainWindow::onShippingDetails: leaving";
}
