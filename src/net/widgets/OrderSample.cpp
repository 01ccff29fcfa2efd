/*
 * Shows the sample-order page from its generated form and renews its texts when the language
 * changes.
 */
#include "OrderSample.h"
#include "ui_OrderSample.h"

#include "Factory.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, OrderSample)

OrderSample::OrderSample(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::OrderSample)
{
    ui->setupUi(this);
    setSampleSuffix();
}

OrderSample::~OrderSample()
{
    delete ui;
}

void OrderSample::setSampleSuffix()
{
    ui->spinBox->setSuffix(QLatin1Char(' ') + tr("grams"));
}

void OrderSample::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The suffix is put together in code, so it is set again after the form's own texts.
        setSampleSuffix();
    }
}
