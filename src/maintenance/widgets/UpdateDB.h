#pragma once

#include <QWidget>

namespace Ui {
class UpdateDB;
}

// The database update page of the function dock: the check for a newer
// catalogue and the undo of an update from a backup point. Its presenter,
// UpdateDBPresenter, does the work.
class UpdateDB : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateDB(QWidget *parent = nullptr);
    ~UpdateDB() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::UpdateDB *ui;
};
