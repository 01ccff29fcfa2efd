/*
 * Gives a table's corner button a caption and draws it as a header section. setCornerText() stores
 * the text on the button and widens the row header; eventFilter() then replaces the button's
 * painting with one that reads that text back.
 */
#include "TableView2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

TableView2::TableView2(QWidget *parent)
    : QTableView(parent)
{
    if (QAbstractButton *button = cornerButton())
        button->installEventFilter(this);
    setCornerText(QString());
}

QAbstractButton *TableView2::cornerButton() const
{
    // QTableView offers no accessor for its corner button, so it is looked up among the children;
    // callers allow for null.
    return findChild<QAbstractButton *>();
}

void TableView2::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    emit modelChanged(model);
}

void TableView2::setCornerText(const QString &text)
{
    caption = text;
    QAbstractButton *button = cornerButton();
    if (!button)
        return;
    // Installing the same filter again only moves it to the front; it does not run twice.
    button->installEventFilter(this);
    button->setText(text);
    QStyleOptionHeader option;
    option.text = button->text();
    QSize size = button->style()
                     ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), button)
                     .expandedTo(QApplication::globalStrut());
    if (size.isValid())
        verticalHeader()->setMinimumWidth(size.width());
}

bool TableView2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    QStyleOptionHeader option;
    option.init(button);
    QStyle::State state = QStyle::State_None;
    if (button->isEnabled())
        state |= QStyle::State_Enabled;
    if (button->isActiveWindow())
        state |= QStyle::State_Active;
    if (button->isDown())
        state |= QStyle::State_Sunken;
    option.state = state;
    option.rect = button->rect();
    option.text = button->text();
    option.position = QStyleOptionHeader::OnlyOneSection;
    QPainter painter(button);
    button->style()->drawControl(QStyle::CE_Header, &option, &painter, button);
    // Swallows the event, or the button's own painting would cover the caption.
    return true;
}
