#include "PerfPresenter.h"

#include "AddressedObject.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Conversions.h"
#include "Factory.h"
#include "FormulaAnalysis.h"
#include "FormulaGridModel.h"
#include "Logger.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <QStandardItemModel>
#include <QStringList>
#include <QTimer>
#include <QVector>

BRELVIK_REGISTER_CLASS(Presenter, PerfPresenter)

namespace {

constexpr int PerfumeApplications = 20;
constexpr int FlavourApplications = 14;
// A score up to this marks a possible problem.
constexpr int ProblemScore = 4;

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// Every cell of the row gets the brush, cell by cell over the grid's columns.
void paintRow(FormulaGridModel *grid, int row, const QBrush &brush)
{
    const int columns = grid->columnCount();
    for (int c = 0; c < columns; ++c)
        grid->setData(grid->index(row, c), brush, Qt::BackgroundRole);
}

// The line numbers of a problem text such as "2, 5, 11"; a piece that is no
// number reads as 0, which names no line.
QSet<int> problemLines(const QString &text)
{
    QSet<int> lines;
    const QStringList pieces = text.split(QLatin1Char(','));
    for (const QString &piece : pieces)
        lines.insert(piece.trimmed().toInt());
    return lines;
}

} // namespace

PerfPresenter::PerfPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("PerfPresenter"));
}

PerfPresenter::~PerfPresenter() = default;

Command *PerfPresenter::vHeaders()
{
    return command(QStringLiteral("VHeaders"));
}

int PerfPresenter::applicationCount() const
{
    return perfume ? PerfumeApplications : FlavourApplications;
}

void PerfPresenter::setHeaderTexts()
{
    perfGrid->setColumnCount(2);
    perfGrid->setHeaderData(0, Qt::Horizontal, tr("Click Product"), Qt::EditRole);
    perfGrid->setHeaderData(1, Qt::Horizontal, tr("Possible problems with material in line No."),
                            Qt::EditRole);
}

void PerfPresenter::init()
{
    perfume = true;
    previousKind = false;
    column = 0;
    selectApplication(-1);

    for (const QString &name : { QStringLiteral("FlavourPerf"), QStringLiteral("PerfumePerf") })
        connect(globalCommand(name), &Command::triggered, this, &PerfPresenter::onPerformance,
                Qt::UniqueConnection);

    perfGrid = qobject_cast<QStandardItemModel *>(model(QStringLiteral("PerfGrid")));
    if (perfGrid)
        setHeaderTexts();
    else
        Logger() << "Critical error: No model for performance grid!";

    onFormulaGrid(*global(QStringLiteral("FormulaGrid")));
}

void PerfPresenter::onFormulaGrid(Value v)
{
    FormulaGridModel *addressed = addressedObject<FormulaGridModel>(v);
    if (addressed == grid)
        return;
    if (grid)
        disconnect(grid, nullptr, this, nullptr);
    grid = addressed;
    if (!grid)
        return;
    connect(grid, &QAbstractItemModel::layoutChanged, this, &PerfPresenter::onPerformance,
            Qt::UniqueConnection);
    // Rows that come or go move the line numbers of the rows after them.
    // A command adds or removes rows one by one: the lines are numbered
    // once, after it.
    connect(grid, &QAbstractItemModel::rowsInserted, this, &PerfPresenter::refreshLater);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, &PerfPresenter::refreshLater);
    connect(grid, &QAbstractItemModel::modelReset, this, &PerfPresenter::refreshLater);
}

void PerfPresenter::refreshLater()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending = false;
        onPerformance();
    });
}

void PerfPresenter::selectApplication(int row)
{
    selected = row;
    if (row < 0) {
        vHeaders()->setChecked(false);
        vHeaders()->setEnabled(false);
    } else {
        vHeaders()->setEnabled(true);
    }
}

void PerfPresenter::onSelectedCell(Value v)
{
    const QVariant content = v.variant();
    QModelIndex index;
    if (content.canConvert<QModelIndex>())
        index = content.value<QModelIndex>();
    if (!index.isValid() || index.row() >= applicationCount()) {
        selectApplication(-1);
        return;
    }
    previousKind = perfume;
    selectApplication(index.row());
    onVHeaders(vHeaders()->isChecked());
}

void PerfPresenter::onCurrentFColumn(int c)
{
    if (!grid || c == column)
        return;
    column = c;
    fillGrid();
    onVHeaders(vHeaders()->isChecked());
}

