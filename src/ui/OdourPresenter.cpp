/*
 * Charts how the odour classes of the current formula column share out at a chosen hour.
 * onCurrentFColumn takes the column's lines, amounts and totals from the grid; after that a change
 * of time only runs refreshGraph, which gets the class sums from profileAt and fills the graph
 * model with sorted rows. The slider and the time field write to each other through Values, and
 * the flag `updating` stops the echo. While AutoElapse is checked, the timer moves the slider on
 * by one step per tick. init has to run first, as it finds the graph model and connects the timer.
 */
#include "OdourPresenter.h"

#include "AddressedObject.h"
#include "Command.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "Logger.h"
#include "Singleton.h"
#include "UndoStack.h"
#include "ValueRepository.h"

#include <QMetaObject>
#include <QStandardItem>
#include <QStandardItemModel>

#include <cmath>

BRELVIK_REGISTER_CLASS(Presenter, OdourPresenter)

namespace {

// A column outside this range counts as none: the chart stays empty and the animation is disabled.
constexpr int FirstColumn = 1;
constexpr int LastColumn = 10;

// One row of the chart's model: the letter with its share, its colour, the
// share as a number for sorting, and the class word as tool tip.
QList<QStandardItem *> profileRow(int letter, double share)
{
    const QString word = Odosets::categoryName(letter);
    // Letter 2 with a share of 12.34 reads "C - 12.3"; the unrounded share goes into the user
    // role, which refreshGraph sorts by.
    auto *label = new QStandardItem(QString(QChar('A' + letter)) + QStringLiteral(" - ")
                                    + QString::number(share, 'f', 1));
    label->setData(Odosets::colors.at(letter), Qt::DecorationRole);
    label->setData(share, Qt::UserRole);
    label->setData(word, Qt::ToolTipRole);
    auto *number = new QStandardItem(QString::number(share, 'g', 6));
    number->setData(word, Qt::ToolTipRole);
    return { label, number };
}

} // namespace

OdourPresenter::OdourPresenter(QObject *parent)
    : Presenter(parent)
    , timer(this)
{
    setObjectName(QStringLiteral("OdourPresenter"));
    timer.setObjectName(QStringLiteral("autoElapseTimer"));
}

OdourPresenter::~OdourPresenter() = default;

void OdourPresenter::init()
{
    updating = false;
    column = 0;
    graph = qobject_cast<QStandardItemModel *>(model(QStringLiteral("Graph")));
    if (!graph)
        Logger() << "Critical error: OdourPresenter - no graph model!";
    // The unique connection keeps a repeated init from making the timer count twice per tick.
    connect(&timer, &QTimer::timeout, this, &OdourPresenter::onTimer, Qt::UniqueConnection);
    timer.setInterval(500);
    timer.setSingleShot(false);
    onFormulaGrid(*(*Singleton<ValueRepository>::instance())[QStringLiteral("FormulaGrid")]);
}

Command *OdourPresenter::autoElapse()
{
    return command(QStringLiteral("AutoElapse"));
}

// Moves the undo stack connections from the old grid to the new one, so that edits of a grid no
// longer shown cannot trigger a recomputation. The chart itself is not redrawn here; that waits
// for changed or onCurrentFColumn.
void OdourPresenter::onFormulaGrid(Value v)
{
    FormulaGridModel *addressed = addressedObject<FormulaGridModel>(v);
    if (addressed == grid)
        return;
    if (grid)
        disconnect(grid->undoStack(), nullptr, this, nullptr);
    grid = addressed;
    if (!grid)
        return;
    // Every push, undo and redo announces one of the two.
    connect(grid->undoStack(), &UndoStack::canUndo, this, &OdourPresenter::changed,
            Qt::UniqueConnection);
    connect(grid->undoStack(), &UndoStack::canRedo, this, &OdourPresenter::changed,
            Qt::UniqueConnection);
}

void OdourPresenter::changed()
{
    // onCurrentFColumn ignores the column it already shows, so the stored column is set to 0 first
    // to force the reload.
    const int c = column;
    column = 0;
    onCurrentFColumn(c);
}

void OdourPresenter::onCurrentFColumn(int c)
{
    if (c == column)
        return;
    column = c;
    if (autoElapse()->isChecked())
        autoElapse()->setChecked(false);
    if (graph)
        graph->clear();

    const bool valid = c >= FirstColumn && c <= LastColumn;
    const Formula f = grid && valid ? grid->formula(c) : Formula();
    // Fills `materials` and `amounts` as well as the totals; refreshGraph works from these copies
    // until the next reload.
    totals = formulaTotals(f, &materials, &amounts);

    *value(QStringLiteral("Time")) = QStringLiteral("0");
    *value(QStringLiteral("Life")) = QString();
    *value(QStringLiteral("Impact")) = QString();
    time = 0.0;

    // Written as a negated comparison so that a total that is not a number also ends here, with
    // the chart already cleared.
    if (!valid || !(totals.totalQuantity > 0)) {
        autoElapse()->setEnabled(false);
        return;
    }
    autoElapse()->setEnabled(true);

    const double life = totals.averageLife;
    // The slider's maximum comes from the rounded text, so its end agrees with the label: a life
    // of 7.26 shows as 7.3 and gives 73 steps, a life of 12.4 shows as 12 and gives 120.
    const QString lifeText = QString::number(life, 'f', life < 10 ? 1 : 0);
    *value(QStringLiteral("Life")) = lifeText + tr("Hours");
    *value(QStringLiteral("CurrentProgressMaximum")) = lifeText.toDouble() * 10;
    *value(QStringLiteral("Impact")) = int(totals.averageImpact);
    refreshGraph();
}

