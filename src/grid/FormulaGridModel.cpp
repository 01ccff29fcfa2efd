/*
 * Holds raw materials as rows and formulas as columns of quantities, with each formula's name,
 * code, memo and figures in the header roles of its column. User actions check their input and
 * push a command onto the undo stack; the command's redo writes the cells through the setters that
 * take a guid, and the stack's lastAction signal brings the totals up to date. The material record
 * sits in the price cell under Qt::UserRole, and rows are found by it or its guid. During a replay
 * of the history, quantities are held in a hash and reach the items together at the end.
 */
#include "FormulaGridModel.h"

#include "AddMaterial.h"
#include "AdjustPrice.h"
#include "CalculateNewTotal.h"
#include "ClearAll.h"
#include "Currency.h"
#include "DoubleItem.h"
#include "EditCell.h"
#include "Conversions.h"
#include "Factory.h"
#include "FormulaAnalysis.h"
#include "IFormulasService.h"
#include "IRMService.h"
#include "Logger.h"
#include "MakeAccord.h"
#include "MeasureUnits.h"
#include "Messages.h"
#include "MixFormulas.h"
#include "ModifyColumn.h"
#include "ModifyForApplication.h"
#include "ModifySpecificNote.h"
#include "ModifyTone.h"
#include "NewLines.h"
#include "OpenFormulaFromDb.h"
#include "OpenFormulaFromKvo.h"
#include "ClearColumn.h"
#include "RemoveColumn.h"
#include "SaveColumnAs.h"
#include "RemoveRow.h"
#include "RoundOff.h"
#include "RoundOffDecimal.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SortMaterials.h"
#include "StringItem.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPair>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, FormulaGridModel)

namespace {

// A cell's number: 0 for the empty text and for one that does not convert.
double number(const QVariant &text)
{
    return text.toString().toDouble();
}

// Decimals past the fourth that a unit `ratio` times larger than another
// needs to keep every digit of a four-decimal amount of that other.
int extraDecimals(double ratio)
{
    // A ratio of 1000 has the logarithm 3 and gives three more decimals; 28.35 has 1.45 and gives
    // two. The 1e-9 keeps a logarithm that comes out a hair above a whole number from adding one
    // more.
    return ratio > 1 ? int(std::ceil(std::log10(ratio) - 1e-9)) : 0;
}

// Whether a quantity text as decimalsText writes it reads as a number other
// than 0 (also "nan" and "inf" do; "", "0.0000" and "-0.0000" do not).
bool showsNonZero(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('0') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return true;
    }
    return false;
}

// Four decimals and up to `extra` more, without zeros past the fourth.
QString decimalsText(double value, int extra)
{
    // The digits QString::number(value, 'f', ...) gives (both round the exact
    // binary value correctly), at a fraction of its cost: a history's replay
    // writes millions of cells.
    QString text;
    // Below 1e15 the whole part takes about sixteen characters at most, so sign, point, the four
    // decimals and dozens of extra ones still fit.
    char digits[64];
    const std::to_chars_result written =
        value != 0 && std::abs(value) < 1e15 ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4 + extra)
                               : std::to_chars_result { digits, std::errc::value_too_large };
    // Zero, numbers from 1e15 on, nan and inf never went through to_chars and take the slower way.
    if (written.ec == std::errc())
        text = QString::fromLatin1(digits, int(written.ptr - digits));
    else
        text = QString::number(value, 'f', 4 + extra);
    // Index of the fourth decimal; only zeros behind it are cut. With three extra decimals
    // 1.2345000 becomes 1.2345 and 1.2345600 becomes 1.23456. A text without a point, such as nan,
    // gives 3 here and is left whole.
    const int fourth = text.indexOf(QLatin1Char('.')) + 4;
    int end = text.size();
    while (end > fourth + 1 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

// Decimals past the fourth for quantities in the displayed unit: as many as
// keep an amount of the table's base unit at four decimals.
int displayedExtraDecimals()
{
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    const double base = units->baseUnit().coefficient();
    const double shown = units->displayedUnit().coefficient();
    // A displayed unit 1000 times the base unit gives three more decimals, so 0.0001 of the base
    // unit still shows as 0.0000001. A coefficient that is not above 0 gives none.
    return base > 0 && shown > 0 ? extraDecimals(shown / base) : 0;
}

} // namespace

// An exact 0 gives the empty text, but a quantity too small for the decimals still comes out as
// zeros: 0.00001 with no extra decimals gives 0.0000. cellText turns that into an empty text as
// well.
QString FormulaGridModel::quantityText(double quantity) const
{
    return quantity == 0 ? QString() : decimalsText(quantity, m_extraDecimals);
}

QString FormulaGridModel::cellText(double quantity) const
{
    const QString text = quantityText(quantity);
    return showsNonZero(text) ? text : QString();
}

FormulaGridModel::FormulaGridModel(QObject *parent)
    : QStandardItemModel(parent)
    , m_weightUnit(Singleton<MeasureUnits>::instance()->displayedAbbreviation())
    , m_extraDecimals(displayedExtraDecimals())
{
    // Has to come before a history is read back, since its commands and their properties are
    // rebuilt from registered types.
    registerTypes();

    // The row of a guid is looked up for every cell a command writes; the
    // index is rebuilt after any change of the rows or of their materials.
    connect(this, &QAbstractItemModel::rowsInserted, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::rowsMoved, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::columnsInserted, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::columnsRemoved, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::columnsMoved, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::layoutChanged, this, &FormulaGridModel::forgetRowIndex);
    connect(this, &QAbstractItemModel::modelReset, this, &FormulaGridModel::forgetRowIndex);
    // Quantities change far more often than materials, so this slot looks at the column before it
    // drops the index.
    connect(this, &QAbstractItemModel::dataChanged, this, &FormulaGridModel::forgetRowIndexOnMaterialChange);
    // Held quantities are written before any row or column moves or goes, and
    // before the items are sorted: first of all receivers, while every item
    // is still where it was.
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FormulaGridModel::writeHeldQuantities);
    connect(this, &QAbstractItemModel::rowsAboutToBeMoved, this, &FormulaGridModel::writeHeldQuantities);
    connect(this, &QAbstractItemModel::columnsAboutToBeRemoved, this, &FormulaGridModel::writeHeldQuantities);
    connect(this, &QAbstractItemModel::columnsAboutToBeMoved, this, &FormulaGridModel::writeHeldQuantities);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, &FormulaGridModel::writeHeldQuantities);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &FormulaGridModel::writeHeldQuantities);

    insertColumns(0, GridColumns);
    updateHeaders();
    appendEmptyRows();

    // From here on the stack drives the grid by signals: cantUndo marks the formula as saved,
    // lastAction recalculates totals and prices, undoHistory binds the loaded commands to this
    // grid, and the two replay signals switch the holding of quantities on and off.
    m_undoStack = new UndoStack(this, HistoryLimit);
    connect(m_undoStack, &UndoStack::cantUndo, this, &FormulaGridModel::setSaved);
    connect(m_undoStack, &UndoStack::lastAction, this, &FormulaGridModel::calculateParameters);
    connect(m_undoStack, &UndoStack::undoHistory, this, &FormulaGridModel::onLoadedUndoHistory);
    connect(m_undoStack, &UndoStack::replayStarted, this, &FormulaGridModel::holdQuantities);
    connect(m_undoStack, &UndoStack::replayFinished, this, &FormulaGridModel::stopHoldingQuantities);
    connect(Singleton<MeasureUnits>::instance(), &MeasureUnits::usedUnitsChanged, this,
            &FormulaGridModel::onWeightUnitsChanged);

    setModified(false);
    // One entry for each formula column, at index c - 1; columnEntry, formula and openFormula rely
    // on this size.
    m_columnFormulars.resize(FormulaColumns);
}

FormulaGridModel::~FormulaGridModel() = default;

void FormulaGridModel::registerTypes()
{
    // The registrations hold for the whole process, so a second grid skips them; a grid built on
    // another thread at the same time waits until they are done. A new command class belongs in
    // this list too.
    static std::once_flag once;
    std::call_once(once, [] {
        RawMaterial::registerMetaTypes();
        UndoCommand::registerType<ModifyColumn>();
        UndoCommand::registerType<AddMaterial>();
        UndoCommand::registerType<EditCell>();
        UndoCommand::registerType<RemoveRow>();
        UndoCommand::registerType<SortMaterials>();
        UndoCommand::registerType<OpenFormulaFromDb>();
        UndoCommand::registerType<OpenFormulaFromKvo>();
        UndoCommand::registerType<RemoveColumn>();
        UndoCommand::registerType<ClearColumn>();
        UndoCommand::registerType<SaveColumnAs>();
        UndoCommand::registerType<ClearAll>();
        UndoCommand::registerType<MixFormulas>();
        UndoCommand::registerType<ModifySpecificNote>();
        UndoCommand::registerType<MakeAccord>();
        UndoCommand::registerType<ModifyTone>();
        UndoCommand::registerType<AdjustPrice>();
        UndoCommand::registerType<ModifyForApplication>();
        UndoCommand::registerType<CalculateNewTotal>();
        UndoCommand::registerType<RoundOff>();
        UndoCommand::registerType<RoundOffDecimal>();
        FormulaValues::registerMetaTypes();
        // The commands keep such values as properties, and QDataStream can write or read a
        // QVariant of a custom type only when its stream operators are registered.
        qRegisterMetaTypeStreamOperators<ColumnParams>("ColumnParams");
        qRegisterMetaType<QPair<int, QByteArray>>("QPair<int, QByteArray>");
        qRegisterMetaTypeStreamOperators<QVector<int>>("QVector<int>");
        qRegisterMetaTypeStreamOperators<NewLines>("NewLines");
    });
}

