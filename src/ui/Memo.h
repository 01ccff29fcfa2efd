#pragma once

#include <QWidget>

class QEvent;
class Ui_Memo;

// The memo of the formula column on display, with the formula's title, and
// the three texts the program completes for it: the odour description and
// the perfume and flavour applications it suits. Every text is a global
// Value bound by the form; the memo box is the only one the user edits.
class Memo : public QWidget
{
    Q_OBJECT

public:
    explicit Memo(QWidget *parent = nullptr);
    ~Memo() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui_Memo *form;
};
