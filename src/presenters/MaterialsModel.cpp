/*
 * Serves raw materials as a one-column list, with a mark per row in m_marks that must keep the
 * length and order of m_materials. For sorting it caches upper-cased names and their ranks by row:
 * upperNameLess() builds the ranks from upperName(), and the change signals connected in the
 * constructor drop what no longer holds. Methods that add or remove rows therefore change both
 * lists between the begin and end calls, whose signals clear the caches.
 */
#include "MaterialsModel.h"

#include "Factory.h"
#include "MaterialClass.h"
#include "Singleton.h"

#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <numeric>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, MaterialsModel)

MaterialsModel::MaterialsModel(QObject *parent)
    : MarkableMaterialsModel(parent)
{
    // Connected before any list over the model connects, so a list that
    // sorts a change in finds the changed rows' names made anew.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                forgetUpperNames(topLeft.row(), bottomRight.row());
            });
    // Added, removed or moved rows shift the row numbers both caches are indexed by. The size
    // checks in upperName() and upperNameLess() would miss a replacement list of equal length, so
    // everything is dropped.
    const auto forgetAll = [this] { forgetUpperNames(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, forgetAll);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetAll);
    connect(this, &QAbstractItemModel::rowsMoved, this, forgetAll);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetAll);
    connect(this, &QAbstractItemModel::modelReset, this, forgetAll);
}

MaterialsModel::~MaterialsModel() = default;

int MaterialsModel::rowCount(const QModelIndex &) const
{
    return m_materials.size();
}

int MaterialsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool MaterialsModel::isRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.column() >= 0
        && index.row() < m_materials.size();
}

QVariant MaterialsModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return QVariant();
    const RawMaterial &m = m_materials.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return m.Name.get();
        return QVariant();
    case Qt::ToolTipRole: {
        const QString tip = toolTip(m);
        // A null tip means there is nothing to tell, and an invalid variant is how a model says it
        // has no tooltip.
        return tip.isNull() ? QVariant() : QVariant(tip);
    }
    case IdRole:
        return qint64(m.Id);
    case HiddenRole:
        return bool(m.Hidden);
    case MarkRole:
        return m_marks.at(index.row());
    default:
        return QVariant();
    }
}

bool MaterialsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index))
        return false;
    if (role == MarkRole)
        m_marks[index.row()] = value.toBool();
    return true;
}

Qt::ItemFlags MaterialsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index) | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

RawMaterial &MaterialsModel::material(const QModelIndex &index)
{
    if (!isRow(index)) {
        // One per thread: the filter may ask from several pool threads at once.
        thread_local RawMaterial empty;
        empty = RawMaterial();
        return empty;
    }
    // Read without detaching the list, which may still be shared with the
    // caller's: the filter calls this from several threads at once. Fields
    // written through the record reach its shared value block either way.
    return const_cast<RawMaterial &>(m_materials.at(index.row()));
}

QModelIndex MaterialsModel::indexOfId(int id) const
{
    for (int row = 0; row < m_materials.size(); ++row) {
        if (qint64(m_materials.at(row).Id) == qint64(id))
            return index(row, 0);
    }
    return QModelIndex();
}

// Names are made on demand and kept, which writes to mutable members without a lock, so calls must
// not overlap between threads. A row outside the list gets an empty name.
const QString &MaterialsModel::upperName(int row) const
{
    static const QString none;
    if (row < 0 || row >= m_materials.size())
        return none;
    if (m_upperNames.size() != m_materials.size()) {
        // The first sort of a list asks for every row: all names are made at
        // once, spread over the pool's threads (each row writes its own
        // entry; the records are only read).
        const int rows = m_materials.size();
        m_upperNames = QVector<QString>(rows);
        // All flags are set before the names exist; that holds because blockingMap() returns only
        // after every name is written.
        m_upperNameMade = QVector<bool>(rows, true);
        // Taking the raw pointer detaches the vector once, before the threads start, so that none
        // of them can trigger a detach while writing.
        QString *names = m_upperNames.data();
        const QList<RawMaterial> &materials = m_materials;
        QVector<int> all(rows);
        std::iota(all.begin(), all.end(), 0);
        QtConcurrent::blockingMap(all, [names, &materials](int r) {
            names[r] = materials.at(r).Name.value().toUpper();
        });
    }
    // Reached with the flag false only for rows that a partial dataChanged has made stale; just
    // that one name is made again.
    if (!m_upperNameMade.at(row)) {
        m_upperNames[row] = m_materials.at(row).Name.value().toUpper();
        m_upperNameMade[row] = true;
    }
    return m_upperNames.at(row);
}

