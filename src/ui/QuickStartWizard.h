#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class QuickStartWizard;
}

// The first page of the function dock: ten link buttons leading a new user to
// the program's main functions. Each button executes its command of the main
// presenter ("QS_1" .. "QS_10"); the main window turns the reported number
// into the action.
class QuickStartWizard : public QWidget
{
    Q_OBJECT

public:
    explicit QuickStartWizard(QWidget *parent = nullptr);
    ~QuickStartWizard() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::QuickStartWizard> ui;
};
