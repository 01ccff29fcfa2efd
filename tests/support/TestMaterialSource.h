#pragma once

#include "MaterialSource.h"
#include "RawMaterial.h"

#include <QHash>

// A materials source over a fixed table, published as the process-wide source
// while it exists (the slot is empty again once it is destroyed).
class TestMaterialSource : public MaterialSource
{
public:
    explicit TestMaterialSource(const QHash<qint64, RawMaterial> &materials = {})
        : m_materials(materials)
    {
        setMaterialSource(this);
    }
    ~TestMaterialSource() override { setMaterialSource(nullptr); }
    TestMaterialSource(const TestMaterialSource &) = delete;
    TestMaterialSource &operator=(const TestMaterialSource &) = delete;

    RawMaterial &materialById(qint64 id) override
    {
        const auto it = m_materials.find(id);
        if (it != m_materials.end())
            return it.value();
        m_missing = RawMaterial();
        return m_missing;
    }

private:
    QHash<qint64, RawMaterial> m_materials;
    RawMaterial m_missing;
};
