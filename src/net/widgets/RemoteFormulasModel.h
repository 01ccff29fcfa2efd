#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

class Formular;

// The formulas of the user's online formula account, one row per entry of
// the list the account server sends ("formulaId", "formulaName",
// "formula_refID" and "cdatetime ", the last key ending in a blank). Columns:
// name, code, the server's date in local time, and a mark telling whether
// the local formula store holds the code (looked up on every call; nothing
// is cached here).
class RemoteFormulasModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RemoteFormulasModel(QObject *parent = nullptr);
    ~RemoteFormulasModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the list: the old rows are removed, the new ones inserted.
    void setFormulas(const QJsonArray &formulas);
    // The entry of a row; an empty object beyond the list.
    QJsonObject formulaAt(int row) const;

    // The entry's server time stamp in local time: the stamps are read as
    // seven hours behind UTC. Invalid when the stamp cannot be read.
    static QDateTime shiftedDate(const QJsonObject &entry);

private:
    // The shifted date of a row; invalid when its stamp could not be read.
    QDateTime shiftedDateAt(int row) const;
    // The local zone's present offset from UTC in seconds, asked of the
    // clock at most once a second.
    int presentOffset() const;

    QJsonArray m_formulas;
    // Each row's stamp read as local time, in ms since the epoch (parsed once
    // when the list arrives; the offset is added when the date is shown).
    QVector<qint64> m_stamps;
    mutable int m_offset = 0;
    mutable qint64 m_offsetUntil = 0;
};
