#pragma once

#include <QWidget>

namespace Ui {
class TestResultDialog;
}

// A page for recording how a formula did in a wear test: the formula, the
// hours it lasted (0 to 72), a rating (0 to 10), whether it discoloured and
// notes. Its fields follow the global TestResult* Values and its button
// executes the global Command SaveTestResult once the form is bound.
class TestResultDialog : public QWidget
{
    Q_OBJECT

public:
    explicit TestResultDialog(QWidget *parent = nullptr);
    ~TestResultDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Ui::TestResultDialog *ui;
};