// Compares small integers instead of strings in the usual case, since a sort asks for far more
// comparisons than there are rows. The answer is the same as comparing the upper-cased names.
bool MaterialsModel::upperNameLess(int a, int b) const
{
    const int rows = m_materials.size();
    if (a < 0 || b < 0 || a >= rows || b >= rows)
        return upperName(a) < upperName(b);
    if (m_nameRanks.size() != rows) {
        // Brings every stale name up to date first, because the sort below reads the vector
        // directly and bypasses the check in upperName().
        for (int row = 0; row < rows; ++row)
            upperName(row);
        QVector<int> order(rows);
        std::iota(order.begin(), order.end(), 0);
        const QString *names = m_upperNames.constData();
        std::sort(order.begin(), order.end(), [names](int l, int r) { return names[l] < names[r]; });
        m_nameRanks = QVector<int>(rows);
        int rank = 0;
        for (int i = 0; i < rows; ++i) {
            // The rank rises only when the name does, so equal names share one and neither sorts
            // before the other. Rows named B, A, B get the ranks 1, 0, 1.
            if (i > 0 && names[order[i - 1]] < names[order[i]])
                ++rank;
            m_nameRanks[order[i]] = rank;
        }
    }
    const int ra = m_nameRanks.at(a);
    const int rb = m_nameRanks.at(b);
    // A rank of -1 marks a row renamed since the ranks were made; any comparison involving it
    // falls back to the names until the ranks are built again.
    if (ra >= 0 && rb >= 0)
        return ra < rb;
    return upperName(a) < upperName(b);
}

// Drops the cached names and ranks of rows first to last; a negative last means all rows. With no
// names cached yet, a range starting at row 0 also counts as all.
void MaterialsModel::forgetUpperNames(int first, int last) const
{
    // Every row at once (a refreshed list) is made anew all together.
    if (last < 0 || (first <= 0 && last >= m_upperNames.size() - 1)) {
        m_upperNames.clear();
        m_upperNameMade.clear();
        m_nameRanks.clear();
        return;
    }
    for (int row = std::max(first, 0); row <= last && row < m_upperNameMade.size(); ++row)
        m_upperNameMade[row] = false;
    // The other rows keep their places: they still order as their names do.
    for (int row = std::max(first, 0); row <= last && row < m_nameRanks.size(); ++row)
        m_nameRanks[row] = -1;
}

void MaterialsModel::clear()
{
    if (m_materials.isEmpty())
        return;
    // The row range must be announced while the rows still exist, and the marks go with the
    // materials before endRemoveRows() lets views read the model again.
    beginRemoveRows(QModelIndex(), 0, m_materials.size() - 1);
    m_materials.clear();
    m_marks.clear();
    endRemoveRows();
}

void MaterialsModel::clearMarks()
{
    m_marks.fill(false);
    emit filtered();
}

void MaterialsModel::setMaterials(Materials materials)
{
    const int n = materials.size();
    if (n > 0 && n == m_materials.size()) {
        bool sameIds = true;
        // Stops at the first differing Id. When all agree, the marks stay as they are, since each
        // row still stands for the same material.
        for (int i = 0; i < n && sameIds; ++i)
            sameIds = qint64(m_materials.at(i).Id) == qint64(materials.at(i).Id);
        if (sameIds) {
            // Every row takes the new list's record; sharing the new list does
            // that without building a record per row.
            m_materials = materials;
            emit dataChanged(index(0, 0), index(n - 1, columnCount() - 1), {});
            return;
        }
    }
    clear();
    if (n == 0)
        return;
    beginInsertRows(QModelIndex(), 0, n - 1);
    // Marks are sized before endInsertRows(), because data() reads m_marks by row without a range
    // check of its own. New rows start unmarked.
    m_marks = QVector<bool>(n, false);
    m_materials = materials;
    endInsertRows();
}

void MaterialsModel::appendMaterial(RawMaterial rm)
{
    // An invalid record or an Id already listed is ignored, so appending never creates a second
    // row for the same Id.
    if (!rm.isValid() || indexOfId(int(qint64(rm.Id))).isValid())
        return;
    const int row = m_materials.size();
    beginInsertRows(QModelIndex(), row, row);
    m_materials.append(rm);
    m_marks.append(false);
    endInsertRows();
}

void MaterialsModel::removeMaterial(RawMaterial rm)
{
    const qint64 id = rm.Id;
    // Removes the first row with the Id and stops; an unknown Id changes nothing and emits no
    // signal.
    for (int row = 0; row < m_materials.size(); ++row) {
        if (qint64(m_materials.at(row).Id) != id)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_materials.removeAt(row);
        m_marks.remove(row);
        endRemoveRows();
        return;
    }
}

QString MaterialsModel::toolTip(const RawMaterial &m) const
{
    const QString synonyms = m.Synonyms;
    const QString description = m.OdourDescription;
    const QString functions = MaterialClass::functionText(m);
    if (synonyms.isEmpty() && description.isEmpty() && functions.isEmpty())
        return QString();
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // The three texts are filled in by a single arg() call, so a "%1" occurring inside one of them
    // is not taken for a placeholder.
    QString tip = QStringLiteral("%1\n%2\n%3").arg(synonyms, description, functions);
    tip.remove(tag);
    // An empty middle part leaves a blank line: "A", "" and "C" give "A\n\nC", which becomes
    // "A\nC". The next step puts each sentence on its own line, so "Sweet. Woody" breaks after the
    // full stop.
    tip.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    tip.replace(QStringLiteral(". "), QStringLiteral(".\n"));
    return tip;
}
