#pragma once

#include "RawMaterial.h"

#include <QList>
#include <QPointer>
#include <QVector>

#include <utility>

class MarkableMaterialsModel;

// The answer of a material filter: which of the scanned materials passed,
// as their places in the scanned list (or rows of the scanned model), in
// list order.
//
// A record object is costly to build, and most askers only count the answer
// or read the marks the filter left in its model, so the answer holds places
// and makes records only when materials() is asked.
class RMFilterResult
{
public:
    RMFilterResult() = default;
    // Every material of `materials` (shared with the filter's list, not copied).
    explicit RMFilterResult(const QList<RawMaterial> &materials);
    // Places in `materials` (shared likewise).
    RMFilterResult(const QList<RawMaterial> &materials, QVector<int> places);
    // Rows of `model` (not owned).
    RMFilterResult(MarkableMaterialsModel *model, QVector<int> places);

    int size() const { return m_whole ? m_materials.size() : m_places.size(); }
    bool isEmpty() const { return size() == 0; }

    // Indexes into the scanned list, or rows of the scanned model, ascending.
    QVector<int> places() const;

    // The records of the passing materials, in list order, sharing their
    // values with the scanned ones. Over a model they are the records of the
    // answered rows as the model holds them when this is asked (none once the
    // model is gone); ask before its rows change.
    QList<RawMaterial> materials() const &;
    // The same, taken from an answer that goes away (the whole list is
    // handed on without another reference to it).
    QList<RawMaterial> materials() &&
    {
        if (m_whole)
            return std::move(m_materials);
        return static_cast<const RMFilterResult &>(*this).materials();
    }

private:
    QList<RawMaterial> m_materials;
    QPointer<MarkableMaterialsModel> m_model;
    QVector<int> m_places;
    // Every material of m_materials, in its order (m_places unused).
    bool m_whole = false;
};
