/*
 * Turns a target profile and a material list into raw amounts by running one short-lived FileGod
 * through optional descriptor parsing, then material selection, then quantification.
 */
#include "RuleBasedSynthesis.h"

#include "FileGod.h"

RuleBasedSynthesis::~RuleBasedSynthesis() = default;

FormulaValues RuleBasedSynthesis::solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                                 const Constraints &constraints)
{
    FileGod god;
    if (!constraints.descriptors.isEmpty())
        god.parseDescription(constraints.descriptors, materials);
    god.selectMaterials(target, materials);
    return god.quantify(target, materials, constraints.maxMaterials);
}
