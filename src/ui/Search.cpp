/*
 * Builds the search form and filters the events of its text field, so that releasing Return there
 * goes through the button's click() and thus acts like a mouse click on it.
 */
#include "Search.h"

#include "Factory.h"
#include "ui_Search.h"

#include <QEvent>
#include <QKeyEvent>

BRELVIK_REGISTER_CLASS(QWidget, Search)

Search::Search(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_Search)
{
    form->setupUi(this);
    form->lineEdit->installEventFilter(this);
}

Search::~Search()
{
    delete form;
}

bool Search::eventFilter(QObject *watched, QEvent *event)
{
    // Only the main Return key: the keypad's Enter does not search.
    if (watched == form->lineEdit && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
        form->pushButton->click();
    // The key release is passed on, so the field still receives it.
    return QWidget::eventFilter(watched, event);
}

void Search::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        form->retranslateUi(this);
}
