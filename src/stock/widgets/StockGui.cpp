/*
 * Shows the stock window and turns requests and results held in named global Values into dialogs,
 * lists and scrolling. The constructor builds the widgets, takes over the materials list and then
 * fits the grids to the screen's resolution. The materials list gets a new proxy for each source,
 * while the grids are given no model here and are checked for one before they are connected.
 */
#include "StockGui.h"

#include "BRVDialogEventFilter.h"
#include "BRVListEventFilter.h"
#include "BrelvikConfig.h"
#include "Factory.h"
#include "FileCreatedDialog.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "SpinBoxDelegate.h"
#include "StockDialog.h"
#include "ValueRepository.h"
#include "ui_StockGui.h"

#include <QHideEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>

BRELVIK_REGISTER_CLASS(QWidget, StockGui)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

} // namespace

StockGui::StockGui(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_Stock)
{
    ui->setupUi(this);
    quantityDialog = new StockDialog(this);
    Singleton<BrelvikConfig>::instance()->restoreWindow(this);
    onMaterialsList(*globalValue(QStringLiteral("MaterialsList")));
    setupViews();

    // Key navigation between the pending list and its filter only.
    new BRVListEventFilter(ui->leFormula, ui->formulasList, this);
    auto *materialsKeys = new BRVListEventFilter(ui->material, ui->materials, this);
    connect(materialsKeys, &BRVListEventFilter::enterInLineEdit,
            globalValue(QStringLiteral("SearchMaterial")), &Value::setStringValue);
    // Also covers the quantity dialog's fields.
    new BRVDialogEventFilter(this, ui->statusText);

    onStockDocDir(globalValue(QStringLiteral("StockDocDir"))->toString());

    const QScreen *screen = QGuiApplication::primaryScreen();
    setDisplayScale(displayScaleFor(screen ? screen->physicalDotsPerInchY() : 0.0));
}

StockGui::~StockGui()
{
    delete ui;
}

// Works in steps, not in proportion: 160 dpi gives 2.1, and exactly 200 does too because the
// comparison is strict. With no screen the constructor passes 0, which ends at 1.0.
double StockGui::displayScaleFor(double dotsPerInch)
{
    if (dotsPerInch > 200)
        return 2.5;
    if (dotsPerInch > 140)
        return 2.1;
    return 1.0;
}

void StockGui::setDisplayScale(double scale)
{
    displayScale = scale;
    if (displayScale > 1.0) {
        for (QTableView *table : { ui->stockData, ui->inOutGrid, ui->formulasList }) {
            const int height = table->fontMetrics().height() + 6;
            table->verticalHeader()->setMinimumSectionSize(height);
            table->verticalHeader()->setDefaultSectionSize(height);
        }
    }
    ui->inOutGrid->setColumnWidth(1, scaled(48));
    ui->inOutGrid->setColumnWidth(2, scaled(48));
    ui->inOutGrid->setColumnWidth(4, scaled(52));
    ui->stockData->setColumnWidth(1, scaled(32));
    setInOutColumnWidths();
}

void StockGui::setupViews()
{
    for (int column = 1; column <= 5; ++column)
        ui->inOutGrid->setItemDelegateForColumn(column, new SpinBoxDelegate<double>(this));
    ui->inOutGrid->setColumnWidth(1, scaled(48));
    ui->inOutGrid->setColumnWidth(2, scaled(48));
    ui->inOutGrid->setColumnWidth(4, scaled(52));

    ui->stockData->setColumnWidth(1, scaled(32));
    // The editor is chosen by row here, with whole numbers in rows 9 and 10, so a change to the
    // model's row order must be matched in both lists.
    for (int row : { 3, 4, 5, 6, 7, 12, 13 })
        ui->stockData->setItemDelegateForRow(row, new SpinBoxDelegate<double>(this));
    for (int row : { 9, 10 })
        ui->stockData->setItemDelegateForRow(row, new SpinBoxDelegate<int>(this));

    // Queued: the presenter has refilled the journal by then.
    connect(ui->materials, &QAbstractItemView::activated, this, &StockGui::onMaterialChanged,
            Qt::QueuedConnection);
    connect(ui->materials, &QAbstractItemView::clicked, this, &StockGui::onMaterialChanged,
            Qt::QueuedConnection);
    connect(ui->materials, &QAbstractItemView::entered, this, &StockGui::onMaterialChanged,
            Qt::QueuedConnection);

    ui->inOutGrid->setSortingEnabled(false);
}

