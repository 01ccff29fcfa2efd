#pragma once

#include <QWidget>

class Ui_OdourDesign;

// The dock page of the odour-design wizard: six wizard pages in a stack,
// bound to ODWizardPresenter. The page itself holds no wizard logic.
class OdourDesign : public QWidget
{
    Q_OBJECT

public:
    explicit OdourDesign(QWidget *parent = nullptr);
    ~OdourDesign() override;

public slots:
    // Shows the caption of the loaded format in the filter line without
    // filtering the format table.
    void onFormat(QString text);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_OdourDesign *ui;
};
