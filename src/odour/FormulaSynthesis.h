#pragma once

#include "IFormulaSynthesis.h"
#include "SynthesisCandidate.h"

#include <QStringList>
#include <QVector>

#include <array>

// The target-driven optimiser. Scores every usable material by the cosine
// between its impact-weighted profile and the target (with longevity and
// word factors), keeps the best ones while covering top, heart and base
// notes, then finds percentages within each material's floor and cap that
// bring the mix closest in direction to the target. A mix over the budget is
// replaced by the cheapest materials. Deterministic: every ordering ends in
// the material Id.
class FormulaSynthesis : public IFormulaSynthesis
{
public:
    FormulaSynthesis() = default;
    ~FormulaSynthesis() override;

    // Percentages by material; they sum to 100 when the bounds allow.
    FormulaValues solveForTarget(const Odosets &target, const QList<RawMaterial> &materials,
                                 const Constraints &constraints) override;
};

// Note tier of an odour life in hours: 0 top (below 12), 1 heart (below 48),
// 2 base (also for a life that is not a number).
int noteTier(double lifeHours);

// The distinct words of a text, lower-cased, in order of first appearance:
// punctuation and line breaks split words; words of 2 characters or fewer
// are dropped.
QStringList splitWords(const QString &text);

// Amounts for weights `w`: every member's floor, plus the rest of 100 shared
// in proportion to the weights, members that reach a bound held there and
// the remainder shared again among the others.
QVector<double> projectOntoBounds(const QVector<SynthesisCandidate> &chosen, const QVector<double> &w);

using ClassVector = std::array<double, 26>;

// Cosine between `target` and the mix of amounts `x` over the profile
// vectors; -1 for a mix without profile. `targetLength` is |target|.
double mixCosine(const ClassVector &target, double targetLength, const QVector<ClassVector> &profiles,
                 const QVector<double> &x);
