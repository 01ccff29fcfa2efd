#pragma once

#include "RawMaterial.h"

#include <QHash>
#include <QList>
#include <QString>

// A database's materials as read by a load, in record order with the visible
// ones apart, and the indexes over the entry objects: the elements of those
// lists, or objects kept beside them for materials saved since. Nothing
// changes the lists until the next load, so the entries can live in them.
struct MaterialIndexes
{
    QList<RawMaterial> loadedVisible;
    QList<RawMaterial> loadedOthers;
    QHash<qint64, RawMaterial *> visible;
    QHash<qint64, RawMaterial *> hidden;
    QHash<qint64, RawMaterial *> all;
    QHash<qint64, RawMaterial *> guids;
    QHash<QString, RawMaterial *> names;
    QHash<QString, RawMaterial *> stockRefs;
    QHash<QString, RawMaterial *> skus;

    // The lists' elements stay where they are when the lists are swapped:
    // the indexes' entries go with them.
    void swap(MaterialIndexes &other)
    {
        loadedVisible.swap(other.loadedVisible);
        loadedOthers.swap(other.loadedOthers);
        visible.swap(other.visible);
        hidden.swap(other.hidden);
        all.swap(other.all);
        guids.swap(other.guids);
        names.swap(other.names);
        stockRefs.swap(other.stockRefs);
        skus.swap(other.skus);
    }
};
