#pragma once

#include <QJsonArray>
#include <QWidget>

namespace Ui {
class RemoteFormulas;
}

// The online formula page: the login form of the formula account and, once
// logged in, the account's formulas in a filtered list with buttons to open
// one, refresh the list and log out. Its presenter does the work; the page
// only sizes the list.
class RemoteFormulas : public QWidget
{
    Q_OBJECT

public:
    explicit RemoteFormulas(QWidget *parent = nullptr);
    ~RemoteFormulas() override;

public slots:
    // Sizes the list's columns each time the account's list arrives.
    void onInitialized();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void sizeColumns();

private:
    Ui::RemoteFormulas *ui;
};
