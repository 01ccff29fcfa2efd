#include "TestResultDialog.h"
#include "ui_TestResultDialog.h"

#include "Factory.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, TestResultDialog)

TestResultDialog::TestResultDialog(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TestResultDialog)
{
    ui->setupUi(this);
}

TestResultDialog::~TestResultDialog()
{
    delete ui;
}

void TestResultDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TestResultDialog::retranslate()
{
    ui->retranslateUi(this);
    // The box is labelled by the row's label; its own text stays empty.
    ui->discCheck->setText(QString());
}
