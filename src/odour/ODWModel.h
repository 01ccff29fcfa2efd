#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The names of the odour-design wizard's definitions, one row each, in the
// order the definitions file gave them followed by the names added since.
class ODWModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ODWModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Takes the list over; on the empty model its rows are announced as inserted.
    void setNames(const QStringList &names);
    // The first row whose name equals `name` without regard to letter case
    // and to blanks around `name`; -1 when there is none.
    int indexOf(const QString &name) const;
    // Appends the name as it is.
    void addName(const QString &name);
    // Removes the row indexOf finds; false when there is none.
    bool removeName(const QString &name);
    // Exact comparison.
    bool contains(const QString &name) const { return m_names.contains(name); }
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
};