QVariant FormulaGridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole && index.isValid()) {
        switch (index.column()) {
        case CodeColumn:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case NameColumn:
            return int(Qt::AlignLeft);
        default:
            return int(Qt::AlignRight);
        }
    }
    // While quantities are held the items still have their old texts. Views and quantityAt read
    // through here, so they get the pending quantity; without this a command in a replay would
    // compute from outdated cells.
    if (!m_heldQuantities.isEmpty() && (role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid()) {
        const auto held = m_heldQuantities.constFind(item(index.row(), index.column()));
        if (held != m_heldQuantities.constEnd())
            return heldText(held.value());
    }
    return QStandardItemModel::data(index, role);
}

QMap<int, QVariant> FormulaGridModel::itemData(const QModelIndex &index) const
{
    // Read from the item itself: what is held for it is written first.
    const_cast<FormulaGridModel *>(this)->writeHeldQuantity(index);
    return QStandardItemModel::itemData(index);
}

// Formats a held quantity on first use and keeps the text. During a replay a cell may be written
// many times before anybody reads it, and the overwritten quantities are then never formatted.
const QString &FormulaGridModel::heldText(const HeldQuantity &held) const
{
    if (!held.formatted) {
        held.text = cellText(held.value);
        held.formatted = true;
    }
    return held.text;
}

// A second quantity for the same item replaces the first, with its text still to be made. The key
// is the bare item pointer, so an entry must be written before its item is deleted; the AboutToBe
// signals connected in the constructor see to that.
void FormulaGridModel::hold(QStandardItem *target, double quantity)
{
    m_heldQuantities.insert(target, HeldQuantity { quantity });
}

// From here to stopHoldingQuantities, the guid-based setData and clearColumn put quantities into
// m_heldQuantities instead of into the items.
void FormulaGridModel::holdQuantities()
{
    m_holdingQuantities = true;
}

void FormulaGridModel::stopHoldingQuantities()
{
    writeHeldQuantities();
    m_holdingQuantities = false;
}

void FormulaGridModel::writeHeldQuantity(const QModelIndex &index)
{
    if (m_heldQuantities.isEmpty() || !index.isValid())
        return;
    const auto held = m_heldQuantities.find(item(index.row(), index.column()));
    if (held == m_heldQuantities.end())
        return;
    // The text is copied and the entry erased before the item is written: erasing ends the
    // iterator, and whoever reacts to the item's change signal then finds the new text in the item
    // itself.
    const QString text = heldText(held.value());
    QStandardItem *target = held.key();
    m_heldQuantities.erase(held);
    target->setData(text, Qt::DisplayRole);
}

void FormulaGridModel::writeHeldQuantities()
{
    if (m_heldQuantities.isEmpty())
        return;
    QHash<QStandardItem *, HeldQuantity> held;
    // The member is emptied first, so data() reads the items again and a nested call returns at
    // once.
    held.swap(m_heldQuantities);
    // An inside-out rectangle: the first changed cell sets all four sides and later ones only
    // widen it. Changes at row 2, column 5 and row 7, column 4 give rows 2 to 7 and columns 4 to
    // 5.
    int top = rowCount();
    int bottom = -1;
    int left = columnCount();
    int right = -1;
    {
        // One change signal for all of them, once every cell holds its text.
        const QSignalBlocker blocker(this);
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            QStandardItem *target = it.key();
            const QString &text = heldText(it.value());
            // Unchanged cells are skipped and do not widen the rectangle. The type is compared
            // too, because a cell that never held a string also converts to the empty text.
            const QVariant old = target->data(Qt::DisplayRole);
            if (old.userType() == QMetaType::QString && old.toString() == text)
                continue;
            target->setData(text, Qt::DisplayRole);
            top = std::min(top, target->row());
            bottom = std::max(bottom, target->row());
            left = std::min(left, target->column());
            right = std::max(right, target->column());
        }
    }
    // bottom is still -1 when no cell changed, and then no signal goes out. It comes after the
    // blocker's scope, or it would be swallowed too.
    if (bottom >= 0)
        emit dataChanged(index(top, left), index(bottom, right), { Qt::DisplayRole, Qt::EditRole });
}

Qt::ItemFlags FormulaGridModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QStandardItemModel::flags(index);
    if (!index.isValid())
        return base;
    // From here c is a formula number, 1 for the first formula column, not a grid column.
    const int c = index.column() - FormulaColumnOffset;
    // A row without a material has nothing an edit could be recorded against.
    if (isFormulaColumn(c) && !isColumnFree(c) && guidAt(index.row()) != 0)
        return base | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // A standard item is editable by default, so the flag has to be taken away from price, cost,
    // code and name, from columns without a code and from blank rows.
    return (base & ~Qt::ItemIsEditable) | Qt::ItemIsSelectable;
}

// Separates user edits from plain writes. EditRole on a formula column is an edit and becomes a
// command; the commands and the grid itself write with DisplayRole, which goes on to the base
// model.
bool FormulaGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Otherwise a quantity held for this cell would later overwrite what is written now, and
    // recordEdit would depend on a pending text.
    writeHeldQuantity(index);
    if (role == Qt::EditRole && index.isValid() && guidAt(index.row()) == 0)
        return false;
    if (role == Qt::EditRole && index.isValid() && isFormulaColumn(index.column() - FormulaColumnOffset)) {
        // Nothing is written here: the command's redo comes back into this method with
        // DisplayRole. The answer is true even when recordEdit finds no change.
        recordEdit(index, value);
        return true;
    }
    const int type = value.userType();
    const bool isNumber = type == QMetaType::Double || type == QMetaType::Int;
    // Decides whether the value is stored or replaced by an empty text. Roles above 255, that is
    // from Qt::UserRole on, pass untouched, as does what converts to a number other than 0. A text
    // such as a name converts to 0 but passes in the columns up to the name; 0.0000 in a quantity
    // column is blanked.
    const bool keep = role > 255 || value.toDouble() != 0
                      || (!isNumber && (index.column() <= NameColumn || role > Qt::EditRole));
    return QStandardItemModel::setData(index, keep ? value : QVariant(QString()), role);
}

// The formula's properties below go through this method and setHeaderRole, which turn the formula
// number into the grid column.
QVariant FormulaGridModel::headerRole(int c, int role) const
{
    return headerData(gridColumn(c), Qt::Horizontal, role);
}

void FormulaGridModel::setHeaderRole(int c, int role, const QVariant &value)
{
    setHeaderData(gridColumn(c), Qt::Horizontal, value, role);
}

QString FormulaGridModel::formulaName(int c) const
{
    return headerRole(c, FormulaNameRole).toString();
}

QString FormulaGridModel::formulaCode(int c) const
{
    return headerRole(c, FormulaCodeRole).toString();
}

QString FormulaGridModel::formulaMemo(int c) const
{
    return headerRole(c, FormulaMemoRole).toString();
}

void FormulaGridModel::setFormulaMemo(int c, const QString &memo)
{
    setHeaderRole(c, FormulaMemoRole, memo);
}

bool FormulaGridModel::isOpened(int c) const
{
    return headerRole(c, FormulaOpenedRole).toBool();
}

void FormulaGridModel::setOpened(int c, bool opened)
{
    setHeaderRole(c, FormulaOpenedRole, opened);
}

double FormulaGridModel::total(int c) const
{
    return headerRole(c, FormulaTotalRole).toDouble();
}

void FormulaGridModel::setTotal(int c, double total)
{
    setHeaderRole(c, FormulaTotalRole, total);
}

int FormulaGridModel::materialsCount(int c) const
{
    return headerRole(c, MaterialsCountRole).toInt();
}

void FormulaGridModel::setMaterialsCount(int c, int count)
{
    setHeaderRole(c, MaterialsCountRole, count);
}

// NaN when calculateParameters found no quantity in the column; such a price is neither above nor
// below any number, so a comparison with a target comes out false.
double FormulaGridModel::pricePerUnit(int c) const
{
    return headerRole(c, PricePerUnitRole).toDouble();
}

void FormulaGridModel::setPricePerUnit(int c, double price)
{
    setHeaderRole(c, PricePerUnitRole, price);
}

// The code alone decides: a column that has quantities but no code is free, is not editable in
// flags() and gets a total of 0 in calculateParameters.
bool FormulaGridModel::isColumnFree(int c) const
{
    return formulaCode(c).isEmpty();
}

