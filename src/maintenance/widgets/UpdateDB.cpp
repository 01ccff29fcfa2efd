/*
 * Builds a page from its form, refills the form's texts on a language change and frees the form
 * object with the widget.
 */
#include "UpdateDB.h"
#include "ui_UpdateDB.h"

#include "Factory.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, UpdateDB)

UpdateDB::UpdateDB(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UpdateDB)
{
    ui->setupUi(this);
}

UpdateDB::~UpdateDB()
{
    delete ui;
}

void UpdateDB::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
