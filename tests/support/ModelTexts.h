#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// The display texts of every cell of a flat model, row by row: two models
// that answer the same list show the same.
inline QStringList cellTexts(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.index(row, column).data().toString();
    return texts;
}

// The display text of one cell.
inline QString cellText(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}