// Can run again for a new list. The old proxy goes through deleteLater() because the view still
// uses it until setModel() puts the new one in place.
void StockGui::onMaterialsList(Value value)
{
    if (materialsProxy)
        materialsProxy->deleteLater();
    materialsProxy = new MaterialsProxyModel(this);
    // The Value carries the model's address as a number. It must be the address of the
    // QAbstractItemModel base of a live object, since this cast adjusts and checks nothing;
    // qobject_cast then gives null for a model of another class.
    auto *source = reinterpret_cast<QAbstractItemModel *>(quintptr(value.variant().toULongLong()));
    // A Value that holds no address leaves the list empty.
    materialsProxy->setSourceModel(source ? qobject_cast<MaterialsModel *>(source) : nullptr);
    materialsProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    materialsProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    materialsProxy->sort(0, Qt::AscendingOrder);
    ui->materials->setModel(materialsProxy);
    connect(ui->material, &QLineEdit::textChanged, materialsProxy,
            &MaterialsProxyModel::setFilterPattern);

    if (QAbstractItemModel *formulas = ui->formulasList->model()) {
        connect(formulas, &QAbstractItemModel::rowsInserted, this, &StockGui::checkHiddenRows,
                Qt::UniqueConnection);
        connect(formulas, &QAbstractItemModel::dataChanged, this, &StockGui::checkHiddenRows,
                Qt::UniqueConnection);
    }
    if (QAbstractItemModel *journal = ui->inOutGrid->model())
        connect(journal, &QAbstractItemModel::rowsInserted, this, &StockGui::onInOutInserted,
                Qt::UniqueConnection);
}

void StockGui::onMaterialsFilter()
{
    if (!materialsProxy)
        return;
    // Rows are addressed by their position in the proxy, so the pattern is cleared before the loop
    // starts; changing it during the loop could make a number mean another row.
    materialsProxy->setFilterPattern(QString());
    for (int row = 0; row < materialsProxy->rowCount(); ++row) {
        const QModelIndex index = materialsProxy->index(row, 0);
        const bool hide = index.data(MaterialsModel::HiddenRole).toBool()
            || index.data(MaterialsModel::MarkRole).toBool();
        // Only a change: each call lays the list out and repaints it anew.
        if (ui->materials->isRowHidden(row) != hide)
            ui->materials->setRowHidden(row, hide);
    }
    setInOutColumnWidths();
}

void StockGui::checkHiddenRows()
{
    ui->formulasList->setColumnWidth(1, scaled(100));
    ui->formulasList->setColumnWidth(2, scaled(80));
    ui->formulasList->setColumnWidth(3, scaled(90));
    const QAbstractItemModel *model = ui->formulasList->model();
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The item flag on column 0 serves as the marker for a formula that is done. Its row is
        // hidden but stays in the model, and shows again if the flag goes.
        const bool done = model->flags(model->index(row, 0)) & Qt::ItemNeverHasChildren;
        ui->formulasList->setRowHidden(row, done);
    }
}

// With the journal sorted by date this brings the latest entry into view. A proxy that was never
// sorted reports ascending order and a plain model fails the cast, so both go to the bottom.
void StockGui::scrollJournal()
{
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(ui->inOutGrid->model());
    if (proxy && proxy->sortOrder() == Qt::DescendingOrder)
        ui->inOutGrid->scrollToTop();
    else
        ui->inOutGrid->scrollToBottom();
}

void StockGui::onMaterialChanged()
{
    scrollJournal();
}

