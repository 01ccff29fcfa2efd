#pragma once

#include <QWidget>

namespace Ui {
class OrderSample;
}

// The sample-order page of the function dock: the customer's details, the
// formula text, the sample size, the application bases to test in and the
// "Order Sample" button. Its presenter (OrderSamplePresenter) fills and sends it.
class OrderSample : public QWidget
{
    Q_OBJECT

public:
    explicit OrderSample(QWidget *parent = nullptr);
    ~OrderSample() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void setSampleSuffix();

    Ui::OrderSample *ui;
};
