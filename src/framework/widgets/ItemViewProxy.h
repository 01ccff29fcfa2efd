#pragma once

#include <QModelIndex>
#include <QObject>

class QAbstractItemView;
class Value;

// Keeps an item view's current index and a Value in step: a click, an
// activation or a key release puts the index in the Value; a Value change
// makes its index current. Context-menu events of the view go to the bound
// main window's event filter first (one it consumes goes no further than the
// view's parent); every event of the view is then filtered by the view's
// parent.
class ItemViewProxy : public QObject
{
    Q_OBJECT

public:
    ItemViewProxy(QAbstractItemView *view, Value *value);

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void selected(const QModelIndex &index);
    void valueChanged(const Value &changed);

private:
    QAbstractItemView *view;
    Value *value;
    bool busy = false;
};