// Formula 1 is the one the modifying methods work on, so it is offered only when all the others
// are taken; -1 means no column is free.
int FormulaGridModel::freeColumn() const
{
    for (int c = 2; c <= FormulaColumns; ++c) {
        if (isColumnFree(c))
            return c;
    }
    return isColumnFree(1) ? 1 : -1;
}

void FormulaGridModel::setFormulaName(int column, const QString &name, const QString &code,
                                      const QString &memo, bool opened)
{
    setHeaderRole(column, FormulaCodeRole, code.trimmed());
    setHeaderRole(column, FormulaNameRole, name.trimmed());
    setHeaderRole(column, FormulaMemoRole, memo);
    setHeaderRole(column, FormulaOpenedRole, opened);
    // Column 3 with code R12 gets the caption "3 - R12", both in the header and in the Value
    // FormulaName3.
    const QString caption = columnCaption(column, code);
    setHeaderRole(column, Qt::DisplayRole, caption);
    // Must follow the write of the code, which it reads back: a blank code in column 1 ends the
    // modified state.
    dropModifiedWithoutCode();
    Value *value = (*Singleton<ValueRepository>::instance())[QStringLiteral("FormulaName%1").arg(column)];
    value->setVarValue(Value(caption));
}

ColumnParams FormulaGridModel::columnParams(int c) const
{
    ColumnParams params;
    params[0] = headerRole(c, Qt::DisplayRole);
    // The roles from name to price per unit follow one another, so subtracting Qt::UserRole gives
    // the place in the list. A role added to the range needs a larger ColumnParams::Size.
    for (int role = FormulaNameRole; role <= PricePerUnitRole; ++role)
        params[role - Qt::UserRole] = headerRole(c, role);
    return params;
}

void FormulaGridModel::setColumnParams(int c, const ColumnParams &params)
{
    // value() gives an invalid QVariant past the end, so a list that is too short or empty clears
    // the remaining roles instead of reading out of range.
    setHeaderRole(c, Qt::DisplayRole, params.value(0));
    for (int role = FormulaNameRole; role <= PricePerUnitRole; ++role)
        setHeaderRole(c, role, params.value(role - Qt::UserRole));
    dropModifiedWithoutCode();
}

QString FormulaGridModel::columnCaption(int c, const QString &code)
{
    return QStringLiteral("%1 - %2").arg(c).arg(code);
}

Formular FormulaGridModel::columnEntry(int c) const
{
    return isFormulaColumn(c) ? m_columnFormulars.at(c - 1) : Formular();
}

// A column outside the formula range is ignored here, and columnEntry answers it with an empty
// Formular.
void FormulaGridModel::setColumnEntry(int c, const Formular &entry)
{
    if (isFormulaColumn(c))
        m_columnFormulars[c - 1] = entry;
}

// Emptying the code makes the column free again. The quantities stay; clearColumn is what empties
// those.
void FormulaGridModel::resetColumnHeader(int c)
{
    setHeaderRole(c, Qt::DisplayRole, QCoreApplication::translate("QObject", "Formula %1").arg(c));
    for (int role = FormulaNameRole; role <= PricePerUnitRole; ++role)
        setHeaderRole(c, role, QString());
    dropModifiedWithoutCode();
}

// The price cell carries the row's record under Qt::UserRole. A blank row has none and gives an
// invalid variant, which guidAt turns into 0.
QVariant FormulaGridModel::materialVariant(int row) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    const QStandardItem *cell = item(row, PriceColumn);
    return cell ? cell->data(Qt::UserRole) : QVariant();
}

// The pointer leads into the variant's own data and is valid only as long as that variant lives.
// Callers therefore keep the result of materialVariant in a local variable; passing the temporary
// directly would leave the pointer dangling.
const RawMaterial *FormulaGridModel::storedMaterial(const QVariant &variant)
{
    // Read in place: a copy of a record builds all of its field objects.
    if (variant.userType() != qMetaTypeId<RawMaterial>())
        return nullptr;
    return static_cast<const RawMaterial *>(variant.constData());
}

RawMaterial FormulaGridModel::material(int row) const
{
    const QVariant variant = materialVariant(row);
    const RawMaterial *m = storedMaterial(variant);
    return m ? *m : RawMaterial();
}

// Compares whole records with ==, where rowOfGuid goes by guid. A row without a record is compared
// as an empty RawMaterial.
int FormulaGridModel::findRow(const RawMaterial &m) const
{
    static const RawMaterial none;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant variant = materialVariant(row);
        const RawMaterial *stored = storedMaterial(variant);
        if (*(stored ? stored : &none) == m)
            return row;
    }
    return -1;
}

RawMaterial::GUID FormulaGridModel::guidAt(int row) const
{
    const QVariant variant = materialVariant(row);
    const RawMaterial *stored = storedMaterial(variant);
    return stored ? RawMaterial::GUID(stored->guid) : RawMaterial::GUID(0);
}

// The index is built on the first lookup after a change, with one pass over the rows; later
// lookups are single hash accesses until a slot clears m_rowsIndexed. Blank rows share the guid 0,
// which leads to the first of them.
int FormulaGridModel::rowOfGuid(RawMaterial::GUID g) const
{
    if (!m_rowsIndexed) {
        // Rows in order, so that each guid keeps its first row.
        m_rowOfGuid.clear();
        for (int row = 0; row < rowCount(); ++row) {
            const RawMaterial::GUID guid = guidAt(row);
            if (!m_rowOfGuid.contains(guid))
                m_rowOfGuid.insert(guid, row);
        }
        m_rowsIndexed = true;
    }
    const int row = m_rowOfGuid.value(g, -1);
    // 0 stands for rows without a material, so when it is missing no search can find it.
    if (row >= 0 || g == 0)
        return row;
    // A row's record shares the store's values, so a save elsewhere that
    // changes what the guid is made of (name, stock reference, profile ...)
    // gives the row a new guid; the old one stays indexed for the steps of
    // the history made before.
    for (int r = 0; r < rowCount(); ++r) {
        if (guidAt(r) == g) {
            // Adds the guid beside the row's earlier one, so the next lookup is direct. Both
            // entries go when the index is rebuilt.
            m_rowOfGuid.insert(g, r);
            return r;
        }
    }
    return -1;
}

void FormulaGridModel::forgetRowIndex()
{
    m_rowsIndexed = false;
}

void FormulaGridModel::forgetRowIndexOnMaterialChange(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Only price cells carry records. Writes to quantities leave the index valid, which spares a
    // rebuild for each cell a command writes.
    if (topLeft.column() <= PriceColumn && bottomRight.column() >= PriceColumn)
        m_rowsIndexed = false;
}

double FormulaGridModel::quantity(const RawMaterial &m, int c) const
{
    const int row = findRow(m);
    if (row < 0)
        return 0;
    if (!isFormulaColumn(c)) {
        Logger() << QStringLiteral("FormulaGridModel::quantity(%1, %2): invalid column number")
                        .arg(QString(m.Name))
                        .arg(c);
        return 0;
    }
    return quantityAt(row, c);
}

// Reads through data(), so a held quantity counts as if it were already in the cell; an empty cell
// gives 0.
double FormulaGridModel::quantityAt(int row, int c) const
{
    return number(index(row, gridColumn(c)).data(Qt::DisplayRole));
}

// Cells that are 0 are left out, so a guid missing from the result means no quantity. The keys are
// guids here, while rowValues uses column numbers in the same type.
FormulaValues FormulaGridModel::columnValues(int c) const
{
    FormulaValues values;
    for (int row = 0; row < rowCount(); ++row) {
        const double q = quantityAt(row, c);
        if (q != 0)
            values[FormulaValues::Key(guidAt(row))] = q;
    }
    return values;
}

// The counterpart of setRowValues: the keys are formula numbers, and columns without a quantity
// are left out.
FormulaValues FormulaGridModel::rowValues(RawMaterial::GUID g) const
{
    FormulaValues values;
    const int row = rowOfGuid(g);
    if (row < 0)
        return values;
    for (int c = 1; c <= FormulaColumns; ++c) {
        const double q = quantityAt(row, c);
        if (q != 0)
            values[FormulaValues::Key(c)] = q;
    }
    return values;
}

