/*
 * Runs the form for one stock movement, with a single rule for the OK button that both edit slots
 * and setMode() pass through. The dialog keeps its fields between runs, so setMode() has to come
 * before exec().
 */
#include "StockDialog.h"

#include "ui_StockDialog.h"

#include <QPushButton>

StockDialog::StockDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_StockDialog)
{
    ui->setupUi(this);
}

StockDialog::~StockDialog()
{
    delete ui;
}

void StockDialog::setMode(bool stockIn)
{
    setWindowTitle(stockIn ? tr("Stock In") : tr("Stock Out"));
    ui->lblPrice->setVisible(stockIn);
    ui->sbPrice->setVisible(stockIn);
    // The preset is not empty, so after setMode() a quantity such as 5 is enough to enable OK;
    // clearing the reference disables it again.
    ui->leReference->setText(stockIn ? tr("Order No.") : tr("W/S No."));
    ui->sbQuantity->setValue(0.0);
    // setValue() says nothing when the quantity was 0 already.
    updateOkButton(ui->sbQuantity->value(), ui->leReference->text());
    ui->sbQuantity->setFocus();
}

void StockDialog::setQuantitySuffix(const QString &suffix)
{
    ui->sbQuantity->setSuffix(suffix);
}

void StockDialog::on_sbQuantity_valueChanged(double d)
{
    updateOkButton(d, ui->leReference->text());
}

void StockDialog::on_leReference_textChanged(const QString &text)
{
    updateOkButton(ui->sbQuantity->value(), text);
}

void StockDialog::updateOkButton(double quantity, const QString &reference)
{
    if (QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(quantity != 0.0 && !reference.isEmpty());
}
