/*
 * Fills a Qt Designer form with its item delegate and event filter, accepts a format name from
 * outside and keeps the form's texts in the current language.
 */
#include "OdourDesign.h"

#include "BRVListEventFilter.h"
#include "Factory.h"
#include "HighDpi.h"
#include "SpinBoxDelegate.h"
#include "ui_OdourDesign.h"

#include <QEvent>
#include <QHeaderView>
#include <QSignalBlocker>

BRELVIK_REGISTER_CLASS(QWidget, OdourDesign)

namespace {

void enlargeRows(QTableView *view)
{
    // The minimum is raised too, so a row can't be dragged lower than one text line plus 6 pixels:
    // a font height of 30 gives 36.
    const int height = view->fontMetrics().height() + 6;
    view->verticalHeader()->setMinimumSectionSize(height);
    view->verticalHeader()->setDefaultSectionSize(height);
}

} // namespace

OdourDesign::OdourDesign(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_OdourDesign)
{
    ui->setupUi(this);
    ui->tableView->setItemDelegate(new SpinBoxDelegate<double>(ui->tableView));
    ui->chart->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->chart->setFrameShadow(QFrame::Sunken);
    new BRVListEventFilter(ui->lineEdit, ui->tableView_2, this);
    if (highDpiMode()) {
        enlargeRows(ui->tableView);
        enlargeRows(ui->tableView_2);
    }
}

OdourDesign::~OdourDesign()
{
    // Frees only the struct of pointers; the widgets are children of this one and go with it.
    delete ui;
}

void OdourDesign::onFormat(QString text)
{
    // Until the return the line edit emits no textChanged, so its listeners don't take this text
    // for typing.
    const QSignalBlocker blocker(ui->lineEdit);
    ui->lineEdit->setText(text);
}

void OdourDesign::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