// The way commands write a quantity. With replace the amount is the new content, otherwise it is
// added: 2.5 added to 10 gives 12.5. An amount of 0 blanks the cell in both modes.
void FormulaGridModel::setData(RawMaterial::GUID g, int c, double amount, bool addIfMissing, bool replace)
{
    if (!isFormulaColumn(c)) {
        Logger() << QStringLiteral("FormulaGridModel::setData(%1, %2, %3): invalid column number")
                        .arg(g)
                        .arg(c)
                        .arg(QString::number(amount));
        return;
    }
    int row = rowOfGuid(g);
    if (row < 0 && addIfMissing)
        addMaterial(g, &row);
    // Also reached when addMaterial could not append the row, because there is no store or the
    // store gave no valid material: row is then still -1.
    if (row < 0) {
        Logger() << QStringLiteral("setData(%1, %2, %3): invalid row number")
                        .arg(g)
                        .arg(c)
                        .arg(QString::number(amount));
        return;
    }
    const QModelIndex cell = index(row, gridColumn(c));
    // cell.data() goes through data(), so adding several times during a replay builds on the held
    // quantity and not on the old text.
    const double value = replace ? amount : amount + number(cell.data(Qt::DisplayRole));
    if (m_holdingQuantities) {
        // Only an item can be a key of the hash; a cell without one falls through to the direct
        // write below.
        if (QStandardItem *target = item(row, gridColumn(c))) {
            hold(target, amount != 0 ? value : 0);
            return;
        }
    }
    // As setData(cell, text, Qt::DisplayRole) writes it, without reading the
    // number back from the text: a text that shows 0 blanks the cell.
    QStandardItemModel::setData(cell, cellText(amount != 0 ? value : 0), Qt::DisplayRole);
}

void FormulaGridModel::setRowValues(RawMaterial::GUID g, const FormulaValues &byColumn, bool addIfMissing)
{
    // The row is appended once before the loop, so the single writes never have to add it. A guid
    // that gets no row is passed over without a log entry.
    int row = rowOfGuid(g);
    if (row < 0 && addIfMissing)
        addMaterial(g, &row);
    if (row < 0)
        return;
    for (auto it = byColumn.begin(); it != byColumn.end(); ++it)
        setData(g, int(it.key()), it.value(), false, true);
}

void FormulaGridModel::setColumnValues(int c, const FormulaValues &values, bool addIfMissing)
{
    // The rows of missing materials are appended in the order of their guids,
    // not in the order the values happen to be held in: a history read back
    // holds them in another order, and its replay has to add the same rows.
    if (addIfMissing && isFormulaColumn(c)) {
        QVector<RawMaterial::GUID> missing;
        for (auto it = values.begin(); it != values.end(); ++it) {
            const RawMaterial::GUID g = RawMaterial::GUID(it.key());
            if (rowOfGuid(g) < 0)
                missing << g;
        }
        std::sort(missing.begin(), missing.end());
        for (const RawMaterial::GUID g : qAsConst(missing))
            addMaterial(g);
    }
    // Only the materials named in values are written; the other rows keep their quantities, so
    // replacing a whole column takes a clearColumn first.
    for (auto it = values.begin(); it != values.end(); ++it)
        setData(RawMaterial::GUID(it.key()), c, it.value(), false, true);
}

// Appends a row for a material from the store, at most one for each guid. *row is written only
// when a row was appended, so callers preset it to -1 to notice a failure.
void FormulaGridModel::addMaterial(RawMaterial::GUID g, int *row)
{
    if (rowOfGuid(g) >= 0) {
        Logger() << "FormulaGridModel::addMaterial: material" << g << "already exists";
        return;
    }
    IRMService *store = rmService();
    if (!store) {
        Logger() << "FormulaGridModel::addMaterial: no materials store for material" << g;
        return;
    }
    const RawMaterial m = store->materialByGuid(g);
    if (!m.isValid())
        return;
    // Column 1 with quantity 0 leaves every quantity cell blank; the caller writes the amount
    // afterwards.
    appendRow(makeRow(m, 1, 0));
    if (row)
        *row = rowCount() - 1;
}

// Builds the cells in the order of the grid columns: price, cost, code, name, then the formulas.
// That order must match the column constants. The items belong to nobody until appendRow takes
// them over.
QList<QStandardItem *> FormulaGridModel::makeRow(const RawMaterial &m, int c, double quantity) const
{
    QList<QStandardItem *> items;
    const double price = Singleton<Currency>::instance()->toDisplayedPrice(double(m.ArtPrice));
    auto *priceItem = new DoubleItem(QString::number(price, 'f', 4));
    if (price == 0)
        priceItem->setText(QString());
    // This is where materialVariant looks for the row's record; without it the row would count as
    // blank.
    priceItem->setData(QVariant::fromValue(m), Qt::UserRole);
    items << priceItem << new DoubleItem();
    auto *codeItem = new StringItem(codeText(m));
    codeItem->setData(QString(m.odoset_description), Qt::ToolTipRole);
    items << codeItem << new StringItem(QString(m.Name));
    for (int column = 1; column <= FormulaColumns; ++column)
        items << new DoubleItem(column == c ? quantityText(quantity) : QString());
    return items;
}

// Blank rows have no record, so their guid is 0, flags() keeps them read-only and removeEmptyRows
// takes them out.
void FormulaGridModel::appendEmptyRows()
{
    for (int i = 0; i < BlankRows; ++i) {
        QList<QStandardItem *> items;
        for (int column = 0; column < BlankRowItems; ++column)
            items << new QStandardItem(QString());
        appendRow(items);
    }
}

// Follows m_stockCodesVisible: the stock code, or the first two characters of CLass2.
QString FormulaGridModel::codeText(const RawMaterial &m) const
{
    if (m_stockCodesVisible)
        return m.stockCode();
    return QString(m.CLass2).left(2);
}

void FormulaGridModel::clearColumn(int c)
{
    if (!isFormulaColumn(c))
        return;
    for (int row = 0; row < rowCount(); ++row) {
        // While quantities are held a 0 is held as well. It replaces any quantity held earlier for
        // the cell, which would otherwise come back when the hash is written.
        QStandardItem *target = m_holdingQuantities ? item(row, gridColumn(c)) : nullptr;
        if (target)
            hold(target, 0);
        else
            setData(index(row, gridColumn(c)), QString(), Qt::DisplayRole);
    }
}

void FormulaGridModel::removeRowOfGuid(RawMaterial::GUID g)
{
    const int row = rowOfGuid(g);
    if (row >= 0)
        removeRow(row);
}

// Removes the rows without any quantity, blank rows as well as materials. Guids are collected
// before anything is removed, because a removal shifts the row numbers. Three blank rows put 0
// into the list three times, and each call takes out the first blank row left.
void FormulaGridModel::removeEmptyRows()
{
    QList<RawMaterial::GUID> empty;
    for (int row = 0; row < rowCount(); ++row) {
        bool allZero = true;
        for (int c = 1; c <= FormulaColumns && allZero; ++c)
            allZero = quantityAt(row, c) == 0;
        if (allZero)
            empty << guidAt(row);
    }
    for (const RawMaterial::GUID g : qAsConst(empty))
        removeRowOfGuid(g);
}

// Goes by the totals in the headers, so those must be current. When none is above 0 all rows go,
// including blank ones and materials without a quantity.
void FormulaGridModel::clearRowsIfEmpty()
{
    for (int c = 1; c <= FormulaColumns; ++c) {
        if (total(c) > 0)
            return;
    }
    removeRows(0, rowCount());
}

void FormulaGridModel::updateHeaders()
{
    setHeaderData(PriceColumn, Qt::Horizontal,
                  tr("Price/%1").arg(Singleton<MeasureUnits>::instance()->displayedAbbreviation()));
    setHeaderData(CostColumn, Qt::Horizontal, tr("Cost Ext."));
    setHeaderData(CodeColumn, Qt::Horizontal, m_stockCodesVisible ? tr("Stock Ref.") : tr("Odoset"));
    setHeaderData(NameColumn, Qt::Horizontal, tr("Raw Material"));
    for (int c = 1; c <= FormulaColumns; ++c)
        setHeaderData(gridColumn(c), Qt::Horizontal, tr("Formula %1").arg(c));
}

// Without a code formula 1 is never modified, whatever is asked for. The signal goes out even when
// the state stays the same.
void FormulaGridModel::setModified(bool m)
{
    m_modified = m && !formulaCode(1).isEmpty();
    emit modified(m_modified);
}

void FormulaGridModel::setModified()
{
    setModified(true);
}

// To be called after each change of a header's code, since the flag may be set only while formula
// 1 has one.
void FormulaGridModel::dropModifiedWithoutCode()
{
    if (m_modified && formulaCode(1).isEmpty())
        setModified(false);
}

// Refreshes the three figures each header keeps, from the texts shown in the cells. Quantities 10
// and 30 at prices 2 and 4 give the total 40, the cost 140 and an average of 3.5, which is then
// multiplied by perUnit.
void FormulaGridModel::calculateParameters()
{
    const double perUnit = Singleton<MeasureUnits>::instance()->toDisplayed(1);
    for (int c = 1; c <= FormulaColumns; ++c) {
        double sum = 0;
        double cost = 0;
        int count = 0;
        // A free column is not read at all and gets total 0 and count 0.
        if (!isColumnFree(c)) {
            for (int row = 0; row < rowCount(); ++row) {
                bool ok = false;
                const double q = index(row, gridColumn(c)).data(Qt::DisplayRole).toString().toDouble(&ok);
                // Blank cells do not convert and are passed over, so the count covers only
                // materials with a quantity.
                if (!ok || q == 0)
                    continue;
                ++count;
                sum += q;
                cost += q * number(index(row, PriceColumn).data(Qt::DisplayRole));
            }
        }
        setTotal(c, sum);
        setMaterialsCount(c, count);
        // A column without quantities has no price per unit (0 / 0).
        setPricePerUnit(c, cost / sum * perUnit);
    }
}

