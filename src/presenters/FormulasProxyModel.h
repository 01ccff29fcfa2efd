#pragma once

#include "FilterPattern.h"

#include <QPointer>
#include <QSortFilterProxyModel>

class FormulasModel;

// The text filter of the saved-formulas list over a FormulasModel: shows the
// live formulas or the recycle bin as the model's mode says, leaves out rows
// a deep search has hidden, and matches the filter text (set by the owner with
// setFilterRegExp) against each formula's name, memo, code and creation date.
// Over a source of another class it filters like a plain sort-filter proxy.
class FormulasProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit FormulasProxyModel(QObject *parent = nullptr);
    ~FormulasProxyModel() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<FormulasModel> m_source;
    mutable FilterPattern m_pattern;
};
