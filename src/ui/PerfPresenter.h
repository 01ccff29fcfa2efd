#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QPointer>

class FormulaGridModel;
class QStandardItemModel;

// The presenter of the application performance page: lists the 20 perfume or
// 14 flavour applications (after the checked one of the global Commands
// "PerfumePerf" and "FlavourPerf") and beside each the grid lines whose
// material scores 4 or less in it. For the selected application it paints
// those lines red in the formula grid and, with its Command "VHeaders"
// checked, shows every line's score and remark in the grid's row headers and
// the application in the grid's corner ("CornerText").
//
// The marks in the grid are looks only: no edit is recorded for them.
class PerfPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit PerfPresenter(QObject *parent = nullptr);
    ~PerfPresenter() override;

    void init() override;

    // The row of the selected application, -1 while none.
    int selectedApplication() const { return selected; }
    bool showsPerfume() const { return perfume; }

public slots:
    void onFormulaGrid(Value v);
    void onCurrentFColumn(int c);
    void onSelectedCell(Value v);
    void onPerformance();
    void fillGrid();
    void onVHeaders(bool checked);

private:
    // Numbers the lines again once the events already posted have run.
    void refreshLater();
    void selectApplication(int row);
    int applicationCount() const;
    void setHeaderTexts();
    Command *vHeaders();

    bool perfume = true;
    bool previousKind = false;
    QPointer<FormulaGridModel> grid;
    QPointer<QStandardItemModel> perfGrid;
    int column = 0;
    int selected = -1;
    // True while the page itself writes into the formula grid.
    bool marking = false;
    bool refreshPending = false;
};
