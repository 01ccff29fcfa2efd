#pragma once

#include "IFormulaSynthesis.h"

// The classic engine: a FileGod of its own per call scores the materials by
// the descriptor text and by the target profile, then picks and quantifies
// them. Of the constraints only `descriptors` and `maxMaterials` count; the
// fragrance doses always bound the amounts, which are raw (not percentages).
class RuleBasedSynthesis : public IFormulaSynthesis
{
public:
    RuleBasedSynthesis() = default;
    ~RuleBasedSynthesis() override;

    FormulaValues solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                 const Constraints &constraints) override;
};
