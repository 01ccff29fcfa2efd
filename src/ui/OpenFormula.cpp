/*
 * Lets the user find, open, delete and restore formulas from a list. Filtering hides rows of the
 * table view and leaves the model as it is: the class field, the filter buttons, the recycle
 * button and the SetFormulaFilters command all lead to setFilters, which decides afresh for each
 * row. The search line serves two purposes, a jump to the first visible match in onFormulaScroll
 * and a deep search whose text is kept for marking hits in the memo. Model-dependent work waits
 * until modelChanged has delivered a model.
 */
#include "OpenFormula.h"

#include "BRVListEventFilter.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "HighDpi.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_OpenFormula.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

BRELVIK_REGISTER_CLASS(QWidget, OpenFormula)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// Item-model roles of the formula list: recycle-bin flag, search-hidden flag, class.
constexpr int binnedRole = 457;
constexpr int searchHiddenRole = 458;
constexpr int classRole = 459;

} // namespace

OpenFormula::OpenFormula(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_OpenFormula)
{
    ui->setupUi(this);

    // Shown only in edit mode, by on_btnEditRestore_toggled.
    ui->btnRecycle->hide();
    for (QWidget *w : { static_cast<QWidget *>(ui->btnFilter1), static_cast<QWidget *>(ui->btnFilter2),
                        static_cast<QWidget *>(ui->btnFilter3), static_cast<QWidget *>(ui->radioButton),
                        static_cast<QWidget *>(ui->radioButton_2),
                        static_cast<QWidget *>(ui->radioButton_3) })
        w->hide();

    connect(globalValue(QStringLiteral("FormulaFilterTitle")),
            qOverload<const QString &>(&Value::valueChanged), this, &OpenFormula::onFormula);
    connect(ui->tableView, &TableView2::modelChanged, this, &OpenFormula::modelChanged);
    for (QToolButton *button : { ui->btnFilter1, ui->btnFilter2, ui->btnFilter3 })
        connect(button, &QToolButton::toggled, this, &OpenFormula::setFilters);
    connect(globalCommand(QStringLiteral("SetFormulaFilters")), &Command::triggered, this,
            &OpenFormula::setFilters);

    ui->stackedWidget->setCurrentIndex(0);

    auto *keys = new BRVListEventFilter(ui->selectedFormula, ui->tableView, this);
    // The keys go through the buttons' own click, so a disabled button also disables its key, and
    // the delete key restores while the recycle bin is shown.
    connect(keys, &BRVListEventFilter::enterInItemView, ui->btnOpenFormula, &QPushButton::click);
    connect(keys, &BRVListEventFilter::enterInLineEdit,
            globalCommand(QStringLiteral("FormulasDeepSearch")), &Command::execute);
    connect(keys, &BRVListEventFilter::deleteInItemView, ui->btnDelete, &QPushButton::click);

    ui->tableView->setSortingEnabled(true);

    if (detectHighDpiMode()) {
        // Rows follow the font: one 20 pixels high gives rows of 26. The minimum is set as well,
        // so that rows cannot be made lower than their text.
        const int height = QFontMetrics(ui->tableView->font()).height() + 6;
        ui->tableView->verticalHeader()->setMinimumSectionSize(height);
        ui->tableView->verticalHeader()->setDefaultSectionSize(height);
    }

    connect(ui->leClass, &QLineEdit::textChanged, this, &OpenFormula::setFilters);
    connect(ui->toolButton, &QToolButton::clicked, this, &OpenFormula::clearFilterLine);
    connect(ui->selectedFormula, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->toolButton->setVisible(!text.isEmpty()); });
    ui->toolButton->hide();
}

OpenFormula::~OpenFormula()
{
    delete ui;
}

void OpenFormula::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void OpenFormula::onFormula(const QString &text)
{
    // Blocking the signals keeps a text set by the program from being handled as if the user had
    // typed it. It also silences the handler that shows the clear button, so the button is updated
    // by hand below.
    const bool blocked = ui->selectedFormula->blockSignals(true);
    ui->selectedFormula->setText(text);
    ui->selectedFormula->blockSignals(blocked);
    ui->toolButton->setVisible(!text.isEmpty());
}

void OpenFormula::clearFilterLine()
{
    *globalValue(QStringLiteral("Formula")) = QString();
    ui->selectedFormula->setText(QString());
    ui->toolButton->hide();
}

void OpenFormula::modelChanged(const QAbstractItemModel *model)
{
    // A null model is kept too; setFilters and onFormulaScroll then return without doing anything.
    m_model = model;
    if (model)
        ui->tableView->sortByColumn(0, Qt::AscendingOrder);
}

void OpenFormula::onClearFormulaFilters()
{
    // Nothing calls setFilters directly here: each button that really changes, and the class field
    // if it held text, runs it through its signal.
    for (QToolButton *button : { ui->btnFilter1, ui->btnFilter2, ui->btnFilter3 })
        button->setChecked(false);
    ui->leClass->setText(QString());
}

