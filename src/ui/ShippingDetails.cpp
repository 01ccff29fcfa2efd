/*
 * Copies five texts into the form's fields on construction and hands the fields' current contents
 * back through the getters. Nothing is kept beside the widgets, so the getters must be called
 * while the dialog object still exists, and they return edited texts even after a cancelled run.
 */
#include "ShippingDetails.h"
#include "ui_ShippingDetails.h"

#include "BrelvikConfig.h"
#include "Singleton.h"

#include <QEvent>

ShippingDetails::ShippingDetails(const QString &name, const QString &address, const QString &email,
                                 const QString &phone, const QString &fax, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ShippingDetails)
{
    ui->setupUi(this);
    ui->name->setText(name);
    // Plain text both ways: an address such as "<Unit 3>" must come back as
    // it was typed, not read as markup.
    ui->address->setPlainText(address);
    ui->email->setText(email);
    ui->phone->setText(phone);
    ui->fax->setText(fax);
    Singleton<BrelvikConfig>::instance()->restoreWindow(this);
}

ShippingDetails::~ShippingDetails()
{
    // Runs however the dialog was closed, and before the form object is deleted.
    Singleton<BrelvikConfig>::instance()->saveWindow(this);
    delete ui;
}

QString ShippingDetails::name() const
{
    return ui->name->text();
}

QString ShippingDetails::address() const
{
    return ui->address->toPlainText();
}

QString ShippingDetails::email() const
{
    return ui->email->text();
}

QString ShippingDetails::phone() const
{
    return ui->phone->text();
}

QString ShippingDetails::fax() const
{
    return ui->fax->text();
}

void ShippingDetails::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
