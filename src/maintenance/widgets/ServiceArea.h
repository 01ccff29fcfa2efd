#pragma once

#include "MaterialsProxyModel.h"
#include "RawMaterial.h"
#include "Value.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class Ui_ServiceArea;

// The application-modal dialog in which the materials database is kept:
// four pages chosen by four exclusive buttons along the top (read me, new
// materials, editing of material data, import and restore), a materials list
// on the left of the three work pages and a status row. SAPresenter, which
// the form names, does the work; the dialog switches pages, loads the read-me
// page, keeps the filter model of its materials list, shows and hides the
// rows of its two material lists, mirrors a few global Values into its fields
// and remembers its geometry.
class ServiceArea : public QDialog
{
    Q_OBJECT

public:
    explicit ServiceArea(QWidget *parent = nullptr);
    ~ServiceArea() override;

    // The filter model of the materials list (rebuilt on every MaterialsList).
    MaterialsProxyModel *materialsFilterModel() const { return materialsProxy; }

public slots:
    void onMaterialsList(Value value);
    // 0: materials outside the bin; 1: the bin; 2: outside the bin and not
    // marked by the last filter. The count of shown rows goes to "label_3".
    void onServiceMaterialFilter(int kind);
    // Hands the current search pattern to the filter model, then applies the
    // row filter of the current kind to the rows the pattern lets through.
    void onSMFilter();
    void onServiceMaterial(QString text);
    void onServiceRestoreMaterial(QString text);
    void onRSelectAll(bool checked);
    void onMaterialsFilter();
    void on_btnReadMe_toggled(bool checked);
    void on_btnNewMaterials_toggled(bool checked);
    void on_btnEditMaterials_toggled(bool checked);
    void on_btnImportRestore_toggled(bool checked);
    void onSASelectedDbNumber(int number);
    void onSARenItem(QString text);
    void onServiceRestoreMaterialFilter();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Switches the pages for the page button that became checked, or checks
    // it again when it was unchecked and no other one is checked.
    void pageButtonToggled(int button, bool checked);
    void loadReadme();
    void followCurrentMaterial(const RawMaterial &material);

    Ui_ServiceArea *ui;
    QPointer<MaterialsProxyModel> materialsProxy;
    QMetaObject::Connection currentMaterialFollower;
    QMetaObject::Connection marksFollower;
    // Materials added to or taken from the list (a new material, a
    // solution) are counted and filtered once the changes are in.
    QTimer rowsFollower;
};
