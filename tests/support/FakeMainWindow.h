#pragma once

#include "Value.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMainWindow>
#include <QVariant>

// Stands in for the main window: records the context-menu events it filters
// and sets the bound Value to the view's current index, as the real one does.
class FakeMainWindow : public QMainWindow
{
public:
    int contextMenus = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            ++contextMenus;
            auto *view = qobject_cast<QAbstractItemView *>(watched);
            const quint64 address = watched->property("Selected").value<quint64>();
            if (view && address)
                reinterpret_cast<Value *>(address)->setVarValue(
                    Value(QVariant::fromValue(view->currentIndex())));
        }
        return false;
    }
};
