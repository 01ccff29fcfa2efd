#pragma once

#include "RawMaterial.h"

#include <QAbstractTableModel>

// A list model of materials with one mark per row (item-data role MarkRole,
// true when the row failed the last filter), as the material filter sees it.
//
// The filter reads rows and writes marks from pool threads while the thread
// that asked waits: setData() with MarkRole must only write that row's mark,
// without reallocating the marks or emitting any signal, and the rows must
// not change while a filter runs. The filter emits filtered() when done.
class MarkableMaterialsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MarkRole = 459;

    using QAbstractTableModel::QAbstractTableModel;

    // The record of an index's row; an empty (not valid) record for an
    // invalid index or a row past the end.
    virtual RawMaterial &material(const QModelIndex &index) = 0;

    // Sets every mark to false and emits filtered().
    virtual void clearMarks() = 0;

signals:
    // The marks have changed; the views must re-evaluate them.
    void filtered();
};
