#pragma once

#include <QWidget>

class QEvent;
class QPushButton;
class QTableView;
class QVBoxLayout;

// The application performance page of the function dock: the table of
// applications with the grid lines that may give problems in each, and the
// button that shows the selected application's data in the formula grid's
// row headers. Its data work is done by PerfPresenter, which the page names.
class ApplicationPerfomance : public QWidget
{
    Q_OBJECT

public:
    explicit ApplicationPerfomance(QWidget *parent = nullptr);
    ~ApplicationPerfomance() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The page's form: built here, bound by its properties.
    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QTableView *tableView = nullptr;
        QPushButton *pushButton = nullptr;
    };

    void setupForm();
    void retranslate();

    Form *form;
};
