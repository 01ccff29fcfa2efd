#pragma once

#include "StockFormula.h"

#include <QAbstractTableModel>
#include <QList>

// The formulas sent to stock as a table: name, worksheet, total, the date
// and the time they were sent. Formulas already deducted or cancelled carry
// Qt::ItemNeverHasChildren, by which the stock window hides them.
class StockFormulasModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        NumberRole = Qt::UserRole, // the formula's number, a 64-bit integer
        TimeRole = Qt::UserRole + 1 // when the formula was sent to stock
    };
    enum Column { NameColumn, WorksheetColumn, TotalColumn, DateColumn, TimeColumn, ColumnCount };

    explicit StockFormulasModel(QObject *parent = nullptr);
    ~StockFormulasModel() override;

    static StockFormulasModel *create(QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the rows: every old row removed, then the new ones inserted.
    void setFormulas(const QList<StockFormula> &formulas);
    // The list; its elements share their blocks with the model's.
    QList<StockFormula> formulas() const { return m_formulas; }
    // The first formula of that number, or an empty formula.
    StockFormula formulaByNumber(qint64 number) const;
    // Repaints the rows of the formula's number (after a change of its state).
    void refreshFormula(const StockFormula &formula);

    // The total as column 2 shows it: two decimals at most, no trailing
    // zeros; empty for 0.
    static QString totalText(double total);
    // The formula as one line: name, "W/S" and worksheet, total and the time
    // it was sent ("dd/MMM/yy@hh:mm"); the tool tip of column 0.
    static QString lineText(const StockFormula &formula);

private:
    bool isCell(const QModelIndex &index) const;
    QList<StockFormula> m_formulas;
};
