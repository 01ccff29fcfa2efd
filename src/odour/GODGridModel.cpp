/*
 * Serves one profile of 26 values to a view as a fixed grid and takes edits back into it. Reading,
 * flags and editing first turn a cell into a letter index through letterAt(), while cellOf() goes
 * the other way when a value is set by letter. Both directions must agree on the split at 13, or a
 * change would be announced for the wrong cell. The total is not stored but computed from the
 * profile when read, so every path that changes values also announces the total cell.
 */
#include "GODGridModel.h"

#include "Factory.h"
#include "Logger.h"

BRELVIK_REGISTER_CLASS(QAbstractItemModel, GODGridModel)

namespace {

// Letter index of a value cell, or -1.
int letterAt(const QModelIndex &index)
{
    // Row 13 holds the total and has no letter. Stopping at row 12 also keeps the result within 0
    // to 25, the range m_profile is indexed with: column 3, row 2 gives 15, the letter P.
    if (!index.isValid() || index.row() > 12)
        return -1;
    if (index.column() == 1)
        return index.row();
    if (index.column() == 3)
        return index.row() + 13;
    return -1;
}

// Letter index of a class cell, or -1.
int classAt(const QModelIndex &index)
{
    if (!index.isValid() || index.row() > 12)
        return -1;
    if (index.column() == 0)
        return index.row();
    if (index.column() == 2)
        return index.row() + 13;
    return -1;
}

} // namespace

GODGridModel::GODGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int GODGridModel::rowCount(const QModelIndex &) const
{
    return 14;
}

int GODGridModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant GODGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int letter = letterAt(index);
    if (letter >= 0) {
        const double value = m_profile[letter];
        switch (role) {
        case Qt::DisplayRole:
            // A zero shows as an empty cell, yet the edit role below still hands 0 to the editor.
            return value == 0.0 ? QString() : QString::number(value, 'f', 2);
        case Qt::EditRole:
            return value;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    }
    const int category = classAt(index);
    if (category >= 0) {
        const QString word = Odosets::categoryName(category);
        if (role == Qt::DisplayRole)
            return QString(QChar('A' + category)) + QStringLiteral(" - ") + word;
        if (role == Qt::ToolTipRole)
            return word;
        return QVariant();
    }
    // Value and class cells have returned above, so what follows deals with the total row.
    if (index.row() != TotalRow)
        return QVariant();
    switch (index.column()) {
    case 0:
    case 1:
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    case 2:
        if (role == Qt::DisplayRole)
            return tr("Total:");
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case 3:
        if (role == Qt::DisplayRole)
            return m_profile.total();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags GODGridModel::flags(const QModelIndex &index) const
{
    if (letterAt(index) >= 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

QVariant GODGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0 || section == 2)
        return tr("The Odoset");
    if (section == 1 || section == 3)
        return tr("% in odour");
    return QVariant();
}

bool GODGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The cell and the number are both checked before the profile is touched, so a class cell or a
    // text such as "abc" changes nothing and emits nothing.
    const int letter = letterAt(index);
    if (letter < 0 || !ok)
        return false;
    m_profile[letter] = number;
    emit dataChanged(index, index);
    // The total depends on the edited value, so its cell needs repainting too. The parameter
    // `index` hides the member function here, hence the explicit this.
    const QModelIndex totalCell = this->index(TotalRow, 3);
    emit dataChanged(totalCell, totalCell);
    emit modified();
    return true;
}

void GODGridModel::setData(int letter, double value)
{
    // The cast turns a negative index into a very large number, so one comparison refuses both
    // ends of the range.
    if (unsigned(letter) > 25) {
        Logger() << QStringLiteral("GODGridModel::setData(%1, %2): invalid row number")
                        .arg(letter)
                        .arg(value);
        return;
    }
    if (value < 0) {
        Logger() << QStringLiteral("GODGridModel::setData(%1, %2): invalid value")
                        .arg(letter)
                        .arg(value);
        return;
    }
    m_profile[letter] = value;
    const QModelIndex cell = cellOf(letter);
    emit dataChanged(cell, cell);
    const QModelIndex totalCell = index(TotalRow, 3);
    emit dataChanged(totalCell, totalCell);
    emit modified();
}

double GODGridModel::rowData(int letter) const
{
    if (unsigned(letter) > 25) {
        Logger() << QStringLiteral("GODGridModel::rowData(%1): invalid row number").arg(letter);
        return -1;
    }
    return m_profile[letter];
}

double GODGridModel::total() const
{
    return m_profile.total();
}

Odosets GODGridModel::odosets() const
{
    return m_profile;
}

void GODGridModel::setOdosets(const Odosets &profile)
{
    m_profile = profile;
    announceValues();
}

void GODGridModel::clear()
{
    m_profile.clear();
    announceValues();
}

QModelIndex GODGridModel::cellOf(int letter) const
{
    // Inverse of letterAt(): 12 gives row 12 in column 1, 13 gives row 0 in column 3 and 25 gives
    // row 12 in column 3.
    return letter <= 12 ? index(letter, 1) : index(letter - 13, 3);
}

void GODGridModel::announceValues()
{
    // Only the two value columns can change. The second range runs down to the total row and so
    // refreshes the total as well.
    emit dataChanged(index(0, 1), index(TotalRow, 1));
    emit dataChanged(index(0, 3), index(TotalRow, 3));
}