void StockGui::onInOutInserted(const QModelIndex &, int, int last)
{
    QAbstractItemModel *model = ui->inOutGrid->model();
    // The row number is used for a plain model only. A null model takes the first branch, so the
    // other can use the pointer unchecked.
    if (qobject_cast<QSortFilterProxyModel *>(model) || !model)
        scrollJournal();
    else
        ui->inOutGrid->scrollTo(model->index(last, 0));
}

void StockGui::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    QTableView *grid = ui->stockData;
    // Column 0 takes what this fixed width leaves: a grid 400 wide with a row header of 20 gives
    // 400 - 80 - 20 - 7 = 293, or 276 when a scroll bar of 17 shows.
    grid->setColumnWidth(1, 80);
    int width = grid->width() - grid->columnWidth(1) - grid->verticalHeader()->width() - 7;
    if (grid->verticalScrollBar()->isVisible())
        width -= grid->verticalScrollBar()->width();
    grid->setColumnWidth(0, width);
    setInOutColumnWidths();
}

void StockGui::setInOutColumnWidths()
{
    ui->inOutGrid->setColumnWidth(0, scaled(100));
    ui->inOutGrid->setColumnWidth(3, scaled(58));
}

// The one pixel is there to cause a resizeEvent(), which fits the columns again. Checking turns a
// width of 800 into 801 and unchecking goes back to 800, so the window does not creep.
void StockGui::on_btnSynonym_toggled(bool checked)
{
    resize(width() + (checked ? 1 : -1), height());
}

// Signals are blocked because textChanged drives the materials filter: showing the selected name
// would otherwise filter the list by it.
void StockGui::onStockMaterial(const QString &text)
{
    const QSignalBlocker blocker(ui->material);
    ui->material->setText(text);
}

void StockGui::onStockFormula(const QString &text)
{
    const QSignalBlocker blocker(ui->leFormula);
    ui->leFormula->setText(text);
}

// Waits in exec() for the user. OK sets the request Value to false, which the two slots below
// ignore, so the answer does not open the dialog again; Cancel leaves the Value as it was.
void StockGui::askQuantity(bool in)
{
    quantityDialog->setMode(in);
    quantityDialog->setQuantitySuffix(QLatin1Char(' ')
                                      + Singleton<MeasureUnits>::instance()->displayedName());
    if (quantityDialog->exec() == QDialog::Accepted)
        *globalValue(in ? QStringLiteral("AddStockIn") : QStringLiteral("AddStockOut")) = false;
    setInOutColumnWidths();
}

void StockGui::onAddStockIn(bool request)
{
    if (request)
        askQuantity(true);
}

void StockGui::onAddStockOut(bool request)
{
    if (request)
        askQuantity(false);
}

void StockGui::onStockDocDir(const QString &folder)
{
    QString shown = folder;
    // One pass is not enough for longer runs: "a////b" becomes "a//b" and then "a/b". This changes
    // the text shown, not the folder itself.
    while (shown.contains(QLatin1String("//")))
        shown.replace(QLatin1String("//"), QLatin1String("/"));
    ui->btnSummary->setStatusTip(tr("Generate a summary of the stock in CSV-File in: %1").arg(shown));
}

// The path given decides whether anything is shown, while the text is read from
// StockSummaryMessage, so that Value has to be set before the file is announced.
void StockGui::onStockSummaryFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The message and the path of the file just written, with buttons that
    // open the file or its folder.
    FileCreatedDialog dialog(globalValue(QStringLiteral("StockSummaryMessage"))->toString(),
                             globalValue(QStringLiteral("StockSummaryFile"))->toString(), this);
    dialog.setWindowTitle(tr("Summary of the stock"));
    dialog.setModal(true);
    dialog.exec();
}

// The window remembers its size and place whichever way it goes: its close
// button, Escape or the main window's action. A window minimized by the
// system is not leaving.
void StockGui::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Singleton<BrelvikConfig>::instance()->saveWindow(this);
}
