/*
 * Serves the account's formulas to the list view as a read-only table. setFormulas takes the
 * server's array and parses each date stamp once, into a vector that runs parallel to the array;
 * data then reads both by row number, so they must change together. The shift to local time is
 * added only when a date is shown or compared, and the mark and its tool tip come from a fresh
 * look into the local store.
 */
#include "RemoteFormulasModel.h"

#include "Factory.h"
#include "Formular.h"
#include "IFormulasService.h"
#include "ServicePointers.h"

#include <limits>

BRELVIK_REGISTER_CLASS(QAbstractItemModel, RemoteFormulasModel)

namespace {

enum Column { NameColumn = 0, CodeColumn = 1, DateColumn = 2, MarkColumn = 3 };

// The server's stamps are seven hours behind UTC.
const int ServerBehindUtc = 7 * 3600;

// Marks a row whose stamp could not be read; zero would not do, since it stands for the epoch
// itself.
const qint64 NoStamp = std::numeric_limits<qint64>::min();

// A stamp without a zone is read as local time, which is why the callers have to add the local
// offset as well as the server's.
QDateTime stampOf(const QJsonObject &entry)
{
    return QDateTime::fromString(entry.value(QStringLiteral("cdatetime ")).toString(), Qt::ISODate);
}

// The local index entry with the entry's code, or an empty one.
Formular localCopy(const QJsonObject &entry)
{
    IFormulasService *store = formulasService();
    if (!store)
        return Formular();
    return store->formular(entry.value(QStringLiteral("formula_refID")).toString());
}

// An unreadable server date makes no copy older, so such a row gets the tick.
bool isOlder(const Formular &local, const QDateTime &shifted)
{
    return shifted.isValid() && local.Created.value() < shifted;
}

} // namespace

RemoteFormulasModel::RemoteFormulasModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

RemoteFormulasModel::~RemoteFormulasModel() = default;

int RemoteFormulasModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: the rows have no children.
    return parent.isValid() ? 0 : m_formulas.size();
}

int RemoteFormulasModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QDateTime RemoteFormulasModel::shiftedDate(const QJsonObject &entry)
{
    const QDateTime stamp = stampOf(entry);
    if (!stamp.isValid())
        return QDateTime();
    // The local zone's present offset from UTC, positive east of Greenwich.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    // In a zone two hours ahead of UTC a stamp of 10:00 is moved by 2 + 7 = 9 hours to 19:00:
    // 10:00 at the server is 17:00 UTC.
    return stamp.addSecs(offset + ServerBehindUtc);
}

int RemoteFormulasModel::presentOffset() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // An offset read at 5000 ms serves from 5000 to 5999. The second test catches a clock set
    // back, which would otherwise keep the old offset in use until the time caught up.
    if (now >= m_offsetUntil || now < m_offsetUntil - 1000) {
        m_offset = QDateTime::currentDateTime().offsetFromUtc();
        m_offsetUntil = now + 1000;
    }
    return m_offset;
}

QDateTime RemoteFormulasModel::shiftedDateAt(int row) const
{
    const qint64 stamp = m_stamps.value(row, NoStamp);
    if (stamp == NoStamp)
        return QDateTime();
    // As shiftedDate: the stamp plus the present offset and the server's lag.
    return QDateTime::fromMSecsSinceEpoch(stamp + (qint64(presentOffset()) + ServerBehindUtc) * 1000);
}

QVariant RemoteFormulasModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= m_formulas.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();

    const QJsonObject entry = m_formulas.at(index.row()).toObject();
    const QString name = entry.value(QStringLiteral("formulaName")).toString();

    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return name;
        case CodeColumn:
            return entry.value(QStringLiteral("formula_refID")).toString();
        case DateColumn: {
            const QDateTime shifted = shiftedDateAt(index.row());
            return shifted.isValid() ? shifted.toString(Qt::TextDate) : QString();
        }
        case MarkColumn: {
            const Formular local = localCopy(entry);
            // Tested before the Id, so a hidden copy shows a blank instead of a tick or a dot.
            if (local.Hidden.value())
                return QStringLiteral(" ");
            if (local.Id.value() > 0)
                return isOlder(local, shiftedDateAt(index.row())) ? QStringLiteral("\u00b7")
                                                          : QStringLiteral("\u2713");
            return QString();
        }
        default:
            return QVariant();
        }
    }

    // Tool tips.
    if (index.column() == NameColumn)
        return name;
    const Formular local = localCopy(entry);
    if (local.Id.value() > 0)
        return isOlder(local, shiftedDateAt(index.row())) ? tr("Local copy is older")
                                                  : tr("Present in the local database");
    return name;
}

void RemoteFormulasModel::setFormulas(const QJsonArray &formulas)
{
    // An empty list is skipped here and below, since its last row would be -1, which is no valid
    // range for the begin calls.
    if (!m_formulas.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_formulas.size() - 1);
        m_formulas = QJsonArray();
        m_stamps.clear();
        endRemoveRows();
    }
    if (!formulas.isEmpty()) {
        QVector<qint64> stamps;
        stamps.reserve(formulas.size());
        for (const QJsonValue &entry : formulas) {
            const QDateTime stamp = stampOf(entry.toObject());
            stamps.append(stamp.isValid() ? stamp.toMSecsSinceEpoch() : NoStamp);
        }
        beginInsertRows(QModelIndex(), 0, formulas.size() - 1);
        m_formulas = formulas;
        m_stamps = stamps;
        endInsertRows();
    }
}

QJsonObject RemoteFormulasModel::formulaAt(int row) const
{
    // Row -1, as an invalid index reports it, is answered with an empty object too.
    if (row < 0 || row >= m_formulas.size())
        return QJsonObject();
    return m_formulas.at(row).toObject();
}
