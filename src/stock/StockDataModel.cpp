/*
 * Presents one stock record as a two-column table and takes the user's edits back into it. Reads
 * go from data() to amount() or unitText(), which pick the value by row; edits go from setData()
 * to store(), which writes into the same record and reports whether anything changed. Prices pass
 * through the shared currency object in both directions, so the record stays in stored prices
 * while the cells show displayed ones. The modified mark is raised only by an edit that changed
 * something and is dropped when a record is set or cleared.
 */
#include "StockDataModel.h"

#include "Conversions.h"
#include "Currency.h"
#include "Factory.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QColor>

#include <algorithm>
#include <cmath>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, StockDataModel)

namespace {

// Indexed by the Row enum, so the texts must stand in the enum's order; a row added there without
// a text here would leave a null pointer at the end. The macro only marks the texts for
// translation, and headerData() translates them when asked.
const char *const rowHeaders[StockDataModel::RowCount] = {
    QT_TRANSLATE_NOOP("QObject", "Actual Stock"),
    QT_TRANSLATE_NOOP("QObject", "Scheduled for Use"),
    QT_TRANSLATE_NOOP("QObject", "Stock Available"),
    QT_TRANSLATE_NOOP("QObject", "On Order"),
    QT_TRANSLATE_NOOP("QObject", "Price Last Purchase"),
    QT_TRANSLATE_NOOP("QObject", "Average Price"),
    QT_TRANSLATE_NOOP("QObject", "Price for Calculations"),
    QT_TRANSLATE_NOOP("QObject", "Minimum Stock Level"),
    QT_TRANSLATE_NOOP("QObject", "Packing Sizes"),
    QT_TRANSLATE_NOOP("QObject", "Storage Life"),
    QT_TRANSLATE_NOOP("QObject", "Lead Time"),
    QT_TRANSLATE_NOOP("QObject", "Accumulated Use"),
    QT_TRANSLATE_NOOP("QObject", "Weighing Adjustment"),
    QT_TRANSLATE_NOOP("QObject", "Minimum Stock Use"),
    QT_TRANSLATE_NOOP("QObject", "Solute Record"),
    QT_TRANSLATE_NOOP("QObject", "Solute Percent"),
    QT_TRANSLATE_NOOP("QObject", "Dilutent Record"),
};

// Decides which amounts flags() offers for editing. A row listed here also needs its branch in
// store(): without one the edit is dropped while setData() still returns true.
bool isEditableRow(int row)
{
    switch (row) {
    case StockDataModel::OnOrderRow:
    case StockDataModel::PriceLastPurchaseRow:
    case StockDataModel::PriceForCalculationsRow:
    case StockDataModel::MinimumStockLevelRow:
    case StockDataModel::PackingSizesRow:
    case StockDataModel::StorageLifeRow:
    case StockDataModel::LeadTimeRow:
    case StockDataModel::WeighingAdjustmentRow:
    case StockDataModel::MinimumStockUseRow:
        return true;
    default:
        return false;
    }
}

// A typed number; a text that is no number counts as 0.
double numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// Equal up to the last digits a round trip through the currency and the
// units can change.
bool sameNumber(double a, double b)
{
    if (a == b)
        return true;
    // The scale is at least 1, so near zero the tolerance is a fixed 1e-12, while for larger
    // values it grows with them: around 2000 it is 2e-9.
    const double scale = std::max({ 1.0, std::fabs(a), std::fabs(b) });
    return std::fabs(a - b) <= 1e-12 * scale;
}

// Cuts towards zero and clamps: 12.9 gives 12, -12.9 gives -12 and 3e9 gives 2147483647. The
// clamping comes first because converting a double outside the integer's range is undefined.
qint32 truncated(double number)
{
    const double whole = std::trunc(number);
    if (whole >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be written as one negated int literal.
    if (whole <= -2147483648.0)
        return -2147483647 - 1;
    return qint32(whole);
}

Currency *currency()
{
    return Singleton<Currency>::instance();
}

} // namespace

// Grams stand as the weight unit until setUnits() names another.
StockDataModel::StockDataModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_unitAbbreviation(translated("g"))
    , m_unitName(translated("grams"))
{
}

StockDataModel::~StockDataModel() = default;

StockDataModel *StockDataModel::create(QObject *parent)
{
    return new StockDataModel(parent);
}

// A valid index of this model's table; checked quietly, since views ask
// about indexes outside it.
bool StockDataModel::isCell(const QModelIndex &index) const
{
    // isValid() already rules out negative rows and columns, so only the upper bounds are tested
    // here.
    return index.isValid() && index.model() == this && !index.parent().isValid()
        && index.row() < rowCount() && index.column() < columnCount();
}

int StockDataModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a cell has no children, so a valid parent gets no rows, and likewise no
    // columns below.
    return parent.isValid() ? 0 : RowCount;
}

int StockDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section == AmountColumn)
            return translated("Amount");
        if (section == UnitColumn)
            return translated("Unit");
        return QVariant();
    }
    if (section >= 0 && section < RowCount)
        return translated(rowHeaders[section]);
    return QVariant();
}

// The value as the cell shows it. store() compares a typed number with this result, so a price
// must be converted here exactly as the user sees it.
QVariant StockDataModel::amount(int row) const
{
    switch (row) {
    case ActualStockRow:
        return m_info.actualStock();
    case ScheduledForUseRow:
        return m_info.scheduledForUse();
    case StockAvailableRow:
        return m_info.stockAvailable();
    case OnOrderRow:
        return m_info.onOrder();
    case PriceLastPurchaseRow:
        return currency()->toDisplayedPrice(m_info.priceLastPurchase());
    case AveragePriceRow:
        return currency()->toDisplayedPrice(m_info.averagePrice());
    case PriceForCalculationsRow:
        return currency()->toDisplayedPrice(m_info.priceForCalculations());
    case MinimumStockLevelRow:
        return m_info.minimumStockLevel();
    case PackingSizesRow:
        return m_info.packingSizes();
    case StorageLifeRow:
        return m_info.storageLife();
    case LeadTimeRow:
        return m_info.leadTime();
    case AccumulatedUseRow:
        return m_info.accumulatedUse();
    case WeighingAdjustmentRow:
        return m_info.weighingAdjustment();
    case MinimumStockUseRow:
        return m_info.minimumStockUse();
    case SoluteRecordRow:
        return m_info.soluteRecord();
    case SolutePercentRow:
        return m_info.solutePercent();
    case DilutentRecordRow:
        return m_info.dilutentRecord();
    default:
        return QVariant();
    }
}

QString StockDataModel::unitText(int row) const
{
    switch (row) {
    case ActualStockRow:
    case ScheduledForUseRow:
    case StockAvailableRow:
    case OnOrderRow:
    case AccumulatedUseRow:
    case MinimumStockUseRow:
        return m_unitName;
    case PriceLastPurchaseRow:
    case AveragePriceRow:
    case PriceForCalculationsRow:
        // A price is per weight unit, so the abbreviation follows a slash, as in "/g".
        return QStringLiteral("/%1").arg(m_unitAbbreviation);
    case PackingSizesRow:
        return QStringLiteral("kg");
    case StorageLifeRow:
    case LeadTimeRow:
        return translated("days");
    case WeighingAdjustmentRow:
        return translated("% weight");
    case SolutePercentRow:
        return QStringLiteral("%");
    default:
        return QString();
    }
}

QVariant StockDataModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::ForegroundRole:
        // A cell that was never coloured gives an invalid variant, which leaves the choice of
        // colour to the view.
        return m_cellColours.value(qMakePair(row, column));
    case Qt::TextAlignmentRole:
        return int((column == AmountColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Gives the whole text, which a narrow column may cut off.
        if (column == AmountColumn && row == PackingSizesRow)
            return m_info.packingSizes();
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The editor starts from the same value the cell displays, so closing it untouched hands
        // back a value that store() recognises as unchanged.
        return column == AmountColumn ? amount(row) : QVariant(unitText(row));
    default:
        return QVariant();
    }
}

