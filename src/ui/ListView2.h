#pragma once

#include <QListView>

// A list view that announces every model it is given, so that a window can
// follow a model the form binding sets after the window was built.
class ListView2 : public QListView
{
    Q_OBJECT

public:
    explicit ListView2(QWidget *parent = nullptr);
    ~ListView2() override;

    void setModel(QAbstractItemModel *model) override;

signals:
    void modelChanged(QAbstractItemModel *model);
};
