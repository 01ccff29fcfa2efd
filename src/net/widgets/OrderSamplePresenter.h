#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QPointer>
#include <QString>

class FormulaGridModel;

// The presenter of the sample-order page. The global Commands "OrderSample1"
// to "OrderSample10" fill the page from their formula column of the grid
// (with a price estimate, the formula text and the shipping details); the
// page's Command "Order" checks the e-mail address and posts the order, and
// the web site's answer is shown as a thank-you or an error message.
//
// The column Commands are replaced by the main presenter while it binds, so
// they are looked up only a while after the grid has been announced.
class OrderSamplePresenter : public Presenter
{
    Q_OBJECT

public:
    explicit OrderSamplePresenter(QObject *parent = nullptr);

    void init() override;

    // How long after each announcement of the grid the Commands are wired;
    // 4000 ms unless a test asks for less.
    static int wiringDelay();
    static void setWiringDelay(int msec);

    // True when `text` is one whole e-mail address.
    static bool isEmailAddress(const QString &text);

public slots:
    void fillForm();
    void onOrder();
    void onInitialized();
    void con();
    void onFormulaGrid(Value val);
    void orderSent(const QString &reply);

private:
    FormulaGridModel *grid() const;
    void askToChooseFormula();

    // The announced grid; null when the address is not that of a grid.
    QPointer<FormulaGridModel> m_grid;
};
