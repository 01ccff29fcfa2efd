/*
 * Runs a dialog whose pages, list rows and texts follow buttons and named global Values. The
 * MaterialsList value carries a model's address; onMaterialsList wraps that model in a fresh
 * proxy, connects its followers and publishes the proxy's own address as SAMaterialsProxy. Rows
 * are then chosen in two stages: the proxy drops what the search pattern rejects, and
 * onServiceMaterialFilter hides rows of the remainder in the view and counts the others. Page
 * buttons all lead to pageButtonToggled.
 */
#include "ServiceArea.h"

#include "BRVDialogEventFilter.h"
#include "BRVListEventFilter.h"
#include "BrelvikConfig.h"
#include "Factory.h"
#include "FileContent.h"
#include "Holder.h"
#include "MaterialsModel.h"
#include "MaterialsProxyModel.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_ServiceArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHideEvent>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPalette>
#include <QSignalBlocker>

#include <algorithm>

BRELVIK_REGISTER_CLASS(QWidget, ServiceArea)

namespace {

// The read-me page is a short HTML text; anything larger is not it.
constexpr qint64 MaxReadmeSize = 4 * 1024 * 1024;

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// These values index the button array in pageButtonToggled, so both must keep the same order.
enum PageButton { ReadMeButton, NewMaterialsButton, EditMaterialsButton, ImportRestoreButton };

} // namespace

ServiceArea::ServiceArea(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_ServiceArea)
{
    ui->setupUi(this);

    // Exactly one page button is checked: clicking the checked one again
    // leaves it checked.
    auto *pageButtons = new QButtonGroup(this);
    pageButtons->setExclusive(true);
    for (QAbstractButton *button : { static_cast<QAbstractButton *>(ui->btnReadMe),
                                     static_cast<QAbstractButton *>(ui->btnNewMaterials),
                                     static_cast<QAbstractButton *>(ui->btnEditMaterials),
                                     static_cast<QAbstractButton *>(ui->btnImportRestore) })
        pageButtons->addButton(button);

    // setChecked emits toggled only on a change; if the form already has the button checked,
    // nothing would select the page, hence the direct call after it.
    ui->btnReadMe->setChecked(true);
    on_btnReadMe_toggled(true);

    // Zero interval and single shot merge a burst of model signals: 500 of them in a row only
    // restart the timer, and one filter pass runs once control is back in the event loop. The kind
    // is read at that moment, not when the timer was started.
    rowsFollower.setSingleShot(true);
    rowsFollower.setInterval(0);
    connect(&rowsFollower, &QTimer::timeout, this, [this] {
        onServiceMaterialFilter(globalValue(QStringLiteral("ServiceMaterialFilter"))->variant().toInt());
    });

    Singleton<BrelvikConfig>::instance()->restoreWindow(this);
    loadReadme();
    // Called by hand once, so that the dialog opens with the list that MaterialsList holds
    // already.
    onMaterialsList(*globalValue(QStringLiteral("MaterialsList")));

    auto *materialsKeys = new BRVListEventFilter(ui->material, ui->materials, this);
    connect(materialsKeys, &BRVListEventFilter::enterInLineEdit, this,
            [](const QString &text) { *globalValue(QStringLiteral("SearchMaterial")) = text; });
    connect(materialsKeys, &BRVListEventFilter::deleteInItemView, ui->btnDelete,
            &QAbstractButton::click);
    new BRVListEventFilter(ui->restoreMaterial, ui->rMaterials, this);
    new BRVDialogEventFilter(this, ui->statusText);

    setWindowModality(Qt::ApplicationModal);
}

ServiceArea::~ServiceArea()
{
    // Both followers lead to code that uses `ui`. QObject's own destructor would cut them only
    // after `ui` is gone, so they are cut first.
    disconnect(currentMaterialFollower);
    disconnect(marksFollower);
    delete ui;
}

