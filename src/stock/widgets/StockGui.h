#pragma once

#include "Value.h"

#include <QDialog>
#include <QModelIndex>
#include <QPointer>
#include <QString>

class MaterialsProxyModel;
class StockDialog;
class Ui_Stock;
class QHideEvent;
class QResizeEvent;

// The stock window: the materials list with its search, the stock grid of
// the chosen material, its movement journal and the formulas waiting to be
// deducted from stock. Its presenter (StockPresenter, named by the form) does
// the work; the window keeps the list's filter model, the cell editors, the
// hidden rows, the journal scrolled to its newest movement and the quantity
// dialog for a movement the presenter asks for.
class StockGui : public QDialog
{
    Q_OBJECT

public:
    explicit StockGui(QWidget *parent = nullptr);
    ~StockGui() override;

    // The column scale for a display of that many physical dots per inch.
    static double displayScaleFor(double dotsPerInch);
    double scale() const { return displayScale; }
    // Sets the scale (as the constructor does from the screen) and the widths.
    void setDisplayScale(double scale);
    StockDialog *stockDialog() const { return quantityDialog; }

public slots:
    void onMaterialsList(Value value);
    void onStockMaterial(const QString &text);
    void onMaterialsFilter();
    void on_btnSynonym_toggled(bool checked);
    void onAddStockIn(bool request);
    void onAddStockOut(bool request);
    void checkHiddenRows();
    void onStockFormula(const QString &text);
    void setupViews();
    void onInOutInserted(const QModelIndex &parent, int first, int last);
    void onMaterialChanged();
    void onStockDocDir(const QString &folder);
    void onStockSummaryFile(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setInOutColumnWidths();
    void askQuantity(bool in);
    void scrollJournal();
    int scaled(int width) const { return int(width * displayScale); }

    Ui_Stock *ui;
    StockDialog *quantityDialog = nullptr;
    QPointer<MaterialsProxyModel> materialsProxy;
    double displayScale = 1.0;
};