// Shows what each material adds to the average price of formula c. A number that is no formula
// column empties the whole cost column.
void FormulaGridModel::updateCostExt(int c)
{
    if (!isFormulaColumn(c)) {
        for (int row = 0; row < rowCount(); ++row)
            setData(index(row, CostColumn), QString(), Qt::DisplayRole);
        return;
    }
    // The total comes from the header, so calculateParameters must have run after the last change.
    // Price 4 and quantity 30 in a total of 40 give 3.0000; the shares of a column add up to its
    // average price.
    const double columnTotal = total(c);
    for (int row = 0; row < rowCount(); ++row) {
        const double cost = number(index(row, PriceColumn).data(Qt::DisplayRole)) * quantityAt(row, c)
                            / columnTotal;
        // An empty column (total 0) has no cost to spread: nothing is shown.
        const bool shown = std::isfinite(cost) && cost > 0;
        setData(index(row, CostColumn), shown ? QString::number(cost, 'f', 4) : QString(),
                Qt::DisplayRole);
    }
}

// Writes only the text of the price cell; the record in the same cell, under Qt::UserRole, stays.
void FormulaGridModel::showPrice(int row, const RawMaterial &m)
{
    const double price = Singleton<Currency>::instance()->toDisplayedPrice(double(m.ArtPrice));
    setData(index(row, PriceColumn), price == 0 ? QString() : QString::number(price, 'f', 4),
            Qt::DisplayRole);
}

void FormulaGridModel::updatePrices()
{
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant variant = materialVariant(row);
        const RawMaterial *m = storedMaterial(variant);
        if (m && m->isValid())
            showPrice(row, *m);
    }
}

// Brings the rows of a saved material up to date and tells whether there were any. Rows are
// matched by Id, because the guid may have changed with the save, and the loop goes on after a
// match so that each such row follows.
bool FormulaGridModel::refreshMaterial(const RawMaterial &m)
{
    if (!m.isValid())
        return false;
    bool found = false;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant variant = materialVariant(row);
        const RawMaterial *held = storedMaterial(variant);
        if (!held || !held->isValid() || qint64(held->Id) != qint64(m.Id))
            continue;
        found = true;
        // Only the texts shown, from which the figures are made, follow: the
        // row keeps its record, by whose guid the steps of the history find
        // it (a save may change what the guid is made of: name, stock
        // reference, profile ...).
        showPrice(row, m);
        setData(index(row, CodeColumn), codeText(m), Qt::DisplayRole);
        setData(index(row, CodeColumn), QString(m.odoset_description), Qt::ToolTipRole);
        setData(index(row, NameColumn), QString(m.Name), Qt::DisplayRole);
    }
    // A new price changes the average price of the columns that use the material.
    if (found)
        calculateParameters();
    return found;
}

// Builds a formula from what the cells show. Rows that are blank, not above 0 or without a valid
// material are left out, and quantities are turned from the displayed unit into the stored one.
Formula FormulaGridModel::formula(int c) const
{
    if (!isFormulaColumn(c))
        return Formula();
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    QVector<qint32> ids;
    QVector<double> quantities;
    QHash<qint64, RawMaterial> materials;
    for (int row = 0; row < rowCount(); ++row) {
        const QString text = index(row, gridColumn(c)).data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double q = text.toDouble(&ok);
        if (!ok || q <= 0)
            continue;
        const QVariant variant = materialVariant(row);
        const RawMaterial *m = storedMaterial(variant);
        if (!m || !m->isValid())
            continue;
        // ids and quantities run in parallel: the same position in both is one line of the
        // formula.
        ids << qint32(qint64(m->Id));
        quantities << units->toStored(q);
        materials.insert(qint64(m->Id), *m);
    }
    // The lines take the grid's own records of their materials.
    auto *lines = new FormulaData(ids, quantities, formulaMemo(c),
                                  [&materials](qint64 id) { return materials.value(id); });
    return Formula(lines, m_columnFormulars.at(c - 1));
}

// Writes a stored formula into the grid directly, without a step on the undo stack. A material
// that already has a row is filled in there, a valid new one gets a row at the end, and one that
// is not valid and not found is logged and left out.
void FormulaGridModel::openFormula(const Formula &f, int c)
{
    if (!isFormulaColumn(c))
        return;
    // In a grid without quantities the blank rows go first, so that the formula starts at the top.
    clearRowsIfEmpty();
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    const QList<MaterialPair> lines = f.Data;
    const QString code = f.Code;
    for (const MaterialPair &line : lines) {
        // The counterpart of toStored in formula(): the cells hold the displayed unit.
        const double amount = units->toDisplayed(line.amount);
        const int row = findRow(line.material);
        if (row >= 0) {
            setData(index(row, gridColumn(c)), quantityText(amount), Qt::DisplayRole);
        } else if (line.material.isValid()) {
            appendRow(makeRow(line.material, c, amount));
        } else {
            Logger() << QStringLiteral("Error opening file %1: material with code %2 not found in database")
                            .arg(code + QStringLiteral(".KVF"))
                            .arg(qint64(line.material.Id));
        }
    }
    m_columnFormulars[c - 1] = f.header;
    setFormulaName(c, f.Name, code, f.Memo, true);
    // Only after setFormulaName: until the code is set the column counts as free, and its total
    // would come out as 0.
    calculateParameters();
    emit formulaOpened(c);
    emit lastAction(tr("Opened formula %1 in column %2").arg(QString(f.Name)).arg(c));
}

// Gives an invalid date for a column without a code or when there is no formulas store.
QDate FormulaGridModel::formulaDate(int c) const
{
    const QString code = formulaCode(c).trimmed();
    IFormulasService *store = formulasService();
    if (code.isEmpty() || !store)
        return QDate();
    return store->createdDate(code);
}

void FormulaGridModel::setStockCodesVisible(bool codeVisible)
{
    // Must be set before the loop, because codeText chooses by it.
    m_stockCodesVisible = codeVisible;
    emit stockCodesVisibleChanged(codeVisible);
    for (int row = 0; row < rowCount(); ++row) {
        const RawMaterial m = material(row);
        setData(index(row, CodeColumn), m.isValid() ? codeText(m) : QString(), Qt::DisplayRole);
    }
    setHeaderData(CodeColumn, Qt::Horizontal, codeVisible ? tr("Stock Ref.") : tr("Odoset"));
}

void FormulaGridModel::setStockCodesVisible()
{
    setStockCodesVisible(true);
}

void FormulaGridModel::setSaved()
{
    setModified(false);
}

// Commands read from a file come from their default constructors and know no grid. Until they are
// bound here, boundModel() gives null and their redo and undo change nothing.
void FormulaGridModel::onLoadedUndoHistory()
{
    const QList<UndoCommand *> loaded = m_undoStack->loadedCommands();
    for (UndoCommand *command : loaded) {
        if (auto *formulaCommand = qobject_cast<FormulaCommand *>(command))
            formulaCommand->setModel(this);
    }
}

// 1234.5678 with ratio 1000 gives 1.2345678, with three decimals more than the usual four, so no
// digit is lost. For a ratio below 1 the quantity grows and four decimals are kept.
QString FormulaGridModel::convertedQuantityText(double quantity, double ratio)
{
    if (quantity == 0)
        return QString();
    return decimalsText(quantity / ratio, extraDecimals(ratio));
}

void FormulaGridModel::onWeightUnitsChanged()
{
    // Held quantities are texts of the unit they were written in.
    writeHeldQuantities();
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    const MeasureUnit next = units->displayedUnit();
    // The signal may also come without a new displayed unit; then only decimals, figures and
    // headers are renewed. m_weightUnit names the unit the cells are in, and comparing with it
    // keeps them from being converted twice.
    if (next.abbreviation() != m_weightUnit) {
        const MeasureUnit old = units->unit(m_weightUnit);
        if (old.isValid() && next.isValid()) {
            const double ratio = old.ratioTo(next);
            m_extraDecimals = displayedExtraDecimals();
            // Prices come again from the records, so no rounded text is scaled.
            updatePrices();
            for (int c = 1; c <= FormulaColumns; ++c) {
                for (int row = 0; row < rowCount(); ++row) {
                    // Each cell is read in the old unit and written with DisplayRole, so the
                    // conversion is no user edit and leaves no step in the history.
                    const double q = quantityAt(row, c);
                    if (q != 0)
                        setData(index(row, gridColumn(c)), convertedQuantityText(q, ratio), Qt::DisplayRole);
                }
            }
            // The recorded steps must follow the cells, or an undo would write figures of the old
            // unit into a grid that shows the new one.
            rescaleHistory(ratio);
        }
        m_weightUnit = next.abbreviation();
    }
    // Repeated outside the branch, because the units themselves may have changed while the
    // displayed abbreviation stayed the same.
    m_extraDecimals = displayedExtraDecimals();
    calculateParameters();
    updateHeaders();
}

