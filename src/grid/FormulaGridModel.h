#pragma once

#include "ColumnParams.h"
#include "FormulaValues.h"
#include "Formula.h"
#include "Formular.h"
#include "RawMaterial.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QList>
#include <QStandardItemModel>
#include <QString>
#include <QVector>

class QStandardItem;
class UndoStack;

// The formula worksheet: up to ten formulas side by side as columns, one row
// per raw material.
//
// Grid columns: 0 the price per displayed weight unit (the material record in
// Qt::UserRole), 1 the extended cost, 2 the stock code (or the two-letter
// class code), 3 the material name, 4 to 13 the quantities of formula columns
// 1 to 10. Formula columns are numbered 1 to 10 everywhere in this interface.
// Every number is held as its display text (4 decimals); a zero is the empty
// text, and a text that does not convert reads as 0.
//
// A material row holds 14 items, a blank row 10 plain ones and no material.
// The facts of each formula column live in custom roles of its header item.
// The grid owns the undo stack through which every change is made.
class FormulaGridModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum Roles {
        FormulaNameRole = Qt::UserRole + 1,
        FormulaCodeRole,
        FormulaMemoRole,
        FormulaOpenedRole,
        FormulaTotalRole,
        MaterialsCountRole,
        PricePerUnitRole,
    };

    static constexpr int FormulaColumns = 10;
    static constexpr int GridColumns = 14;
    // Grid column of formula column c: c + FormulaColumnOffset.
    static constexpr int FormulaColumnOffset = 3;
    static constexpr int PriceColumn = 0;
    static constexpr int CostColumn = 1;
    static constexpr int CodeColumn = 2;
    static constexpr int NameColumn = 3;
    static constexpr int BlankRows = 50;
    static constexpr int BlankRowItems = 10;
    static constexpr int HistoryLimit = 10240;

    explicit FormulaGridModel(QObject *parent = nullptr);
    ~FormulaGridModel() override;

    // Registers every type the history file names: the command classes with
    // their class names and the property types with their stream operators.
    static void registerTypes();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    // Formula cells are editable while their column has a code and their row a
    // material; every cell is selectable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores by the storing rule: a zero number, or a zero or empty text for a
    // formula column in a role up to Qt::EditRole, is stored as the empty
    // text; everything else as given. An edit of a row without a material is
    // refused. An edit (Qt::EditRole) of a quantity is recorded as one
    // undoable EditCell unless old and new agree to six significant digits,
    // in which case nothing changes and the answer is true.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // The model's own sort (the views' header clicks) stays reachable beside
    // the sort command slot.
    using QStandardItemModel::sort;

    // Facts of formula column c (1..10).
    QString formulaName(int c) const;
    QString formulaCode(int c) const;
    QString formulaMemo(int c) const;
    void setFormulaMemo(int c, const QString &memo);
    bool isOpened(int c) const;
    void setOpened(int c, bool opened);
    double total(int c) const;
    void setTotal(int c, double total);
    int materialsCount(int c) const;
    void setMaterialsCount(int c, int count);
    double pricePerUnit(int c) const;
    void setPricePerUnit(int c, double price);
    bool isColumnFree(int c) const;
    // The first of columns 2 to 10 without a code; else 1 when it has none; else -1.
    int freeColumn() const;
    ColumnParams columnParams(int c) const;
    void setColumnParams(int c, const ColumnParams &params);
    // The caption of column c's header while it shows the formula of `code`.
    static QString columnCaption(int c, const QString &code);
    // The index entry column c's formula is saved into (formula's header).
    Formular columnEntry(int c) const;
    void setColumnEntry(int c, const Formular &entry);
    void resetColumnHeader(int c);

    // Rows and cells; none of these pushes a command.
    RawMaterial material(int row) const;
    int findRow(const RawMaterial &m) const;
    int rowOfGuid(RawMaterial::GUID g) const;
    double quantity(const RawMaterial &m, int c) const;
    double quantityAt(int row, int c) const;
    // Guid -> quantity of every non-zero cell of column c.
    FormulaValues columnValues(int c) const;
    // Column number -> quantity of every non-zero cell of g's row.
    FormulaValues rowValues(RawMaterial::GUID g) const;
    // Writes one quantity of g in column c: the amount itself with `replace`,
    // else added to what the cell holds; 0 empties the cell.
    void setData(RawMaterial::GUID g, int c, double amount, bool addIfMissing, bool replace);
    void setRowValues(RawMaterial::GUID g, const FormulaValues &byColumn, bool addIfMissing);
    void setColumnValues(int c, const FormulaValues &values, bool addIfMissing);
    // Appends the row of the store's material g with empty quantities; `row`
    // (when given) receives its index. Nothing for a material already in the
    // grid or unknown to the store.
    void addMaterial(RawMaterial::GUID g, int *row = nullptr);
    QList<QStandardItem *> makeRow(const RawMaterial &m, int c, double quantity) const;
    void appendEmptyRows();
    QString codeText(const RawMaterial &m) const;
    void clearColumn(int c);
    void removeRowOfGuid(RawMaterial::GUID g);
    // Removes every row whose ten quantities all read as 0, blank rows too.
    void removeEmptyRows();
    // Removes all rows when no column has a total above 0.
    void clearRowsIfEmpty();

    // Extended cost of column c in grid column 1; a c outside 1..10 blanks it.
    void updateCostExt(int c);
    // Every material row's price from its stored material in the current currency.
    void updatePrices();
    // The rows of m's material (same Id) show m after it was saved elsewhere:
    // price, code, its tooltip and name are shown afresh and the column
    // figures recalculated. The rows keep their record (the history finds
    // rows by its guid) and quantities stay; no edit is recorded and the
    // modified flag is left as it is. False when no row holds it.
    bool refreshMaterial(const RawMaterial &m);

    // The formula of column c for the formula store: its positive quantities
    // in the stored weight unit, the column's memo and its formula's header.
    Formula formula(int c) const;
    // Writes f's lines (amounts in the stored unit) into column c, appending
    // rows for materials not yet in the grid, and makes c show f.
    void openFormula(const Formula &f, int c);
    // Creation date of column c's formula; invalid without a code or store.
    QDate formulaDate(int c) const;

    // Row order: the guid of every row, top to bottom (0 for a blank row).
    RawMaterial::Order order() const;
    // Moves the rows of the order's guids to the top in that order (each 0
    // takes the next blank row); the other rows follow in their sequence.
    void applyOrder(const RawMaterial::Order &order);
    // Exchanges rows a and b, a < b.
    void swapRows(int a, int b);
    // 1 when row a's key in the grid column is greater, -1 when smaller, else 0.
    int compareRows(int a, int b, int gridColumn) const;
    // One complete ascending sort exchanging neighbouring rows.
    void bubbleSortRows(int gridColumn);
    // Ascending by the grid column, equal keys in their former order.
    void sortRows(int gridColumn);

    // A quantity converted to a unit `ratio` times larger: 4 decimals, or as
    // many more as the ratio needs to keep every digit, without zeros past the
    // fourth decimal.
    static QString convertedQuantityText(double quantity, double ratio);

    // Checked user edits: each refuses bad input with a message (the grid and
    // the undo stack stay as they were) or pushes exactly one command and
    // reports through lastAction. The changed formula is column 1.
    void roundOffDecimal(int column);
    // targetPrice in the stored currency.
    void adjustPrice(double targetPrice);
    void modifyTone(int toneType, int percent);
    void makeAccord(bool linear);
    // `perfume` false means a flavour application.
    void modifyForApplication(bool perfume, int application);
    // A one-letter note is an odour class; a longer one a word looked for in
    // the materials' names, synonyms and the head of their descriptions.
    void modifySpecificNote(const QString &note, double percent);
    void setWizardFormula(const FormulaValues &values, int column);
    // The materials of the grid's rows that carry the note, in row order.
    QList<RawMaterial> materialsWithNote(const QString &note) const;

    UndoStack *undoStack() const { return m_undoStack; }
    bool isModified() const { return m_modified; }
    void setRoundOff(double value) { m_roundOffValue = value; }
    double roundOffValue() const { return m_roundOffValue; }
    QString weightUnit() const { return m_weightUnit; }
    bool stockCodesVisible() const { return m_stockCodesVisible; }

