/*
 * Writes the index a user clicks, activates or reaches by key into a Value, and moves the view
 * when that Value is changed elsewhere. As the view's event filter it also offers context-menu
 * events to the recorded main window and passes other events to the parent's filter.
 */
#include "ItemViewProxy.h"

#include "FormBinding.h"
#include "Value.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMainWindow>

ItemViewProxy::ItemViewProxy(QAbstractItemView *view, Value *value)
    : QObject(view)
    , view(view)
    , value(value)
{
    connect(view, &QAbstractItemView::activated, this, &ItemViewProxy::selected);
    connect(view, &QAbstractItemView::clicked, this, &ItemViewProxy::selected);
    connect(value, qOverload<const Value &>(&Value::valueChanged), this,
            &ItemViewProxy::valueChanged);
    // The main window's context-menu handling sets this Value before showing the menu.
    view->setProperty("Selected", QVariant::fromValue<quint64>(reinterpret_cast<quintptr>(value)));
    view->installEventFilter(this);
}

void ItemViewProxy::selected(const QModelIndex &index)
{
    busy = true;
    value->setVarValue(Value(QVariant::fromValue(index)));
    busy = false;
}

void ItemViewProxy::valueChanged(const Value &changed)
{
    if (busy)
        return;
    const QVariant content = changed.variant();
    // Stays invalid if the Value holds no index, and setCurrentIndex() then clears the current
    // item.
    QModelIndex index;
    if (content.canConvert<QModelIndex>())
        index = content.value<QModelIndex>();
    view->setCurrentIndex(index);
    view->scrollTo(index, QAbstractItemView::PositionAtBottom);
}

bool ItemViewProxy::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view) {
        // Arrow keys move the current item without a click or an activation, so a key release
        // reports it.
        if (event->type() == QEvent::KeyRelease)
            selected(view->currentIndex());
        else if (event->type() == QEvent::ContextMenu) {
            // A menu the window showed ends the event here: the window may
            // watch the view itself as well and would show a second one.
            QMainWindow *window = FormBinding::mainWindow();
            if (window && static_cast<QObject *>(window)->eventFilter(watched, event)) {
                event->accept();
                QObject *parent = view->parent();
                if (parent)
                    parent->eventFilter(watched, event);
                return true;
            }
        }
    }
    // The parent's filter is called directly, without being installed on the view; returning true
    // there keeps the event from the view.
    QObject *parent = view->parent();
    return parent ? parent->eventFilter(watched, event) : false;
}