void FormulaGridModel::rescaleHistory(double ratio)
{
    if (ratio == 1 || m_undoStack->count() == 0)
        return;
    // Runs over the whole stack by position, not only over the latest step, so that each recorded
    // amount is in the same unit.
    for (int position = 0; position < m_undoStack->count(); ++position) {
        if (auto *command = qobject_cast<FormulaCommand *>(m_undoStack->command(position)))
            command->rescaleAmounts(ratio);
    }
    // A history kept in a file is written again at once, so that the file does not hold amounts of
    // the old unit.
    if (!m_undoStack->fileName().isEmpty())
        m_undoStack->save();
}

// Lists the guids from top to bottom, blank rows as 0, in the form applyOrder takes.
RawMaterial::Order FormulaGridModel::order() const
{
    RawMaterial::Order rows;
    rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        rows << guidAt(row);
    return rows;
}

// Brings the rows into a recorded order even when rows have come or gone since. Entries without a
// row are skipped, and rows the order does not name follow at the end in their present sequence.
void FormulaGridModel::applyOrder(const RawMaterial::Order &order)
{
    // The rows of each guid, top to bottom; every entry of the order takes
    // the first of them not yet taken.
    const int n = rowCount();
    QHash<RawMaterial::GUID, QVector<int>> rowsOf;
    for (int row = 0; row < n; ++row)
        rowsOf[guidAt(row)] << row;
    QHash<RawMaterial::GUID, int> used;
    QVector<bool> taken(n, false);
    QVector<int> sources;
    sources.reserve(n);
    // Rows A, B, A, C with the order C, A: C takes row 3 and A its first row, 0; rows 1 and 2 are
    // left. sources becomes 3, 0, 1, 2 and the grid C, A, B, A.
    for (const RawMaterial::GUID g : order) {
        const auto it = rowsOf.constFind(g);
        if (it == rowsOf.constEnd())
            continue;
        // Counts how many rows of this guid are used up; it is a reference, so the increment below
        // is kept for the next entry with the same guid.
        int &next = used[g];
        if (next >= it->size())
            continue;
        const int row = it->at(next++);
        taken[row] = true;
        sources << row;
    }
    // Makes sources name each row exactly once, which arrangeRows depends on.
    for (int row = 0; row < n; ++row) {
        if (!taken[row])
            sources << row;
    }
    arrangeRows(sources);
}

// sources[i] is the present row that goes to place i. It must name each row exactly once: all rows
// are taken out and only those listed come back, so a missing number would lose a row and a double
// one would insert the same items twice.
void FormulaGridModel::arrangeRows(const QVector<int> &sources)
{
    // Rows already in place are left alone, which spares the views the removal and return of the
    // whole grid.
    bool unchanged = true;
    for (int i = 0; i < sources.size() && unchanged; ++i)
        unchanged = sources[i] == i;
    if (unchanged)
        return;
    QVector<QList<QStandardItem *>> rows(rowCount());
    // From the bottom up, so that the numbers of the rows still to be taken stay right. takeRow
    // hands the items over without deleting them.
    for (int row = rowCount() - 1; row >= 0; --row)
        rows[row] = takeRow(row);
    for (const int source : sources)
        appendRow(rows[source]);
}

// Needs a above b in the grid, both within range; anything else is ignored.
void FormulaGridModel::swapRows(int a, int b)
{
    if (a < 0 || a >= b || b >= rowCount())
        return;
    const QList<QStandardItem *> first = takeRow(a);
    // Taking row a moved the other one up, hence b - 1. With P, Q, R, S and a = 1, b = 3: Q and S
    // come out, S goes in at 1 and Q at 3, which gives P, S, R, Q.
    const QList<QStandardItem *> second = takeRow(b - 1);
    insertRow(a, second);
    insertRow(b, first);
}

QVariant FormulaGridModel::sortKey(int row, int column) const
{
    const QString text = index(row, column).data(Qt::DisplayRole).toString();
    // Price, cost and quantities sort as numbers, with empty cells as 0; as texts 10 would come
    // before 9.
    if (column == PriceColumn || column == CostColumn
        || (column > NameColumn && column <= FormulaColumns + FormulaColumnOffset))
        return text.toDouble();
    if (column == NameColumn)
        return text;
    if (column == CodeColumn) {
        // With the stock reference shown, rows sort by its second and third character: AB123 gives
        // B1. Otherwise the whole shown code counts.
        const Value *stockRefInGrid
            = Singleton<ValueRepository>::instance()->quietly(QStringLiteral("StockRefInGrid"));
        return bool(*stockRefInGrid) ? text.mid(1, 2) : text;
    }
    // Another column gives invalid keys, which compareKeys treats as equal, so the rows keep their
    // order.
    return QVariant();
}

// The type of the first key decides how both are compared, so they must come from the same column.
// Texts compare case-sensitively, which puts capitals before small letters.
int FormulaGridModel::compareKeys(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x > y ? 1 : (x < y ? -1 : 0);
    }
    if (a.userType() == QMetaType::QString) {
        const int r = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return r > 0 ? 1 : (r < 0 ? -1 : 0);
    }
    return 0;
}

int FormulaGridModel::compareRows(int a, int b, int gridColumn) const
{
    return compareKeys(sortKey(a, gridColumn), sortKey(b, gridColumn));
}

void FormulaGridModel::bubbleSortRows(int gridColumn)
{
    const int n = rowCount();
    for (int pass = 0; pass < n - 1; ++pass) {
        for (int j = 0; j < n - 1; ++j) {
            // Only a greater upper row is exchanged; equal keys never pass each other. Each
            // exchange moves real rows, so the comparisons that follow read the new arrangement.
            if (compareRows(j, j + 1, gridColumn) == 1)
                swapRows(j, j + 1);
        }
    }
}

void FormulaGridModel::sortRows(int gridColumn)
{
    // The outcome of the neighbour-exchanging sort (ascending, equal keys in
    // their order), reached with one reorder of the rows.
    const int n = rowCount();
    if (n < 2)
        return;
    // The keys are read once, before anything moves, rather than at each comparison.
    QVector<QVariant> keys(n);
    for (int row = 0; row < n; ++row)
        keys[row] = sortKey(row, gridColumn);
    QVector<int> sources(n);
    for (int row = 0; row < n; ++row)
        sources[row] = row;
    // Sorts row numbers only. stable_sort leaves equal keys in their order, which the exchanging
    // sort does as well.
    std::stable_sort(sources.begin(), sources.end(),
                     [&keys](int a, int b) { return compareKeys(keys[a], keys[b]) < 0; });
    arrangeRows(sources);
}

// ---------------------------------------------------------------------------
// Checked user edits.

namespace {

// A number as QString::arg writes a double, for messages that fill a text
// first (a text's own "%1" must not take a later number).
QString messageNumber(double x)
{
    return QString::number(x, 'g', 6);
}

// The same sentence closes both column-range errors of the total operations.
QString calculateExplanation()
{
    return FormulaGridModel::tr(
        "'Calculate' calculates the materials to a new total for mixing, printing and making samples etc.");
}

// The head of an upper-cased odour description in which a note word is
// looked for: the text before the first marker found, the markers tried in
// this order (the first that occurs wins, even when another stands earlier),
// else the first 100 characters.
QString descriptionHead(const QString &description)
{
    static const QString markers[] = { QStringLiteral("P=="), QStringLiteral("PERFUME"), QStringLiteral("<"),
                                       QStringLiteral(">"), QStringLiteral("\n") };
    for (const QString &marker : markers) {
        const int at = description.indexOf(marker);
        if (at >= 0)
            return description.left(at);
    }
    return description.left(100);
}

// Whether m carries the note: an odour class for one letter, else a word of
// its name, synonyms or the head of its description.
bool carriesNote(const RawMaterial &m, const QString &note)
{
    if (note.size() == 1) {
        const QChar letter = note.at(0).toUpper();
        // Only A to Z name an odour class, so the profile below is not indexed with any other
        // character.
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            return false;
        const Odosets profile = m.Class;
        return profile[char(letter.toLatin1())] > 0;
    }
    // The blanks keep a word from being found across the end of one field and the start of the
    // next. Parts of words do match: ROSE is found in ROSEWOOD.
    const QString text = QLatin1Char(' ') + QString(m.Name).toUpper() + QLatin1Char(' ')
                         + QString(m.Synonyms).toUpper() + QLatin1Char(' ')
                         + descriptionHead(QString(m.OdourDescription).toUpper());
    return text.contains(note.toUpper(), Qt::CaseSensitive);
}

} // namespace