signals:
    void lastAction(const QString &text);
    void formulaOpened(int column);
    void modified(bool modified);
    void loadSimilar(bool similar);
    void addedMaterial(const RawMaterial &material);
    void stockCodesVisibleChanged(bool visible);

public slots:
    void mixFormulas(int column, double amount);
    void deleteRow(const RawMaterial &m);
    void deleteColumn(int column);
    void clearAll();
    // Adds m to formula column 1: a number (not below 0), "Q"/"QS" to fill
    // up to the Round Off value, or "S" to ask for similar materials.
    void addMaterial(const RawMaterial &m, const QString &quantityText);
    // Sets m's quantity in the column: a number (not below 0), "Q"/"QS", "R"
    // to remove the row or "S" to ask for similar materials.
    void editCell(const RawMaterial &m, int column, const QString &text);
    void calculateTotal(int column, double newTotal);
    void roundOff(int column, double newTotal);
    // Sorts by the grid column that the sending command's object name names
    // ("SortPrice", "SortCostExt", "SortOdosets", "SortName", "SortFormula1"
    // to "SortFormula10"); any other sender does nothing.
    void sort();
    void updateHeaders();
    // Writes the column's code, name (both trimmed), memo and opened flag,
    // the caption "c - code", and that caption into the global Value
    // "FormulaName<c>", whose signals fire even when it is unchanged.
    void setFormulaName(int column, const QString &name, const QString &code, const QString &memo,
                        bool opened);
    // Stores m, or false while formula column 1 has no code (there is then
    // nothing to save), and announces what it stored.
    void setModified(bool m);
    void setModified();
    void calculateParameters();
    void setStockCodesVisible(bool codeVisible);
    void setStockCodesVisible();