void OpenFormula::setFilters()
{
    if (!m_model)
        return;
    ui->tableView->setColumnWidth(0, 224);
    bool ok = false;
    // A wanted class below 0 means that rows of every class may show. A field with "12" leaves
    // only rows of class 12, while "12a" is no number, so the field is emptied and the class
    // filter dropped.
    int wanted = ui->leClass->text().toInt(&ok, 10);
    if (!ok) {
        if (!ui->leClass->text().isEmpty())
            ui->leClass->setText(QString()); // runs setFilters again, with the field empty
        wanted = -1;
    }
    const bool recycle = ui->btnRecycle->isChecked();
    int shown = 0;
    const int rows = m_model->rowCount();
    for (int i = 0; i < rows; ++i) {
        const QModelIndex index = m_model->index(i, 0);
        const int rowClass = index.data(classRole).toInt();
        // Either flag takes a row out of the normal list. The recycle button turns the test round,
        // so that only flagged rows remain, still limited to the wanted class: with 12 wanted, a
        // flagged row of class 12 shows only in the recycle view, a row of class 7 in neither.
        const bool flagged = index.data(binnedRole).toBool() || index.data(searchHiddenRole).toBool();
        bool hide;
        if (wanted >= 0 && rowClass != wanted)
            hide = true;
        else
            hide = recycle ? !flagged : flagged;
        // Set for hidden and shown rows alike, so that rows hidden by an earlier run or by
        // onHideFormulaRow come back when they pass the filter.
        ui->tableView->setRowHidden(i, hide);
        if (!hide)
            ++shown;
    }
    *globalValue(QStringLiteral("Status4")) = QString::number(shown);
    ui->toolButton_9->setText(ui->leClass->text().isEmpty() ? tr("Filter") : tr("List All"));
}

// Lasts only until the next run of setFilters, which goes by the model's data alone.
void OpenFormula::onHideFormulaRow(int row)
{
    ui->tableView->setRowHidden(row, true);
}

void OpenFormula::on_btnX_pressed()
{
    // Unchecking the button does the rest: its toggled slot returns to the first page and puts the
    // recycle button away.
    ui->btnEditRestore->setChecked(false);
}

void OpenFormula::on_btnEditRestore_toggled(bool on)
{
    ui->stackedWidget->setCurrentIndex(on ? 1 : 0);
    ui->btnRecycle->setVisible(on);
    // Leaving edit mode with the recycle bin open would keep deleted formulas on display;
    // unchecking the button brings back the normal list and the Delete caption.
    if (!on)
        ui->btnRecycle->setChecked(false);
}

void OpenFormula::on_btnRecycle_toggled(bool on)
{
    ui->btnDelete->setText(on ? tr("&Restore") : tr("&Delete"));
    setFilters();
}

void OpenFormula::onFormulasDeepSearch()
{
    m_searchText = ui->selectedFormula->text();
    // Setting the plain text again drops the character formats, and with them the marks of an
    // earlier search.
    ui->textEdit->setPlainText(ui->textEdit->toPlainText());
    ui->toolButton_9->setText(tr("List All"));
}

void OpenFormula::onHighlightMemo()
{
    // The text comes from the last deep search, not from what the search line holds now.
    if (m_searchText.isEmpty())
        return;
    QTextDocument *document = ui->textEdit->document();
    QTextCharFormat mark;
    mark.setForeground(Qt::black);
    mark.setBackground(Qt::yellow);
    QTextCursor edit(document);
    // The edit block joins all the marks into one change of the document.
    edit.beginEditBlock();
    QTextCursor found = document->find(m_searchText, 0);
    while (!found.isNull()) {
        found.mergeCharFormat(mark);
        // Each search goes on behind the previous hit, so the loop moves forward and ends when no
        // hit is left.
        found = document->find(m_searchText, found);
    }
    edit.endEditBlock();
    ui->toolButton_9->setText(tr("List All"));
}

// Selects the first visible row whose second or first column begins with the typed text, in any
// case; without a match the selection stays as it was.
void OpenFormula::onFormulaScroll()
{
    if (!m_model)
        return;
    const int n = m_model->rowCount();
    if (n < 1)
        return;
    const QString typed = ui->selectedFormula->text();
    for (int i = 0; i < n; ++i) {
        if (ui->tableView->isRowHidden(i))
            continue;
        const bool qualifies
                = m_model->index(i, 1).data().toString().startsWith(typed, Qt::CaseInsensitive)
                || m_model->index(i, 0).data().toString().startsWith(typed, Qt::CaseInsensitive);
        if (!qualifies)
            continue;
        ui->tableView->setCurrentIndex(m_model->index(i, 0));
        // Scrolling two rows further keeps some of the list in view below the match. With 10 rows,
        // a match in row 7 scrolls to row 9, while one in row 8 has no such row and scrolls to
        // itself.
        ui->tableView->scrollTo(m_model->index(i + 2 < n ? i + 2 : i, 0));
        return;
    }
}
