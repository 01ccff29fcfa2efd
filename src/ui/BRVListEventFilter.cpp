/*
 * Watches two widgets with one event filter and turns key presses into signals or focus changes.
 * Events are first sorted by the widget they were meant for, then by type and key. The two sides
 * work together: moving the focus back to the edit sends it a focus-in event, which comes through
 * this filter and selects its text.
 */
#include "BRVListEventFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

BRVListEventFilter::BRVListEventFilter(QLineEdit *lineEdit, QWidget *itemView, QObject *parent)
    : QObject(parent)
    , lineEdit(lineEdit)
    , itemView(itemView)
{
    if (lineEdit)
        lineEdit->installEventFilter(this);
    if (itemView)
        itemView->installEventFilter(this);
}

BRVListEventFilter::~BRVListEventFilter() = default;

bool BRVListEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    // The guarded pointer turns null when its widget is deleted, and the branch is then skipped.
    if (lineEdit && watched == lineEdit)
        return lineEditEvent(event);
    if (itemView && watched == itemView)
        return itemViewEvent(event);
    return QObject::eventFilter(watched, event);
}

bool BRVListEventFilter::lineEditEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        // The edit places its cursor (and clears the selection) when it
        // handles the event itself, so the whole text is selected after it.
        selectAllLater();
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // The cast is valid because the switch above lets nothing but key presses through.
    const int key = static_cast<QKeyEvent *>(event)->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterInLineEdit(lineEdit->text());
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (itemView)
            itemView->setFocus(Qt::OtherFocusReason);
        return false;
    case Qt::Key_Equal:
        // In an empty line the sign is passed on to the edit like other characters.
        if (lineEdit->text().isEmpty())
            return false;
        emit equalInLineEdit(lineEdit->text());
        return true;
    default:
        return false;
    }
}

bool BRVListEventFilter::itemViewEvent(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_Plus:
        emit enterInItemView();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Escape:
        if (lineEdit)
            lineEdit->setFocus(Qt::OtherFocusReason);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        emit deleteInItemView();
        break;
    default:
        break;
    }
    // The view also handles the key itself, after the slots connected directly to the signal have
    // run.
    return false;
}

void BRVListEventFilter::selectAllLater()
{
    // The lambda holds a guarded copy, as the edit may be gone when the queued call runs; the call
    // is dropped if the filter itself is deleted first.
    QPointer<QLineEdit> edit = lineEdit;
    QMetaObject::invokeMethod(
        this,
        [edit] {
            if (edit)
                edit->setSelection(0, edit->text().length());
        },
        Qt::QueuedConnection);
}
