/*
 * Shows stock movements as an editable table and keeps the running balances in step with them.
 * setData() passes an edit to setReference() or setAmount(), which write into the movement's
 * shared block and report an actual change through noteChange(). A balance is the sum of the
 * movements up to its row, so setAmount() (except for a price) and addMovement() have
 * recomputeBalances() go through the whole list. setMovements() instead keeps the balances it is
 * given.
 */
#include "StockInOutModel.h"

#include "Conversions.h"
#include "Factory.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>

#include <cmath>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, StockInOutModel)

namespace {

// Indexed by column number, so the order has to follow the column enum. QT_TRANSLATE_NOOP only
// marks the texts for translation; headerData() passes them to translated() when a header is asked
// for.
const char *const headers[StockInOutModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("QObject", "Date"),      QT_TRANSLATE_NOOP("QObject", "In"),
    QT_TRANSLATE_NOOP("QObject", "Out"),       QT_TRANSLATE_NOOP("QObject", "Price"),
    QT_TRANSLATE_NOOP("QObject", "Waste"),     QT_TRANSLATE_NOOP("QObject", "Balance"),
    QT_TRANSLATE_NOOP("QObject", "Reference"),
};

// The label of a correction's note, by column.
const char *const noteLabels[StockInOutModel::ColumnCount] = {
    nullptr,
    QT_TRANSLATE_NOOP("QObject", "In"),
    QT_TRANSLATE_NOOP("QObject", "OUT"),
    QT_TRANSLATE_NOOP("QObject", "PRICE"),
    QT_TRANSLATE_NOOP("QObject", "WASTAGE"),
    QT_TRANSLATE_NOOP("QObject", "Stock Check"),
    nullptr,
};

// A number of an edit; false when the text is none.
bool readNumber(const QVariant &value, double *number)
{
    bool ok = false;
    *number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(*number);
}

} // namespace

StockInOutModel::StockInOutModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

StockInOutModel::~StockInOutModel() = default;

StockInOutModel *StockInOutModel::create(QObject *parent)
{
    return new StockInOutModel(parent);
}

// A valid index of this model's table; checked quietly, since views ask
// about indexes outside it.
bool StockInOutModel::isCell(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && !index.parent().isValid()
        && index.row() < rowCount() && index.column() < columnCount();
}

int StockInOutModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_movements.size();
}

int StockInOutModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockInOutModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return QVariant();
    return translated(headers[section]);
}

// The column's piece of the movement's stored line, without its quotes: the
// amounts with two decimals, the price with two to six (0 as an empty text),
// the reference up to its first comma.
QString StockInOutModel::cellText(const StockInOut &movement, int column) const
{
    // The first field of the stored line also carries the time of day, which the cell leaves out.
    if (column == DateColumn)
        return movement.date().toString(QStringLiteral("dd-MM-yyyy"));
    // Works because the columns stand in the order of the fields in the new line form: piece 3 is
    // the price, piece 5 the balance. The numbers themselves hold no commas, since
    // QString::number() writes a point and no group separators.
    return movement.toLine().split(QLatin1Char(',')).value(column).remove(QLatin1Char('"'));
}

QVariant StockInOutModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const StockInOut &movement = m_movements.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        if (column == DateColumn || column == ReferenceColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(movement, column);
    case Qt::ToolTipRole:
        if (column == DateColumn)
            return QLocale::system().toString(movement.dateTime(),
                                              QStringLiteral("ddd dd MMM yy @ hh:mm"));
        // The cell stops at the first comma, so the tip gives the reference in full.
        if (column == ReferenceColumn)
            return movement.reference();
        return QVariant();
    case Qt::UserRole:
        // A QDateTime compares in order of time, whereas the cell's text starts with the day.
        if (column == DateColumn)
            return movement.dateTime();
        return cellText(movement, column);
    default:
        return QVariant();
    }
}

Qt::ItemFlags StockInOutModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    // The date can be neither selected nor edited, in line with setData(), which refuses this
    // column.
    if (index.column() == DateColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool StockInOutModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isCell(index) || index.column() == DateColumn)
        return false;
    if (index.column() == ReferenceColumn)
        return setReference(index.row(), value.toString());
    return setAmount(index.row(), index.column(), value);
}

// The new reference keeps the old one in brackets behind it.
bool StockInOutModel::setReference(int row, const QString &text)
{
    StockInOut movement = m_movements.at(row); // shares the listed block
    const QString typed = text.trimmed();
    const QString old = movement.reference().trimmed();
    // Nothing is stored or marked as modified, but the row is announced so that views draw it
    // again. Otherwise "Inv 8" typed over "Inv 7" is kept as "Inv 8 (Inv 7)".
    if (typed == old) {
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return true;
    }
    movement.setReference(typed + QStringLiteral(" (") + old + QLatin1Char(')'));
    noteChange(row);
    return true;
}

