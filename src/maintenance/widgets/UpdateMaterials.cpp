/*
 * Builds a page from its form with the scroll area disabled and cbHideUpdates hidden, and refills
 * the form's texts whenever the language changes.
 */
#include "UpdateMaterials.h"
#include "ui_UpdateMaterials.h"

#include "Factory.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, UpdateMaterials)

UpdateMaterials::UpdateMaterials(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UpdateMaterials)
{
    ui->setupUi(this);
    // The options count only in custom mode.
    ui->scrollArea->setEnabled(false);
    ui->cbHideUpdates->hide();
}

UpdateMaterials::~UpdateMaterials()
{
    delete ui;
}

void UpdateMaterials::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
