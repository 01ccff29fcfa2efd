#include "RMFilterResult.h"

#include "MarkableMaterialsModel.h"

#include <numeric>
#include <utility>

RMFilterResult::RMFilterResult(const QList<RawMaterial> &materials)
    : m_materials(materials)
    , m_whole(true)
{
}

RMFilterResult::RMFilterResult(const QList<RawMaterial> &materials, QVector<int> places)
    : m_materials(materials)
    , m_places(std::move(places))
{
}

RMFilterResult::RMFilterResult(MarkableMaterialsModel *model, QVector<int> places)
    : m_model(model)
    , m_places(std::move(places))
{
}

QVector<int> RMFilterResult::places() const
{
    if (!m_whole)
        return m_places;
    QVector<int> every(m_materials.size());
    std::iota(every.begin(), every.end(), 0);
    return every;
}

QList<RawMaterial> RMFilterResult::materials() const &
{
    // The whole list is handed on as it is (shared) rather than record by
    // record; so is a list every material of which passed (the places
    // ascend, each once).
    if (m_whole || (!m_model && m_places.size() == m_materials.size()))
        return m_materials;
    QList<RawMaterial> result;
    result.reserve(m_places.size());
    if (m_model) {
        for (int row : m_places)
            result.append(m_model->material(m_model->index(row, 0)));
    } else if (!m_materials.isEmpty()) {
        for (int place : m_places)
            result.append(m_materials.at(place));
    }
    return result;
}
