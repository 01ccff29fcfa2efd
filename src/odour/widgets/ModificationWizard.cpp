/*
 * Shows the wizard's pages from the generated form and lets the global Value
 * "ModificationPageIndex" pick the page, while the tone page adapts to the chosen tone type.
 */
#include "ModificationWizard.h"

#include "ui_ModificationWizard.h"

#include "Factory.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, ModificationWizard)

namespace {

// Index of the depth entry in the tone type box; moving entries in the form means changing this
// number too.
constexpr int DepthTone = 6;

} // namespace

ModificationWizard::ModificationWizard(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_ModificationWizard)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    // Connected after setupUi, since the stacked widget does not exist before it.
    Value *pageIndex = (*Singleton<ValueRepository>::instance())[QStringLiteral("ModificationPageIndex")];
    connect(pageIndex, qOverload<int>(&Value::valueChanged), ui->stackedWidget,
            &QStackedWidget::setCurrentIndex);
}

ModificationWizard::~ModificationWizard()
{
    delete ui;
}

void ModificationWizard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ModificationWizard::on_cbToneBalanceOption_currentIndexChanged(int index)
{
    const bool depth = index == DepthTone;
    ui->sbToneBalanceAmount->setMinimum(depth ? 0 : -100);
    ui->radioButton_6->setVisible(depth);
    ui->radioButton_7->setVisible(depth);
}
