#pragma once

#include <QWidget>

class QEvent;
class Ui_ModificationWizard;

// The function-dock page of the modification wizard: eleven pages in a stack
// whose controls bind by name to AMWizardPresenter. Its own behaviour is the
// tone page's adaptation to the tone type and the opening of a mode's first
// page when the main window sets the global Value "ModificationPageIndex".
class ModificationWizard : public QWidget
{
    Q_OBJECT

public:
    explicit ModificationWizard(QWidget *parent = nullptr);
    ~ModificationWizard() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    // Depth may only add: its amount starts at 0 and it asks for a range of
    // materials; every other type (or none) goes from -100 and asks for none.
    void on_cbToneBalanceOption_currentIndexChanged(int index);

private:
    Ui_ModificationWizard *ui;
};