void ServiceArea::onMaterialsList(Value value)
{
    // The view still uses the old proxy until setModel below, so its deletion waits for the event
    // loop.
    if (materialsProxy)
        materialsProxy->deleteLater();

    // The model travels as a plain integer address. Zero stands for no model: the proxy then has a
    // null source and the list is empty.
    const quintptr address = static_cast<quintptr>(value.variant().toULongLong());
    auto *source = address ? reinterpret_cast<QAbstractItemModel *>(address) : nullptr;

    materialsProxy = new MaterialsProxyModel(this);
    materialsProxy->setSourceModel(source);
    materialsProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    materialsProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    materialsProxy->sort(0, Qt::AscendingOrder);
    // setModel gives the view a new selection model but does not delete the previous one, so it is
    // fetched before the call and deleted after it.
    QItemSelectionModel *oldSelection = ui->materials->selectionModel();
    ui->materials->setModel(materialsProxy);
    delete oldSelection;

    // The search pattern SMFilter reaches the proxy through onSMFilter, which
    // also re-applies the row filter after it. New marks of a material filter
    // re-apply the row filter of the current kind.
    disconnect(marksFollower);
    if (auto *markable = qobject_cast<MarkableMaterialsModel *>(source))
        marksFollower = connect(markable, &MarkableMaterialsModel::filtered, this, [this] {
            onServiceMaterialFilter(
                globalValue(QStringLiteral("ServiceMaterialFilter"))->variant().toInt());
        });

    // These connections end with the proxy they listen to, so unlike the two stored followers they
    // need no disconnect when the list is replaced.
    for (const auto change : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(materialsProxy, change, &rowsFollower, qOverload<>(&QTimer::start));
    connect(materialsProxy, &QAbstractItemModel::modelReset, &rowsFollower, qOverload<>(&QTimer::start));

    // The holder outlasts each list; without this disconnect every new list would add one more
    // call of followCurrentMaterial per change.
    disconnect(currentMaterialFollower);
    currentMaterialFollower = connect(&currentMaterialHolder, &SignalsSlots::changed, this,
                                      &ServiceArea::followCurrentMaterial);

    *globalValue(QStringLiteral("SAMaterialsProxy"))
        = static_cast<qulonglong>(reinterpret_cast<quintptr>(materialsProxy.data()));
}

// Goes from the material's id to a source row and from there to a proxy row. The index stays
// invalid without a proxy or when the source is no MaterialsModel, and a row rejected by the
// search pattern maps to an invalid one too; setCurrentIndex then leaves the list with no current
// item.
void ServiceArea::followCurrentMaterial(const RawMaterial &material)
{
    QModelIndex current;
    if (materialsProxy) {
        if (auto *source = qobject_cast<MaterialsModel *>(materialsProxy->sourceModel()))
            current = materialsProxy->mapFromSource(source->indexOfId(material.Id));
    }
    ui->materials->setCurrentIndex(current);
}

// Works only on the rows the proxy lets through, so the count depends on the pattern as well. With
// five such rows, two in the bin and one of the other three marked, kind 0 shows 3, kind 1 shows 2
// and kind 2 shows 2; any other kind acts as 0. Rows that arrive later are not covered, which is
// why rowsFollower asks for another pass.
void ServiceArea::onServiceMaterialFilter(int kind)
{
    if (!materialsProxy)
        return;
    int shown = 0;
    const int rows = materialsProxy->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = materialsProxy->index(row, 0);
        const bool inBin = index.data(MaterialsModel::HiddenRole).toBool();
        bool show;
        if (kind == 1)
            show = inBin;
        else if (kind == 2)
            show = !inBin && !index.data(MaterialsModel::MarkRole).toBool();
        else
            show = !inBin;
        ui->materials->setRowHidden(row, !show);
        if (show)
            ++shown;
    }
    ui->label_3->setText(QString::number(shown));
}

void ServiceArea::onSMFilter()
{
    if (!materialsProxy)
        return;
    materialsProxy->setFilterPattern(globalValue(QStringLiteral("SMFilter"))->toString());
    onServiceMaterialFilter(
        globalValue(QStringLiteral("ServiceMaterialFilter"))->variant().toInt());
}

void ServiceArea::onServiceMaterial(QString text)
{
    // Without the blocker setText would emit textChanged, and the mirrored text would look like
    // input from the user.
    const QSignalBlocker blocker(ui->material);
    ui->material->setText(text);
}

void ServiceArea::onServiceRestoreMaterial(QString text)
{
    const QSignalBlocker blocker(ui->restoreMaterial);
    ui->restoreMaterial->setText(text);
}

void ServiceArea::onRSelectAll(bool checked)
{
    if (!checked) {
        ui->rMaterials->setStyleSheet(QString());
        return;
    }
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // Triples a colour component and caps it at the largest valid value: 48 becomes 144, while 100
    // would give 300 and becomes 255.
    auto brighter = [](int component) { return std::min(component * 3, 255); };
    ui->rMaterials->setStyleSheet(QStringLiteral("background:rgb(%1, %2, %3)")
                                      .arg(brighter(highlight.red()))
                                      .arg(brighter(highlight.green()))
                                      .arg(brighter(highlight.blue())));
}

