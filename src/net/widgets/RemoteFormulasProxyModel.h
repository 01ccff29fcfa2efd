#pragma once

#include <QPointer>
#include <QRegExp>
#include <QSortFilterProxyModel>

class RemoteFormulasModel;

// The filter of the online formula list: a row stays when the filter
// expression (case ignored) occurs in its name, code or date text; the mark
// column is not searched. An empty expression keeps every row, one that is
// not a valid expression none. Over a source of another class it filters
// like a plain sort-filter proxy.
class RemoteFormulasProxyModel : public QSortFilterProxyModel
{
    // Its own class name, so creation by name can be checked.
    Q_OBJECT

public:
    explicit RemoteFormulasProxyModel(QObject *parent = nullptr);
    ~RemoteFormulasProxyModel() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<RemoteFormulasModel> m_source;
    // The filter expression as last seen, and its case-insensitive form.
    mutable QRegExp m_seen;
    mutable QRegExp m_expression;
};