bool StockInOutModel::setAmount(int row, int column, const QVariant &value)
{
    StockInOut movement = m_movements.at(row); // shares the listed block
    double number = 0.0;
    if (!readNumber(value, &number))
        return false;
    // Compared with the rounded text that the editor starts from: an amount of 12.346 shows as
    // 12.35, and confirming 12.35 leaves the exact value in place and adds no note.
    const double shown = cellText(movement, column).toDouble(); // empty reads as 0
    if (number == shown)
        return false;

    switch (column) {
    case InColumn:
        movement.setStockIn(number);
        recomputeBalances();
        break;
    case OutColumn:
        movement.setStockOut(number);
        recomputeBalances();
        break;
    // The price does not enter the balance, so no recomputation is needed.
    case PriceColumn:
        movement.setPrice(number);
        break;
    case WasteColumn:
        movement.setWaste(number);
        recomputeBalances();
        break;
    case BalanceColumn: {
        // A stock check: the difference to the balance that follows from the
        // movements is booked on this row, more stock as taken in, less as
        // waste, so that the counted balance stays through every later
        // recomputation and the stock files keep their form.
        double before = 0.0;
        // Summed from the movements and not read from the previous row, because balances loaded by
        // setMovements() need not agree with them. recomputeBalances() adds up the same terms and
        // so arrives at the counted figure.
        for (int r = 0; r < row; ++r) {
            const StockInOut &m = m_movements.at(r);
            before += m.stockIn() - m.stockOut() - m.waste();
        }
        // With 100 before this row and 20 taken out on it, 80 should be left. A count of 75 gives
        // -5 and raises the waste by 5; a count of 90 gives 10 and raises the stock taken in by
        // 10.
        const double difference
            = number - (before + movement.stockIn() - movement.stockOut() - movement.waste());
        if (difference > 0.0)
            movement.setStockIn(movement.stockIn() + difference);
        else if (difference < 0.0)
            movement.setWaste(movement.waste() - difference);
        // Needed even for a difference of 0: the balance shown then disagreed with the movements,
        // and this is what replaces it.
        recomputeBalances();
        break;
    }
    default:
        return false;
    }
    // The note is added behind the reference and any earlier notes, ending for instance in
    // "@14:07/OUT)" after a change of the amount taken out. It names the column, not the old
    // value.
    const QDateTime now = QDateTime::currentDateTime();
    movement.setReference(movement.reference()
                          + QStringLiteral(" (%1@%2/%3)")
                                .arg(QLocale().toString(now.date(), QLocale::ShortFormat),
                                     now.time().toString(QStringLiteral("hh:mm")),
                                     translated(noteLabels[column])));
    noteChange(row);
    return true;
}

void StockInOutModel::noteChange(int row)
{
    // Movement and flag are up to date before the signals go out, so directly connected slots read
    // the new state. The whole row is announced because an amount edit changes the reference as
    // well.
    m_modified = true;
    emit modified();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void StockInOutModel::recomputeBalances()
{
    double sum = 0.0;
    // The loop variable is a copy, but it shares its block with the list element, so setBalance()
    // reaches the list; with unshared copies the balances would be lost. 100 in, then 30 out with
    // 2 waste, gives balances of 100 and 68.
    for (StockInOut movement : qAsConst(m_movements)) {
        sum += movement.stockIn() - movement.stockOut() - movement.waste();
        movement.setBalance(sum);
    }
    announceBalances();
}

void StockInOutModel::announceBalances()
{
    // One signal covers the balance column of all rows; an empty list has no last row to name.
    if (!m_movements.isEmpty())
        emit dataChanged(index(0, BalanceColumn), index(m_movements.size() - 1, BalanceColumn));
}

bool StockInOutModel::setMovements(const QList<StockInOut> &movements)
{
    clear();
    if (!movements.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, movements.size() - 1);
        // The blocks are shared with the caller's list, so later edits and recomputed balances
        // show there too.
        m_movements = movements;
        endInsertRows();
    }
    // A freshly loaded list counts as unmodified, whatever was edited before.
    m_modified = false;
    return true;
}

void StockInOutModel::addMovement(const StockInOut &movement)
{
    const int row = m_movements.size();
    beginInsertRows(QModelIndex(), row, row);
    m_movements.append(movement);
    endInsertRows();
    // Comes after endInsertRows(), since views must not be told of changed cells while an
    // insertion is still open. It also overwrites the balance the movement came with.
    recomputeBalances();
    m_modified = true;
}

void StockInOutModel::addMovements(const QList<StockInOut> &movements)
{
    // Rows go in one at a time with the balances recomputed after each, so the table is consistent
    // at every step.
    for (const StockInOut &movement : movements)
        addMovement(movement);
}

void StockInOutModel::clear()
{
    // An empty list has no valid row range to announce. The modified flag is left alone here;
    // setMovements() resets it itself.
    if (m_movements.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_movements.size() - 1);
    m_movements.clear();
    endRemoveRows();
}

double StockInOutModel::lastBalance() const
{
    return m_movements.isEmpty() ? 0.0 : m_movements.last().balance();
}

double StockInOutModel::previousBalance() const
{
    // With balances of 100 and 68 this is 100; a single movement has none before it and gives 0.
    return m_movements.size() < 2 ? 0.0 : m_movements.at(m_movements.size() - 2).balance();
}
