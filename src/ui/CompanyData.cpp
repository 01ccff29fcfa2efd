/*
 * Fills the two fields from the texts it is given and reads them back on request, so the getters
 * answer what stands in the fields at that moment, whether the dialog was accepted or not.
 */
#include "CompanyData.h"
#include "ui_CompanyData.h"

#include <QEvent>

CompanyData::CompanyData(const QString &name, const QString &website, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CompanyData)
{
    ui->setupUi(this);
    ui->companyName->setText(name);
    ui->companyWebsite->setText(website);
}

CompanyData::~CompanyData()
{
    delete ui;
}

QString CompanyData::companyName() const
{
    return ui->companyName->text();
}

QUrl CompanyData::companyWebsite() const
{
    return QUrl(ui->companyWebsite->text(), QUrl::TolerantMode);
}

void CompanyData::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