Qt::ItemFlags StockDataModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    if (index.column() == AmountColumn && isEditableRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

bool StockDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isCell(index))
        return false;
    // Colours are kept beside the record and do not raise the modified mark, which lets setInfo()
    // colour its cells through this same path.
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
        m_cellColours.insert(qMakePair(index.row(), index.column()), value);
        emit dataChanged(index, index, { role });
        return true;
    }
    // Only the cells offered for editing take a value: the others are
    // computed, kept by the stock presenter or filled from the material.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (!store(index.row(), value))
        return true;
    // Set before the signals go out, so a slot that asks isModified() already gets true.
    m_modified = true;
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    emit modified();
    return true;
}

// Writes the typed value into the record; false when it is what the cell
// shows already.
bool StockDataModel::store(int row, const QVariant &value)
{
    // Packing sizes are free text and are handled before the number conversion, which would turn a
    // text such as "25, 50" into 0.
    if (row == PackingSizesRow) {
        const QString text = value.toString();
        if (text == m_info.packingSizes())
            return false;
        m_info.setPackingSizes(text);
        return true;
    }
    const double number = numberOf(value);
    // Compared in displayed terms, before any price is converted back, so typing the shown price
    // again leaves the stored one untouched to its last digit.
    if (sameNumber(number, amount(row).toDouble()))
        return false;
    switch (row) {
    case OnOrderRow:
        m_info.setOnOrder(number);
        break;
    // The exact inverse of the displayed price, so that the cell shows again
    // what was typed.
    case PriceLastPurchaseRow:
        m_info.setPriceLastPurchase(currency()->toStoredPrice(number));
        break;
    case PriceForCalculationsRow:
        m_info.setPriceForCalculations(currency()->toStoredPrice(number));
        break;
    case MinimumStockLevelRow:
        m_info.setMinimumStockLevel(number);
        break;
    case StorageLifeRow:
        // The comparison above lets 30.7 pass against a stored 30, but whole days are kept, so it
        // is cut to 30 and counts as no change.
        if (truncated(number) == m_info.storageLife())
            return false;
        m_info.setStorageLife(truncated(number));
        break;
    case LeadTimeRow:
        if (truncated(number) == m_info.leadTime())
            return false;
        m_info.setLeadTime(truncated(number));
        break;
    case WeighingAdjustmentRow:
        m_info.setWeighingAdjustment(number);
        break;
    case MinimumStockUseRow:
        m_info.setMinimumStockUse(number);
        break;
    default:
        return false;
    }
    return true;
}

void StockDataModel::announceAll()
{
    // Naming no roles means all of them, so colours are refreshed along with values. The table's
    // shape is fixed, so no model reset is needed.
    emit dataChanged(index(0, 0), index(RowCount - 1, ColumnCount - 1));
}

void StockDataModel::setInfo(const StockInfo &info)
{
    // setActualStock() passes the model's own record, so this may be an assignment to itself.
    m_info = info;
    QColor colour;
    // Strictly below the minimum is red: 40 available against a minimum of 50 is, 50 against 50 is
    // not.
    if (m_info.stockAvailable() < m_info.minimumStockLevel())
        colour = QColor(Qt::red);
    else
        colour.setNamedColor(
            (*Singleton<ValueRepository>::instance())[QStringLiteral("TextColor")]->toString());
    setData(index(StockAvailableRow, AmountColumn), colour, Qt::ForegroundRole);
    setData(index(MinimumStockLevelRow, AmountColumn), colour, Qt::ForegroundRole);
    announceAll();
    // Dropped after the announcements, so a slot run by them still sees the earlier mark.
    m_modified = false;
}

void StockDataModel::setActualStock(double quantity)
{
    m_info.setActualStock(quantity);
    // Writing the quantity alone would leave the views and the warning colour as they were; this
    // pass renews both and also drops the modified mark.
    setInfo(m_info);
}

void StockDataModel::clear()
{
    m_info.reset();
    announceAll();
    m_modified = false;
}

void StockDataModel::setUnits(const QString &abbreviation, const QString &name)
{
    m_unitAbbreviation = abbreviation;
    m_unitName = name;
    // Only the unit texts change here. No amount is converted, so the caller has to supply a
    // record whose quantities are in the new unit. The range ends at the last row whose text uses
    // the unit's name or abbreviation.
    emit dataChanged(index(0, UnitColumn), index(MinimumStockUseRow, UnitColumn));
}
