/*
 * Builds the currency page from its form, connects Back to the global QuickStart command and keeps
 * two small reactions between the page's own inputs.
 */
#include "CurrencyChange.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "Singleton.h"
#include "ui_CurrencyChange.h"

#include <QEvent>
#include <QFont>

BRELVIK_REGISTER_CLASS(QWidget, CurrencyChange)

CurrencyChange::CurrencyChange(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_CurrencyChange)
{
    ui->setupUi(this);

    // Back acts on press and leaves the page without applying anything.
    Command *quickStart = (*Singleton<CommandRepository>::instance())[QStringLiteral("QuickStart")];
    connect(ui->btnBack, &QPushButton::pressed, quickStart, &Command::execute);

    // Hidden only after setupUi has created them; the display rate can still be set by code while
    // out of sight.
    ui->groupBox->hide();
    ui->label_8->hide();
    ui->sbExchangeRate_2->hide();

    connect(ui->lineEdit_2, &QLineEdit::textChanged, this,
            &CurrencyChange::on_lineEdit_2_valueChanged);
}

CurrencyChange::~CurrencyChange()
{
    delete ui;
}

void CurrencyChange::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void CurrencyChange::on_sbExchangeRate_valueChanged(double rate)
{
    QFont font = ui->lblCaution->font();
    // 75 and 50 are the bold and normal weights of QFont in Qt 5.
    font.setWeight(rate != 1.0 ? 75 : 50);
    ui->lblCaution->setFont(font);
}

void CurrencyChange::on_lineEdit_2_valueChanged(const QString &text)
{
    // Spaces around the sign are ignored, so " $ " resets the rate too; other signs leave it as it
    // is.
    if (text.trimmed() == QLatin1String("$"))
        ui->sbExchangeRate_2->setValue(1.0);
}
