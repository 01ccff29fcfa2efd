#pragma once

#include "FormulaGridModel.h"
#include "Presenter.h"
#include "Value.h"

#include <QPointer>
#include <QString>

// The presenter of the modification wizard: five automatic changes of the
// formula in column 1 of the formula grid (a specific note, an application,
// the tone or balance, a target price, an accord).
//
// It owns the wizard's Values and Commands, enables the Next and Finish
// commands, writes the summaries of the final pages and moves the wizard
// between its eleven pages through "PageIndex"; on Finish it calls one
// operation of the grid and returns to page 0. It touches no widget: the form
// "ModificationWizard" binds its controls to these names.
//
// The grid is the FormulaGridModel whose address the global Value
// "FormulaGrid" holds; each Finish calls one of its checked operations, which
// reports its own result or refusal.
class AMWizardPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit AMWizardPresenter(QObject *parent = nullptr);
    ~AMWizardPresenter() override;

    void init() override;

    // The number in a proportion text such as "20 %" or "x-25": the first run
    // of digits and points (a leading "-" allowed) read with "." as decimal
    // point; 0 when that run does not convert or holds a ",".
    static double readProportion(const QString &text);

    FormulaGridModel *grid() const { return formulaGrid.data(); }
    double proportion() const { return noteProportion; }

public slots:
    void onFinish_1();
    void onFinish_2();
    void onFinish_3();
    void onFinish_4();
    void onFinish_5();
    void pageChange();
    void updateState();
    void onMaterialsList(Value value);
    void onFormulaGrid(Value value);
    void onNoteModifyParameters();
    void onToneBalanceParameters();
    void onPriceParameters();
    void onApplicationParameters();

private:
    // Formula 1's total; 0 without a grid.
    double formulaTotal() const;
    void showPage(int page);
    void showFirstPage();
    void setEnabled(const char *command, bool enabled);
    bool flag(const char *name);
    int number(const char *name);
    QString text(const char *name);

    QPointer<FormulaGridModel> formulaGrid;
    double noteProportion = 0;
    bool updatingNote = false;
};
