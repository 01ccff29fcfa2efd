#pragma once

#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QEvent;
class Ui_OpenFormula;

// The saved-formulas page of the function dock. Its data work is done by
// OpenFormulaPresenter, which the form names; the page adds what only the
// widgets can do: the filter line that shows a text without filtering, the
// clear button, the keyboard shortcuts of the line and the table, hiding rows
// by class number and recycle-bin state, moving to the first row that starts
// with the typed text, the memo highlight and the switch to the edit view.
class OpenFormula : public QWidget
{
    Q_OBJECT

public:
    explicit OpenFormula(QWidget *parent = nullptr);
    ~OpenFormula() override;

    QString searchText() const { return m_searchText; }

public slots:
    void onFormula(const QString &text);
    void modelChanged(const QAbstractItemModel *model);
    void onClearFormulaFilters();
    void setFilters();
    void onHideFormulaRow(int row);
    void on_btnX_pressed();
    void on_btnEditRestore_toggled(bool on);
    void on_btnRecycle_toggled(bool on);
    void onFormulasDeepSearch();
    void onHighlightMemo();
    void onFormulaScroll();

protected:
    void changeEvent(QEvent *event) override;

private:
    void clearFilterLine();

    Ui_OpenFormula *ui;
    const QAbstractItemModel *m_model = nullptr;
    QString m_searchText;
};
