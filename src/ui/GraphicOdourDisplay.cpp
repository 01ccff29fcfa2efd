/*
 * Builds the page from its form and turns its two radio buttons into chart types of the ChartView.
 */
#include "GraphicOdourDisplay.h"

#include "ChartView.h"
#include "Factory.h"
#include "ui_GraphicOdourDisplay.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, GraphicOdourDisplay)

GraphicOdourDisplay::GraphicOdourDisplay(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_GraphicOdourDisplay)
{
    form->setupUi(this);
    form->piewView->setSelectionBehavior(QAbstractItemView::SelectRows);
}

GraphicOdourDisplay::~GraphicOdourDisplay()
{
    delete form;
}

void GraphicOdourDisplay::on_rbPie_toggled(bool checked)
{
    // Switching buttons toggles both; the one that goes off is ignored, so the type is set once,
    // by the one that goes on.
    if (checked)
        form->piewView->setChartType(0);
}

void GraphicOdourDisplay::on_rbBar_toggled(bool checked)
{
    if (checked)
        form->piewView->setChartType(2);
}

void GraphicOdourDisplay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        form->retranslateUi(this);
}
