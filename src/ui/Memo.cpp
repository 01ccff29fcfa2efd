/*
 * Builds the memo page from its form and, when the language changes, puts the window title and the
 * four labels into the new language one by one.
 */
#include "Memo.h"

#include "Factory.h"
#include "ui_Memo.h"

#include <QEvent>

BRELVIK_REGISTER_CLASS(QWidget, Memo)

Memo::Memo(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_Memo)
{
    form->setupUi(this);
}

Memo::~Memo()
{
    // The form object is no child of the widget, so nothing else would free it.
    delete form;
}

void Memo::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The labels only: the text boxes hold the formula's own texts.
    setWindowTitle(tr("Form"));
    form->label_4->setText(tr("Memo:"));
    form->label_3->setText(tr("Description *auto completed"));
    form->label_2->setText(tr("Suggested perfume applications*"));
    form->label->setText(tr("Suggested flavour applications*"));
}