private slots:
    void setSaved();
    void forgetRowIndex();
    void forgetRowIndexOnMaterialChange(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onLoadedUndoHistory();
    void onWeightUnitsChanged();
    // While the history replays, the quantities commands write are held and
    // each cell is written once, when the replay ends (or earlier, before
    // rows move or go); reads answer what is held.
    void holdQuantities();
    void writeHeldQuantities();
    void stopHoldingQuantities();

private:
    // The price cell of `row`: m's price in the shown currency and unit.
    void showPrice(int row, const RawMaterial &m);
    int gridColumn(int c) const { return c + FormulaColumnOffset; }
    static bool isFormulaColumn(int c) { return c >= 1 && c <= FormulaColumns; }
    QVariant headerRole(int c, int role) const;
    // The variant in which the row keeps its material; null for a blank row.
    QVariant materialVariant(int row) const;
    static const RawMaterial *storedMaterial(const QVariant &variant);
    // The guid of the row's material; 0 for a blank row.
    RawMaterial::GUID guidAt(int row) const;
    void setHeaderRole(int c, int role, const QVariant &value);
    // The key of a row in a grid column, as compareRows compares it.
    QVariant sortKey(int row, int gridColumn) const;
    static int compareKeys(const QVariant &a, const QVariant &b);
    // New row i is the former row sources[i] (a permutation of all rows).
    void arrangeRows(const QVector<int> &sources);
    // Rescales what every recorded command holds and writes the history once.
    void rescaleHistory(double ratio);
    // A quantity of the displayed unit as a cell shows it: four decimals, more
    // when that unit is larger than the table's base unit, so that an amount
    // of the base unit keeps its four decimals; no zeros past the fourth.
    QString quantityText(double quantity) const;
    // The text a quantity cell shows for `quantity`: its quantityText, and
    // the empty text when that shows 0.
    QString cellText(double quantity) const;
    // Column 1 lost its code: nothing is left to save.
    void dropModifiedWithoutCode();
    // Records a quantity edit of a material row's formula cell.
    void recordEdit(const QModelIndex &index, const QVariant &value);
    // "QS": the quantity of m's cell in the column that brings the column to
    // the Round Off value; false (with the information box) when none would
    // change anything or it would have to be below 0.
    bool quantitySufficient(int column, double current, double *quantity);
    // Refuses a modification of an empty formula 1.
    bool formulaOneHasData();
    // Whether formula 1 has an odour life, which the note axes need; says
    // which materials lack one when it has none.
    bool formulaOneHasOdourLife();

    // A quantity held for a cell: the number it shows (0 for the empty text).
    struct HeldQuantity
    {
        double value = 0;
        mutable bool formatted = false;
        mutable QString text;
    };
    // The text the held quantity writes: its cellText().
    const QString &heldText(const HeldQuantity &held) const;
    // Holds `quantity` for the cell `target` in place of what was held.
    void hold(QStandardItem *target, double quantity);
    // Writes the held quantity of the cell `index`, if it has one.
    void writeHeldQuantity(const QModelIndex &index);

    UndoStack *m_undoStack = nullptr;
    bool m_holdingQuantities = false;
    QHash<QStandardItem *, HeldQuantity> m_heldQuantities;
    bool m_modified = false;
    double m_roundOffValue = 100.0;
    QString m_weightUnit;
    int m_extraDecimals = 0;
    QVector<Formular> m_columnFormulars;
    bool m_stockCodesVisible = true;
    // First row of each guid, built on demand (see rowOfGuid).
    mutable QHash<RawMaterial::GUID, int> m_rowOfGuid;
    mutable bool m_rowsIndexed = false;
};
