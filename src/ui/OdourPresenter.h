#pragma once

#include "FormulaAnalysis.h"
#include "Odosets.h"
#include "Presenter.h"
#include "RawMaterial.h"
#include "Value.h"

#include <QPointer>
#include <QTimer>
#include <QVector>

class FormulaGridModel;
class QStandardItemModel;

// The presenter of the odour-over-time page: charts the odour profile of the
// grid's current formula column as it is after a number of hours on a
// smelling strip, and animates that time from the start to the formula's
// average odour life.
//
// The lines and totals of the column are taken from the grid once per change
// of column (and after every edit, undo or redo of the grid); moving the time
// only recomputes the profile from them.
//
// Own Values: "CurrentProgress" (the slider, in tenths of an hour),
// "CurrentProgressMaximum", "Time" (the hours as typed or shown), "Life" and
// "Impact" (the two labels); own Command "AutoElapse" (checkable).
class OdourPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit OdourPresenter(QObject *parent = nullptr);
    ~OdourPresenter() override;

    void init() override;

    // The odour life of a line of life `life` in a formula whose lines' lives
    // times their quantities sum to `lifeSum`: 2 x lifeSum x life / (life +
    // lifeSum). Not above 0 (or not a number) means the line takes no part.
    static double adjustedLife(double life, double lifeSum);
    // The 26 class sums of the lines at `hours` on the strip; a line past its
    // adjusted life takes away from its classes.
    static Odosets profileAt(const QVector<RawMaterial> &materials, const QVector<double> &amounts,
                             double lifeSum, double hours);

    // The formula column shown (1 to 10), 0 while none.
    int shownColumn() const { return column; }
    // The hours for which the chart was last computed.
    double elapsedHours() const { return time; }
    // The animation timer (object name "autoElapseTimer").
    QTimer *animationTimer() { return &timer; }

public slots:
    void onFormulaGrid(Value v);
    void onCurrentFColumn(int c);
    void onAutoElapse();
    void onCurrentProgress(int p);
    void onTime(Value v);
    void onTimer();
    // Recomputes the column shown from the grid.
    void changed();

private:
    void refreshGraph();
    // The slider's time with two decimals, e.g. "2.50".
    QString progressTimeText();
    Command *autoElapse();

    QPointer<FormulaGridModel> grid;
    QPointer<QStandardItemModel> graph;
    double time = 0.0;
    bool updating = false;
    QTimer timer;
    QVector<double> amounts;
    QVector<RawMaterial> materials;
    int column = 0;
    FormulaTotals totals;
};
