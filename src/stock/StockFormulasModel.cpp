/*
 * Serves formulas to item views as a read-only table, one formula per row in list order. Rows come
 * and go through setFormulas() alone; data() and flags() first check the index with isCell() and
 * then read the formula's shared block afresh. A formula marked through another copy is therefore
 * already changed here, but views learn of it only when refreshFormula() announces the row.
 */
#include "StockFormulasModel.h"

#include "Factory.h"

#include <QLocale>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, StockFormulasModel)

namespace {

// The total with two decimals, empty for 0.
QString fixedTotal(double total)
{
    return total == 0.0 ? QString() : QString::number(total, 'f', 2);
}

} // namespace

StockFormulasModel::StockFormulasModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

StockFormulasModel::~StockFormulasModel() = default;

StockFormulasModel *StockFormulasModel::create(QObject *parent)
{
    // The parent owns the model; with a null parent the caller has to delete it.
    return new StockFormulasModel(parent);
}

// A valid index of this model's table; checked quietly, since views ask
// about indexes outside it.
bool StockFormulasModel::isCell(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && !index.parent().isValid()
        && index.row() < rowCount() && index.column() < columnCount();
}

int StockFormulasModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_formulas.size();
}

int StockFormulasModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString StockFormulasModel::totalText(double total)
{
    // 12.50 loses its zero and becomes "12.5"; 12.00 loses both zeros and then the point, giving
    // "12". A total of 0.001 is not 0 and so shows as "0", not as an empty text.
    QString text = fixedTotal(total);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QVariant StockFormulasModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const StockFormula &formula = m_formulas.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NameColumn:
            return formula.name();
        case WorksheetColumn:
            return formula.worksheet();
        case TotalColumn:
            return totalText(formula.total());
        case DateColumn:
            return QLocale().toString(formula.time().date(), QLocale::ShortFormat);
        case TimeColumn:
            return formula.time().toString(QStringLiteral("hh:mm"));
        default:
            return QVariant();
        }
    case Qt::ToolTipRole:
        if (column == NameColumn) {
            return lineText(formula);
        }
        // Both decimals are kept here: the tip says 12.50 where the total column shows 12.5.
        if (column == WorksheetColumn)
            return fixedTotal(formula.total());
        return formula.time().toString(QStringLiteral("ddd dd MMM yy @ hh:mm:ss"));
    case NumberRole:
        return formula.number();
    case TimeRole:
        return formula.time();
    default:
        return QVariant();
    }
}

Qt::ItemFlags StockFormulasModel::flags(const QModelIndex &index) const
{
    // The root has no flags, as item views expect.
    if (!isCell(index))
        return Qt::NoItemFlags;
    const StockFormula &formula = m_formulas.at(index.row());
    // Either mark is enough. Rows of a flat table have no children anyway, so the extra flag can
    // carry this state without changing what the user may do with the row.
    if (formula.isDeducted() || formula.isCanceled())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void StockFormulasModel::setFormulas(const QList<StockFormula> &formulas)
{
    // The row ranges are inclusive, three rows being 0 to 2, so an empty list has no valid range
    // and must not be announced.
    if (!m_formulas.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_formulas.size() - 1);
        m_formulas.clear();
        endRemoveRows();
    }
    if (!formulas.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, formulas.size() - 1);
        m_formulas = formulas;
        endInsertRows();
    }
}

StockFormula StockFormulasModel::formulaByNumber(qint64 number) const
{
    for (const StockFormula &formula : m_formulas) {
        // The copy returned shares its block with the row: a mark set on it changes the row too,
        // and refreshFormula() has to follow.
        if (formula.number() == number)
            return formula;
    }
    return StockFormula();
}

void StockFormulasModel::refreshFormula(const StockFormula &formula)
{
    // Rows are matched by number, not by shared block. The loop runs on after a match because
    // nothing here keeps the numbers unique.
    for (int row = 0; row < m_formulas.size(); ++row) {
        if (m_formulas.at(row).number() == formula.number())
            emit dataChanged(index(row, 0), index(row, 0));
    }
}

// A single arg() call fills in all four texts in one pass, so a name containing "%2" stays as it
// is. The total has up to six significant digits, 1234.567 giving 1234.57.
QString StockFormulasModel::lineText(const StockFormula &formula)
{
    // English month names: the text becomes a movement's reference.
    return QStringLiteral("%1 %2 (%3) %4")
        .arg(formula.name(), QStringLiteral("W/S") + formula.worksheet(),
             QString::number(formula.total()),
             QLocale::c().toString(formula.time(), QStringLiteral("dd/MMM/yy@hh:mm")));
}