void ServiceArea::onMaterialsFilter()
{
    // Clears the pattern in the proxy only. The SMFilter value keeps its text, so the next
    // onSMFilter puts that pattern back.
    if (materialsProxy)
        materialsProxy->setFilterPattern(QString());
}

void ServiceArea::on_btnReadMe_toggled(bool checked)
{
    pageButtonToggled(ReadMeButton, checked);
}

void ServiceArea::on_btnNewMaterials_toggled(bool checked)
{
    pageButtonToggled(NewMaterialsButton, checked);
}

void ServiceArea::on_btnEditMaterials_toggled(bool checked)
{
    pageButtonToggled(EditMaterialsButton, checked);
}

void ServiceArea::on_btnImportRestore_toggled(bool checked)
{
    pageButtonToggled(ImportRestoreButton, checked);
}

void ServiceArea::pageButtonToggled(int button, bool checked)
{
    QAbstractButton *const buttons[]
        = { ui->btnReadMe, ui->btnNewMaterials, ui->btnEditMaterials, ui->btnImportRestore };
    if (!checked) {
        // An uncheck that belongs to a switch finds the new button checked and does nothing. If no
        // button is left checked, setting this one again re-enters through its toggled slot and
        // selects its page.
        const bool another = std::any_of(std::begin(buttons), std::end(buttons),
                                         [](QAbstractButton *b) { return b->isChecked(); });
        if (!another)
            buttons[button]->setChecked(true);
        return;
    }
    // Each uncheck here re-enters this method with `checked` false; since `button` is checked by
    // then, the nested call returns without touching the pages.
    for (int other = 0; other < 4; ++other) {
        if (other != button && buttons[other]->isChecked())
            buttons[other]->setChecked(false);
    }
    switch (button) {
    case ReadMeButton:
        ui->stackedWidget->setCurrentIndex(0);
        break;
    case NewMaterialsButton:
        ui->stackedWidget->setCurrentIndex(1);
        ui->stackedWidget_2->setCurrentIndex(0);
        // Only this case resets the inner stack; the other pages leave it where it was.
        ui->stackedWidget_3->setCurrentIndex(0);
        break;
    case EditMaterialsButton:
        ui->stackedWidget->setCurrentIndex(1);
        ui->stackedWidget_2->setCurrentIndex(1);
        break;
    case ImportRestoreButton:
        ui->stackedWidget->setCurrentIndex(1);
        ui->stackedWidget_2->setCurrentIndex(2);
        break;
    }
}

void ServiceArea::onSASelectedDbNumber(int number)
{
    // A negative number means no selection. Otherwise the directory label decides, and it is read
    // only at this moment, so its text must be in place before the number arrives.
    if (number < 0)
        ui->leDbName->setEnabled(false);
    else
        ui->leDbName->setEnabled(!ui->lblDirName->text().trimmed().isEmpty());
}

void ServiceArea::onSARenItem(QString text)
{
    const int current = ui->comboBox->currentIndex();
    // Blank text or a combo box without a current item (index -1) changes nothing. Trimming serves
    // the test only; the item gets the text with its spaces.
    if (text.trimmed().isEmpty() || current < 0)
        return;
    ui->comboBox->setItemText(current, text);
}

void ServiceArea::onServiceRestoreMaterialFilter()
{
    // Applies the rule of kind 2 above to whatever model the restore list has; with no model the
    // loop is skipped and Status2 becomes 0.
    QAbstractItemModel *model = ui->rMaterials->model();
    int shown = 0;
    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        const bool show = !index.data(MaterialsModel::HiddenRole).toBool()
            && !index.data(MaterialsModel::MarkRole).toBool();
        ui->rMaterials->setRowHidden(row, !show);
        if (show)
            ++shown;
    }
    *globalValue(QStringLiteral("Status2")) = shown;
}

void ServiceArea::loadReadme()
{
    // The program folder's own page, else the one built in; bytes up to the
    // first NUL, as UTF-8. Without either the form's text stays.
    FileContent content = readFile(
        QCoreApplication::applicationDirPath() + QStringLiteral("/readme.html"), MaxReadmeSize);
    if (!content.ok())
        content = readFile(QStringLiteral(":/readme.html"), MaxReadmeSize);
    if (!content.ok())
        return;
    QByteArray bytes = content.bytes;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    ui->textEdit->setHtml(QString::fromUtf8(bytes));
}

// The window remembers its size and place whichever way it goes: its close
// button, Escape or the main window's action. A window minimized by the
// system is not leaving.
void ServiceArea::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Singleton<BrelvikConfig>::instance()->saveWindow(this);
}

void ServiceArea::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi puts back the form's own read-me text.
        loadReadme();
    }
}