// Turns a user's edit of a cell into one undoable step. Callers have made sure that the row has a
// material and the column is a formula.
void FormulaGridModel::recordEdit(const QModelIndex &index, const QVariant &value)
{
    const int c = index.column() - FormulaColumnOffset;
    // Old and new quantity are compared at six significant digits, as the messages show them:
    // 100.0001 and 100 both read 100, and no step is recorded.
    const QString oldText = QString::number(number(index.data(Qt::DisplayRole)), 'g', 6);
    const QString newText = QString::number(number(value), 'g', 6);
    if (oldText.toDouble() == newText.toDouble())
        return;
    const QString name = this->index(index.row(), NameColumn).data(Qt::DisplayRole).toString();
    // The command's redo writes the cell; the cell then holds exactly what a
    // replay of the history gives (a quantity below 0 is left blank).
    m_undoStack->push(new EditCell(
        tr("Changed '%1' quantity in formula %2 from %3 to %4").arg(name, QString::number(c), oldText, newText), this,
        index, value));
    // The modified state belongs to formula 1 alone; edits in other columns leave it as it is.
    if (c == 1)
        setModified(true);
    emit lastAction(tr("Changed '%1' quantity in %2 from %3 to %4").arg(name, formulaName(c), oldText, newText));
}

// Finds the quantity that brings the column's total to the round-off value. On false the user has
// been told why and *quantity is unchanged, so callers can simply return.
bool FormulaGridModel::quantitySufficient(int column, double current, double *quantity)
{
    const QString head = tr("No changes made") + QLatin1Char('\n') + tr("QS - 'Quantity Sufficient' selected")
                         + QLatin1Char('\n');
    // What is missing from the total. With a round-off value of 100, a total of 90 and a present
    // quantity of 5, it is 10, and the new quantity becomes 15.
    double d = m_roundOffValue - total(column);
    if (d == 0) {
        showInfo(tr("The Brelvik"), head + tr("New quantity would be the same as the old quantity"));
        return false;
    }
    d += current;
    // The other materials alone are already above the value: with a total of 120 and a quantity of
    // 5, the new one would be -15.
    if (d < 0) {
        showInfo(tr("The Brelvik"), head + tr("The new total would exceed the Round Off value") + QLatin1Char('\n')
                                        + tr("The Round Off value is set in the <Configuration> menu"));
        return false;
    }
    *quantity = d;
    return true;
}

// Tells the user itself when formula 1 has no total, so callers only return. It reads the header,
// which calculateParameters keeps.
bool FormulaGridModel::formulaOneHasData()
{
    if (total(1) > 0)
        return true;
    showError(tr("Error"), tr("No data to modify!"));
    return false;
}

void FormulaGridModel::calculateTotal(int column, double newTotal)
{
    if (!isFormulaColumn(column)) {
        showError(tr("Calculate New Total"),
                  tr("Click on the Column Formula '1'-'%1' to calculate!").arg(FormulaColumns) + QLatin1Char('\n')
                      + calculateExplanation());
        return;
    }
    // The same total leaves no step in the history.
    if (newTotal == total(column)) {
        emit lastAction(tr("No changes have been made"));
        return;
    }
    m_undoStack->push(new CalculateNewTotal(
        tr("New total (%1) for column %2 (%3)").arg(newTotal).arg(column).arg(formulaName(column)), this, column,
        newTotal));
    if (column == 1)
        setModified(true);
    emit lastAction(tr("Total for column %1 changed to %2").arg(column).arg(newTotal));
}

void FormulaGridModel::roundOff(int column, double newTotal)
{
    // Only formula 1 is rounded off; a column below 1 names no formula.
    if (column != 1) {
        showError(tr("Round off"),
                  tr("Click on the Column Formula '1'") + QLatin1Char('\n') + calculateExplanation());
        return;
    }
    if (newTotal == total(column)) {
        emit lastAction(tr("No changes have been made"));
        return;
    }
    m_undoStack->push(new RoundOff(tr("RoundOff for column %1").arg(column), this, column, newTotal));
    setModified(true);
    emit lastAction(tr("Total for column %1 changed to %2").arg(column).arg(newTotal));
}

void FormulaGridModel::roundOffDecimal(int column)
{
    if (!isFormulaColumn(column)) {
        showError(tr("Round Off Decimal"), tr("Invalid column parameter: %1").arg(column));
        return;
    }
    m_undoStack->push(
        new RoundOffDecimal(tr("Round off decimal in %1").arg(formulaName(column)), this, column));
    if (column == 1)
        setModified(true);
    emit lastAction(tr("Rounded Off Decimal in formula %1").arg(formulaName(column)));
}

void FormulaGridModel::mixFormulas(int column, double amount)
{
    // Mixing in nothing is left out without a message or a step.
    if (amount == 0)
        return;
    if (!isFormulaColumn(column)) {
        Logger() << "FormulaGridModel::mixFormulas: invalid column" << column;
        return;
    }
    m_undoStack->push(new MixFormulas(tr("Mix %1 from formula %2 (%3) to formula 1 (%4)")
                                          .arg(amount)
                                          .arg(column)
                                          .arg(formulaName(column), formulaName(1)),
                                      this, column, 1, amount, total(column)));
    setModified(true);
    emit lastAction(
        tr("Mixed %1 from formula %2 to formula %3").arg(amount).arg(formulaName(column), formulaName(1)));
}

// The target is in the stored currency, as AdjustPrice needs it; the closing message shows it in
// the displayed one.
void FormulaGridModel::adjustPrice(double targetPrice)
{
    if (targetPrice <= 0) {
        showError(tr("Error"), tr("No Target Price set to work with"));
        return;
    }
    m_undoStack->push(new AdjustPrice(tr("Price changed to %1").arg(targetPrice), this, targetPrice));
    setModified(true);
    emit lastAction(tr("Formula '%1' price changed to %2")
                        .arg(formulaName(1),
                             messageNumber(Singleton<Currency>::instance()->toDisplayedPrice(targetPrice))));
}

bool FormulaGridModel::formulaOneHasOdourLife()
{
    // The note axes sort the materials by their odour life against the
    // formula's; without any life every material would count as a top note.
    const Formula formula = this->formula(1);
    if (formulaOdourLife(formula) > 0)
        return true;
    QStringList missing;
    // Collects the materials in use whose life is not above 0, so that the message can name what
    // has to be filled in.
    for (const MaterialPair &line : formula.Data.value()) {
        if (line.amount > 0 && !(double(line.material.ClassHr) > 0))
            missing << QString(line.material.Name);
    }
    constexpr int Named = 10;
    // Thirteen materials give ten names and "and 3 more", which keeps the message short.
    QString names = QStringList(missing.mid(0, Named)).join(QStringLiteral(", "));
    if (missing.size() > Named)
        names += QLatin1Char(' ') + tr("and %n more", nullptr, int(missing.size() - Named));
    showInfo(tr("Note balance"),
             tr("Nothing was changed: no material of formula '%1' has an odour life, so its top, "
                "middle and bottom notes cannot be told apart.")
                     .arg(formulaName(1))
                 + QLatin1Char('\n')
                 + tr("Enter the odour life (hours on a smelling strip) of: %1").arg(names));
    return false;
}

// Changes one tone of formula 1 by a signed percentage. The checks come before the command is
// built, so a refused request leaves no step in the history.
void FormulaGridModel::modifyTone(int toneType, int percent)
{
    if (!formulaOneHasData())
        return;
    const bool noteAxis = toneType == ModifyTone::TopNote || toneType == ModifyTone::MiddleNote
                          || toneType == ModifyTone::BottomNote;
    // Only the top, middle and bottom notes depend on odour life; the other tones go ahead without
    // it.
    if (noteAxis && !formulaOneHasOdourLife())
        return;
    const QString tone = toneName(toneType);
    // The sign picks the wording: -20 reads as a reduction by 20 %, while the command gets the
    // signed number.
    const QString caption = percent > 0 ? tr("Increase %1 by %2 %").arg(tone).arg(percent)
                                        : tr("Reduce %1 by %2 %").arg(tone).arg(-percent);
    m_undoStack->push(new ModifyTone(caption, this, toneType, double(percent)));
    setModified(true);
    emit lastAction(percent > 0 ? tr("Increased %1 by %2% in formula %3").arg(tone).arg(percent).arg(formulaName(1))
                                : tr("Reduced %1 by %2 in formula %3").arg(tone).arg(-percent).arg(formulaName(1)));
}

void FormulaGridModel::makeAccord(bool linear)
{
    if (!formulaOneHasData())
        return;
    const QString kind = linear ? tr("linear") : tr("inverse");
    m_undoStack->push(new MakeAccord(tr("Make an %1 accord").arg(kind), this, linear));
    setModified(true);
    emit lastAction(tr("Produced an %1 accord for %2").arg(kind, formulaName(1)));
}

