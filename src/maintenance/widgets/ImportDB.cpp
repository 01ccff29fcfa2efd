/*
 * Moves between the two pages of a wizard form and opens its Next button only for an existing
 * folder. A folder picked through on_btnChooseDirectory_pressed goes into leDirectory, and the
 * resulting textChanged signal lets on_leDirectory_textChanged decide about btnNext1. The slots
 * carry Qt's on_object_signal names, which setupUi connects, so renaming a form object or a slot
 * breaks the link.
 */
#include "ImportDB.h"
#include "ui_ImportDB.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "Singleton.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>

BRELVIK_REGISTER_CLASS(QWidget, ImportDB)

namespace {

// The function-local static is built on first use and shared by all ImportDB pages.
ImportDB::FolderChooser &folderChooser()
{
    static ImportDB::FolderChooser chooser;
    return chooser;
}

} // namespace

ImportDB::ImportDB(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ImportDB)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    // The proposed database name is the presenter's; the user never edits it.
    ui->lineEdit->hide();
}

ImportDB::~ImportDB()
{
    delete ui;
}

void ImportDB::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void ImportDB::on_btnNext1_pressed()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void ImportDB::on_btnBack2_pressed()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void ImportDB::on_btnBack1_pressed()
{
    (*Singleton<CommandRepository>::instance())[QStringLiteral("QuickStart")]->execute();
    ui->stackedWidget->setCurrentIndex(0);
}

void ImportDB::on_btnChooseDirectory_pressed()
{
    const QString title = tr("Select your old program's directory");
    const QString folder = folderChooser()
            ? folderChooser()(this, title)
            : QFileDialog::getExistingDirectory(this, title, QString(),
                                                QFileDialog::ShowDirsOnly);
    // A cancelled choice comes back as empty text, which clears an earlier folder and so disables
    // btnNext1 again.
    ui->leDirectory->setText(folder);
}

void ImportDB::on_leDirectory_textChanged(const QString &text)
{
    ui->btnNext1->setEnabled(!text.isEmpty() && QFileInfo(text).isDir());
}

void ImportDB::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
