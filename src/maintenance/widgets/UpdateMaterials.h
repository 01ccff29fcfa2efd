#pragma once

#include <QWidget>

namespace Ui {
class UpdateMaterials;
}

// The materials update page of the function dock: how to merge a loaded
// update of the maker's materials (not at all, unchanged materials only,
// everything, or the ticked field groups). UpdateMaterialsPresenter does the
// work.
class UpdateMaterials : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateMaterials(QWidget *parent = nullptr);
    ~UpdateMaterials() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::UpdateMaterials *ui;
};
