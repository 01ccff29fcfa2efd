#pragma once

#include "Presenter.h"
#include "RawMaterial.h"
#include "StockFormula.h"
#include "StockInOut.h"
#include "Value.h"

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

class QSortFilterProxyModel;
class StockDataModel;
class StockInOutModel;
class StockFormulasModel;

// The presenter behind the stock window. It shows one material at a time:
// its stock record in the stock grid ("StockData"), its dated movements in the
// journal ("StockInOut" with its proxy) and the pending formulas that use it
// ("StockFormulas" with its proxy). It books stock in and out, writes the
// monthly journal and the summary in the stock documents folder, and resets
// all stock. The materials come from rmService(), the stock files from
// kvDatabase(). Questions go out as requests; results go to the Value
// "Status" (and, where the user must see them elsewhere too, to the global
// "Status").
class StockPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit StockPresenter(QObject *parent = nullptr);
    static StockPresenter *create(QObject *parent);

    void init() override;

    // Loads the material's stock record and movements into the two grid
    // models and derives scheduled use, accumulated use, the minimum level
    // and a dilution's price. False when the store could not read them: the
    // models are then emptied and, when it is the material on show, the
    // material is dropped, so nothing of another material is ever stored
    // under its Id.
    bool loadStockInfo(const RawMaterial &material);
    // Stores the grid models' record and movements under the material.
    void saveStockInfo(const RawMaterial &material);
    // Synonyms, suppliers, contents and references as a small HTML page.
    static QString synonymsHtml(const RawMaterial &material);
    // Appends the movement to this month's journal "STOK<yyMM>.csv".
    void writeJournalLine(const StockInOut &movement);

    // The summary of today, "SY<ddMMyy>.csv" in the stock documents folder.
    static QString summaryPath();
    // The journal of this month, "STOK<yyMM>.csv" in the stock documents folder.
    static QString journalPath();

    RawMaterial material() const { return currentMaterial; }
    QList<StockFormula> formulas() const { return pendingFormulas; }
    qint64 selectedFormula() const { return selectedFormulaNumber; }
    // The delay of the first pending-formula listing after start-up.
    void setPendingListDelay(int milliseconds) { pendingListDelay = milliseconds; }

public slots:
    void onSelectedMaterial(Value value);
    void onSelectedMaterial(const QModelIndex &index);
    void onSelectedFormula(Value value);
    void onWeightUnitsChanged();
    void onIn();
    void onOut();
    void onSummary();
    void onAddStockIn(bool add);
    void onAddStockOut(bool add);
    void onResetStock();
    void onStockDir(const QString &dir);
    void setStockNumber(int in, int id, const QString &text);
    void saveSummary();
    void onGridModified();
    void onSortPending();
    // Asks whether to deduct the selected formula.
    void onConfirm();
    // Takes the selected pending formula's ingredients out of stock and the
    // compounded material into stock, then marks the formula deducted.
    void deduct();
    // Asks for the reason to remove the selected formula.
    void onRemove();
    // Marks the pending formula of the number cancelled with the reason.
    void removeFormula(qint64 number, const QString &reason);
    void resetConfirmedOnce();
    void resetStock();
    void onInitialized2();
    void filterFormulas(const RawMaterial &material);

private:
    // Shows the stock-in or stock-out quantity dialog (through the global Value).
    void askQuantity(bool in);
    // Sorts the journal again when it is sorted by date, so a new row takes its place.
    void resortMovements();
    // Sets the average price of every dilution of the current material from
    // the new average price of the material and that of its diluent.
    void updateDilutionPrices(double newAveragePrice);
    void setStatus(const QString &text, bool alsoGlobal = false);
    // No material on show.
    void dropMaterial();
    // Names the material in the window (the text as the materials list shows
    // it), with its stock code, synonyms and price, and enables In and Out.
    void showMaterialValues(const RawMaterial &material, const QString &text);
    // The listed formula of the number when it is still pending, else an
    // empty formula (and the status says so).
    StockFormula pendingFormula(qint64 number);

    QList<StockFormula> pendingFormulas;
    StockDataModel *stockData = nullptr;
    StockInOutModel *movements = nullptr;
    QSortFilterProxyModel *movementsProxy = nullptr;
    StockFormulasModel *formulasModel = nullptr;
    QSortFilterProxyModel *formulasProxy = nullptr;
    RawMaterial currentMaterial;
    qint64 selectedFormulaNumber = -1;
    QString storedUnitAbbreviation;
    QPersistentModelIndex selectedMaterialIndex;
    int pendingListDelay = 1234;
    // Stored units per displayed unit when the grid models were last filled.
    double loadedStoredPerDisplayed = 1.0;
};
