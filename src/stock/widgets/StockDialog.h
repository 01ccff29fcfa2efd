#pragma once

#include <QDialog>
#include <QString>

class Ui_StockDialog;

// Asks for one stock movement: the quantity, a reference (an order number
// for a stock-in, a worksheet number for a stock-out) and, for a stock-in,
// the price. The fields are bound to the stock presenter's Values
// "StockQuantity", "StockReference" and "StockPrice"; OK stays disabled
// until there is a quantity and a reference.
class StockDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StockDialog(QWidget *parent = nullptr);
    ~StockDialog() override;

    // Prepares one run: title, price row and preset reference of the mode,
    // quantity 0 (so OK starts disabled) and the focus on the quantity.
    void setMode(bool stockIn);
    // The text after the quantity, e.g. " grams".
    void setQuantitySuffix(const QString &suffix);

private slots:
    void on_sbQuantity_valueChanged(double d);
    void on_leReference_textChanged(const QString &text);

private:
    void updateOkButton(double quantity, const QString &reference);

    Ui_StockDialog *ui;
};