// With a life of 10 and a lifeSum of 30 the result is 10 / (40 / 60) = 15. When both are 0 the
// division gives no number, which profileAt's check skips.
double OdourPresenter::adjustedLife(double life, double lifeSum)
{
    return life / ((life + lifeSum) / (2 * lifeSum));
}

Odosets OdourPresenter::profileAt(const QVector<RawMaterial> &materials,
                                  const QVector<double> &amounts, double lifeSum, double hours)
{
    Odosets profile;
    const int lines = qMin(materials.size(), amounts.size());
    for (int i = 0; i < lines; ++i) {
        const RawMaterial &m = materials.at(i);
        const double lambda = adjustedLife(double(m.ClassHr), lifeSum);
        if (!(lambda > 0))
            continue;
        const double impact = double(m.Impact);
        if (!(impact > 0))
            continue;
        // The weight falls in a straight line from full at hour 0 to nothing at the adjusted life,
        // then turns negative. With an adjusted life of 15 the factor is 2/3 at hour 5 and -1 at
        // hour 30.
        const double weight = (lambda - hours) / lambda * amounts.at(i) * impact;
        const Odosets classes = m.Class.value();
        for (int j = 0; j < Odosets::count(); ++j) {
            const double p = classes[j];
            if (p > 0)
                profile[j] += weight * p;
        }
    }
    return profile;
}

void OdourPresenter::refreshGraph()
{
    Odosets profile = profileAt(materials, amounts, totals.lifeSum, time);
    const double total = profile.total();
    if (!graph)
        return;
    graph->clear();
    if (!(total > 0))
        return;
    for (int j = 0; j < Odosets::count(); ++j) {
        // Lines past their life can push a class sum below zero; such a class is charted as 0.
        const double share = profile[j] < 0 ? 0.0 : 100 / total * profile[j];
        graph->appendRow(profileRow(j, share));
    }
    graph->setSortRole(Qt::UserRole);
    // A stable sort: equal shares keep their letter order.
    graph->sort(0, Qt::DescendingOrder);
}

QString OdourPresenter::progressTimeText()
{
    return QString::number(int(*value(QStringLiteral("CurrentProgress"))) / 10.0, 'f', 2);
}

// Step 25 puts "2.50" into the time field and 2.5 into `time`. When onTime is the caller the field
// is left as typed, but the time and the chart are still brought up to date.
void OdourPresenter::onCurrentProgress(int p)
{
    if (!updating) {
        // The field follows the slider; its echo would only compute the same
        // profile once more.
        updating = true;
        *value(QStringLiteral("Time")) = QString::number(p / 10.0, 'f', 2);
        updating = false;
    }
    time = p / 10.0;
    refreshGraph();
}

void OdourPresenter::onTime(Value v)
{
    if (updating)
        return;
    bool number = false;
    // The conversion expects a decimal point whatever the user's locale, so "2,5" is refused. With
    // a maximum of 73 steps, hours from 0 to 7.3 are accepted, and 2.5 moves the slider to 25.
    const double x = v.toString().toDouble(&number);
    const int maximum = int(*value(QStringLiteral("CurrentProgressMaximum")));
    if (number && x >= 0 && x <= maximum * 0.1) {
        updating = true;
        *value(QStringLiteral("CurrentProgress")) = 10 * x;
        updating = false;
        return;
    }

    // Refused: the slider and the chart stay, the field shows their time.
    const QString back = progressTimeText();
    updating = true;
    *value(QStringLiteral("Time")) = back;
    updating = false;
    // A field being typed into does not take its Value's changes until the
    // typing's own change is through; it gets the text once more then.
    QMetaObject::invokeMethod(
        this,
        [this, back] {
            Value *field = value(QStringLiteral("Time"));
            // If the field has changed again in the meantime, the newer text is left alone.
            if (field->toString() != back)
                return;
            updating = true;
            *field = back;
            updating = false;
        },
        Qt::QueuedConnection);
}

void OdourPresenter::onAutoElapse()
{
    Command *command = autoElapse();
    if (command->isChecked()) {
        // Started at the very end, the slider is reset first; otherwise the first tick would pass
        // the maximum and uncheck the command at once.
        if (int(*value(QStringLiteral("CurrentProgress")))
            == int(*value(QStringLiteral("CurrentProgressMaximum"))))
            *value(QStringLiteral("CurrentProgress")) = QString();
        command->setText(tr("S&top"));
        // Ten ticks a second, each a tenth of an hour, let one hour on the strip pass per second.
        // This replaces the interval set in init.
        timer.start(100);
    } else {
        command->setText(tr("Au&to Elapse"));
        timer.stop();
    }
}

void OdourPresenter::onTimer()
{
    // The maximum itself is still shown: at 73 of 73 the next tick computes 74 and unchecks the
    // command instead of moving the slider. Stopping the timer is left to onAutoElapse.
    const int next = int(*value(QStringLiteral("CurrentProgress"))) + 1;
    if (next > int(*value(QStringLiteral("CurrentProgressMaximum"))))
        autoElapse()->setChecked(false);
    else
        *value(QStringLiteral("CurrentProgress")) = next;
}
