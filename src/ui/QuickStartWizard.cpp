/*
 * Builds the quick start page from its form, hides one label and renews the texts on a language
 * change.
 */
#include "QuickStartWizard.h"

#include "Factory.h"
#include "ui_QuickStartWizard.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, QuickStartWizard)

QuickStartWizard::QuickStartWizard(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuickStartWizard)
{
    ui->setupUi(this);
    ui->label_2->hide();
}

// Defined here because unique_ptr needs the complete form class to delete it.
QuickStartWizard::~QuickStartWizard() = default;

void QuickStartWizard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // retranslateUi sets texts only; the title label stays hidden.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
