#pragma once

#include <QWidget>

class Ui_WizardDefinitions;

// The dock page on which the odour-design wizard's definitions are listed,
// created, edited, scaled to 100 %, saved and removed; bound to WDPresenter.
class WizardDefinitions : public QWidget
{
    Q_OBJECT

public:
    explicit WizardDefinitions(QWidget *parent = nullptr);
    ~WizardDefinitions() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_WizardDefinitions *ui;
};
