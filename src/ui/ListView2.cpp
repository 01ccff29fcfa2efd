/*
 * Announces a model after the base view has taken it.
 */
#include "ListView2.h"

ListView2::ListView2(QWidget *parent)
    : QListView(parent)
{
}

ListView2::~ListView2() = default;

void ListView2::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    emit modelChanged(model);
}
