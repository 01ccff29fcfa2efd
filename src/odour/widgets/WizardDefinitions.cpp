/*
 * Builds a table page from its generated form, gives the table an item delegate with spin boxes
 * for doubles, and translates the form again when Qt reports a language change.
 */
#include "WizardDefinitions.h"

#include "Factory.h"
#include "HighDpi.h"
#include "SpinBoxDelegate.h"
#include "ui_WizardDefinitions.h"

#include <QEvent>
#include <QHeaderView>

BRELVIK_REGISTER_CLASS(QWidget, WizardDefinitions)

WizardDefinitions::WizardDefinitions(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_WizardDefinitions)
{
    ui->setupUi(this);
    ui->tableView->setItemDelegate(new SpinBoxDelegate<double>(ui->tableView));
    if (detectHighDpiMode()) {
        // Six pixels more than the font's height: a font 30 pixels high gives rows of 36.
        const int height = ui->tableView->fontMetrics().height() + 6;
        ui->tableView->verticalHeader()->setMinimumSectionSize(height);
        ui->tableView->verticalHeader()->setDefaultSectionSize(height);
    }
}

WizardDefinitions::~WizardDefinitions()
{
    delete ui;
}

void WizardDefinitions::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
