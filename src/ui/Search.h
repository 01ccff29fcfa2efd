#pragma once

#include <QWidget>

class QEvent;
class Ui_Search;

// The material search page of the function dock: the text, the kind of
// search, the two filters and Find. SearchPresenter, which the form names,
// runs the search; the page adds only that releasing Return in the text
// field presses Find.
class Search : public QWidget
{
    Q_OBJECT

public:
    explicit Search(QWidget *parent = nullptr);
    ~Search() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_Search *form;
};
