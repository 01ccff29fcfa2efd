#include "FileCreatedDialog.h"
#include "ui_FileCreatedDialog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

FileCreatedDialog::FileCreatedDialog(const QString &message, const QString &filePath,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FileCreatedDialog)
{
    ui->setupUi(this);
    setMessage(message);
    setFilePath(filePath);
}

FileCreatedDialog::FileCreatedDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FileCreatedDialog)
{
    ui->setupUi(this);
    setFilePath(QString());
}

FileCreatedDialog::~FileCreatedDialog()
{
    delete ui;
}

void FileCreatedDialog::setMessage(const QString &message)
{
    ui->lblMessage->setText(message);
}

void FileCreatedDialog::setFilePath(const QString &filePath)
{
    path = filePath;
    ui->lblFilePath->setText(QString(filePath).replace(QStringLiteral("//"), QStringLiteral("/")));
    const bool exists = !filePath.isEmpty() && QFileInfo::exists(filePath);
    ui->btnOpenFile->setEnabled(exists);
    ui->btnOpenFolder->setEnabled(exists);
}

// Both addresses are made from the local path itself, so that a "#", "?" or
// "%" in a file name is part of the name and not of the address.
void FileCreatedDialog::on_btnOpenFile_released()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    accept();
}

void FileCreatedDialog::on_btnOpenFolder_released()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    accept();
}