void FormulaGridModel::modifyForApplication(bool perfume, int application)
{
    if (!formulaOneHasData())
        return;
    const QString name = applicationName(perfume ? perfumeKind : flavourKind, application);
    // Without any scores of the kind nothing is known to be unsuitable.
    const QList<MaterialPair> lines = formula(1).Data.value();
    // One material in use with scores of the requested kind is enough to go on. Perfume and
    // flavour scores are looked at separately, so scores of the other kind do not count.
    const bool anyScored = std::any_of(lines.cbegin(), lines.cend(), [perfume](const MaterialPair &line) {
        return line.amount > 0 && line.material.hasApplicationScores(perfume ? perfumeKind : flavourKind);
    });
    if (!anyScored) {
        showInfo(tr("Modify for %1").arg(name),
                 tr("Nothing was changed: no material of formula '%1' has application scores for %2.")
                     .arg(formulaName(1), perfume ? tr("perfumes") : tr("flavours")));
        return;
    }
    // The pointer is kept because the command is asked after the push which materials it removed;
    // the closing message depends on that list.
    auto *command = new ModifyForApplication(tr("Modify for %1").arg(name), this, perfume, application);
    m_undoStack->push(command);
    setModified(true);
    const QStringList removed = command->removed();
    if (removed.isEmpty()) {
        emit lastAction(tr("Modified for %1").arg(name));
        return;
    }
    emit lastAction(tr("Modified for %1 — removed %n unsuitable material(s) with no substitute: %2", nullptr,
                       removed.size())
                        .arg(name, removed.join(QStringLiteral(", "))));
}

// Looks at each row of the grid, whether formula 1 uses the material or not, and gives copies of
// the records in row order.
QList<RawMaterial> FormulaGridModel::materialsWithNote(const QString &note) const
{
    QList<RawMaterial> selected;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant variant = materialVariant(row);
        const RawMaterial *m = storedMaterial(variant);
        if (m && m->isValid() && carriesNote(*m, note))
            selected << *m;
    }
    return selected;
}

void FormulaGridModel::modifySpecificNote(const QString &note, double percent)
{
    if (!formulaOneHasData())
        return;
    const QList<RawMaterial> selected = materialsWithNote(note);
    // Without a match nothing is pushed, so the history gets no empty step.
    if (selected.isEmpty()) {
        showError(tr("Warning"), tr("No data to modify"));
        return;
    }
    const QString caption = percent > 0 ? tr("Increase %1 note by %2 %").arg(note, messageNumber(percent))
                                        : tr("Reduce %1 note by %2 %").arg(note, messageNumber(-percent));
    m_undoStack->push(new ModifySpecificNote(caption, this, selected, percent));
    setModified(true);
    emit lastAction(percent > 0 ? tr("Note %1 increased by %2 %").arg(note, messageNumber(percent))
                                : tr("Note %1 reduced by %2 %").arg(note, messageNumber(-percent)));
}

void FormulaGridModel::deleteRow(const RawMaterial &m)
{
    // The row number serves only the texts, counted from 1, and must be read before the push takes
    // the row away. The command itself goes by the guid.
    const int row = findRow(m);
    const QString name = m.Name;
    m_undoStack->push(
        new RemoveRow(tr("Remove Row %1 (%2)").arg(row + 1).arg(name), this, RawMaterial::GUID(m.guid)));
    emit lastAction(tr("Removed line %1 (%2)").arg(row + 1).arg(name));
    if (!formulaCode(1).isEmpty())
        setModified(true);
}

void FormulaGridModel::deleteColumn(int column)
{
    if (!isFormulaColumn(column)) {
        Logger() << "FormulaGridModel::deleteColumn: invalid column" << column;
        return;
    }
    // Read before the push, because the command resets the header and the closing message still
    // needs the name.
    const QString name = formulaName(column);
    m_undoStack->push(new ClearColumn(tr("Clear Formula %1 (%2)").arg(column).arg(name), this, column));
    emit lastAction(tr("Removed Formula %1 column (%2)").arg(column).arg(name));
}

void FormulaGridModel::clearAll()
{
    m_undoStack->push(new ClearAll(tr("Clear all"), this));
    emit lastAction(tr("Clear all"));
    // Comes after the push, so an emptied grid does not count as having changes to save.
    setModified(false);
}

// One slot for all sort actions: the object name of the sender picks the column. Called directly,
// or by an object with another name, it does nothing.
void FormulaGridModel::sort()
{
    const QString name = sender() ? sender()->objectName() : QString();
    int column = -1;
    QString suffix;
    if (name == QLatin1String("SortPrice")) {
        column = PriceColumn;
        suffix = tr("by Price");
    } else if (name == QLatin1String("SortCostExt")) {
        column = CostColumn;
        suffix = tr("by Cost Ext");
    } else if (name == QLatin1String("SortOdosets")) {
        column = CodeColumn;
        suffix = tr("by Odoset");
    } else if (name == QLatin1String("SortName")) {
        column = NameColumn;
        suffix = tr("by Name");
    } else if (name.startsWith(QLatin1String("SortFormula"))) {
        bool ok = false;
        // SortFormula03 also converts to 3, but the name rebuilt from 3 is SortFormula3, so it is
        // refused.
        const int c = name.mid(int(qstrlen("SortFormula"))).toInt(&ok);
        // Exactly "SortFormula1" to "SortFormula10", no sign or leading zero.
        if (ok && isFormulaColumn(c) && name == QStringLiteral("SortFormula%1").arg(c)) {
            column = gridColumn(c);
            suffix = tr("by Formula%1").arg(c);
        }
    }
    if (column < 0)
        return;
    m_undoStack->push(new SortMaterials(tr("Sort raw materials ") + suffix, this, column));
}

void FormulaGridModel::setWizardFormula(const FormulaValues &values, int column)
{
    // An empty result is reported and leaves the column as it was.
    if (values.count() < 1) {
        emit lastAction(tr("The Wizard couldn't create formula"));
        return;
    }
    if (!isFormulaColumn(column)) {
        Logger() << "FormulaGridModel::setWizardFormula: invalid column" << column;
        return;
    }
    m_undoStack->push(new ModifyColumn(tr("Wizard created formula"), this, column, values));
    emit lastAction(tr("The Wizard has completed it's calculations."));
    setOpened(column, false);
}

// Adds a typed quantity of a material to formula 1. The text is a number, S to ask for similar
// materials, or Q or QS for the quantity that fills up to the round-off value; capitals and small
// letters are the same.
void FormulaGridModel::addMaterial(const RawMaterial &m, const QString &quantityText)
{
    if (!m.isValid()) {
        Logger() << "FormulaGridModel::addMaterial: no material to add";
        return;
    }
    const int row = findRow(m);
    const double current = row >= 0 ? quantityAt(row, 1) : 0;
    bool isNumber = false;
    double amount = quantityText.toDouble(&isNumber);
    if (isNumber) {
        // A negative quantity would be shown, blanked by a replay and dropped
        // on save: it is refused like any other quantity that is no quantity.
        if (amount < 0) {
            showError(tr("Error converting to number"), tr("Invalid quantity: %1").arg(quantityText));
            return;
        }
        // A number adds to what the row has: 5 typed for a material with 10 gives 15. The Q branch
        // must not do this, since quantitySufficient already counts the present quantity.
        amount += current;
    } else {
        if (quantityText.toUpper() == QLatin1String("S")) {
            emit loadSimilar(true);
            return;
        }
        const QString lower = quantityText.toLower();
        if (lower != QLatin1String("q") && lower != QLatin1String("qs")) {
            showError(tr("Error converting to number"), tr("Invalid quantity: %1").arg(quantityText));
            return;
        }
        if (!quantitySufficient(1, current, &amount))
            return;
    }
    // An existing row is changed as a cell edit, and setData records it with its own message. Only
    // a material without a row needs AddMaterial, whose undo can take the row out again.
    if (row >= 0) {
        setData(index(row, gridColumn(1)), QString::number(amount, 'f', 4), Qt::EditRole);
        return;
    }
    m_undoStack->push(new AddMaterial(
        tr("Add %1 of %2 to Formula %3").arg(quantityText, QString(m.Name), formulaName(1)), this,
        RawMaterial::GUID(m.guid), amount));
    emit addedMaterial(m);
    emit lastAction(tr("Added material: %1").arg(QString(m.Name)));
    setModified(true);
}

// Handles what was typed into a quantity cell. A number replaces the quantity here, where
// addMaterial adds to it.
void FormulaGridModel::editCell(const RawMaterial &m, int column, const QString &text)
{
    if (!isFormulaColumn(column)) {
        Logger() << "FormulaGridModel::editCell: invalid column" << column;
        return;
    }
    const int row = findRow(m);
    bool isNumber = false;
    double q = text.toDouble(&isNumber);
    if (isNumber && q < 0) {
        // Refused like other input that is no quantity (see addMaterial).
        emit lastAction(tr("Incorrect input: %1").arg(text));
        return;
    }
    if (!isNumber) {
        const QString upper = text.toUpper();
        // R takes the material out of the whole grid, not only out of this column.
        if (upper == QLatin1String("R")) {
            deleteRow(m);
            return;
        }
        if (upper == QLatin1String("S")) {
            emit loadSimilar(true);
            return;
        }
        if (upper != QLatin1String("Q") && upper != QLatin1String("QS")) {
            emit lastAction(tr("Incorrect input: %1").arg(text));
            return;
        }
        // q comes back as the complete new quantity, so it is written like a typed number.
        if (!quantitySufficient(column, row >= 0 ? quantityAt(row, column) : 0, &q))
            return;
    }
    // Without a row the index is invalid and nothing happens.
    setData(index(row, gridColumn(column)), QString::number(q, 'f', 4), Qt::EditRole);
}