void PerfPresenter::onPerformance()
{
    // The page's own marks in the grid never refresh it.
    if (marking)
        return;
    if (globalCommand(QStringLiteral("FlavourPerf"))->isChecked()) {
        previousKind = perfume;
        perfume = false;
        fillGrid();
    } else if (globalCommand(QStringLiteral("PerfumePerf"))->isChecked()) {
        previousKind = perfume;
        perfume = true;
        fillGrid();
    }
    if (perfume == previousKind)
        onVHeaders(vHeaders()->isChecked());
    else
        selectApplication(-1);
}

void PerfPresenter::fillGrid()
{
    if (!perfGrid)
        return;
    const int kind = perfume ? perfumeKind : flavourKind;
    const int count = applicationCount();
    // A list that does not hold this kind's applications yet (the first
    // action may come before any column) is made as on a change of kind.
    if (perfume != previousKind || perfGrid->rowCount() != count) {
        perfGrid->clear();
        setHeaderTexts();
        perfGrid->setRowCount(count);
        for (int row = 0; row < count; ++row)
            perfGrid->setData(perfGrid->index(row, 0), applicationName(kind, row), Qt::EditRole);
    }

    if (grid && column >= 1 && column <= FormulaGridModel::FormulaColumns
        && grid->total(column) > 0) {
        // Rows are taken in order, so each list grows in increasing order and
        // holds every line once.
        QVector<QStringList> lines(count);
        const int rows = grid->rowCount();
        for (int row = 0; row < rows; ++row) {
            const RawMaterial m = grid->material(row);
            // A material without scores of the kind has no grade to warn of.
            if (!m.isValid() || !m.hasApplicationScores(kind))
                continue;
            // A score a short record does not hold reads as 0.
            const QVector<short> scores = m.applicationScores(kind);
            const QString line = QString::number(row + 1);
            for (int k = 0; k < count; ++k) {
                if (scores.value(k, 0) <= ProblemScore)
                    lines[k] << line;
            }
        }
        for (int k = 0; k < count; ++k)
            perfGrid->setData(perfGrid->index(k, 1), lines.at(k).join(QStringLiteral(", ")),
                              Qt::EditRole);
    }

    if (selected >= 0 && perfume == previousKind)
        *value(QStringLiteral("SelectedCell")) = Value(perfGrid->index(selected, 0));
}

void PerfPresenter::onVHeaders(bool checked)
{
    if (!grid)
        return;
    if (checked) {
        vHeaders()->setText(tr("Close Column '&0' -(drag column edge to widen)"));
    } else {
        vHeaders()->setText(tr("View in Column '&0' by clicking product above"));
        *global(QStringLiteral("CornerText")) = QString();
    }

    marking = true;
    const QBrush normal(QGuiApplication::palette().color(QPalette::Base));
    const int rows = grid->rowCount();
    const bool kindChosen = globalCommand(QStringLiteral("FlavourPerf"))->isChecked()
                            || globalCommand(QStringLiteral("PerfumePerf"))->isChecked();
    if (selected < 0 || !kindChosen || !perfGrid) {
        for (int row = 0; row < rows; ++row) {
            if (!checked)
                grid->setHeaderData(row, Qt::Vertical, QString::number(row + 1), Qt::EditRole);
            paintRow(grid, row, normal);
        }
        marking = false;
        return;
    }

    const QSet<int> problems
        = problemLines(perfGrid->index(selected, 1).data(Qt::EditRole).toString());
    if (checked)
        *global(QStringLiteral("CornerText"))
            = perfGrid->index(selected, 0).data(Qt::EditRole).toString();

    const int kind = perfume ? perfumeKind : flavourKind;
    const QBrush problem(QColor(QStringLiteral("Red")));
    for (int row = 0; row < rows; ++row) {
        const int n = row + 1;
        QString header = QString::number(n);
        if (checked) {
            const RawMaterial m = grid->material(row);
            // Without scores of the kind the row shows no grade.
            if (m.isValid() && m.hasApplicationScores(kind)) {
                const QString entry = m.applicationLines(kind).value(selected);
                if (entry.trimmed().size() > 4) {
                    header += QStringLiteral(" - ") + entry;
                } else {
                    // No remark: the score and its grade.
                    const int score = entry.section(QLatin1Char(' '), 0, 0).toInt();
                    header += QStringLiteral(" - ") + entry.left(3) + QLatin1Char(' ')
                              + performanceText(score);
                }
            }
        }
        grid->setHeaderData(row, Qt::Vertical, header, Qt::EditRole);
        paintRow(grid, row, problems.contains(n) ? problem : normal);
    }
    marking = false;
}
