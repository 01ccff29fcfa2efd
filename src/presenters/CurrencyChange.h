#pragma once

#include <QString>
#include <QWidget>

class QEvent;
class Ui_CurrencyChange;

// The function-dock page on which the user changes the displayed currency
// sign. Every input is bound to a Value or Command of CurrencyPresenter; the
// page holds no data. The stored-prices group and the display rate are built
// and bound but stay hidden.
class CurrencyChange : public QWidget
{
    Q_OBJECT

public:
    explicit CurrencyChange(QWidget *parent = nullptr);
    ~CurrencyChange() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    // The caution is bold while the stored-prices rate is not 1.
    void on_sbExchangeRate_valueChanged(double rate);

private:
    // "$" as the displayed sign sets the display rate back to 1. Connected
    // by the constructor to the line's textChanged: a line edit has no
    // valueChanged for the form's connection by name to find.
    void on_lineEdit_2_valueChanged(const QString &text);

    Ui_CurrencyChange *ui;
};
